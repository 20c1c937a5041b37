/*
 * Builds zip archives into a save file. Each add writes a placeholder local header, pulls the
 * entry's bytes from a memory or file source and stores or raw-deflates them, then seeks back to
 * rewrite the header with the CRC and sizes and keeps a record of the entry. Close appends a
 * central header per record and the end record, then commits the file. All output passes through
 * one Write that counts bytes, enforces the 32-bit limit and marks the writer failed. The public
 * functions check the handle's kind and store every result in one process-wide atomic.
 */
#include "archive/ZipWriting.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

// Relaxed ordering is enough because only this value is shared and no other memory is published
// with it.
std::atomic<ZipResult> lastWriterResult { ZipResult::Success };

// Stores the result and hands it back, so each public function can wrap its return value in one
// call.
ZipResult Remember(ZipResult result)
{
    lastWriterResult.store(result, std::memory_order_relaxed);
    return result;
}

// Without zip64 every size and offset is 32-bit, and the entry count 16-bit.
constexpr qint64 kMaxArchiveSize = 0xFFFFFFFF;
// The end record counts entries in 16 bits; CheckAddition refuses an add once this many entries
// exist.
constexpr qsizetype kMaxEntries = 0xFFFF;
// Counted in UTF-16 units: 259 units encode to at most 777 UTF-8 bytes, well within the 16-bit
// name length field.
constexpr qsizetype kMaxNameLength = 259;
// Size of each file read and of each deflate output buffer.
constexpr qint64 kTransferSize = 256 * 1024;
// Largest piece handed to zlib in one call (its lengths are unsigned int).
constexpr qint64 kMaxPiece = 1 << 30;

constexpr quint16 kVersionMadeBy = 0x0B17;
constexpr quint16 kVersionNeeded = 20;
constexpr quint16 kFlagMaximumCompression = 2;
constexpr quint16 kMethodStored = 0;
constexpr quint16 kMethodDeflated = 8;
// External attributes: the upper 16 bits carry a Unix mode (regular file, owner read, owner
// write), the low byte the DOS bits such as ZipAttributeReadOnly.
constexpr quint32 kAttributesRegularFile = 0x80000000;
constexpr quint32 kAttributesOwnerRead = 0x01000000;
constexpr quint32 kAttributesOwnerWrite = 0x00800000;

// Already-compressed data is only stored: deflating it again gains nothing.
bool IsStoredName(const QString& name)
{
    // Only the text from the last dot on is compared, dot included, so "a.tar.gz" matches ".gz"
    // and a name with no dot is deflated.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView extension = QStringView(name).mid(dot);
    for (const auto stored : { u".Z", u".zip", u".zoo", u".arc", u".lzh", u".arj", u".gz", u".tgz" })
        if (extension.compare(QStringView(stored), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The times an entry carries: the DOS time as the local clock showed it, the "UT" times in UTC.
struct EntryTimes
{
    quint16 dosDate = 0;
    quint16 dosTime = 0;
    qint32 lastWrite = 0;
    qint32 lastAccess = 0;
    qint32 creation = 0;
};

// Clamped so that a time beyond the signed 32-bit range of the timestamp field becomes the nearest
// end instead of wrapping.
qint32 UnixTime(const QDateTime& time)
{
    return qint32(std::clamp<qint64>(time.toSecsSinceEpoch(), INT32_MIN, INT32_MAX));
}

// DOS dates run from 1980 to 2107; times outside are pinned to the nearest end.
void SetDosTime(const QDateTime& time, EntryTimes& times)
{
    // DOS fields hold no zone, so the local wall clock is encoded.
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    if (date.year() < 1980) {
        // The earliest value that can be encoded: year offset 0, month 1, day 1, midnight.
        times.dosDate = (1 << 5) | 1;
        times.dosTime = 0;
    } else if (date.year() > 2107) {
        // The latest value: year offset 127, month 12, day 31, 23:59:58, because seconds are
        // stored halved and 29 means 58.
        times.dosDate = quint16((127 << 9) | (12 << 5) | 31);
        times.dosTime = quint16((23 << 11) | (59 << 5) | 29);
    } else {
        // Seven bits of year offset, four of month and five of day; the time uses five bits of
        // hour, six of minute and five of seconds/2, so 13:45:31 becomes (13<<11)|(45<<5)|15 =
        // 26624+1440+15 = 28079, and the odd second is lost.
        times.dosDate = quint16(((date.year() - 1980) << 9) | (date.month() << 5) | date.day());
        times.dosTime = quint16((clock.hour() << 11) | (clock.minute() << 5) | (clock.second() / 2));
    }
}

EntryTimes TimesOfNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    EntryTimes times;
    SetDosTime(now, times);
    // One instant serves all three times, so a memory entry records when it was added.
    times.lastWrite = times.lastAccess = times.creation = UnixTime(now);
    return times;
}

EntryTimes TimesOfFile(const QFileInfo& file)
{
    const QDateTime written = file.lastModified();
    // birthTime is invalid where the file system keeps none; the creation time then falls back to
    // the modification time.
    const QDateTime born = file.birthTime();
    EntryTimes times;
    SetDosTime(written, times);
    times.lastWrite = UnixTime(written);
    times.lastAccess = UnixTime(file.lastRead());
    times.creation = UnixTime(born.isValid() ? born : written);
    return times;
}

// Accumulates header bytes in the format's little-endian order; each method returns the builder so
// fields chain in the order they appear in the record.
class LittleEndian final
{
public:
    LittleEndian& U16(quint16 value)
    {
        char bytes[2];
        qToLittleEndian(value, bytes);
        bytes_.append(bytes, 2);
        return *this;
    }
    LittleEndian& U32(quint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        bytes_.append(bytes, 4);
        return *this;
    }
    LittleEndian& Bytes(const QByteArray& bytes)
    {
        bytes_.append(bytes);
        return *this;
    }
    const QByteArray& Data() const { return bytes_; }

private:
    QByteArray bytes_;
};

// Everything the central directory repeats about an entry.
struct EntryRecord
{
    // UTF-8 bytes with '/' separators, written into both headers.
    QByteArray name;
    quint16 flags = 0;
    quint16 method = 0;
    EntryTimes times;
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    quint32 attributes = 0;
    // Copied into the central header so readers can find the local header and the entry's data.
    quint32 localHeaderOffset = 0;
};

// The fields both headers hold alike, from the version needed to extract through the name length.
LittleEndian& EntryFields(LittleEndian& out, const EntryRecord& entry)
{
    // Callers write the signature, and for the central header the version made by, before this; it
    // continues with the fields both layouts share.
    return out.U16(kVersionNeeded)
        .U16(entry.flags)
        .U16(entry.method)
        .U16(entry.times.dosTime)
        .U16(entry.times.dosDate)
        .U32(entry.crc)
        .U32(entry.compressedSize)
        .U32(entry.uncompressedSize)
        .U16(quint16(entry.name.size()));
}

QByteArray LocalHeader(const EntryRecord& entry)
{
    // Extra length 17 is the "UT" timestamp field: id 0x5455, data size 13, then flags 7 saying
    // all three times follow (1 + 3×4 = 13). The length never depends on the CRC or sizes, so the
    // rewrite in Add overwrites exactly the bytes written first.
    return EntryFields(LittleEndian().U32(0x04034B50), entry)
        .U16(17)
        .Bytes(entry.name)
        .U16(0x5455)
        .U16(13)
        .Bytes(QByteArray(1, '\x07'))
        .U32(quint32(entry.times.lastWrite))
        .U32(quint32(entry.times.lastAccess))
        .U32(quint32(entry.times.creation))
        .Data();
}

QByteArray CentralHeader(const EntryRecord& entry)
{
    // Extra length 9: the same timestamp id with data size 5; the flags still say 7, but the
    // central form carries only the modification time (1 + 4 bytes).
    return EntryFields(LittleEndian().U32(0x02014B50).U16(kVersionMadeBy), entry)
        .U16(9)
        .U16(0) // comment length
        .U16(0) // disk number
        .U16(0) // internal attributes
        .U32(entry.attributes)
        .U32(entry.localHeaderOffset)
        .Bytes(entry.name)
        .U16(0x5455)
        .U16(5)
        .Bytes(QByteArray(1, '\x07'))
        .U32(quint32(entry.times.lastWrite))
        .Data();
}

// Where an entry's bytes come from, piece by piece.
class EntrySource
{
public:
    virtual ~EntrySource() = default;
    // The next piece, valid until the following call: its length, 0 at the end, -1 on failure.
    virtual qint64 Next(const char*& data) = 0;
};

class MemorySource final : public EntrySource
{
public:
    // Holds a reference, not a copy: the array must outlive the source, as it does in AddMemory,
    // where both live within one call.
    explicit MemorySource(const QByteArray& data)
        : data_(data)
    { }
    qint64 Next(const char*& data) override
    {
        // Pieces are capped at kMaxPiece so zlib's unsigned int lengths never truncate; 2.5 GiB
        // gives pieces of 1, 1 and 0.5 GiB, then 0, which ends both copy loops.
        const qint64 size = std::min(data_.size() - position_, kMaxPiece);
        data = data_.constData() + position_;
        position_ += size;
        return size;
    }

private:
    const QByteArray& data_;
    qint64 position_ = 0;
};

class FileSource final : public EntrySource
{
public:
    explicit FileSource(QFile& file)
        : file_(file)
    { }
    qint64 Next(const char*& data) override
    {
        data = buffer_.data();
        // QFile::read gives 0 at end of file and -1 on error, which is exactly the Next contract;
        // the buffer is reused, so each piece is overwritten by the next call.
        return file_.read(buffer_.data(), qint64(buffer_.size()));
    }

private:
    QFile& file_;
    std::vector<char> buffer_ = std::vector<char>(kTransferSize);
};

class ZipWriter final : public ZipHandle
{
public:
    ZipWriter()
        : ZipHandle(ZipHandleKind::Writer)
    { }
    ~ZipWriter() override
    {
        // The zlib stream is set up lazily by the first deflated entry and reused afterwards, so
        // it is freed only if that happened.
        if (deflating_)
            deflateEnd(&deflate_);
    }

    ZipResult Create(const QString& path)
    {
        // Written beside the target and renamed over it at the end: readers never see half an archive.
        output_ = std::make_unique<QSaveFile>(path);
        return output_->open(QIODevice::WriteOnly) ? ZipResult::Success : ZipResult::OpenFailed;
    }

    ZipResult AddFile(const QString& name, const QString& sourcePath)
    {
        const ZipResult usable = CheckAddition(name);
        if (usable != ZipResult::Success)
            return usable;
        QFile file(sourcePath);
        if (!file.open(QIODevice::ReadOnly))
            return ZipResult::OpenFailed;
        // The size is checked before reading, and Store and Deflate also count the bytes they
        // read, so a file that grows while it is read still fails at the limit.
        if (file.size() > kMaxArchiveSize)
            return ZipResult::BadArguments;
        const QFileInfo info(file);
        // Owner write permission chooses between the DOS read-only bit and the Unix owner-write
        // bit; exactly one of the two is set.
        const bool readOnly = !(info.permissions() & QFileDevice::WriteOwner);
        const quint32 attributes = kAttributesRegularFile | kAttributesOwnerRead
            | (readOnly ? quint32(ZipAttributeReadOnly) : kAttributesOwnerWrite);
        FileSource source(file);
        return Add(name, source, attributes, TimesOfFile(info));
    }

    ZipResult AddMemory(const QString& name, const QByteArray& data)
    {
        const ZipResult usable = CheckAddition(name);
        if (usable != ZipResult::Success)
            return usable;
        // An empty file is accepted through AddFile; only the memory form refuses an empty block.
        if (data.isEmpty() || data.size() > kMaxArchiveSize)
            return ZipResult::BadArguments;
        MemorySource source(data);
        return Add(name, source, kAttributesRegularFile, TimesOfNow());
    }

    ZipResult Close()
    {
        // Nothing is committed after an error; the uncommitted QSaveFile is discarded when the
        // writer is deleted, leaving any file at the path as it was.
        if (error_ != ZipResult::Success)
            return ZipResult::PreviousError;
        // The directory begins where the last entry's data ends; its size is whatever Write counts
        // from here on.
        const qint64 directoryOffset = written_;
        for (const EntryRecord& entry : entries_)
            if (!Write(CentralHeader(entry)))
                return error_;
        // Fits in 16 bits because CheckAddition stops at 65,535 entries. The archive is on a
        // single disk, so both disk numbers are 0 and both counts are equal; the final 0 is the
        // comment length.
        const auto count = quint16(entries_.size());
        const QByteArray end = LittleEndian()
                                   .U32(0x06054B50)
                                   .U16(0)
                                   .U16(0)
                                   .U16(count)
                                   .U16(count)
                                   .U32(quint32(written_ - directoryOffset))
                                   .U32(quint32(directoryOffset))
                                   .U16(0)
                                   .Data();
        if (!Write(end))
            return error_;
        return output_->commit() ? ZipResult::Success : ZipResult::WriteFailed;
    }

private:
    ZipResult CheckAddition(const QString& name) const
    {
        if (error_ != ZipResult::Success)
            return ZipResult::PreviousError;
        if (name.isEmpty() || name.size() > kMaxNameLength || qsizetype(entries_.size()) >= kMaxEntries)
            return ZipResult::BadArguments;
        return ZipResult::Success;
    }

    // Any failure from the first byte written on leaves the archive unusable: the writer keeps the
    // error, refuses further entries and discards the archive at close.
    ZipResult Add(QString name, EntrySource& source, quint32 attributes, const EntryTimes& times)
    {
        // Backslashes become '/', the only separator the format allows, so "docs\a.txt" is stored
        // as "docs/a.txt".
        name.replace(u'\\', u'/');
        EntryRecord entry;
        entry.name = name.toUtf8();
        entry.method = IsStoredName(name) ? kMethodStored : kMethodDeflated;
        entry.flags = entry.method == kMethodDeflated ? kFlagMaximumCompression : 0;
        entry.times = times;
        entry.attributes = attributes;
        // Fits in 32 bits because Write never lets written_ pass kMaxArchiveSize.
        entry.localHeaderOffset = quint32(written_);
        const qint64 headerOffset = written_;
        // This first header carries a zero CRC and zero sizes; it only reserves space of exactly
        // the final header's length.
        if (!Write(LocalHeader(entry)))
            return error_;
        const qint64 dataOffset = written_;
        const ZipResult copied = entry.method == kMethodDeflated ? Deflate(source, entry) : Store(source, entry);
        if (copied != ZipResult::Success)
            return Fail(copied);
        // The compressed size is what Write counted since the header, which also covers stored
        // entries, where it equals the bytes read.
        entry.compressedSize = quint32(written_ - dataOffset);
        // The header is written again with the CRC and sizes, so no data descriptor is needed.
        const QByteArray header = LocalHeader(entry);
        // Seek back, overwrite the placeholder, then return to the end so the next entry follows
        // this one's data; this is why the output must be seekable.
        if (!output_->seek(headerOffset) || output_->write(header) != header.size() || !output_->seek(written_))
            return Fail(ZipResult::WriteFailed);
        entries_.push_back(entry);
        return ZipResult::Success;
    }

    ZipResult Store(EntrySource& source, EntryRecord& entry)
    {
        uLong crc = crc32(0, nullptr, 0);
        qint64 read = 0;
        const char* data = nullptr;
        for (qint64 size = source.Next(data); size != 0; size = source.Next(data)) {
            if (size < 0)
                return ZipResult::WriteFailed;
            // Each piece is added to the CRC before it is written, and the running count is
            // checked so that uncompressedSize cannot wrap.
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), size_t(size));
            read += size;
            if (read > kMaxArchiveSize || !Write(data, size))
                return ZipResult::WriteFailed;
        }
        entry.crc = quint32(crc);
        entry.uncompressedSize = quint32(read);
        return ZipResult::Success;
    }

    ZipResult Deflate(EntrySource& source, EntryRecord& entry)
    {
        // Level 8 with a 32 KiB window and memory level 8, the same compression our files always had.
        if (!deflating_) {
            // Negative window bits select raw deflate with no zlib header or trailer, which is
            // what zip entries hold; the CRC is computed here instead.
            if (deflateInit2(&deflate_, 8, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return ZipResult::WriteFailed;
            deflating_ = true;
        } else if (deflateReset(&deflate_) != Z_OK) {
            return ZipResult::WriteFailed;
        }
        uLong crc = crc32(0, nullptr, 0);
        qint64 read = 0;
        std::vector<char> output(kTransferSize);
        int flush = Z_NO_FLUSH;
        // Source pieces are fed in one by one; the zero-length piece at the end switches to
        // Z_FINISH, and the loop ends once that call's output is drained.
        while (flush != Z_FINISH) {
            const char* data = nullptr;
            const qint64 size = source.Next(data);
            if (size < 0)
                return ZipResult::WriteFailed;
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), size_t(size));
            read += size;
            if (read > kMaxArchiveSize)
                return ZipResult::WriteFailed;
            flush = size == 0 ? Z_FINISH : Z_NO_FLUSH;
            deflate_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
            deflate_.avail_in = uInt(size);
            // Output is drained until deflate leaves space in the buffer: a full buffer means more
            // output may be pending, while a partly filled one means the input is consumed or,
            // under Z_FINISH, the stream is complete.
            do {
                deflate_.next_out = reinterpret_cast<Bytef*>(output.data());
                deflate_.avail_out = uInt(output.size());
                const int deflated = deflate(&deflate_, flush);
                if (deflated == Z_STREAM_ERROR)
                    return ZipResult::WriteFailed;
                const qint64 produced = qint64(output.size()) - deflate_.avail_out;
                if (!Write(output.data(), produced))
                    return ZipResult::WriteFailed;
            } while (deflate_.avail_out == 0);
        }
        entry.crc = quint32(crc);
        entry.uncompressedSize = quint32(read);
        return ZipResult::Success;
    }

    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }

    // Every byte of the archive passes here, so nothing is written past what 32-bit offsets reach.
    bool Write(const char* data, qint64 size)
    {
        // The limit is checked first, so a write that would pass 4 GiB writes nothing: with
        // written_ at 4 GiB − 10, a 16-byte header fails. Once error_ is set, CheckAddition and
        // Close refuse further work.
        if (written_ + size > kMaxArchiveSize || output_->write(data, size) != size) {
            error_ = ZipResult::WriteFailed;
            return false;
        }
        written_ += size;
        return true;
    }

    ZipResult Fail(ZipResult result)
    {
        // The stored error is WriteFailed whatever result is returned; any value other than
        // Success makes later adds and Close give PreviousError.
        error_ = ZipResult::WriteFailed;
        return result;
    }

    // Set by Create, which ZipCreateFile calls right after construction.
    std::unique_ptr<QSaveFile> output_;
    qint64 written_ = 0;
    ZipResult error_ = ZipResult::Success;
    std::vector<EntryRecord> entries_;
    bool deflating_ = false;
    // Zero-initialised so that zalloc, zfree and opaque are null, which makes zlib use its default
    // allocator in deflateInit2.
    z_stream deflate_ {};
};

// Returns the writer, or null with the failure set; callers start from Success, so for a valid
// handle the method's own result replaces it.
ZipWriter* AsWriter(ZipHandle* handle, ZipResult& failure)
{
    if (!handle)
        failure = ZipResult::BadArguments;
    else if (handle->Kind() != ZipHandleKind::Writer)
        failure = ZipResult::MixedKinds;
    else
        return static_cast<ZipWriter*>(handle);
    return nullptr;
}

} // namespace

ZipResult ZipLastWriterResult()
{
    return lastWriterResult.load(std::memory_order_relaxed);
}

ZipHandle* ZipCreateFile(const QString& path)
{
    auto writer = std::make_unique<ZipWriter>();
    // On a failed open the unique_ptr deletes the writer and null is returned; the reason remains
    // as the last writer result.
    if (Remember(writer->Create(path)) != ZipResult::Success)
        return nullptr;
    return writer.release();
}

ZipResult ZipAddFile(ZipHandle* handle, const QString& entryName, const QString& sourcePath)
{
    ZipResult result = ZipResult::Success;
    if (ZipWriter* writer = AsWriter(handle, result))
        result = writer->AddFile(entryName, sourcePath);
    return Remember(result);
}

ZipResult ZipAddMemory(ZipHandle* handle, const QString& entryName, const QByteArray& data)
{
    ZipResult result = ZipResult::Success;
    if (ZipWriter* writer = AsWriter(handle, result))
        result = writer->AddMemory(entryName, data);
    return Remember(result);
}

ZipResult ZipCloseWriter(ZipHandle* handle)
{
    ZipResult result = ZipResult::Success;
    if (ZipWriter* writer = AsWriter(handle, result)) {
        result = writer->Close();
        // The handle is freed whatever Close returned, so it must not be used again, even after a
        // failure.
        delete writer;
    }
    return Remember(result);
}

bool ZipIsWriter(const ZipHandle* handle)
{
    return handle && handle->Kind() == ZipHandleKind::Writer;
}
