#pragma once

#include "archive/ZipTypes.h"

#include <QByteArray>
#include <QString>

// Writing zip archives in the form every reader of our data files expects: entries stored or
// deflated in the order added, CRC and sizes in the local headers, no data descriptors, no zip64,
// no encryption, no comment. Every function except ZipIsWriter stores its result as the writer
// side's last result. A null handle gives BadArguments, a reader handle MixedKinds.
// Archives are limited to 4 GiB and 65,535 entries; an add that would pass them fails.

// The archive appears at the path, replacing any file there, only when ZipCloseWriter succeeds.
ZipHandle* ZipCreateFile(const QString& path);
ZipResult ZipAddFile(ZipHandle* handle, const QString& entryName, const QString& sourcePath);
// An empty block gives BadArguments.
ZipResult ZipAddMemory(ZipHandle* handle, const QString& entryName, const QByteArray& data);
// Writes the central directory, closes the archive and frees the handle. After an output error the
// archive is discarded and PreviousError returned.
ZipResult ZipCloseWriter(ZipHandle* handle);
bool ZipIsWriter(const ZipHandle* handle);
