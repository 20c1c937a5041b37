/*
 * Prepares outside text for drawing: directional formatting characters become U+FFFD, and an
 * over-long name keeps only its two ends.
 */
#include "explorer/core/DisplayText.h"

#include <algorithm>

namespace {

bool IsDirectionalFormatting(QChar c)
{
    const char16_t code = c.unicode();
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

} // namespace

QString TextForDisplay(const QString& text)
{
    // Most texts hold none of these characters and are returned as they came.
    if (std::none_of(text.begin(), text.end(), IsDirectionalFormatting))
        return text;
    QString shown = text;
    std::replace_if(shown.begin(), shown.end(), IsDirectionalFormatting, QChar::ReplacementCharacter);
    return shown;
}

QString ShortenForDisplay(const QString& name)
{
    if (name.size() <= kMaxShownNameLength)
        return name;
    // With 200, head is 100 and tail 99, and the ellipsis makes 200. A pair that would be split
    // loses one more character on that side.
    qsizetype head = kMaxShownNameLength / 2;
    qsizetype tail = kMaxShownNameLength - head - 1;
    // A surrogate pair is kept whole or left out whole.
    if (name.at(head - 1).isHighSurrogate())
        --head;
    if (name.at(name.size() - tail).isLowSurrogate())
        --tail;
    return name.left(head) + QChar(0x2026) + name.right(tail);
}
