#pragma once

#include "common/StringUtils.h"

#include <QString>

// A settings file that ships beside the programs, read whole and queried; never written.
// Lines are trimmed before they are looked at; empty lines and lines that begin with ';' are
// skipped. Only the first section of a name is searched, from its header "[name]" (without regard
// to case, nothing trimmed inside the brackets) to the next line that begins with '['; in it, the
// first line that begins with "key=" (without regard to case) holds the value: the rest of that
// line. Key lines before the first header are never found.
class IniFile final
{
public:
    // Appends the file's lines to those already held; false when the file cannot be read.
    bool LoadFile(const QString& path);

    // The value, or the default; true when the key was found.
    bool GetString(QString& value, const QString& section, const QString& key, const QString& defaultValue = {}) const;

    // The value when it is exactly the decimal text of a 32-bit number ("200", "-7"); the default
    // for anything else ("0200", "+5", " 5", "12abc", empty, missing).
    int GetInt(const QString& section, const QString& key, int defaultValue) const;

private:
    StringArray lines_;
};

// One value read from the file at the path, loaded anew on each call; the default when the file
// cannot be read or holds no such key.
QString GetIniString(const QString& section, const QString& key, const QString& defaultValue, const QString& path);

// A path from a setting taken relative to the base folder: one leading separator is dropped, and
// each leading "../" goes up one folder, each leading "./" is dropped. Backslashes, the separator of
// settings written on the older platform, count as '/'. An empty path gives an empty result.
QString ResolveRelativePath(const QString& baseFolder, const QString& path);
