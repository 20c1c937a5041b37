/*
 * Maps registry-style reads and writes onto two sources. Current-user values go through
 * RegistryStore. The classes root only answers "Content Type" lookups from the MIME database and
 * refuses every write. Texts travel as UTF-16LE bytes with a terminating zero. Every typed reader
 * passes through ReadRegValue and its byte limit, and the Get forms put a default in place of any
 * failure.
 */
#include "common/Registry.h"

#include "platform/RegistryStore.h"

#include <QMimeDatabase>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// A text as stored: UTF-16LE with its terminating zero.
QByteArray StringData(QStringView text)
{
    // The cast copies QString's char16_t units as raw bytes, which are UTF-16LE only on a
    // little-endian host, so the assert stops the build elsewhere. Example: "ab" gives 61 00 62 00
    // 00 00.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2).append(2, '\0');
}

bool EndsWithZeroCharacter(const QByteArray& data)
{
    return data.size() >= 2 && data.endsWith(QByteArrayView("\0\0", 2));
}

// The classes root knows one value: the media type of a file extension.
bool ReadClassesRootValue(const QString& subkey, const QString& name, RegValue& value)
{
    // Only a direct extension key such as ".htm" with the value name "Content Type" (any case) is
    // answered; nested keys and other names read as missing.
    if (!subkey.startsWith(u'.') || subkey.contains(u'\\') || name.compare(u"Content Type"_s, Qt::CaseInsensitive) != 0)
        return false;
    // The extension is matched on a made-up name, so ".htm" looks up "file.htm" by extension
    // alone, without touching any file.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(u"file"_s + subkey, QMimeDatabase::MatchExtension);
    // The default type is what the database gives for an unknown extension, so it counts as no
    // value.
    if (!type.isValid() || type.isDefault())
        return false;
    value = { RegValueType::String, StringData(type.name()) };
    return true;
}

bool ReadValue(RegRoot root, const QString& subkey, const QString& name, RegValue& value)
{
    if (root == RegRoot::ClassesRoot)
        return ReadClassesRootValue(subkey, name, value);
    return RegistryStore::ReadValue(subkey, name, value);
}

bool WriteValue(RegRoot root, const QString& subkey, const QString& name, RegValueType type, QByteArray data)
{
    return root == RegRoot::CurrentUser && RegistryStore::WriteValue(subkey, name, { type, std::move(data) });
}

} // namespace

bool ReadRegValue(RegRoot root, const QString& subkey, const QString& name, QByteArray& data, qsizetype maxSize)
{
    RegValue value;
    if (!ReadValue(root, subkey, name, value))
        return false;
    // Example with maxSize 2046: a 1023-character string is stored as 2048 bytes, and chopping its
    // two zero bytes leaves 2046, which fits. A 1024-character string still leaves 2048 and fails,
    // as does any oversize non-string value.
    if (value.data.size() > maxSize) {
        if (value.type != RegValueType::String || !EndsWithZeroCharacter(value.data) || value.data.size() - 2 > maxSize)
            return false;
        value.data.chop(2);
    }
    data = std::move(value.data);
    return true;
}

bool ReadRegDword(RegRoot root, const QString& subkey, const QString& name, quint32& value)
{
    QByteArray data;
    if (!ReadRegValue(root, subkey, name, data, 4))
        return false;
    // Pads a shorter value with zero high bytes: stored bytes 34 12 read as 0x00001234, and an
    // empty value reads as 0.
    data.append(4 - data.size(), '\0');
    value = qFromLittleEndian<quint32>(data.constData());
    return true;
}

bool ReadRegBool(RegRoot root, const QString& subkey, const QString& name, bool& value)
{
    quint32 number = 0;
    if (!ReadRegDword(root, subkey, name, number))
        return false;
    value = number != 0;
    return true;
}

QString GetRegString(RegRoot root, const QString& subkey, const QString& name, const QString& defaultText)
{
    // The limit of 1023 characters is part of the hand-over: a longer command line gives the default.
    constexpr qsizetype kMaxBytes = 1023 * 2;
    QByteArray data;
    // On failure the default is cut to the same 1023 characters, so no longer text comes back from
    // here.
    if (!ReadRegValue(root, subkey, name, data, kMaxBytes))
        return defaultText.left(1023);
    // An odd byte count loses its last byte, and the units are converted from little-endian into
    // host order.
    QString text(data.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(data.constData(), text.size(), text.data());
    // A value short enough to keep its terminator ends at the first zero character: 10 characters
    // stored in 22 bytes give back the 10.
    const qsizetype end = text.indexOf(QChar(u'\0'));
    if (end >= 0)
        text.truncate(end);
    return text;
}

quint32 GetRegDword(RegRoot root, const QString& subkey, const QString& name, quint32 defaultValue)
{
    quint32 value = 0;
    return ReadRegDword(root, subkey, name, value) ? value : defaultValue;
}

bool GetRegBool(RegRoot root, const QString& subkey, const QString& name, bool defaultValue)
{
    bool value = false;
    return ReadRegBool(root, subkey, name, value) ? value : defaultValue;
}

bool RegKeyExists(RegRoot root, const QString& subkey)
{
    return root == RegRoot::CurrentUser && RegistryStore::KeyExists(subkey);
}

bool GetRegValueNames(RegRoot root, const QString& subkey, StringArray& names)
{
    return root == RegRoot::CurrentUser && RegistryStore::ValueNames(subkey, names);
}

bool WriteRegString(RegRoot root, const QString& subkey, const QString& name, const QString& text)
{
    return WriteValue(root, subkey, name, RegValueType::String, StringData(text));
}

bool WriteRegDword(RegRoot root, const QString& subkey, const QString& name, quint32 value)
{
    QByteArray data(4, Qt::Uninitialized);
    qToLittleEndian(value, data.data());
    return WriteValue(root, subkey, name, RegValueType::Dword, std::move(data));
}

bool WriteRegQword(RegRoot root, const QString& subkey, const QString& name, quint64 value)
{
    QByteArray data(8, Qt::Uninitialized);
    qToLittleEndian(value, data.data());
    return WriteValue(root, subkey, name, RegValueType::Qword, std::move(data));
}

bool WriteRegBool(RegRoot root, const QString& subkey, const QString& name, bool value)
{
    // Stored as a 1 or 0 dword, which ReadRegBool reads back as true for any nonzero value.
    return WriteRegDword(root, subkey, name, value ? 1 : 0);
}

bool DeleteRegValue(RegRoot root, const QString& subkey, const QString& name)
{
    return root == RegRoot::CurrentUser && RegistryStore::DeleteValue(subkey, name);
}
