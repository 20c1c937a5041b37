/*
 * Chooses how the archive reads a stream: a memory buffer's bytes directly, an unbuffered open
 * file through its descriptor, and any other readable stream from a full in-memory copy.
 */
#include "ZipStreamReader.h"

#include <QBuffer>
#include <QFile>

bool ZipStreamReader::Open(QIODevice& stream, const ZipDirectoryBounds& bounds)
{
    archive_.Close();
    if (auto* buffer = qobject_cast<QBuffer*>(&stream))
        return archive_.OpenMemory(buffer->data(), bounds);
    const auto* file = qobject_cast<QFile*>(&stream);
    if (file && file->handle() >= 0 && file->openMode().testFlag(QIODevice::Unbuffered))
        return archive_.OpenDescriptor(file->handle(), bounds);
    if (!stream.isReadable())
        return false;
    const QByteArray copy = stream.readAll();
    return archive_.OpenMemory(copy, bounds);
}
