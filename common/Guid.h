#pragma once

#include <QString>

// A new GUID in the system's text form: 36 lower-case hexadecimal digits and hyphens, no braces.
QString GenerateGuid();

// The longest GUID that IsPlainGuid accepts.
inline constexpr qsizetype kMaxPlainGuidLength = 128;

// GUIDs come from the server and become part of URLs and of the sync program's command line, where
// a '/', '@', ':' or '%' would name something else. A plain GUID holds nothing but ASCII letters,
// digits, '-', '_' and braces, at least one and at most kMaxPlainGuidLength of them.
bool IsPlainGuid(const QString& guid);
