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
    if (std::none_of(text.begin(), text.end(), IsDirectionalFormatting))
        return text;
    QString shown = text;
    std::replace_if(shown.begin(), shown.end(), IsDirectionalFormatting, QChar::ReplacementCharacter);
    return shown;
}
