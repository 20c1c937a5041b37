#pragma once

#include <QByteArray>
#include <QtGlobal>

// The bytes an archive is read from: a file descriptor or a memory block. Positions are relative
// to where the descriptor stood when the source was made; the descriptor's own position is never
// moved, so a caller's descriptor is left as it was given.
class ZipSource final
{
public:
    ZipSource(int fileDescriptor, bool ownsDescriptor, qint64 startOffset);
    // A shallow copy: the block stays alive and unchanged for as long as the source is.
    explicit ZipSource(const QByteArray& block);
    ~ZipSource();
    ZipSource(const ZipSource&) = delete;
    ZipSource& operator=(const ZipSource&) = delete;

    // The bytes from the position on; -1 when the file cannot be looked at.
    qint64 Length() const;
    // Up to size bytes from the position into the buffer; the count read, -1 on a read error.
    qint64 ReadAt(qint64 position, char* buffer, qint64 size) const;
    // Exactly size bytes from the position, or false. A memory block's bytes are not copied: the
    // result is valid while the source is.
    bool ReadExactly(qint64 position, qint64 size, QByteArray& bytes) const;

private:
    const int fileDescriptor_ = -1;
    const bool ownsDescriptor_ = false;
    const qint64 startOffset_ = 0;
    const QByteArray memory_;
};
