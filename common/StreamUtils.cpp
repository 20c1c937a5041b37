/*
 * Thin helpers over QIODevice that turn Qt's counts and flags into true or false. QBuffer and
 * QFileDevice get their own handling where a size must change or bytes can be handed over without
 * copying. LoadFileToStream chains the helpers: rewind, empty, read the file, fill.
 */
#include "common/StreamUtils.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>

qint64 GetStreamSize(QIODevice& stream)
{
    return stream.size();
}

bool RewindStream(QIODevice& stream)
{
    return stream.seek(0);
}

bool SetStreamSize(QIODevice& stream, qint64 size)
{
    if (size < 0)
        return false;
    if (auto* buffer = qobject_cast<QBuffer*>(&stream)) {
        buffer->buffer().resize(size);
    } else if (auto* file = qobject_cast<QFileDevice*>(&stream)) {
        if (!file->resize(size))
            return false;
    } else {
        return false;
    }
    // Shrinking below the position would leave it past the end, so it is pulled back to the new
    // size; growing leaves it alone.
    return stream.pos() <= size || stream.seek(size);
}

bool ReadStreamExact(QIODevice& stream, char* data, qint64 count)
{
    return count >= 0 && stream.read(data, count) == count;
}

bool WriteStreamExact(QIODevice& stream, const char* data, qint64 count)
{
    return count >= 0 && stream.write(data, count) == count;
}

bool ReadWholeStream(QIODevice& stream, QByteArray& bytes)
{
    if (!stream.isReadable())
        return false;
    // A buffer's bytes come straight from its array, so its position is neither used nor moved.
    if (const auto* buffer = qobject_cast<const QBuffer*>(&stream)) {
        bytes = buffer->data();
        return true;
    }
    if (!RewindStream(stream))
        return false;
    const qint64 size = GetStreamSize(stream);
    bytes = stream.read(size);
    // A short read, say 7 bytes of a 10-byte stream, fails.
    return bytes.size() == size;
}

bool FillEmptyStream(QIODevice& stream, QByteArray&& bytes)
{
    if (auto* buffer = qobject_cast<QBuffer*>(&stream)) {
        buffer->buffer() = std::move(bytes);
        return buffer->seek(buffer->size());
    }
    return WriteStreamExact(stream, bytes.constData(), bytes.size());
}

bool LoadFileToStream(const QString& path, QIODevice& stream)
{
    // Emptying first is what FillEmptyStream expects of the stream.
    if (!RewindStream(stream) || !SetStreamSize(stream, 0))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The size comes from the open file, so a file replaced in between cannot mismatch it.
    const qint64 size = file.size();
    QByteArray data = file.read(size);
    if (data.size() != size)
        return false;
    return FillEmptyStream(stream, std::move(data));
}
