#include "common/Base64.h"

#include <QBuffer>
#include <QFileDevice>

namespace {

constexpr qsizetype kLineLength = 76;

// Empties a memory or file stream and rewinds it; other devices cannot be truncated.
bool EmptyStream(QIODevice& stream)
{
    if (!stream.seek(0))
        return false;
    if (auto* buffer = qobject_cast<QBuffer*>(&stream)) {
        buffer->buffer().clear();
        return true;
    }
    if (auto* file = qobject_cast<QFileDevice*>(&stream))
        return file->resize(0);
    return false;
}

} // namespace

QString EncodeBase64(QByteArrayView data)
{
    // Only the characters of complete three-byte groups are broken into lines; the padded last group
    // follows them at once, even when it fills a line.
    const qsizetype whole = data.size() / 3 * 4;
    QString text;
    text.reserve((data.size() + 2) / 3 * 4 + whole / kLineLength * 2);
    // Encoding a block of whole lines at a time keeps the 8-bit text small and in the cache; the
    // only large allocation is the result.
    constexpr qsizetype kBlockBytes = kLineLength / 4 * 3 * 1024;
    for (qsizetype offset = 0; offset < data.size(); offset += kBlockBytes) {
        const qsizetype blockSize = qMin(kBlockBytes, data.size() - offset);
        const QByteArray block = QByteArray::fromRawData(data.data() + offset, blockSize).toBase64();
        const qsizetype blockStart = offset / 3 * 4;
        for (qsizetype at = 0; at < block.size(); at += kLineLength) {
            const qsizetype length = qMin(kLineLength, block.size() - at);
            text.append(QLatin1StringView(block.constData() + at, length));
            if (length == kLineLength && blockStart + at + length <= whole)
                text.append(u"\r\n");
        }
    }
    return text;
}

QByteArray DecodeBase64(QByteArrayView text)
{
    return QByteArray::fromBase64(QByteArray::fromRawData(text.data(), text.size()));
}

bool StreamToBase64(QIODevice& stream, QString& text)
{
    if (!stream.seek(0))
        return false;
    const qint64 size = stream.size();
    const QByteArray data = stream.read(size);
    if (data.size() != size)
        return false;
    text = EncodeBase64(data);
    return true;
}

bool Base64ToStream(QByteArrayView text, QIODevice& stream)
{
    if (!EmptyStream(stream))
        return false;
    const QByteArray data = DecodeBase64(text);
    return stream.write(data) == data.size();
}
