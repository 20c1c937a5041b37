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
    const QByteArray plain = QByteArray::fromRawData(data.data(), data.size()).toBase64();
    // Only the characters of complete three-byte groups are broken into lines; the padded last group
    // follows them at once, even when it fills a line.
    const qsizetype whole = data.size() / 3 * 4;
    QByteArray text;
    text.reserve(plain.size() + whole / kLineLength * 2);
    qsizetype offset = 0;
    for (; offset + kLineLength <= whole; offset += kLineLength) {
        text.append(plain.constData() + offset, kLineLength);
        text.append("\r\n", 2);
    }
    text.append(plain.constData() + offset, plain.size() - offset);
    return QString::fromLatin1(text);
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
