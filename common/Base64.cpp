#include "common/Base64.h"

#include "common/StreamUtils.h"

namespace {

constexpr qsizetype kLineLength = 76;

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
    if (!RewindStream(stream))
        return false;
    QByteArray data(GetStreamSize(stream), Qt::Uninitialized);
    if (!ReadStreamExact(stream, data.data(), data.size()))
        return false;
    text = EncodeBase64(data);
    return true;
}

bool Base64ToStream(QByteArrayView text, QIODevice& stream)
{
    if (!RewindStream(stream) || !SetStreamSize(stream, 0))
        return false;
    const QByteArray data = DecodeBase64(text);
    return WriteStreamExact(stream, data.constData(), data.size());
}
