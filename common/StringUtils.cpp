/*
 * String helpers built on QString and QStringList. The two splitters share DropEdgeItems, which
 * turns Qt's split into the edge rules the header gives. The case-free searches all go through
 * StringFindNoCase. One template normalizes line ends in place for both 16-bit and 8-bit text.
 */
#include "common/StringUtils.h"

#include <QLatin1StringView>

namespace {

// Qt's split keeps an empty item for a separator at either end; ours skips one leading separator
// and gives no item after a trailing one.
StringArray DropEdgeItems(StringArray items, bool skippedLeading)
{
    // Example: "/a/b/" splits into "", a, b, ""; dropping the first item and the empty last one
    // leaves a and b.
    if (skippedLeading)
        items.removeFirst();
    // An empty last item can only come from a separator that ends the text.
    if (items.size() > 1 && items.constLast().isEmpty())
        items.removeLast();
    return items;
}

template <typename Text, typename Unit> void NormalizeLineEndsOf(Text& text, bool keepCr)
{
    const Unit cr = Unit('\r');
    const Unit lf = Unit('\n');
    // Compacts in place: out never passes in, so each write lands on a unit already read. Example:
    // "a\r\nb\rc" followed by a zero gives "a\nb\nc".
    qsizetype out = 0;
    const qsizetype size = text.size();
    // data() detaches a shared text before its units are rewritten.
    Unit* units = reinterpret_cast<Unit*>(text.data());
    for (qsizetype in = 0; in < size; ++in) {
        const Unit unit = units[in];
        if (unit == Unit(0))
            continue;
        if (unit == cr) {
            const bool beforeLf = in + 1 < size && units[in + 1] == lf;
            if (!beforeLf)
                units[out++] = lf;
            else if (keepCr)
                units[out++] = cr;
            continue;
        }
        units[out++] = unit;
    }
    text.truncate(out);
}

} // namespace

StringArray SplitString(const QString& text, QChar separator)
{
    if (text.isEmpty())
        return {};
    const bool skippedLeading = text.front() == separator;
    StringArray items = text.split(separator);
    // A text that is only the separator: its one separator is the skipped leading one.
    if (skippedLeading && text.size() == 1)
        items = StringArray { QString() };
    else
        items = DropEdgeItems(std::move(items), skippedLeading);
    if (separator == u'\n') {
        for (QString& item : items) {
            if (item.endsWith(u'\r'))
                item.chop(1);
        }
    }
    return items;
}

StringArray SplitStringByText(const QString& text, const QString& separator, Qt::CaseSensitivity sensitivity)
{
    if (text.isEmpty())
        return {};
    if (separator.isEmpty())
        return StringArray { text };
    QString rest = text;
    // A text that is just the separator keeps it: " /" split by " /" gives "" and "", and the
    // trailing drop leaves one empty item, as SplitString does.
    if (separator.size() < text.size() && text.startsWith(separator, sensitivity))
        rest.remove(0, separator.size());
    StringArray items = rest.split(separator, Qt::KeepEmptyParts, sensitivity);
    // No leading item is dropped here, because rest has already lost the leading separator.
    // Example: " /a /b" split by " /" gives a and b.
    return DropEdgeItems(std::move(items), false);
}

QString JoinStrings(const StringArray& items, const QString& delimiter)
{
    return items.join(delimiter);
}

void RemoveEmptyItems(StringArray& items)
{
    items.removeIf([](const QString& item) { return item.trimmed().isEmpty(); });
}

QString GetValueByName(const StringArray& items, const QString& name)
{
    // The first matching item wins; a missing name and an empty value both give an empty text.
    const QString key = name + u'=';
    for (const QString& item : items) {
        if (item.startsWith(key, Qt::CaseInsensitive))
            return item.mid(key.size());
    }
    return {};
}

qsizetype FindNoCase(const QString& text, const QString& sought)
{
    return StringFindNoCase(text, sought, 0);
}

qsizetype FindNoCase(const QByteArray& text, const QByteArray& sought)
{
    return StringFindNoCase(text, sought, 0);
}

bool StrStrNoCase(const QString& text, const QString& sought)
{
    return FindNoCase(text, sought) >= 0;
}

bool StrStrNoCase(const QByteArray& text, const QByteArray& sought)
{
    return FindNoCase(text, sought) >= 0;
}

qsizetype StringFindNoCase(const QString& text, const QString& sought, qsizetype start)
{
    if (start < 0 || start > text.size())
        return -1;
    return text.indexOf(sought, start, Qt::CaseInsensitive);
}

qsizetype StringFindNoCase(const QByteArray& text, const QByteArray& sought, qsizetype start)
{
    if (start < 0 || start > text.size())
        return -1;
    // Bytes are compared as Latin-1 characters, so multi-byte UTF-8 letters are folded byte by
    // byte, not as letters.
    return QLatin1StringView(text).indexOf(QLatin1StringView(sought), start, Qt::CaseInsensitive);
}

void NormalizeLineEnds(QString& text, bool keepCr)
{
    NormalizeLineEndsOf<QString, char16_t>(text, keepCr);
}

void NormalizeLineEnds(QByteArray& bytes, bool keepCr)
{
    NormalizeLineEndsOf<QByteArray, char>(bytes, keepCr);
}

void ConvertLineEndsToCrLf(QString& text)
{
    // Removing every CR first keeps CR LF from becoming CR CR LF. A lone CR is dropped, not turned
    // into a line end: "a\rb\r\nc" gives "ab\r\nc".
    text.remove(u'\r');
    text.replace(u'\n', QStringLiteral("\r\n"));
}
