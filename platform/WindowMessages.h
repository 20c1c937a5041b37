#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// What the two programs send each other's windows: a block of copied data, or a message that both
// register by name. Windows are found by handles stored as decimal text in the registry.

// Non-zero for a window; it stays below 2^31, so its signed and unsigned decimal texts agree.
using WindowHandle = quint32;

struct WindowMessage final
{
    enum class Type : quint8
    {
        // A block of bytes with a number that says what it holds.
        CopyData = 1,
        // A message known by its name in both programs, with its two parameters.
        Registered = 2,
    };

    Type type = Type::Registered;
    // Registered messages.
    QString name;
    quint64 wParam = 0;
    qint64 lParam = 0;
    // Copied data.
    quint64 dataKind = 0;
    QByteArray data;

    bool operator==(const WindowMessage&) const = default;
};

// A registered message, known by its name, with its two parameters.
WindowMessage RegisteredMessage(QStringView name, quint64 wParam = 0, qint64 lParam = 0);
// Copied data with the number that says what it holds.
WindowMessage CopyDataMessage(quint64 kind, const QByteArray& data);

// A message name is at most this long, as the names the host system registers.
inline constexpr qsizetype kMaxWindowMessageNameLength = 255;
// A frame larger than this is refused by the receiver unread, so a peer cannot make it allocate
// without bound.
inline constexpr qsizetype kMaxWindowMessageFrameSize = 8 * 1024 * 1024;

// The frame on the wire: a little-endian 32-bit length of the rest, the type byte, then for
// copied data the 64-bit kind and the bytes up to the end, for a registered message the 16-bit
// name length, the name in UTF-16LE, wParam and lParam. Empty when the message cannot travel (no
// name, a name too long, a frame over the limit).
QByteArray EncodeWindowMessage(const WindowMessage& message);
// The whole frame with its length field; false for anything EncodeWindowMessage would not write.
bool DecodeWindowMessage(const QByteArray& frame, WindowMessage& message);
