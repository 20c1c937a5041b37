#pragma once

#include "archive/ZipTypes.h"

#include <QByteArray>

#include <functional>

class ZipSource;

// The fixed part of an entry's local header, which with the entry's data lies before the directory.
inline constexpr qint64 kZipLocalHeaderBytes = 30;

// One entry as the central directory states it, with the zip64 sizes and offset its extra field
// gives in place of the 32-bit ones.
struct ZipDirectoryEntry
{
    // As stored: a name is text only to whoever reports it.
    QByteArray name;
    quint16 versionMadeBy = 0;
    // Behind the encryption, for AES.
    quint16 method = 0;
    ZipEncryption encryption = ZipEncryption::None;
    quint32 dosDateTime = 0;
    quint32 crc = 0;
    qint64 compressedSize = 0;
    qint64 uncompressedSize = 0;
    quint32 externalAttributes = 0;
    // From the start of the source.
    qint64 localHeaderOffset = 0;
};

// Takes each entry in directory order; false stops the listing, which then fails.
using ZipDirectoryVisitor = std::function<bool(ZipDirectoryEntry& entry)>;

// Lists the central directory of the archive in the source: its structure only, whatever its
// entries' methods or encryption, as any zip reader lists it. Nothing the archive states is
// trusted: the end record is looked for within the bytes a comment may take, the zip64 end
// records are taken where the zip64 locator says or where it stands, and every count, size and
// offset must lie within the source before anything is set aside for it. Bytes before the archive
// (a program it was appended to) are allowed for, as the end record tells them. OpenFailed for what
// is no archive, DirectoryTooLarge when the directory is beyond the bounds. The visitor is given
// the entries one by one, so that listing costs no memory for each entry beyond what it keeps;
// directoryStart, where the directory starts in the source (every entry's header and data lie
// before it), is set before the first.
ZipResult ListZipDirectory(const ZipSource& source, const ZipDirectoryBounds& bounds, qint64& directoryStart,
    const ZipDirectoryVisitor& visit);
