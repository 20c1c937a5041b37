#include "archive/ZipDirectory.h"

#include "archive/ZipSource.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <limits>
#include <optional>

namespace {

constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr qint64 kEndRecordBytes = 22;
constexpr qint64 kMaxCommentBytes = 0xFFFF;
constexpr qint64 kZip64LocatorBytes = 20;
constexpr qint64 kZip64EndRecordBytes = 56;
constexpr qint64 kCentralRecordBytes = 46;
constexpr quint16 kZip64ExtraId = 0x0001;
constexpr quint16 kAesExtraId = 0x9901;
constexpr quint16 kAesMethod = 99;
constexpr quint16 kEncryptedFlag = 0x0001;
constexpr quint16 kStrongEncryptionFlag = 0x0040;
constexpr quint32 kMarker32 = 0xFFFFFFFF;
constexpr quint16 kMarker16 = 0xFFFF;

template <typename T> T At(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<T>(bytes.constData() + at);
}

// What the end records say of the central directory.
struct DirectoryPlace
{
    // Where the record that follows the directory starts: the zip64 end record when there is one.
    qint64 endAt = 0;
    quint64 entries = 0;
    quint64 bytes = 0;
    quint64 offset = 0;
    // The directory lies on this one disk, whole: archives split over disks are not read.
    bool oneDisk = false;
};

// The end record, among the bytes a comment may take: the last one whose comment ends where the
// source does, since a comment may hold what looks like a record; failing that, the last one, as
// other readers take it.
std::optional<DirectoryPlace> FindEndRecord(const ZipSource& source, qint64 length)
{
    const qint64 tailSize = std::min(length, kEndRecordBytes + kMaxCommentBytes);
    QByteArray tail;
    if (tailSize < kEndRecordBytes || !source.ReadExactly(length - tailSize, tailSize, tail))
        return std::nullopt;
    std::optional<qint64> found;
    for (qint64 at = tailSize - kEndRecordBytes; at >= 0; --at) {
        if (At<quint32>(tail, at) != kEndSignature)
            continue;
        if (at + kEndRecordBytes + At<quint16>(tail, at + 20) == tailSize) {
            found = at;
            break;
        }
        if (!found)
            found = at;
    }
    if (!found)
        return std::nullopt;
    const qint64 at = *found;
    const bool oneDisk = At<quint16>(tail, at + 4) == 0 && At<quint16>(tail, at + 6) == 0
        && At<quint16>(tail, at + 8) == At<quint16>(tail, at + 10);
    return DirectoryPlace { length - tailSize + at, At<quint16>(tail, at + 10), At<quint32>(tail, at + 12),
        At<quint32>(tail, at + 16), oneDisk };
}

// The zip64 end record that the locator before the end record points to, or that stands right
// before the locator; none without a locator or such a record.
std::optional<DirectoryPlace> FindZip64EndRecord(const ZipSource& source, qint64 endAt)
{
    const qint64 locatorAt = endAt - kZip64LocatorBytes;
    QByteArray locator;
    if (locatorAt < 0 || !source.ReadExactly(locatorAt, kZip64LocatorBytes, locator)
        || At<quint32>(locator, 0) != kZip64LocatorSignature)
        return std::nullopt;
    const quint64 stated = At<quint64>(locator, 8);
    for (const qint64 at : { stated <= quint64(locatorAt) ? qint64(stated) : -1, locatorAt - kZip64EndRecordBytes }) {
        QByteArray record;
        if (at < 0 || at + kZip64EndRecordBytes > locatorAt || !source.ReadExactly(at, kZip64EndRecordBytes, record)
            || At<quint32>(record, 0) != kZip64EndSignature)
            continue;
        const bool oneDisk = At<quint32>(locator, 4) == 0 && At<quint32>(locator, 16) <= 1
            && At<quint32>(record, 16) == 0 && At<quint32>(record, 20) == 0
            && At<quint64>(record, 24) == At<quint64>(record, 32);
        return DirectoryPlace { at, At<quint64>(record, 32), At<quint64>(record, 40), At<quint64>(record, 48),
            oneDisk };
    }
    return std::nullopt;
}

// The extra field's blocks, each a 16-bit id and size before its data; a block that runs past the
// field ends the walk. True when the visitor wants no more.
template <typename Visit> void ForEachExtraBlock(const QByteArray& extra, Visit visit)
{
    for (qint64 at = 0; at + 4 <= extra.size();) {
        const quint16 id = At<quint16>(extra, at);
        const qint64 size = At<quint16>(extra, at + 2);
        if (at + 4 + size > extra.size())
            return;
        if (visit(id, extra.sliced(at + 4, size)))
            return;
        at += 4 + size;
    }
}

// The zip64 block holds, in this order, the uncompressed size, the compressed size and the local
// header's offset, each only where its 32-bit field holds the marker. False when a field it must
// hold is missing, or a value lies beyond what a position can be.
bool ReadZip64Fields(
    const QByteArray& extra, ZipDirectoryEntry& entry, quint32 uncompressed, quint32 compressed, quint32 offset)
{
    quint64 values[] = { uncompressed, compressed, offset };
    bool complete = true;
    ForEachExtraBlock(extra, [&](quint16 id, const QByteArray& data) {
        if (id != kZip64ExtraId)
            return false;
        qint64 at = 0;
        for (quint64& value : values) {
            if (value != kMarker32)
                continue;
            if (at + 8 > data.size()) {
                complete = false;
                break;
            }
            value = At<quint64>(data, at);
            at += 8;
        }
        return true;
    });
    const quint64 largest = *std::max_element(std::begin(values), std::end(values));
    if (!complete || largest > quint64(std::numeric_limits<qint64>::max()))
        return false;
    entry.uncompressedSize = qint64(values[0]);
    entry.compressedSize = qint64(values[1]);
    entry.localHeaderOffset = qint64(values[2]);
    return true;
}

// An AES entry's own block gives its key size and the method behind the encryption.
void ReadAesBlock(const QByteArray& extra, ZipDirectoryEntry& entry)
{
    entry.encryption = ZipEncryption::Aes;
    ForEachExtraBlock(extra, [&](quint16 id, const QByteArray& data) {
        if (id != kAesExtraId || data.size() < 7 || data.sliced(2, 2) != "AE")
            return false;
        const ZipEncryption strengths[] = { ZipEncryption::Aes128, ZipEncryption::Aes192, ZipEncryption::Aes256 };
        const quint8 strength = quint8(data[4]);
        if (strength >= 1 && strength <= 3)
            entry.encryption = strengths[strength - 1];
        entry.method = At<quint16>(data, 5);
        return true;
    });
}

void ReadEncryption(const QByteArray& extra, quint16 flags, ZipDirectoryEntry& entry)
{
    if (!(flags & kEncryptedFlag))
        entry.encryption = ZipEncryption::None;
    else if (entry.method == kAesMethod)
        ReadAesBlock(extra, entry);
    else if (flags & kStrongEncryptionFlag)
        entry.encryption = ZipEncryption::Strong;
    else
        entry.encryption = ZipEncryption::ZipCrypto;
}

// The record at the position; false when it does not fit in the directory or its fields cannot be.
bool ReadCentralRecord(
    const QByteArray& records, qint64& at, qint64 shift, qint64 directoryStart, ZipDirectoryEntry& entry)
{
    if (at + kCentralRecordBytes > records.size() || At<quint32>(records, at) != kCentralSignature)
        return false;
    const qint64 nameSize = At<quint16>(records, at + 28);
    const qint64 extraSize = At<quint16>(records, at + 30);
    const qint64 commentSize = At<quint16>(records, at + 32);
    const qint64 end = at + kCentralRecordBytes + nameSize + extraSize + commentSize;
    if (end > records.size())
        return false;
    entry.versionMadeBy = At<quint16>(records, at + 4);
    entry.method = At<quint16>(records, at + 10);
    entry.dosDateTime = At<quint32>(records, at + 12);
    entry.crc = At<quint32>(records, at + 16);
    entry.externalAttributes = At<quint32>(records, at + 38);
    entry.name = QByteArray(records.constData() + at + kCentralRecordBytes, nameSize);
    const QByteArray extra = records.sliced(at + kCentralRecordBytes + nameSize, extraSize);
    if (!ReadZip64Fields(
            extra, entry, At<quint32>(records, at + 24), At<quint32>(records, at + 20), At<quint32>(records, at + 42)))
        return false;
    ReadEncryption(extra, At<quint16>(records, at + 8), entry);
    at = end;
    // The local header and the data it introduces lie before the directory.
    if (entry.localHeaderOffset > directoryStart - shift - kZipLocalHeaderBytes)
        return false;
    entry.localHeaderOffset += shift;
    return entry.compressedSize <= directoryStart - entry.localHeaderOffset - kZipLocalHeaderBytes;
}

} // namespace

ZipResult ListZipDirectory(
    const ZipSource& source, const ZipDirectoryBounds& bounds, qint64& directoryStart, const ZipDirectoryVisitor& visit)
{
    const qint64 length = source.Length();
    std::optional<DirectoryPlace> place = length < kEndRecordBytes ? std::nullopt : FindEndRecord(source, length);
    if (!place)
        return ZipResult::OpenFailed;
    if (const std::optional<DirectoryPlace> zip64 = FindZip64EndRecord(source, place->endAt))
        place = zip64;
    if (!place->oneDisk)
        return ZipResult::OpenFailed;
    // The directory ends where the record after it starts; what lies before the archive moves
    // every offset it states by as much.
    if (place->offset > quint64(place->endAt) || place->bytes > quint64(place->endAt) - place->offset)
        return ZipResult::OpenFailed;
    directoryStart = place->endAt - qint64(place->bytes);
    const qint64 shift = directoryStart - qint64(place->offset);
    if (place->entries > quint64(bounds.entries) || qint64(place->bytes) > bounds.bytes)
        return ZipResult::DirectoryTooLarge;
    if (place->entries > quint64(INT_MAX) || place->entries > place->bytes / kCentralRecordBytes)
        return ZipResult::OpenFailed;
    QByteArray records;
    if (!source.ReadExactly(directoryStart, qint64(place->bytes), records))
        return ZipResult::OpenFailed;
    qint64 at = 0;
    for (quint64 i = 0; i < place->entries; ++i) {
        ZipDirectoryEntry entry;
        if (!ReadCentralRecord(records, at, shift, directoryStart, entry) || !visit(entry))
            return ZipResult::OpenFailed;
    }
    return ZipResult::Success;
}
