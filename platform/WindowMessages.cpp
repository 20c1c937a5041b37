/*
 * Builds and parses the length-prefixed frames that carry a WindowMessage between processes.
 * EncodeWindowMessage checks that the message can travel, lets Body write the type byte and that
 * type's fields in little-endian order, then puts the body's length in front. DecodeWindowMessage
 * checks the frame's size and length field, then dispatches on the type byte to DecodeCopyData or
 * DecodeRegistered. Each decoder sets every field of the message, so nothing from an earlier
 * message stays behind. RegisteredMessage and CopyDataMessage build messages whose other fields
 * keep their defaults.
 */
#include "platform/WindowMessages.h"

#include <QtEndian>

namespace {

constexpr qsizetype kLengthSize = 4;
// The type byte plus the 64-bit kind. The copied bytes follow and may be empty, so 9 bytes is the
// smallest copy-data body.
constexpr qsizetype kCopyDataHeaderSize = 1 + 8;
// The type byte, the 16-bit name length, wParam and lParam. A registered body is this plus two
// bytes per name unit, so a 13-unit name gives 19 + 26 = 45 bytes.
constexpr qsizetype kRegisteredFixedSize = 1 + 2 + 8 + 8;

// The bytes are written in little-endian order whatever the host's order is, so sender and
// receiver agree on the wire.
template <typename T> void Append(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

template <typename T> T Read(const char* at)
{
    return qFromLittleEndian<T>(at);
}

QByteArray Body(const WindowMessage& message)
{
    QByteArray body;
    Append(body, static_cast<quint8>(message.type));
    if (message.type == WindowMessage::Type::CopyData) {
        Append(body, message.dataKind);
        body.append(message.data);
        return body;
    }
    // The length counts UTF-16 units, not characters. EncodeWindowMessage has already kept it at
    // 255 or less, so the cast to 16 bits cannot wrap.
    Append(body, static_cast<quint16>(message.name.size()));
    for (const QChar unit : message.name)
        Append(body, unit.unicode());
    Append(body, message.wParam);
    Append(body, message.lParam);
    return body;
}

bool DecodeRegistered(const char* body, qsizetype size, WindowMessage& message)
{
    if (size < kRegisteredFixedSize)
        return false;
    const qsizetype nameLength = Read<quint16>(body + 1);
    // The size must match exactly, so trailing or missing bytes reject the frame. An empty or
    // overlong name is refused too, just as EncodeWindowMessage refuses to write one.
    if (nameLength == 0 || nameLength > kMaxWindowMessageNameLength || size != kRegisteredFixedSize + 2 * nameLength)
        return false;
    // Leaving the string uninitialised is fine because the loop below writes every unit.
    QString name(nameLength, Qt::Uninitialized);
    for (qsizetype i = 0; i < nameLength; ++i)
        name[i] = QChar(Read<quint16>(body + 3 + 2 * i));
    const char* parameters = body + 3 + 2 * nameLength;
    message.type = WindowMessage::Type::Registered;
    message.name = std::move(name);
    message.wParam = Read<quint64>(parameters);
    message.lParam = Read<qint64>(parameters + 8);
    message.dataKind = 0;
    message.data.clear();
    return true;
}

bool DecodeCopyData(const char* body, qsizetype size, WindowMessage& message)
{
    if (size < kCopyDataHeaderSize)
        return false;
    message.type = WindowMessage::Type::CopyData;
    message.name.clear();
    message.wParam = 0;
    message.lParam = 0;
    message.dataKind = Read<quint64>(body + 1);
    message.data = QByteArray(body + kCopyDataHeaderSize, size - kCopyDataHeaderSize);
    return true;
}

} // namespace

WindowMessage RegisteredMessage(QStringView name, quint64 wParam, qint64 lParam)
{
    WindowMessage message;
    message.type = WindowMessage::Type::Registered;
    message.name = name.toString();
    message.wParam = wParam;
    message.lParam = lParam;
    return message;
}

WindowMessage CopyDataMessage(quint64 kind, const QByteArray& data)
{
    WindowMessage message;
    message.type = WindowMessage::Type::CopyData;
    message.dataKind = kind;
    message.data = data;
    return message;
}

QByteArray EncodeWindowMessage(const WindowMessage& message)
{
    const bool sendable = message.type == WindowMessage::Type::CopyData
        || (message.type == WindowMessage::Type::Registered && !message.name.isEmpty()
            && message.name.size() <= kMaxWindowMessageNameLength);
    if (!sendable)
        return {};
    const QByteArray body = Body(message);
    // Counting the 4-byte length field, the whole frame stays within kMaxWindowMessageFrameSize,
    // the limit the decoder enforces.
    if (body.size() > kMaxWindowMessageFrameSize - kLengthSize)
        return {};
    QByteArray frame;
    frame.reserve(kLengthSize + body.size());
    Append(frame, static_cast<quint32>(body.size()));
    frame.append(body);
    return frame;
}

bool DecodeWindowMessage(const QByteArray& frame, WindowMessage& message)
{
    // The smallest frame is the length field plus the type byte. Bodies too short for their type
    // are refused by the decoders' own minimums.
    if (frame.size() < kLengthSize + 1 || frame.size() > kMaxWindowMessageFrameSize)
        return false;
    const qsizetype size = Read<quint32>(frame.constData());
    // The length field must describe exactly the rest of the frame; a 45-byte body needs a 49-byte
    // frame.
    if (size != frame.size() - kLengthSize)
        return false;
    const char* body = frame.constData() + kLengthSize;
    // A type byte that names neither type falls out of the switch and is refused.
    switch (static_cast<WindowMessage::Type>(static_cast<quint8>(body[0]))) {
    case WindowMessage::Type::CopyData:
        return DecodeCopyData(body, size, message);
    case WindowMessage::Type::Registered:
        return DecodeRegistered(body, size, message);
    }
    return false;
}
