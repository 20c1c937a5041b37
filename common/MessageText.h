#pragma once

#include "common/StringResources.h"
#include "common/Translator.h"

#include <QString>

#include <span>
#include <type_traits>

// Fills the markers "%1".."%n" of the pattern (n = the number of arguments) in one pass from left
// to right. Inserted text is never scanned again, so an argument that holds "%2" (a file name, a
// server reply) keeps it. Markers above n stay as they are, and "%10" is read as "%1" then "0".
QString FillMessageMarkers(const QString& pattern, std::span<const QString> arguments);

// The text form: the pattern is used as it is, without translation; 1 to 8 arguments.
template <typename... Args>
requires(sizeof...(Args) >= 1 && sizeof...(Args) <= 8 && (std::is_constructible_v<QString, const Args&> && ...)) QString
    FormatMessageText(const QString& pattern, const Args&... arguments)
{
    const QString texts[] = { QString(arguments)... };
    return FillMessageMarkers(pattern, texts);
}

// The string-id form: the pattern is the translated string resource (empty when the program has no
// such string); 0 to 8 arguments.
template <typename... Args>
requires(sizeof...(Args) <= 8 && (std::is_constructible_v<QString, const Args&> && ...)) QString
    FormatMessageText(StringId id, const Args&... arguments)
{
    if constexpr (sizeof...(Args) == 0)
        return GetTranslatedString(id);
    else
        return FormatMessageText(GetTranslatedString(id), arguments...);
}

// Appends the translated "\n\nError Code: 0x..." line for a non-zero code (the code's 32 bits in
// lower-case hexadecimal, read as unsigned); a zero code leaves the text as it is.
void AppendErrorCode(QString& text, quint32 code);

// The system's description of an errno value; empty when the system has none. A full or read-only
// disk is named in DiskProblemText's words.
QString GetSystemErrorText(int code);

// GetSystemErrorText of the calling thread's errno; empty when errno is 0.
QString GetLastErrorText();
