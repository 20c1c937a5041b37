#include "archive/ZipReading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>
#include <zlib.h>

namespace {

std::atomic<ZipResult> lastReaderResult { ZipResult::Success };

ZipResult Remember(ZipResult result)
{
    lastReaderResult.store(result, std::memory_order_relaxed);
    return result;
}

// Pieces in which entries are inflated and copied to files.
constexpr qint64 kTransferSize = 256 * 1024;
// Largest piece handed to zlib or minizip in one call (their lengths are unsigned int).
constexpr qint64 kMaxPiece = 1 << 30;
// What is read from a file at a time for the unzip layer's small reads.
constexpr std::size_t kReadAheadSize = 64 * 1024;
// The fixed part of a central directory record, before its name, extra field and comment.
constexpr qint64 kCentralRecordBytes = 46;

// The bytes an archive is read from: a file descriptor or a memory block. Positions are relative
// to where the descriptor stood when the source was made; the descriptor's own position is never
// moved, so a caller's descriptor is left as it was given.
class ZipSource final
{
public:
    ZipSource(int fileDescriptor, bool ownsDescriptor, qint64 startOffset)
        : fileDescriptor_(fileDescriptor)
        , ownsDescriptor_(ownsDescriptor)
        , startOffset_(startOffset)
    { }
    explicit ZipSource(const QByteArray& block)
        : memory_(block)
    { }
    ~ZipSource()
    {
        if (ownsDescriptor_)
            ::close(fileDescriptor_);
    }
    ZipSource(const ZipSource&) = delete;
    ZipSource& operator=(const ZipSource&) = delete;

    qint64 Read(void* buffer, qint64 size)
    {
        if (fileDescriptor_ < 0) {
            const qint64 count = std::clamp<qint64>(memory_.size() - position_, 0, size);
            if (count > 0)
                memcpy(buffer, memory_.constData() + position_, count);
            position_ += count;
            return count;
        }
        // The unzip layer reads headers a byte or a field at a time: from a buffer filled a block
        // at a time, not with a call to the system for each.
        qint64 done = 0;
        while (done < size) {
            const qint64 buffered = position_ - bufferStart_;
            if (buffered >= 0 && buffered < qint64(bufferLength_)) {
                const qint64 count = std::min<qint64>(qint64(bufferLength_) - buffered, size - done);
                memcpy(static_cast<char*>(buffer) + done, buffer_.data() + buffered, size_t(count));
                done += count;
                position_ += count;
                continue;
            }
            const bool direct = size - done >= qint64(buffer_.size());
            char* const target = direct ? static_cast<char*>(buffer) + done : buffer_.data();
            const qint64 wanted = direct ? size - done : qint64(buffer_.size());
            const ssize_t count = ::pread(fileDescriptor_, target, size_t(wanted), startOffset_ + position_);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                readError_ = true;
            if (count <= 0)
                break;
            if (direct) {
                done += count;
                position_ += count;
            } else {
                bufferStart_ = position_;
                bufferLength_ = size_t(count);
            }
        }
        return done;
    }

    bool Seek(qint64 offset, int origin)
    {
        qint64 base = 0;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR)
            base = position_;
        else if (origin == ZLIB_FILEFUNC_SEEK_END)
            base = Length();
        else if (origin != ZLIB_FILEFUNC_SEEK_SET)
            return false;
        if (base < 0 || base + offset < 0)
            return false;
        position_ = base + offset;
        return true;
    }

    qint64 Tell() const { return position_; }
    bool HasError() const { return readError_; }

    // minizip takes an end record at the very start for a missing one, so it refuses a valid
    // archive without entries: the end record alone, with or without a comment.
    bool IsEmptyArchive()
    {
        char end[22];
        const qint64 length = Length();
        if (length < 22 || !Seek(0, ZLIB_FILEFUNC_SEEK_SET) || Read(end, 22) != 22)
            return false;
        return memcmp(end, "PK\x05\x06", 4) == 0 && qFromLittleEndian<quint16>(end + 10) == 0
            && 22 + qFromLittleEndian<quint16>(end + 20) == length;
    }

private:
    qint64 Length() const
    {
        if (fileDescriptor_ < 0)
            return memory_.size();
        struct stat status
        {
        };
        if (::fstat(fileDescriptor_, &status) != 0)
            return -1;
        return status.st_size - startOffset_;
    }

    int fileDescriptor_ = -1;
    bool ownsDescriptor_ = false;
    qint64 startOffset_ = 0;
    bool readError_ = false;
    // The block last read from the descriptor, from where it starts.
    std::vector<char> buffer_ = std::vector<char>(fileDescriptor_ < 0 ? 0 : kReadAheadSize);
    qint64 bufferStart_ = 0;
    size_t bufferLength_ = 0;
    // A shallow copy: the block stays alive and unchanged for as long as the archive is open.
    QByteArray memory_;
    qint64 position_ = 0;
};

// minizip's view of a ZipSource. The source is handed over as the "path" and owned by the reader,
// so closing through minizip releases nothing.
voidpf OpenSource(voidpf, const void* source, int)
{
    return const_cast<void*>(source);
}

uLong ReadSource(voidpf, voidpf source, void* buffer, uLong size)
{
    return static_cast<uLong>(static_cast<ZipSource*>(source)->Read(buffer, static_cast<qint64>(size)));
}

uLong WriteSource(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T TellSource(voidpf, voidpf source)
{
    return static_cast<ZPOS64_T>(static_cast<ZipSource*>(source)->Tell());
}

long SeekSource(voidpf, voidpf source, ZPOS64_T offset, int origin)
{
    return static_cast<ZipSource*>(source)->Seek(static_cast<qint64>(offset), origin) ? 0 : -1;
}

int CloseSource(voidpf, voidpf)
{
    return 0;
}

int TestSourceError(voidpf, voidpf source)
{
    return static_cast<ZipSource*>(source)->HasError() ? 1 : 0;
}

bool IsSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Entry names come from outside: a name must never reach above the folder it is extracted to. Drive
// letters and leading separators are dropped, and so is everything up to a ".." part, until
// nothing of the kind is left.
QString CleanEntryName(QString name)
{
    name.replace(u'\\', u'/');
    for (bool changed = true; changed;) {
        changed = false;
        if (name.size() >= 2 && name[1] == u':') {
            name.remove(0, 2);
            changed = true;
        } else if (name.startsWith(u'/')) {
            name.remove(0, 1);
            changed = true;
        } else {
            for (qsizetype at = name.indexOf(u".."); at >= 0; at = name.indexOf(u"..", at + 1)) {
                const bool partStart = at == 0 || IsSeparator(name[at - 1]);
                const bool partEnd = at + 2 == name.size() || IsSeparator(name[at + 2]);
                if (partStart && partEnd) {
                    name.remove(0, at + 2);
                    changed = true;
                    break;
                }
            }
        }
    }
    return name;
}

QDateTime DosToDateTime(quint32 dosDateTime)
{
    const quint32 date = dosDateTime >> 16;
    const quint32 time = dosDateTime & 0xFFFF;
    return QDateTime(QDate(1980 + int(date >> 9), int((date >> 5) & 0x0F), int(date & 0x1F)),
        QTime(int(time >> 11), int((time >> 5) & 0x3F), int((time & 0x1F) * 2)));
}

quint32 EntryAttributes(quint32 external, quint32 versionMadeBy)
{
    const quint32 host = versionMadeBy >> 8;
    if (host == 0 || host == 7 || host == 11 || host == 14)
        return external
            & (ZipAttributeReadOnly | ZipAttributeHidden | ZipAttributeSystem | ZipAttributeFolder
                | ZipAttributeArchive);
    quint32 attributes = ZipAttributeArchive;
    if (external & 0x40000000)
        attributes |= ZipAttributeFolder;
    if (!(external & 0x00800000))
        attributes |= ZipAttributeReadOnly;
    return attributes;
}

// The local extra field's "UT" block, when there is one, gives times finer than the DOS time and
// in real UTC. Block sizes are 16-bit; a time is taken only when it lies wholly inside its block.
void ReadExtendedTimes(const QByteArray& extra, ZipEntryInfo& info)
{
    const auto byteAt = [&extra](qsizetype at) { return quint32(quint8(extra[at])); };
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const qsizetype size = byteAt(at + 2) | (byteAt(at + 3) << 8);
        if (extra[at] != 'U' || extra[at + 1] != 'T') {
            at += 4 + size;
            continue;
        }
        const qsizetype end = std::min(extra.size(), at + 4 + size);
        if (at + 5 > end)
            return;
        const quint32 flags = byteAt(at + 4);
        qsizetype timeAt = at + 5;
        QDateTime* const times[] = { &info.lastWriteTime, &info.lastAccessTime, &info.creationTime };
        for (int bit = 0; bit < 3; ++bit) {
            if (!(flags & (1u << bit)))
                continue;
            if (timeAt + 4 > end)
                return;
            const auto seconds = qint32(
                byteAt(timeAt) | (byteAt(timeAt + 1) << 8) | (byteAt(timeAt + 2) << 16) | (byteAt(timeAt + 3) << 24));
            *times[bit] = QDateTime::fromSecsSinceEpoch(seconds);
            timeAt += 4;
        }
        return;
    }
}

ZipResult OpenCurrentFailure(int code)
{
    return code == UNZ_BADZIPFILE ? ZipResult::Corrupt : ZipResult::ReadFailed;
}

// One entry being read: raw bytes from minizip, inflated here. The entry's stated size bounds what
// is delivered, and its end is confirmed together with its CRC before success is reported.
class EntryReader final
{
public:
    explicit EntryReader(unzFile unzip)
        : unzip_(unzip)
    { }
    ~EntryReader()
    {
        if (inflating_)
            inflateEnd(&stream_);
        if (opened_)
            unzCloseCurrentFile(unzip_);
    }
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    // The unzip layer is positioned on the entry.
    ZipResult Open(const unz_file_info64& info)
    {
        // Without a password the unzip layer would hand out the ciphertext.
        if (info.flag & 1)
            return ZipResult::PasswordRequired;
        if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
            return ZipResult::FlateFailed;
        if (info.uncompressed_size > quint64(LLONG_MAX)
            || (info.compression_method == 0 && info.compressed_size != info.uncompressed_size))
            return ZipResult::Corrupt;
        int method = 0;
        int level = 0;
        const int opened = unzOpenCurrentFile2(unzip_, &method, &level, 1);
        if (opened != UNZ_OK)
            return OpenCurrentFailure(opened);
        opened_ = true;
        expectedSize_ = qint64(info.uncompressed_size);
        expectedCrc_ = info.crc;
        // Some writers give an empty entry no compressed bytes at all, not even an empty block.
        streamEnded_ = info.compressed_size == 0;
        if (method == Z_DEFLATED && !streamEnded_) {
            if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK)
                return ZipResult::FlateFailed;
            inflating_ = true;
        }
        return ZipResult::Success;
    }

    // Fills the buffer as far as the entry goes; delivered tells how far.
    ZipResult Read(char* buffer, qint64 size, qint64& delivered)
    {
        delivered = 0;
        const qint64 wanted = std::min(size, expectedSize_ - produced_);
        bool ended = false;
        while (delivered < wanted && !ended) {
            const auto piece = uInt(std::min(wanted - delivered, kMaxPiece));
            if (!inflating_) {
                const int count = unzReadCurrentFile(unzip_, buffer + delivered, piece);
                if (count <= 0)
                    return ZipResult::FlateFailed;
                delivered += count;
                continue;
            }
            if (stream_.avail_in == 0 && !FillInput())
                return ZipResult::FlateFailed;
            stream_.next_out = reinterpret_cast<Bytef*>(buffer + delivered);
            stream_.avail_out = piece;
            const int inflated = inflate(&stream_, Z_NO_FLUSH);
            delivered += piece - stream_.avail_out;
            if (inflated == Z_STREAM_END)
                ended = streamEnded_ = true;
            else if (inflated != Z_OK)
                return ZipResult::FlateFailed;
        }
        crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(buffer), size_t(delivered));
        produced_ += delivered;
        if (produced_ < expectedSize_)
            return streamEnded_ ? ZipResult::Corrupt : ZipResult::MoreData;
        const ZipResult end = ConfirmEnd();
        if (end != ZipResult::Success)
            return end;
        return crc_ == expectedCrc_ ? ZipResult::Success : ZipResult::Corrupt;
    }

private:
    bool FillInput()
    {
        const int count = unzReadCurrentFile(unzip_, input_.data(), uInt(input_.size()));
        if (count <= 0)
            return false;
        stream_.next_in = input_.data();
        stream_.avail_in = uInt(count);
        return true;
    }

    // All stated bytes are out: the compressed stream must end here, with nothing more in it.
    ZipResult ConfirmEnd()
    {
        while (inflating_ && !streamEnded_) {
            if (stream_.avail_in == 0 && !FillInput())
                return ZipResult::FlateFailed;
            Bytef probe = 0;
            stream_.next_out = &probe;
            stream_.avail_out = 1;
            const int inflated = inflate(&stream_, Z_NO_FLUSH);
            if (stream_.avail_out == 0)
                return ZipResult::Corrupt;
            if (inflated == Z_STREAM_END)
                streamEnded_ = true;
            else if (inflated != Z_OK)
                return ZipResult::FlateFailed;
        }
        return ZipResult::Success;
    }

    unzFile unzip_ = nullptr;
    bool opened_ = false;
    bool inflating_ = false;
    bool streamEnded_ = false;
    z_stream stream_ {};
    std::vector<Bytef> input_ = std::vector<Bytef>(64 * 1024);
    qint64 expectedSize_ = 0;
    uLong expectedCrc_ = 0;
    qint64 produced_ = 0;
    uLong crc_ = crc32(0, nullptr, 0);
};

class ZipReader final : public ZipHandle
{
public:
    ZipReader()
        : ZipHandle(ZipHandleKind::Reader)
    { }
    ~ZipReader() override { Close(); }

    ZipResult Open(std::unique_ptr<ZipSource> source, const ZipDirectoryBounds& bounds)
    {
        source_ = std::move(source);
        zlib_filefunc64_def functions { OpenSource, ReadSource, WriteSource, TellSource, SeekSource, CloseSource,
            TestSourceError, nullptr };
        unzip_ = unzOpen2_64(source_.get(), &functions);
        if (!unzip_ && source_->IsEmptyArchive())
            return ZipResult::Success;
        const ZipResult listed = unzip_ ? ListEntries(bounds) : ZipResult::OpenFailed;
        if (listed != ZipResult::Success)
            Close();
        return listed;
    }

    ZipResult GetEntry(int index, ZipEntryInfo& info)
    {
        if (index < -1 || index >= EntryCount())
            return ZipResult::BadArguments;
        openEntry_.reset();
        if (index >= 0 && index == cachedIndex_) {
            info = cachedInfo_;
            return ZipResult::Success;
        }
        if (index == -1) {
            info = ZipEntryInfo {};
            info.index = EntryCount();
            return ZipResult::Success;
        }
        unz_file_info64 raw {};
        if (!GoTo(index, raw))
            return ZipResult::ReadFailed;
        QByteArray extra;
        const ZipResult extraRead = ReadLocalExtraField(extra);
        if (extraRead != ZipResult::Success)
            return extraRead;

        ZipEntryInfo entry;
        entry.index = index;
        entry.name = entries_[index].name;
        entry.attributes = EntryAttributes(quint32(raw.external_fa), quint32(raw.version));
        entry.compressedSize = qint64(raw.compressed_size);
        entry.uncompressedSize = qint64(raw.uncompressed_size);
        entry.lastWriteTime = entry.lastAccessTime = entry.creationTime = DosToDateTime(quint32(raw.dosDate));
        ReadExtendedTimes(extra, entry);
        cachedInfo_ = entry;
        cachedIndex_ = index;
        info = entry;
        return ZipResult::Success;
    }

    ZipResult GetEntryName(int index, QString& name) const
    {
        if (index < 0 || index >= EntryCount())
            return ZipResult::BadArguments;
        name = entries_[index].name;
        return ZipResult::Success;
    }

    ZipResult FindEntry(const QString& name, bool ignoreCase, int* index, ZipEntryInfo* info)
    {
        if (name.isEmpty())
            return ZipResult::BadArguments;
        const QString sought = CleanEntryName(name);
        const auto& names = ignoreCase ? entriesByFoldedName_ : entriesByName_;
        const auto found = names.find(ignoreCase ? sought.toCaseFolded() : sought);
        if (found == names.end()) {
            if (index)
                *index = -1;
            if (info) {
                *info = ZipEntryInfo {};
                info->index = -1;
            }
            return ZipResult::NotFound;
        }
        openEntry_.reset();
        if (index)
            *index = found->second;
        return info ? GetEntry(found->second, *info) : ZipResult::Success;
    }

    ZipResult ExtractToMemory(int index, char* buffer, qint64 bufferSize)
    {
        if (bufferSize < 0 || (!buffer && bufferSize > 0))
            return ZipResult::BadArguments;
        if (openEntry_ && openIndex_ != index)
            openEntry_.reset();
        if (index < 0 || index >= EntryCount())
            return ZipResult::BadArguments;
        if (!openEntry_) {
            auto entry = std::make_unique<EntryReader>(unzip_);
            const ZipResult opened = OpenEntry(index, *entry);
            if (opened != ZipResult::Success)
                return opened;
            openEntry_ = std::move(entry);
            openIndex_ = index;
        }
        qint64 delivered = 0;
        const ZipResult result = openEntry_->Read(buffer, bufferSize, delivered);
        if (result != ZipResult::MoreData)
            openEntry_.reset();
        return result;
    }

    ZipResult ExtractToFile(int index, const QString& targetPath)
    {
        openEntry_.reset();
        if (index < 0 || index >= EntryCount())
            return ZipResult::BadArguments;
        const QString relative = CleanEntryName(targetPath);
        if (relative.isEmpty())
            return ZipResult::BadArguments;
        ZipEntryInfo info;
        const ZipResult described = GetEntry(index, info);
        if (described != ZipResult::Success)
            return described;
        const QString path = QDir::cleanPath(baseFolder_ + relative);
        if (info.attributes & ZipAttributeFolder)
            return QDir().mkpath(path) ? ZipResult::Success : ZipResult::OpenFailed;

        EntryReader entry(unzip_);
        const ZipResult opened = OpenEntry(index, entry);
        if (opened != ZipResult::Success)
            return opened;
        if (!QDir().mkpath(QFileInfo(path).path()))
            return ZipResult::OpenFailed;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return ZipResult::OpenFailed;
        const ZipResult copied = Copy(entry, file);
        if (copied != ZipResult::Success) {
            // What was written failed its checks or is cut short: leave no such file behind.
            file.remove();
            return copied;
        }
        file.setFileTime(info.lastWriteTime, QFileDevice::FileModificationTime);
        file.setFileTime(info.lastAccessTime, QFileDevice::FileAccessTime);
        return ZipResult::Success;
    }

    void SetBaseDir(const QString& folder)
    {
        baseFolder_ = folder;
        if (!baseFolder_.endsWith(u'/') && !baseFolder_.endsWith(u'\\'))
            baseFolder_ += u'/';
    }

    void Close()
    {
        openEntry_.reset();
        if (unzip_)
            unzClose(unzip_);
        unzip_ = nullptr;
        source_.reset();
        entries_.clear();
        entriesByName_.clear();
        entriesByFoldedName_.clear();
        cachedIndex_ = -1;
    }

private:
    struct Entry
    {
        unz64_file_pos position {};
        QString name;
    };

    int EntryCount() const { return int(entries_.size()); }

    // One pass over the central directory, so that every later lookup goes straight to its entry,
    // by position or by name: a page may ask for thousands of entries of an archive with as many.
    // The count is known before the pass, the bytes as it goes.
    ZipResult ListEntries(const ZipDirectoryBounds& bounds)
    {
        unz_global_info64 global {};
        if (unzGetGlobalInfo64(unzip_, &global) != UNZ_OK || global.number_entry > quint64(INT_MAX))
            return ZipResult::OpenFailed;
        if (global.number_entry > quint64(bounds.entries))
            return ZipResult::DirectoryTooLarge;
        std::vector<char> name(65536);
        qint64 directoryBytes = 0;
        for (quint64 i = 0; i < global.number_entry; ++i) {
            if ((i == 0 ? unzGoToFirstFile(unzip_) : unzGoToNextFile(unzip_)) != UNZ_OK)
                return ZipResult::OpenFailed;
            Entry entry;
            unz_file_info64 info {};
            if (unzGetFilePos64(unzip_, &entry.position) != UNZ_OK
                || unzGetCurrentFileInfo64(unzip_, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0)
                    != UNZ_OK)
                return ZipResult::OpenFailed;
            directoryBytes += kCentralRecordBytes + qint64(info.size_filename) + qint64(info.size_file_extra)
                + qint64(info.size_file_comment);
            if (directoryBytes > bounds.bytes)
                return ZipResult::DirectoryTooLarge;
            entry.name = CleanEntryName(QString::fromUtf8(name.data(), qsizetype(info.size_filename)));
            // Of entries with one name, the first in the archive is the one found.
            entriesByName_.try_emplace(entry.name, int(i));
            entriesByFoldedName_.try_emplace(entry.name.toCaseFolded(), int(i));
            entries_.push_back(entry);
        }
        return ZipResult::Success;
    }

    bool GoTo(int index, unz_file_info64& info)
    {
        return unzGoToFilePos64(unzip_, &entries_[index].position) == UNZ_OK
            && unzGetCurrentFileInfo64(unzip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
    }

    ZipResult OpenEntry(int index, EntryReader& entry)
    {
        unz_file_info64 info {};
        if (!GoTo(index, info))
            return ZipResult::ReadFailed;
        return entry.Open(info);
    }

    // The unzip layer is positioned on the entry.
    ZipResult ReadLocalExtraField(QByteArray& extra)
    {
        int method = 0;
        int level = 0;
        const int opened = unzOpenCurrentFile2(unzip_, &method, &level, 1);
        if (opened != UNZ_OK)
            return OpenCurrentFailure(opened);
        const int size = unzGetLocalExtrafield(unzip_, nullptr, 0);
        bool complete = size >= 0;
        if (size > 0) {
            extra.resize(size);
            complete = unzGetLocalExtrafield(unzip_, extra.data(), unsigned(size)) == size;
        }
        unzCloseCurrentFile(unzip_);
        return complete ? ZipResult::Success : ZipResult::ReadFailed;
    }

    static ZipResult Copy(EntryReader& entry, QFile& file)
    {
        std::vector<char> buffer(kTransferSize);
        for (;;) {
            qint64 delivered = 0;
            const ZipResult result = entry.Read(buffer.data(), qint64(buffer.size()), delivered);
            if (result != ZipResult::Success && result != ZipResult::MoreData)
                return result;
            if (file.write(buffer.data(), delivered) != delivered)
                return ZipResult::WriteFailed;
            if (result == ZipResult::Success)
                return file.flush() ? ZipResult::Success : ZipResult::WriteFailed;
        }
    }

    unzFile unzip_ = nullptr;
    std::unique_ptr<ZipSource> source_;
    std::vector<Entry> entries_;
    std::unordered_map<QString, int> entriesByName_;
    // Case folding makes two names equal exactly when they compare equal ignoring case.
    std::unordered_map<QString, int> entriesByFoldedName_;
    int cachedIndex_ = -1;
    ZipEntryInfo cachedInfo_;
    // The entry being read piecewise into memory, if any.
    std::unique_ptr<EntryReader> openEntry_;
    int openIndex_ = -1;
    QString baseFolder_ = QStringLiteral("/");
};

ZipReader* AsReader(ZipHandle* handle, ZipResult& failure)
{
    if (!handle)
        failure = ZipResult::BadArguments;
    else if (handle->Kind() != ZipHandleKind::Reader)
        failure = ZipResult::MixedKinds;
    else
        return static_cast<ZipReader*>(handle);
    return nullptr;
}

ZipHandle* OpenReader(std::unique_ptr<ZipSource> source, const ZipDirectoryBounds& bounds = {})
{
    auto reader = std::make_unique<ZipReader>();
    if (Remember(reader->Open(std::move(source), bounds)) != ZipResult::Success)
        return nullptr;
    return reader.release();
}

} // namespace

ZipResult ZipLastReaderResult()
{
    return lastReaderResult.load(std::memory_order_relaxed);
}

ZipHandle* ZipOpenHandle(int fileDescriptor, const ZipDirectoryBounds& bounds)
{
    const off_t start = ::lseek(fileDescriptor, 0, SEEK_CUR);
    if (start < 0) {
        Remember(errno == ESPIPE ? ZipResult::Unseekable : ZipResult::OpenFailed);
        return nullptr;
    }
    return OpenReader(std::make_unique<ZipSource>(fileDescriptor, false, start), bounds);
}

ZipHandle* ZipOpenFile(const QString& path)
{
    const int fileDescriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fileDescriptor < 0) {
        Remember(ZipResult::OpenFailed);
        return nullptr;
    }
    return OpenReader(std::make_unique<ZipSource>(fileDescriptor, true, 0));
}

ZipHandle* ZipOpenMemory(const QByteArray& block, const ZipDirectoryBounds& bounds)
{
    return OpenReader(std::make_unique<ZipSource>(block), bounds);
}

ZipResult ZipGetEntry(ZipHandle* handle, int index, ZipEntryInfo& info)
{
    info.index = 0;
    info.name.clear();
    info.uncompressedSize = 0;
    ZipResult result = ZipResult::Success;
    if (ZipReader* reader = AsReader(handle, result))
        result = reader->GetEntry(index, info);
    return Remember(result);
}

ZipResult ZipGetEntryName(ZipHandle* handle, int index, QString& name)
{
    name.clear();
    ZipResult result = ZipResult::Success;
    if (ZipReader* reader = AsReader(handle, result))
        result = reader->GetEntryName(index, name);
    return Remember(result);
}

ZipResult ZipFindEntry(ZipHandle* handle, const QString& name, bool ignoreCase, int* index, ZipEntryInfo* info)
{
    ZipResult result = ZipResult::Success;
    if (ZipReader* reader = AsReader(handle, result))
        result = reader->FindEntry(name, ignoreCase, index, info);
    return Remember(result);
}

ZipResult ZipExtractToMemory(ZipHandle* handle, int index, char* buffer, qint64 bufferSize)
{
    ZipResult result = ZipResult::Success;
    if (ZipReader* reader = AsReader(handle, result))
        result = reader->ExtractToMemory(index, buffer, bufferSize);
    return Remember(result);
}

ZipResult ZipExtractToFile(ZipHandle* handle, int index, const QString& targetPath)
{
    ZipResult result = ZipResult::Success;
    if (ZipReader* reader = AsReader(handle, result))
        result = reader->ExtractToFile(index, targetPath);
    return Remember(result);
}

ZipResult ZipSetBaseDir(ZipHandle* handle, const QString& folder)
{
    ZipResult result = ZipResult::Success;
    if (ZipReader* reader = AsReader(handle, result))
        reader->SetBaseDir(folder);
    return Remember(result);
}

ZipResult ZipClose(ZipHandle* handle)
{
    ZipResult result = ZipResult::Success;
    if (ZipReader* reader = AsReader(handle, result))
        delete reader;
    return Remember(result);
}

bool ZipIsReader(const ZipHandle* handle)
{
    return handle && handle->Kind() == ZipHandleKind::Reader;
}
