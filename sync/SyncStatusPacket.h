#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The packets the sync program sends the explorer's window as copied data: three signed 32-bit
// numbers a, b, c (little-endian), the text in UTF-16LE with a terminating zero, then 4 bytes of
// zero. The kind travels beside the packet as the copied data's kind.

enum class SyncStatusKind : quint32
{
    // a = b = c = 0, text: a log line.
    Log = 0,
    // a = b = c = 0, text: an object name, a page start, an upload.
    Status = 1,
    // b items done of c.
    ItemProgress = 2,
    // b bytes done of c.
    TransferProgress = 3,
    // a: the SyncPhase.
    Phase = 4,
};

struct SyncStatusPacket final
{
    SyncStatusKind kind = SyncStatusKind::Log;
    qint32 a = 0;
    qint32 b = 0;
    qint32 c = 0;
    QString text;
};

// 2 x (n + 9) bytes for a text of n characters.
QByteArray BuildSyncStatusPacket(qint32 a, qint32 b, qint32 c, const QString& text = {});

// The explorer's reading of a packet: false for an unknown kind, a packet shorter than its three
// numbers, or a text whose terminating zero does not lie inside the packet. The text ends at the
// first zero character.
bool ParseSyncStatusPacket(quint64 kind, const QByteArray& packet, SyncStatusPacket& parsed);
