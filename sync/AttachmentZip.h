#pragma once

#include "archive/ZipTypes.h"
#include "common/MemoryStream.h"

#include <QIODevice>

// The largest attachment taken out of its zip: the whole file is held in memory, and a small
// archive can claim (or inflate to) far more than that.
inline constexpr qint64 kMaxAttachmentBytes = 256 * 1024 * 1024;

// True when the stream holds a zip archive whose entries can all be listed, as a document's data
// file must before it replaces the stored one. Nothing is inflated, and the entries' methods and
// encryption do not matter: the entries' contents are the reader's to check when it opens them.
bool HoldsZipArchive(const QBuffer& stream);

// Replaces the stream's contents, a zip archive, with the bytes of its first entry. False (the
// stream unchanged) when there is no stream, it holds no readable archive, its directory is beyond
// a data file's bounds (kDocumentDirectoryBounds, logged), or the entry cannot be extracted whole.
bool ExtractFirstZipItem(const MemoryStreamPtr& stream);

// Appends the entry of an open archive to the stream. The entry must be one this program can
// unzip (ZipCanExtract; the log says why not) and its stated size must lie within
// kMaxAttachmentBytes; the reader confirms that size and the CRC against what it inflated, and the
// stream grows only as the bytes really arrive. An empty entry appends nothing and succeeds.
bool UnzipItemToStream(ZipHandle* handle, int index, QIODevice& stream);
