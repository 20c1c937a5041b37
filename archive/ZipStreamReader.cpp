#include "ZipStreamReader.h"

#include <QBuffer>

bool ZipStreamReader::Open(QIODevice& stream)
{
    archive_.Close();
    if (auto* buffer = qobject_cast<QBuffer*>(&stream))
        return archive_.OpenMemory(buffer->data());
    if (!stream.isReadable())
        return false;
    const QByteArray copy = stream.readAll();
    return archive_.OpenMemory(copy);
}
