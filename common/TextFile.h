#pragma once

#include "common/StringUtils.h"

#include <QByteArray>
#include <QFlags>
#include <QString>

// How text bytes are to be read. None: by byte-order mark, then by the file name's extension
// (.htm*, .xml, .php), then by the code page.
enum class TextLoadFlag : quint32
{
    Html = 1, // the charset comes from the page's meta tag
    Utf8 = 2,
    Utf16 = 4, // UTF-16LE
    KeepCr = 8, // CR LF stays CR LF; otherwise it becomes LF
    Xml = 16, // the charset comes from the XML declaration
};
Q_DECLARE_FLAGS(TextLoadFlags, TextLoadFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TextLoadFlags)

// The byte-order mark a text file begins with.
enum class TextFileEncoding
{
    Ansi = 1, // no mark
    Utf8 = 2, // EF BB BF
    Utf16Le = 3, // FF FE
};

// Text bytes (a file's, a response body's) as text. Zero characters are dropped and every line end
// becomes LF (CR LF stays with KeepCr). The code page applies only to bytes without a byte-order
// mark whose flags and file name choose nothing else; 0 lets the bytes decide.
QString LoadTextFromMemory(
    const QByteArray& bytes, TextLoadFlags flags = {}, unsigned codePage = 0, const QString& fileName = {});

// False, with the text unchanged, when the file cannot be opened or read completely.
bool LoadTextFileEx(const QString& path, QString& text, TextLoadFlags flags, unsigned codePage);
inline bool LoadTextFile(const QString& path, QString& text)
{
    return LoadTextFileEx(path, text, {}, 0);
}

// Appends the file's lines (split at LF); false, adding nothing, when the file cannot be read.
bool LoadTextFileLines(const QString& path, StringArray& lines);

// A missing file and one of three bytes or fewer count as Ansi.
TextFileEncoding GetTextFileEncoding(const QString& path);

// The bytes of a text file as this system writes them: FF FE, then the text in UTF-16LE with every
// lone LF written as CR LF.
QByteArray EncodeUnicodeTextFile(const QString& text);

// Replaces the file whole with EncodeUnicodeTextFile's bytes. The folder must exist. False (and
// the old file untouched) when the file cannot be written completely.
bool SaveUnicodeTextFile(const QString& path, const QString& text);
