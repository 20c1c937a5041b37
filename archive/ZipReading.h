#pragma once

#include "archive/ZipTypes.h"

#include <QByteArray>
#include <QString>

// Reading zip archives. Every function except ZipIsReader stores its result as the reader side's
// last result. A null handle gives BadArguments, a writer handle MixedKinds. Opening lists the
// central directory (ListZipDirectory): any archive a zip reader lists opens, whatever its entries'
// methods or encryption; entries are extracted when stored or deflated and not encrypted.

// Opens an archive on an open, seekable file descriptor, which stays the caller's; positions are
// taken relative to where the descriptor stands. Null on failure; DirectoryTooLarge when the
// central directory is beyond the bounds.
ZipHandle* ZipOpenHandle(int fileDescriptor, const ZipDirectoryBounds& bounds = {});
ZipHandle* ZipOpenFile(const QString& path);
// Reads the block in place; the handle keeps its own reference, so the caller may drop or change
// its copy at any time.
ZipHandle* ZipOpenMemory(const QByteArray& block, const ZipDirectoryBounds& bounds = {});

// Index -1 gives the entry count in info.index. The entry's local header is read too: Corrupt when
// it is not where the directory says.
ZipResult ZipGetEntry(ZipHandle* handle, int index, ZipEntryInfo& info);
// The entry's name as ZipGetEntry reports it, without reading anything more of the entry.
ZipResult ZipGetEntryName(ZipHandle* handle, int index, QString& name);
// Names are compared as ZipGetEntry reports them. Not found: index -1, info cleared with index -1,
// NotFound. Both outs are optional.
ZipResult ZipFindEntry(ZipHandle* handle, const QString& name, bool ignoreCase, int* index, ZipEntryInfo* info);

// Fills the buffer with the entry's bytes. Success when the entry's last byte is delivered and its
// size and CRC check out; MoreData when the buffer filled first, after which the next call with
// the same index continues (each such call fills the whole buffer). PasswordRequired for an
// encrypted entry, FlateFailed for one compressed otherwise than stored or deflated.
ZipResult ZipExtractToMemory(ZipHandle* handle, int index, char* buffer, qint64 bufferSize);
// Writes the entry to the target path, which always lies under the base folder: drive letters,
// leading separators and ".." climbs are taken out of it first. Folder entries create the folder.
ZipResult ZipExtractToFile(ZipHandle* handle, int index, const QString& targetPath);
// The folder ZipExtractToFile writes under; "/" until set.
ZipResult ZipSetBaseDir(ZipHandle* handle, const QString& folder);

// Success when the block holds a zip archive as any zip reader lists it: its central directory
// lists, and each entry's local header lies where the directory says, with the entry's data before
// the directory. Nothing is inflated, and the entries' methods and encryption do not matter. Costs
// no memory for each entry; the result is the reader side's last result too.
ZipResult ZipCheckArchive(const QByteArray& block);

// True when the entry can be extracted here: not encrypted, and stored or deflated.
bool ZipCanExtract(const ZipEntryInfo& info);
// "Deflate64", "LZMA", "PPMd", ...; "method <number>" for one without a name.
QString ZipMethodName(quint16 method);
// "ZipCrypto", "AES-256", ...; empty for none.
QString ZipEncryptionName(ZipEncryption encryption);
// Why an entry cannot be extracted: its encryption's name when it is encrypted, else its method's.
QString ZipStoredAsName(const ZipEntryInfo& info);

// Closes the archive and frees the handle.
ZipResult ZipClose(ZipHandle* handle);
bool ZipIsReader(const ZipHandle* handle);
