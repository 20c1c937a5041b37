/*
 * Reads zip archives through a handle API. Opening wraps a file descriptor, a path or a memory
 * block in a ZipSource, and ZipReader lists the central directory once into an entry vector plus
 * exact and case-folded name maps. Describing or extracting an entry reads its local header to
 * find where its data starts. EntryReader then copies stored bytes or inflates deflated ones in
 * pieces, checking size, stream end and CRC. Only one entry can be read piecewise into memory at a
 * time; entry lookups, file extraction and a switch to another index abandon it. Each public
 * function records its result in one shared last-result value.
 */
#include "archive/ZipReading.h"

#include "archive/ZipDirectory.h"
#include "archive/ZipSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <unordered_map>
#include <vector>
#include <zlib.h>

namespace {

// Shared by all handles and threads; whichever call stores last is what ZipLastReaderResult sees.
std::atomic<ZipResult> lastReaderResult { ZipResult::Success };

ZipResult Remember(ZipResult result)
{
    // Relaxed order makes the store atomic without ordering anything else against it. The result
    // is passed through so callers can wrap their return value.
    lastReaderResult.store(result, std::memory_order_relaxed);
    return result;
}

// Pieces in which entries are inflated and copied to files.
constexpr qint64 kTransferSize = 256 * 1024;
// Largest piece handed to zlib in one call (its lengths are unsigned int).
constexpr qint64 kMaxPiece = 1 << 30;

bool IsSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Entry names come from outside: a name must never reach above the folder it is extracted to. Drive
// letters and leading separators are dropped, and so is everything up to a ".." part, until
// nothing of the kind is left.
QString CleanEntryName(QString name)
{
    // Backslashes become slashes first, so the checks below only look for '/' and the returned
    // name uses '/' throughout.
    name.replace(u'\\', u'/');
    // Repeats until a whole pass changes nothing, because dropping one prefix can expose another:
    // "../../a/b" loses "..", then "/", then "..", then "/", leaving "a/b".
    for (bool changed = true; changed;) {
        changed = false;
        // Any character followed by ':' counts as a drive prefix, so "C:x" becomes "x".
        if (name.size() >= 2 && name[1] == u':') {
            name.remove(0, 2);
            changed = true;
        } else if (name.startsWith(u'/')) {
            name.remove(0, 1);
            changed = true;
        } else {
            // A ".." counts only as a whole part, bounded by separators or the name's ends, so
            // "a..b" is kept. When one is found, everything through it is dropped, not just the
            // climb: "a/b/../c" becomes "/c" and then "c".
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
    // The high 16 bits hold the date: years since 1980 in bits 9-15, month in 5-8, day in 0-4. The
    // low 16 bits hold the time: hours in 11-15, minutes in 5-10 and halved seconds in 0-4, hence
    // the doubling.
    const quint32 date = dosDateTime >> 16;
    const quint32 time = dosDateTime & 0xFFFF;
    return QDateTime(QDate(1980 + int(date >> 9), int((date >> 5) & 0x0F), int(date & 0x1F)),
        QTime(int(time >> 11), int((time >> 5) & 0x3F), int((time & 0x1F) * 2)));
}

quint32 EntryAttributes(quint32 external, quint32 versionMadeBy)
{
    // The host is the high byte of the version made by. For host codes 0, 7, 11 and 14, the
    // external attributes are used as they stand, masked to the five known flags. For any other
    // host, the entry is always Archive, a folder when bit 30 is set, and read-only when bit 23 is
    // clear.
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
    // Bytes are read unsigned, so the shifts below build little-endian values without sign
    // extension.
    const auto byteAt = [&extra](qsizetype at) { return quint32(quint8(extra[at])); };
    // Each block is a two-byte tag, a two-byte little-endian size and that many bytes. The walk
    // stops when fewer than four bytes remain for another block header.
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const qsizetype size = byteAt(at + 2) | (byteAt(at + 3) << 8);
        if (extra[at] != 'U' || extra[at + 1] != 'T') {
            at += 4 + size;
            continue;
        }
        // A block whose size runs past the field is cut at the field's end, so no read leaves the
        // field.
        const qsizetype end = std::min(extra.size(), at + 4 + size);
        if (at + 5 > end)
            return;
        // Flag bits 0, 1 and 2 say whether a modification, access and creation time follow, in
        // that order, four bytes each. A time crossing the block end stops the parse, and the
        // times already set are kept.
        const quint32 flags = byteAt(at + 4);
        qsizetype timeAt = at + 5;
        QDateTime* const times[] = { &info.lastWriteTime, &info.lastAccessTime, &info.creationTime };
        for (int bit = 0; bit < 3; ++bit) {
            if (!(flags & (1u << bit)))
                continue;
            if (timeAt + 4 > end)
                return;
            // Signed seconds since the Unix epoch, little-endian.
            const auto seconds = qint32(
                byteAt(timeAt) | (byteAt(timeAt + 1) << 8) | (byteAt(timeAt + 2) << 16) | (byteAt(timeAt + 3) << 24));
            *times[bit] = QDateTime::fromSecsSinceEpoch(seconds);
            timeAt += 4;
        }
        // Only the first UT block is used.
        return;
    }
}

constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint16 kStoredMethod = 0;

// The methods this reader undoes.
bool IsReadMethod(quint16 method)
{
    return method == kStoredMethod || method == Z_DEFLATED;
}

// Where an entry's data lies, as its local header places it.
struct EntryData
{
    qint64 start = 0;
    // The local extra field, when asked for.
    QByteArray extra;
};

// The entry's local header: it must be where the directory says, and it and the data after it must
// lie before the directory. Corrupt when they are not, ReadFailed when the extra field cannot be
// read.
ZipResult ReadLocalHeader(
    const ZipSource& source, const ZipDirectoryEntry& entry, qint64 directoryStart, EntryData& data, bool withExtra)
{
    // A header running past the source end fails like a wrong signature does: the directory points
    // at no local header.
    QByteArray header;
    if (!source.ReadExactly(entry.localHeaderOffset, kZipLocalHeaderBytes, header)
        || qFromLittleEndian<quint32>(header.constData()) != kLocalSignature)
        return ZipResult::Corrupt;
    // The local header's own name and extra lengths fix where the data begins; the directory's
    // lengths play no part.
    const qint64 nameSize = qFromLittleEndian<quint16>(header.constData() + 26);
    const qint64 extraSize = qFromLittleEndian<quint16>(header.constData() + 28);
    data.start = entry.localHeaderOffset + kZipLocalHeaderBytes + nameSize + extraSize;
    // The size test is written as a subtraction so that start plus a huge size cannot overflow.
    // For example, data starting at 1000 with the directory at 1500 allows at most 500 compressed
    // bytes.
    if (data.start > directoryStart || entry.compressedSize > directoryStart - data.start)
        return ZipResult::Corrupt;
    if (withExtra) {
        QByteArray extra;
        // The extra field is the last part before the data, so it begins extraSize bytes before
        // data.start.
        if (!source.ReadExactly(data.start - extraSize, extraSize, extra))
            return ZipResult::ReadFailed;
        // Detached from the source, which the caller may outlive.
        data.extra = QByteArray(extra.constData(), extra.size());
    }
    return ZipResult::Success;
}

// One entry being read: its bytes as stored, copied or inflated here. The entry's stated size
// bounds what is delivered, and its end is confirmed together with its CRC before success is
// reported.
class EntryReader final
{
public:
    explicit EntryReader(const ZipSource& source)
        : source_(source)
    { }
    // inflateEnd runs only after a successful inflateInit2, which is what inflating_ records.
    ~EntryReader()
    {
        if (inflating_)
            inflateEnd(&stream_);
    }
    // A copy would share one zlib state and end it twice.
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    ZipResult Open(const ZipDirectoryEntry& entry, qint64 dataStart)
    {
        // Encryption is checked first, so an encrypted entry of any method reports
        // PasswordRequired. A stored entry's bytes are copied as they are, so its two sizes must
        // match.
        if (entry.encryption != ZipEncryption::None)
            return ZipResult::PasswordRequired;
        if (!IsReadMethod(entry.method))
            return ZipResult::FlateFailed;
        if (entry.method == kStoredMethod && entry.compressedSize != entry.uncompressedSize)
            return ZipResult::Corrupt;
        inputAt_ = dataStart;
        inputLeft_ = entry.compressedSize;
        expectedSize_ = entry.uncompressedSize;
        expectedCrc_ = entry.crc;
        // Some writers give an empty entry no compressed bytes at all, not even an empty block.
        streamEnded_ = entry.compressedSize == 0;
        // Negative window bits make zlib read raw deflate data, which is how zip stores it, with
        // no zlib header or trailer.
        if (entry.method == Z_DEFLATED && !streamEnded_) {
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
        // Never asks for more than the entry has left, so a buffer larger than the rest receives
        // only the rest.
        const qint64 wanted = std::min(size, expectedSize_ - produced_);
        bool ended = false;
        while (delivered < wanted && !ended) {
            // Capped so the length fits zlib's unsigned int.
            const auto piece = uInt(std::min(wanted - delivered, kMaxPiece));
            if (!inflating_) {
                // Zero or fewer bytes means the entry's data ran out early or the read failed.
                const qint64 count = ReadInput(buffer + delivered, piece);
                if (count <= 0)
                    return ZipResult::FlateFailed;
                delivered += count;
                continue;
            }
            // Input is refilled only once zlib has used everything it was given.
            if (stream_.avail_in == 0 && !FillInput())
                return ZipResult::FlateFailed;
            stream_.next_out = reinterpret_cast<Bytef*>(buffer + delivered);
            stream_.avail_out = piece;
            const int inflated = inflate(&stream_, Z_NO_FLUSH);
            delivered += piece - stream_.avail_out;
            // Z_STREAM_END stops the loop even when the buffer is not full; any code other than
            // that or Z_OK fails the read.
            if (inflated == Z_STREAM_END)
                ended = streamEnded_ = true;
            else if (inflated != Z_OK)
                return ZipResult::FlateFailed;
        }
        // The CRC runs over each piece as it is delivered, so it covers the whole entry across
        // calls.
        crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(buffer), size_t(delivered));
        produced_ += delivered;
        // Short of the stated size: the stream held too few bytes if it has already ended, and
        // otherwise the caller should call again. For example, a 307200-byte entry read into
        // 262144-byte buffers gives MoreData, then 45056 bytes and Success.
        if (produced_ < expectedSize_)
            return streamEnded_ ? ZipResult::Corrupt : ZipResult::MoreData;
        // The end and the CRC are checked only once every stated byte is out.
        const ZipResult end = ConfirmEnd();
        if (end != ZipResult::Success)
            return end;
        return crc_ == expectedCrc_ ? ZipResult::Success : ZipResult::Corrupt;
    }

private:
    // The next stored bytes, at most as many as the entry has left.
    qint64 ReadInput(char* buffer, qint64 size)
    {
        // inputLeft_ keeps reads inside the entry's compressed bytes; once it reaches zero, count
        // is 0 and callers fail.
        const qint64 count = source_.ReadAt(inputAt_, buffer, std::min(size, inputLeft_));
        if (count > 0) {
            inputAt_ += count;
            inputLeft_ -= count;
        }
        return count;
    }

    // Loads the next compressed piece and points zlib at it. Returns false when the entry's input
    // is used up or the read fails.
    bool FillInput()
    {
        const qint64 count = ReadInput(reinterpret_cast<char*>(input_.data()), qint64(input_.size()));
        if (count <= 0)
            return false;
        stream_.next_in = input_.data();
        stream_.avail_in = uInt(count);
        return true;
    }

    // All stated bytes are out: the compressed stream must end here, with nothing more in it.
    ZipResult ConfirmEnd()
    {
        // Stored entries, and streams that have already ended, need nothing more.
        while (inflating_ && !streamEnded_) {
            if (stream_.avail_in == 0 && !FillInput())
                return ZipResult::FlateFailed;
            // A one-byte output window probes for surplus: if inflate fills it, the stream holds
            // more than the stated size.
            Bytef probe = 0;
            stream_.next_out = &probe;
            stream_.avail_out = 1;
            const int inflated = inflate(&stream_, Z_NO_FLUSH);
            if (stream_.avail_out == 0)
                return ZipResult::Corrupt;
            // Otherwise the stream may still need input to reach its end block, hence the loop and
            // the refills.
            if (inflated == Z_STREAM_END)
                streamEnded_ = true;
            else if (inflated != Z_OK)
                return ZipResult::FlateFailed;
        }
        return ZipResult::Success;
    }

    const ZipSource& source_;
    // The next source position of compressed data, and how many compressed bytes remain.
    qint64 inputAt_ = 0;
    qint64 inputLeft_ = 0;
    bool inflating_ = false;
    // Set when zlib reports the stream's end, or at once for an entry with no compressed bytes.
    bool streamEnded_ = false;
    z_stream stream_ {};
    // The compressed input that stream_.next_in points into between calls.
    std::vector<Bytef> input_ = std::vector<Bytef>(64 * 1024);
    qint64 expectedSize_ = 0;
    uLong expectedCrc_ = 0;
    qint64 produced_ = 0;
    // crc32's starting value.
    uLong crc_ = crc32(0, nullptr, 0);
};

class ZipReader final : public ZipHandle
{
public:
    ZipReader()
        : ZipHandle(ZipHandleKind::Reader)
    { }
    ~ZipReader() override { Close(); }

    // One pass over the central directory, so that every later lookup goes straight to its entry,
    // by position or by name: a page may ask for thousands of entries of an archive with as many.
    ZipResult Open(std::unique_ptr<ZipSource> source, const ZipDirectoryBounds& bounds)
    {
        source_ = std::move(source);
        // The callback receives listed entries in order, so an entry's index is its place in the
        // directory.
        const ZipResult listed = ListZipDirectory(*source_, bounds, directoryStart_, [this](ZipDirectoryEntry& stated) {
            const int index = int(entries_.size());
            Entry& entry = entries_.emplace_back(Entry { std::move(stated), {} });
            // The name is cleaned once here, so lookups and reports use the cleaned form. The raw
            // bytes are then dropped to save memory.
            entry.name = CleanEntryName(QString::fromUtf8(entry.stated.name));
            entry.stated.name.clear();
            // Of entries with one name, the first in the archive is the one found.
            entriesByName_.try_emplace(entry.name, index);
            // The folded map keeps its own first entry: "A.txt" and "a.TXT" share one folded key,
            // and the earlier of them answers case-blind lookups.
            entriesByFoldedName_.try_emplace(entry.name.toCaseFolded(), index);
            return true;
        });
        // A failed listing leaves no half-filled tables and no source behind.
        if (listed != ZipResult::Success)
            Close();
        return listed;
    }

    ZipResult GetEntry(int index, ZipEntryInfo& info)
    {
        // Here -1 is valid and asks for the count.
        if (index < -1 || index >= EntryCount())
            return ZipResult::BadArguments;
        // Any piecewise memory read is abandoned, even when the answer comes from the cache, so
        // the next ExtractToMemory starts the entry over.
        openEntry_.reset();
        // Only the last described entry is cached; asking for it again reads nothing.
        if (index >= 0 && index == cachedIndex_) {
            info = cachedInfo_;
            return ZipResult::Success;
        }
        if (index == -1) {
            info = ZipEntryInfo {};
            info.index = EntryCount();
            return ZipResult::Success;
        }
        const ZipDirectoryEntry& stated = entries_[index].stated;
        EntryData data;
        // The extra field is needed for the UT times. A bad header fails the whole call.
        const ZipResult headerRead = ReadLocalHeader(*source_, stated, directoryStart_, data, true);
        if (headerRead != ZipResult::Success)
            return headerRead;

        ZipEntryInfo entry;
        entry.index = index;
        entry.name = entries_[index].name;
        entry.attributes = EntryAttributes(stated.externalAttributes, stated.versionMadeBy);
        entry.compressedSize = stated.compressedSize;
        entry.uncompressedSize = stated.uncompressedSize;
        entry.method = stated.method;
        entry.encryption = stated.encryption;
        // The DOS time fills all three times; UT times, where present, replace them one by one.
        entry.lastWriteTime = entry.lastAccessTime = entry.creationTime = DosToDateTime(stated.dosDateTime);
        ReadExtendedTimes(data.extra, entry);
        cachedInfo_ = entry;
        cachedIndex_ = index;
        info = entry;
        return ZipResult::Success;
    }

    // Reads only the in-memory table, so it neither touches the source nor disturbs a piecewise
    // read.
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
        // The sought name is cleaned the way stored names were, so "/a/b" and "a\\b" both find
        // "a/b".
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
        // Only a found name abandons a piecewise read; a miss leaves it running.
        openEntry_.reset();
        if (index)
            *index = found->second;
        // When info is asked for, GetEntry's result is returned, so a bad local header reports its
        // error even though *index is already set.
        return info ? GetEntry(found->second, *info) : ZipResult::Success;
    }

    ZipResult ExtractToMemory(int index, char* buffer, qint64 bufferSize)
    {
        // A null buffer is allowed only with size zero.
        if (bufferSize < 0 || (!buffer && bufferSize > 0))
            return ZipResult::BadArguments;
        // Asking for another index drops the unfinished read of the previous one.
        if (openEntry_ && openIndex_ != index)
            openEntry_.reset();
        if (index < 0 || index >= EntryCount())
            return ZipResult::BadArguments;
        // A new reader is kept only once its header and Open have succeeded.
        if (!openEntry_) {
            auto entry = std::make_unique<EntryReader>(*source_);
            const ZipResult opened = OpenEntry(index, *entry);
            if (opened != ZipResult::Success)
                return opened;
            openEntry_ = std::move(entry);
            openIndex_ = index;
        }
        qint64 delivered = 0;
        const ZipResult result = openEntry_->Read(buffer, bufferSize, delivered);
        // Success or any failure frees the reader, so the next call with this index starts from
        // the entry's first byte.
        if (result != ZipResult::MoreData)
            openEntry_.reset();
        return result;
    }

    ZipResult ExtractToFile(int index, const QString& targetPath)
    {
        openEntry_.reset();
        if (index < 0 || index >= EntryCount())
            return ZipResult::BadArguments;
        // The target is cleaned like an entry name, so it cannot climb out of the base folder:
        // with base "/out/", "../../a/b" becomes "/out/a/b". An empty result, as from "..", is
        // refused.
        const QString relative = CleanEntryName(targetPath);
        if (relative.isEmpty())
            return ZipResult::BadArguments;
        ZipEntryInfo info;
        // Checks the local header, and gets the attributes and times, before anything on disk is
        // touched.
        const ZipResult described = GetEntry(index, info);
        if (described != ZipResult::Success)
            return described;
        const QString path = QDir::cleanPath(baseFolder_ + relative);
        // A folder entry only creates the folder; none of its data is read.
        if (info.attributes & ZipAttributeFolder)
            return QDir().mkpath(path) ? ZipResult::Success : ZipResult::OpenFailed;

        EntryReader entry(*source_);
        // The entry is opened before any folder or file is made, so an encrypted or unsupported
        // entry leaves nothing on disk.
        const ZipResult opened = OpenEntry(index, entry);
        if (opened != ZipResult::Success)
            return opened;
        if (!QDir().mkpath(QFileInfo(path).path()))
            return ZipResult::OpenFailed;
        QFile file(path);
        // Truncate replaces any existing file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return ZipResult::OpenFailed;
        const ZipResult copied = Copy(entry, file);
        if (copied != ZipResult::Success) {
            // What was written failed its checks or is cut short: leave no such file behind.
            file.remove();
            return copied;
        }
        // Times are set only after the data is flushed, so no later write changes them; the
        // creation time is not applied.
        file.setFileTime(info.lastWriteTime, QFileDevice::FileModificationTime);
        file.setFileTime(info.lastAccessTime, QFileDevice::FileAccessTime);
        return ZipResult::Success;
    }

    void SetBaseDir(const QString& folder)
    {
        baseFolder_ = folder;
        // A trailing separator lets ExtractToFile join the folder and the cleaned name by plain
        // concatenation.
        if (!baseFolder_.endsWith(u'/') && !baseFolder_.endsWith(u'\\'))
            baseFolder_ += u'/';
    }

    void Close()
    {
        // The open entry goes first, since it holds a reference to the source.
        openEntry_.reset();
        source_.reset();
        entries_.clear();
        entriesByName_.clear();
        entriesByFoldedName_.clear();
        // Clearing the cache index stops stale info from being served.
        cachedIndex_ = -1;
    }

private:
    struct Entry
    {
        // Its name taken out, as reported below.
        ZipDirectoryEntry stated;
        QString name;
    };

    int EntryCount() const { return int(entries_.size()); }

    // The extra field is not needed here, only the data start.
    ZipResult OpenEntry(int index, EntryReader& entry)
    {
        const ZipDirectoryEntry& stated = entries_[index].stated;
        EntryData data;
        const ZipResult headerRead = ReadLocalHeader(*source_, stated, directoryStart_, data, false);
        return headerRead == ZipResult::Success ? entry.Open(stated, data.start) : headerRead;
    }

    static ZipResult Copy(EntryReader& entry, QFile& file)
    {
        std::vector<char> buffer(kTransferSize);
        for (;;) {
            qint64 delivered = 0;
            const ZipResult result = entry.Read(buffer.data(), qint64(buffer.size()), delivered);
            if (result != ZipResult::Success && result != ZipResult::MoreData)
                return result;
            // Each piece is written before its result is tested for Success, so the last piece
            // reaches the file too.
            if (file.write(buffer.data(), delivered) != delivered)
                return ZipResult::WriteFailed;
            if (result == ZipResult::Success)
                return file.flush() ? ZipResult::Success : ZipResult::WriteFailed;
        }
    }

    std::unique_ptr<ZipSource> source_;
    // Every entry's header and data must lie before this offset.
    qint64 directoryStart_ = 0;
    std::vector<Entry> entries_;
    std::unordered_map<QString, int> entriesByName_;
    // Case folding makes two names equal exactly when they compare equal ignoring case.
    std::unordered_map<QString, int> entriesByFoldedName_;
    int cachedIndex_ = -1;
    ZipEntryInfo cachedInfo_;
    // The entry being read piecewise into memory, if any.
    std::unique_ptr<EntryReader> openEntry_;
    // Meaningful only while openEntry_ is set.
    int openIndex_ = -1;
    // Until SetBaseDir is called, extraction goes under the root folder.
    QString baseFolder_ = QStringLiteral("/");
};

// Sets failure only when it returns null: BadArguments for a null handle, MixedKinds for another
// kind.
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
    // On failure the unique_ptr frees the reader and its source; on success the caller owns it
    // until ZipClose.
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
    // The descriptor's current position becomes offset 0 of the archive, so data ahead of it is
    // skipped. ESPIPE marks a descriptor that cannot seek.
    const off_t start = ::lseek(fileDescriptor, 0, SEEK_CUR);
    if (start < 0) {
        Remember(errno == ESPIPE ? ZipResult::Unseekable : ZipResult::OpenFailed);
        return nullptr;
    }
    // false: the source leaves the descriptor open for the caller.
    return OpenReader(std::make_unique<ZipSource>(fileDescriptor, false, start), bounds);
}

ZipHandle* ZipOpenFile(const QString& path)
{
    // O_CLOEXEC keeps the descriptor out of child processes started by exec.
    const int fileDescriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fileDescriptor < 0) {
        Remember(ZipResult::OpenFailed);
        return nullptr;
    }
    // The source owns and closes this descriptor; default bounds apply.
    return OpenReader(std::make_unique<ZipSource>(fileDescriptor, true, 0));
}

ZipHandle* ZipOpenMemory(const QByteArray& block, const ZipDirectoryBounds& bounds)
{
    return OpenReader(std::make_unique<ZipSource>(block), bounds);
}

ZipResult ZipGetEntry(ZipHandle* handle, int index, ZipEntryInfo& info)
{
    // Reset first, so a failed call leaves no earlier entry's index, name or size in info.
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

ZipResult ZipCheckArchive(const QByteArray& block)
{
    const ZipSource source(block);
    qint64 directoryStart = 0;
    ZipResult found = ZipResult::Success;
    // The callback answers false at the first bad header, whose result stays in found.
    const ZipResult listed = ListZipDirectory(source, {}, directoryStart, [&](const ZipDirectoryEntry& entry) {
        EntryData data;
        found = ReadLocalHeader(source, entry, directoryStart, data, false);
        return found == ZipResult::Success;
    });
    // If listing fails and a header was at fault, the header's result is reported; otherwise the
    // listing's own result is.
    return Remember(listed == ZipResult::Success ? ZipResult::Success : found != ZipResult::Success ? found : listed);
}

bool ZipCanExtract(const ZipEntryInfo& info)
{
    return info.encryption == ZipEncryption::None && IsReadMethod(info.method);
}

QString ZipMethodName(quint16 method)
{
    // The methods the format names that writers are known to use.
    static const std::pair<quint16, const char*> kNames[] = {
        { 0, "Stored" },
        { 1, "Shrink" },
        { 2, "Reduce" },
        { 3, "Reduce" },
        { 4, "Reduce" },
        { 5, "Reduce" },
        { 6, "Implode" },
        { 8, "Deflate" },
        { 9, "Deflate64" },
        { 10, "DCL Implode" },
        { 12, "BZip2" },
        { 14, "LZMA" },
        { 18, "TERSE" },
        { 19, "LZ77" },
        { 93, "Zstandard" },
        { 95, "XZ" },
        { 96, "JPEG" },
        { 97, "WavPack" },
        { 98, "PPMd" },
    };
    // A short linear search; 7, for one, is not listed and gives "method 7".
    for (const auto& [number, name] : kNames) {
        if (number == method)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("method %1").arg(method);
}

QString ZipEncryptionName(ZipEncryption encryption)
{
    switch (encryption) {
    case ZipEncryption::None:
        return {};
    case ZipEncryption::ZipCrypto:
        return QStringLiteral("ZipCrypto");
    case ZipEncryption::Aes128:
        return QStringLiteral("AES-128");
    case ZipEncryption::Aes192:
        return QStringLiteral("AES-192");
    case ZipEncryption::Aes256:
        return QStringLiteral("AES-256");
    case ZipEncryption::Aes:
        return QStringLiteral("AES");
    case ZipEncryption::Strong:
        return QStringLiteral("strong encryption");
    }
    // Reached only for a value outside the named cases.
    return {};
}

QString ZipStoredAsName(const ZipEntryInfo& info)
{
    // Encryption is named first, since it blocks extraction whatever the method.
    return info.encryption != ZipEncryption::None ? ZipEncryptionName(info.encryption) : ZipMethodName(info.method);
}
