#pragma once

#include <QByteArray>
#include <QString>

// The charset tag that converted pages carry.
inline constexpr char kUtf8CharsetMeta[] = "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">";

// Pages, style sheets and texts stored as UTF-16LE with the byte-order mark FF FE (as the explorer
// writes its notes) become UTF-8 with the mark EF BB BF, which every part of the web view reads.
// Only entries named .htm, .html, .css or .txt of an even, non-zero length are converted, and only
// pages get the charset tag. True when the buffer was converted.
bool ConvertTextToUtf8(const QString& entryPath, QByteArray& buffer);

// What ConvertTextToUtf8 does with an entry, by its path: nothing, convert it, or convert it and
// give it the charset tag.
enum class TextEntryKind
{
    Other,
    Text,
    Page,
};
TextEntryKind GetTextEntryKind(const QString& entryPath);

// A page that names no charset reads as windows-1252 to the web view, which garbles the UTF-8 that
// most pages without one are written in. True for a page (by its path) whose bytes are valid UTF-8
// and that has no byte-order mark, no meta tag that speaks of a charset and no XML declaration
// that names an encoding: the reader serves it as UTF-8. A page that names one, wherever, is read
// as it says, and bytes that are not UTF-8 as before.
bool IsUndeclaredUtf8Page(const QString& entryPath, const QByteArray& bytes);

// Removes the first content-type meta tag that names a charset, which would contradict the text's
// new encoding, and puts the UTF-8 tag right after the head tag (at the start without one).
void FixCharsetMeta(QByteArray& text);
