#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <limits>

// The result of every zip function, reader and writer alike. The values are the ones our logs and
// callers have always seen, so they stay fixed.
enum class ZipResult : quint32
{
    Success = 0x00000000,
    OpenFailed = 0x00000200, // "Couldn't create/open file"
    WriteFailed = 0x00000400, // "Error writing to file"
    NotFound = 0x00000500, // "File not found in the zipfile"
    MoreData = 0x00000600, // "Still more data to unzip"
    Corrupt = 0x00000700, // "Zipfile is corrupt or not a zipfile"
    ReadFailed = 0x00000800, // "Error reading file"
    PasswordRequired = 0x00001000, // "Correct password required"
    DirectoryTooLarge = 0x00002000, // "Zipfile's directory is beyond the bounds given"
    BadArguments = 0x00010000, // "Caller: faulty arguments"
    PreviousError = 0x00040000, // "Caller: there was a previous error"
    MixedKinds = 0x00080000, // "Caller: mixing creation and opening of zip"
    Unseekable = 0x02000000, // "Zip-bug: trying to seek the unseekable"
    FlateFailed = 0x05000000, // "Zip-bug: an internal error during flation"
};

enum class ZipHandleKind : qint32
{
    Reader = 1,
    Writer = 2,
};

// What the open and create functions give out and the matching close function frees. A handle is
// used by one thread at a time.
class ZipHandle
{
public:
    explicit ZipHandle(ZipHandleKind kind)
        : kind_(kind)
    { }
    virtual ~ZipHandle() = default;
    ZipHandle(const ZipHandle&) = delete;
    ZipHandle& operator=(const ZipHandle&) = delete;

    ZipHandleKind Kind() const { return kind_; }

private:
    const ZipHandleKind kind_;
};

// Attribute bits of ZipEntryInfo::attributes, in the form the data files have always reported.
enum ZipEntryAttribute : quint32
{
    ZipAttributeReadOnly = 0x01,
    ZipAttributeHidden = 0x02,
    ZipAttributeSystem = 0x04,
    ZipAttributeFolder = 0x10,
    ZipAttributeArchive = 0x20,
};

// How an entry's bytes are encrypted. Entries are never decrypted here: none of the programs holds a
// password for them.
enum class ZipEncryption
{
    None,
    // The zip format's own, traditional encryption.
    ZipCrypto,
    Aes128,
    Aes192,
    Aes256,
    // AES whose key size the entry does not say.
    Aes,
    // Certificate or password encryption of the format's later versions.
    Strong,
};

// One entry as the reader reports it. For index -1 ZipGetEntry puts the entry count into `index`.
struct ZipEntryInfo
{
    int index = 0;
    // Relative, '/'-separated, with drive letters, leading separators and ".." climbs removed.
    QString name;
    quint32 attributes = 0;
    // Local time; invalid when the archive holds no usable time.
    QDateTime lastAccessTime;
    QDateTime creationTime;
    QDateTime lastWriteTime;
    qint64 compressedSize = 0;
    qint64 uncompressedSize = 0;
    // The compression method of the entry's bytes (behind their encryption, for AES).
    quint16 method = 0;
    ZipEncryption encryption = ZipEncryption::None;
};

// What an archive's central directory may hold for the reader to open it: its entries are listed,
// names and all, as the archive is opened, so a directory from outside could otherwise take any
// memory and time.
struct ZipDirectoryBounds
{
    qint64 entries = std::numeric_limits<qint64>::max();
    // The directory's records, names, extra fields and comments included.
    qint64 bytes = std::numeric_limits<qint64>::max();
};

// What the central directory of a data file, or of an attachment's zip, may hold for either program
// to open it: every entry is listed, name and all, as the archive is opened. A phone's note holds a
// page and its pictures, a kept web page a few hundred entries; a directory of millions would take
// a gigabyte and many seconds. At the bounds a directory costs a few dozen megabytes and a fraction
// of a second.
inline constexpr ZipDirectoryBounds kDocumentDirectoryBounds { 65535, 8 * 1024 * 1024 };

// The last result of the reader functions and of the writer functions, one value per side for the
// whole program. Safe to read from any thread.
ZipResult ZipLastReaderResult();
ZipResult ZipLastWriterResult();
