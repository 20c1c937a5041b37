/*
 * Gives the reader positioned reads over either a file descriptor or an in-memory QByteArray,
 * taking the memory path when fileDescriptor_ is negative. File positions are offset by
 * startOffset_, and the descriptor is closed only when owned.
 */
#include "archive/ZipSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

ZipSource::ZipSource(int fileDescriptor, bool ownsDescriptor, qint64 startOffset)
    : fileDescriptor_(fileDescriptor)
    , ownsDescriptor_(ownsDescriptor)
    , startOffset_(startOffset)
{ }

ZipSource::ZipSource(const QByteArray& block)
    : memory_(block)
{ }

ZipSource::~ZipSource()
{
    if (ownsDescriptor_)
        ::close(fileDescriptor_);
}

qint64 ZipSource::Length() const
{
    if (fileDescriptor_ < 0)
        return memory_.size();
    struct stat status
    {
    };
    // -1 when fstat fails or the file is shorter than the start offset.
    if (::fstat(fileDescriptor_, &status) != 0 || status.st_size < startOffset_)
        return -1;
    return status.st_size - startOffset_;
}

qint64 ZipSource::ReadAt(qint64 position, char* buffer, qint64 size) const
{
    if (position < 0 || size < 0)
        return -1;
    if (fileDescriptor_ < 0) {
        // A position past the end gives 0 bytes, and a read near the end is cut short.
        const qint64 count = std::clamp<qint64>(memory_.size() - position, 0, size);
        if (count > 0)
            memcpy(buffer, memory_.constData() + position, size_t(count));
        return count;
    }
    qint64 done = 0;
    // Retries on EINTR and loops over short reads; a zero read means end of file, so fewer bytes
    // may return.
    while (done < size) {
        const ssize_t count
            = ::pread(fileDescriptor_, buffer + done, size_t(size - done), startOffset_ + position + done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        done += count;
    }
    return done;
}

bool ZipSource::ReadExactly(qint64 position, qint64 size, QByteArray& bytes) const
{
    if (position < 0 || size < 0)
        return false;
    if (fileDescriptor_ < 0) {
        if (position > memory_.size() || size > memory_.size() - position)
            return false;
        // Points into memory_ without copying.
        bytes = QByteArray::fromRawData(memory_.constData() + position, qsizetype(size));
        return true;
    }
    const qint64 length = Length();
    if (length < 0 || position > length || size > length - position)
        return false;
    bytes.resize(qsizetype(size));
    return ReadAt(position, bytes.data(), size) == size;
}
