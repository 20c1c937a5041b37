#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The types a registry value keeps, numbered as the programs' registry numbers them.
enum class RegValueType : quint32
{
    String = 1,
    Dword = 4,
    Qword = 11,
};

struct RegValue
{
    RegValueType type = RegValueType::String;
    QByteArray data;
};

// The current user's registry, shared live by both programs. Each key is a folder below
// "registry/" in the home and each value one small file in its key's folder, replaced whole by a
// rename, so a reader in the other program sees the old or the new value and never a mix. Key and
// value names are stored case-folded; the value's own spelling is kept inside its file. Nothing is
// held open between calls.
class RegistryStore final
{
public:
    // Key paths are separated by '\'.
    static bool ReadValue(const QString& key, const QString& name, RegValue& value);
    // Creates missing keys along the path.
    static bool WriteValue(const QString& key, const QString& name, const RegValue& value);
    // False when the value (or its key) does not exist.
    static bool DeleteValue(const QString& key, const QString& name);
    static bool KeyExists(const QString& key);
    // Appends the names of the key's values; false when the key does not exist.
    static bool ValueNames(const QString& key, QStringList& names);
};
