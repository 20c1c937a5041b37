#pragma once

#include "common/StringUtils.h"

#include <QString>
#include <QStringView>

// Registry values that the two programs share and hand over. Each operation does one thing and
// keeps nothing open; failures show only in the result.

enum class RegRoot
{
    // The user's own store, where both programs keep their state.
    CurrentUser,
    // Read-only: the "Content Type" of a file extension (".htm"), answered by the MIME database.
    ClassesRoot,
};

// The key below the current user under which both programs keep their values.
inline constexpr QStringView kAppRegistryKey = u"Software\\Korvane\\NuoVault";

// The value's bytes whatever its type; false when it is missing or longer than maxSize bytes. A
// text whose terminating zero alone does not fit is read without it.
bool ReadRegValue(RegRoot root, const QString& subkey, const QString& name, QByteArray& data, qsizetype maxSize);
// False for a value longer than 4 bytes; a shorter one fills the low bytes.
bool ReadRegDword(RegRoot root, const QString& subkey, const QString& name, quint32& value);
bool ReadRegBool(RegRoot root, const QString& subkey, const QString& name, bool& value);
// Texts of up to 1023 characters are read; the default stands for a missing or longer value.
QString GetRegString(RegRoot root, const QString& subkey, const QString& name, const QString& defaultText = {});
quint32 GetRegDword(RegRoot root, const QString& subkey, const QString& name, quint32 defaultValue);
bool GetRegBool(RegRoot root, const QString& subkey, const QString& name, bool defaultValue);
bool RegKeyExists(RegRoot root, const QString& subkey);
// Appends the names of the key's values; false only when the key does not exist.
bool GetRegValueNames(RegRoot root, const QString& subkey, StringArray& names);

// Writes create the keys missing along the path.
bool WriteRegString(RegRoot root, const QString& subkey, const QString& name, const QString& text);
bool WriteRegDword(RegRoot root, const QString& subkey, const QString& name, quint32 value);
bool WriteRegQword(RegRoot root, const QString& subkey, const QString& name, quint64 value);
bool WriteRegBool(RegRoot root, const QString& subkey, const QString& name, bool value);
// False when there was no such value; a missing key is not created.
bool DeleteRegValue(RegRoot root, const QString& subkey, const QString& name);
