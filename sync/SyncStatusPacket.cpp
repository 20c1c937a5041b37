/*
 * Packs and unpacks the status packets described in SyncStatusPacket.h. The builder writes the
 * three numbers and the UTF-16 text little-endian into a zero-filled buffer. The parser reads that
 * layout back and accepts it only when the text's terminating zero lies inside the packet.
 */
#include "sync/SyncStatusPacket.h"

#include <QtEndian>

namespace {

constexpr qsizetype kNumbersSize = 12;

} // namespace

QByteArray BuildSyncStatusPacket(qint32 a, qint32 b, qint32 c, const QString& text)
{
    // For n characters: 12 bytes of numbers, 2n of text, 2 of terminating zero and 4 of trailer,
    // which is 2 × (n + 9). For example, "abc" gives 24 bytes.
    QByteArray packet(2 * (text.size() + 9), '\0');
    char* at = packet.data();
    qToLittleEndian(a, at);
    qToLittleEndian(b, at + 4);
    qToLittleEndian(c, at + 8);
    qToLittleEndian<quint16>(text.utf16(), text.size(), at + kNumbersSize);
    // The terminating zero and the trailer are already zero.
    return packet;
}

bool ParseSyncStatusPacket(quint64 kind, const QByteArray& packet, SyncStatusPacket& parsed)
{
    if (kind > quint64(SyncStatusKind::Phase) || packet.size() < kNumbersSize)
        return false;
    const char* at = packet.constData();
    // The halving drops an odd last byte, so the text covers only whole UTF-16 units.
    QString text((packet.size() - kNumbersSize) / 2, Qt::Uninitialized);
    qFromLittleEndian<quint16>(at + kNumbersSize, text.size(), text.data());
    const qsizetype length = text.indexOf(QChar(0));
    if (length < 0)
        return false;
    text.truncate(length);
    parsed.kind = SyncStatusKind(kind);
    parsed.a = qFromLittleEndian<qint32>(at);
    parsed.b = qFromLittleEndian<qint32>(at + 4);
    parsed.c = qFromLittleEndian<qint32>(at + 8);
    parsed.text = std::move(text);
    return true;
}
