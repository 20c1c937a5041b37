/*
 * Reads and writes slash-separated key=value text: the constructor splits it into items, Find
 * returns what follows the first item that starts with the key and '=' without regard to case, and
 * the typed getters and setters convert values through that lookup and through SetText, whose
 * appended items Join puts back together with '/'.
 */
#include "explorer/core/KeyValueList.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The integer a value begins with, as C's atoi reads it, kept within 32 bits.
int LeadingInt(const QString& text)
{
    // Leading spaces and one sign are allowed: "  -12px" gives -12, while "px12" does not match
    // and so gives 0.
    static const QRegularExpression kLeadingInt(u"^\\s*([+-]?[0-9]+)"_s);
    const QRegularExpressionMatch match = kLeadingInt.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qlonglong value = match.captured(1).toLongLong(&ok);
    // Only a run of digits too long for 64 bits fails here, so the sign picks the saturated end,
    // as the clamp below does for values beyond 32 bits.
    if (!ok)
        return match.captured(1).startsWith(u'-') ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return int(std::clamp<qlonglong>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

KeyValueList::KeyValueList(const QString& text)
    : items_(SplitString(text, u'/'))
{ }

std::optional<QString> KeyValueList::Find(const QString& key) const
{
    // The '=' stops a key from matching a longer one: "Color" does not match "ColorBg=1".
    const QString prefix = key + u'=';
    const auto item = std::find_if(items_.cbegin(), items_.cend(),
        [&prefix](const QString& candidate) { return candidate.startsWith(prefix, Qt::CaseInsensitive); });
    if (item == items_.cend())
        return std::nullopt;
    return item->sliced(prefix.size());
}

int KeyValueList::GetInt(const QString& key, int defaultValue) const
{
    const std::optional<QString> value = Find(key);
    return value ? LeadingInt(*value) : defaultValue;
}

bool KeyValueList::GetBool(const QString& key, bool defaultValue) const
{
    const std::optional<QString> value = Find(key);
    return value ? LeadingInt(*value) != 0 : defaultValue;
}

ColorRef KeyValueList::GetColor(const QString& key, ColorRef defaultValue) const
{
    const std::optional<QString> value = Find(key);
    return value ? StringToColor(*value) : defaultValue;
}

void KeyValueList::SetInt(const QString& key, int value)
{
    SetText(key, QString::number(value));
}

void KeyValueList::SetBool(const QString& key, bool value)
{
    SetInt(key, value ? 1 : 0);
}

void KeyValueList::SetColor(const QString& key, ColorRef color)
{
    SetText(key, ColorToString(color));
}

void KeyValueList::SetText(const QString& key, const QString& value)
{
    items_.append(key + u'=' + value);
}

QString KeyValueList::Join() const
{
    return JoinStrings(items_, u"/"_s);
}
