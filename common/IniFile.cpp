/*
 * Holds a settings file as lines, looks values up within one section, and resolves paths from
 * settings against a base folder. GetInt and GetIniString both read through GetString, so they
 * share its section and key rules.
 */
#include "common/IniFile.h"

#include "common/PathUtils.h"
#include "common/TextFile.h"

using namespace Qt::StringLiterals;

bool IniFile::LoadFile(const QString& path)
{
    return LoadTextFileLines(path, lines_);
}

bool IniFile::GetString(QString& value, const QString& section, const QString& key, const QString& defaultValue) const
{
    const QString header = u'[' + section + u']';
    const QString prefix = key + u'=';
    bool inSection = false;
    for (const QString& rawLine : lines_) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const bool bracket = line.startsWith(u'[');
        if (!inSection) {
            // Only a header line can open the section. The compare covers the whole trimmed line,
            // so "[ Name ]" does not match "[Name]".
            inSection = bracket && line.compare(header, Qt::CaseInsensitive) == 0;
            continue;
        }
        // Any later header closes the section, so a second section of the same name is never
        // searched.
        if (bracket)
            break;
        // The prefix includes '=', so "key = x", with a blank before '=', does not match "key=".
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            // The line was trimmed at both ends, so "key= x " gives " x": a blank after '=' stays.
            value = line.sliced(prefix.size());
            return true;
        }
    }
    value = defaultValue;
    return false;
}

int IniFile::GetInt(const QString& section, const QString& key, int defaultValue) const
{
    QString text;
    // A missing key leaves the text empty, which toInt rejects, so the default follows.
    GetString(text, section, key);
    bool ok = false;
    const int number = text.toInt(&ok);
    // Only a text that reads back unchanged counts as a number.
    return ok && QString::number(number) == text ? number : defaultValue;
}

QString GetIniString(const QString& section, const QString& key, const QString& defaultValue, const QString& path)
{
    IniFile ini;
    QString value = defaultValue;
    // A file that cannot be read leaves the value at its default.
    if (ini.LoadFile(path))
        ini.GetString(value, section, key, defaultValue);
    return value;
}

QString ResolveRelativePath(const QString& baseFolder, const QString& path)
{
    if (path.isEmpty())
        return {};
    QString folder = baseFolder;
    AppendTrailingBackslash(folder);
    QString rest = path;
    // Backslashes become '/' before the "../" tests, so both forms count. Base "/a/b" and path
    // "..\c" give "/a/b/", then "/a/" with rest "c", then "/a/c".
    rest.replace(u'\\', u'/');
    if (rest.startsWith(u'/'))
        rest.remove(0, 1);
    for (;;) {
        if (rest.startsWith(u"../"_s)) {
            TrimToParentFolder(folder);
            rest.remove(0, 3);
        } else if (rest.startsWith(u"./"_s)) {
            rest.remove(0, 2);
        } else {
            break;
        }
    }
    return folder + rest;
}
