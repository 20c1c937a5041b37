#include "explorer/core/NoteText.h"

#include "common/DateTimeText.h"
#include "common/StringUtils.h"
#include "common/Translator.h"
#include "explorer/core/ExplorerStrings.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxTitleLine = 100;
constexpr qsizetype kShortText = 100;
constexpr QStringView kHardSpace = u"&nbsp;";

bool IsBlankOrTab(QChar ch)
{
    return ch == u' ' || ch == u'\t';
}

// The first n characters, one fewer where the cut would split a surrogate pair: half a character
// would reach the database as a replacement sign.
QString LeftWholeCharacters(const QString& text, qsizetype n)
{
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// Replaces the run of blanks and tabs from start on. A blank right after a replaced character that
// no blank or tab follows stays a blank, so the browser can still break the line there.
void ReplaceBlankRun(QString& line, qsizetype start, const QString& tab)
{
    bool afterReplaced = false;
    for (qsizetype i = start; i < line.size();) {
        const QChar ch = line.at(i);
        if (ch == u'\t') {
            line.replace(i, 1, tab);
            i += tab.size();
        } else if (ch == u' ') {
            if (afterReplaced && (i + 1 == line.size() || !IsBlankOrTab(line.at(i + 1))))
                return;
            line.replace(i, 1, kHardSpace.toString());
            i += kHardSpace.size();
        } else {
            return;
        }
        afterReplaced = true;
    }
}

void ReplaceTrailingBlanks(QString& line, const QString& tab)
{
    qsizetype start = line.size();
    while (start > 0 && IsBlankOrTab(line.at(start - 1)))
        --start;
    if (start < line.size())
        ReplaceBlankRun(line, start, tab);
}

QString EscapeNoteLine(QString line, const QString& tab, const QString& innerTab)
{
    line.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
    ReplaceBlankRun(line, 0, tab);
    ReplaceTrailingBlanks(line, tab);
    line.replace(u'\t', innerTab);
    return line + u"<br />"_s;
}

} // namespace

QString TextToHtml(const QString& text, int tabWidth)
{
    const QString tab = kHardSpace.toString().repeated(tabWidth);
    const QString innerTab = kHardSpace.toString().repeated(tabWidth - 1) + u' ';
    StringArray lines = SplitString(text, u'\n');
    for (QString& line : lines)
        line = line.trimmed().isEmpty() ? u"<div>&nbsp;</div>"_s : EscapeNoteLine(line, tab, innerTab);
    return JoinStrings(lines, u"\r\n"_s);
}

QString GetCurrentTimeText(const QDateTime& now)
{
    return FormatShortDateTime(now, true);
}

QString MakeNoteTitle(const QString& text, const QDateTime& now)
{
    QString line = text.trimmed();
    if (line.isEmpty())
        line = GetTranslatedString(IdsUntitled);
    const qsizetype lineFeed = line.indexOf(u'\n');
    if (lineFeed >= 0) {
        line.truncate(lineFeed);
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return GetCurrentTimeText(now) + u' ' + LeftWholeCharacters(line, kMaxTitleLine);
}

QString MakeSummaryText(const QString& text, int percent)
{
    if (text.size() < kShortText)
        return text;
    if (percent < 10 || percent >= 100)
        percent = 10;
    const auto n = static_cast<qsizetype>(percent * text.size() / 100.0);
    if (n == 0 || n >= text.size())
        return text;
    return LeftWholeCharacters(text, n);
}
