#include "DocumentText.h"

#include "common/Charset.h"
#include "common/PathUtils.h"
#include "common/StringUtils.h"

#include <QUtf8StringView>

using namespace Qt::StringLiterals;

namespace {

constexpr char kUtf16Mark[] = "\xFF\xFE";
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// The end (one past the '>') of the first content-type meta tag that names a charset, and its start.
bool FindCharsetMeta(const QByteArray& text, qsizetype& start, qsizetype& end)
{
    for (qsizetype from = 0;;) {
        start = StringFindNoCase(text, "<meta", from);
        if (start < 0)
            return false;
        const qsizetype close = text.indexOf('>', start);
        if (close < 0)
            return false;
        end = close + 1;
        const QByteArray tag = text.sliced(start, end - start);
        if (StrStrNoCase(tag, "http-equiv") && StrStrNoCase(tag, "content-type") && StrStrNoCase(tag, "charset"))
            return true;
        from = end;
    }
}

// The text from the opening of the first tag that begins so, up to the tag's end, holds the word.
bool AnyTagHolds(const QByteArray& text, const char* opening, const char* ending, const char* word)
{
    for (qsizetype from = 0;;) {
        const qsizetype start = StringFindNoCase(text, opening, from);
        if (start < 0)
            return false;
        const qsizetype end = text.indexOf(ending, start);
        if (end < 0)
            return false;
        if (QLatin1StringView(text.constData() + start, end - start)
                .contains(QLatin1StringView(word), Qt::CaseInsensitive))
            return true;
        from = end;
    }
}

bool DeclaresCharset(const QByteArray& page)
{
    constexpr char kUtf16BigEndianMark[] = "\xFE\xFF";
    return page.startsWith(kUtf8Mark) || page.startsWith(kUtf16Mark) || page.startsWith(kUtf16BigEndianMark)
        || AnyTagHolds(page, "<meta", ">", "charset") || AnyTagHolds(page, "<?xml", "?>", "encoding");
}

// Just after the head tag; any tag beginning with "<head" counts.
qsizetype CharsetMetaPosition(const QByteArray& text)
{
    const qsizetype head = StringFindNoCase(text, "<head", 0);
    const qsizetype close = head < 0 ? -1 : text.indexOf('>', head);
    return close < 0 ? 0 : close + 1;
}

} // namespace

bool ConvertTextToUtf8(const QString& entryPath, QByteArray& buffer)
{
    const TextEntryKind kind = GetTextEntryKind(entryPath);
    if (kind == TextEntryKind::Other || buffer.isEmpty() || buffer.size() % 2 != 0 || !buffer.startsWith(kUtf16Mark))
        return false;
    QByteArray text = UnicodeToMultiByte(kCodePageUtf8, MultiByteToUnicode(kCodePageUtf16, buffer.sliced(2)));
    // A charset tag has no place in a style sheet or a plain text, where it would be shown or break
    // the rules that follow it.
    if (kind == TextEntryKind::Page)
        FixCharsetMeta(text);
    buffer = kUtf8Mark + text;
    return true;
}

TextEntryKind GetTextEntryKind(const QString& entryPath)
{
    const QString extension = ExtractFileExt(entryPath).toLower();
    if (extension == u".htm"_s || extension == u".html"_s)
        return TextEntryKind::Page;
    if (extension == u".css"_s || extension == u".txt"_s)
        return TextEntryKind::Text;
    return TextEntryKind::Other;
}

bool IsUndeclaredUtf8Page(const QString& entryPath, const QByteArray& bytes)
{
    return GetTextEntryKind(entryPath) == TextEntryKind::Page && QUtf8StringView(bytes).isValidUtf8()
        && !DeclaresCharset(bytes);
}

void FixCharsetMeta(QByteArray& text)
{
    qsizetype start = 0;
    qsizetype end = 0;
    if (FindCharsetMeta(text, start, end))
        text.remove(start, end - start);
    text.insert(CharsetMetaPosition(text), kUtf8CharsetMeta);
}
