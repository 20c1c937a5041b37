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

// Removes the first content-type meta tag that names a charset, which would contradict the text's
// new encoding, and puts the UTF-8 tag right after the head tag (at the start without one).
void FixCharsetMeta(QByteArray& text);
