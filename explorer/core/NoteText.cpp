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

// A run of blanks and tabs as hard spaces, so the browser keeps every one of them. A blank may stay
// a blank, where the browser can break the line, only after a hard space and right before text; a
// blank anywhere else would fold into the one before it or vanish at the line's end.
void AppendBlankRun(QString& html, QStringView run, const QString& tab, bool textFollows)
{
    for (qsizetype i = 0; i < run.size(); ++i) {
        if (run.at(i) == u'\t') {
            html += tab;
            continue;
        }
        const bool lastBeforeText = textFollows && i + 1 == run.size();
        if (i > 0 && lastBeforeText && !html.endsWith(u' '))
            html += u' ';
        else
            html += kHardSpace;
    }
}

// The line with "&", "<" and ">" escaped and every run of blanks and tabs kept as typed. A lone
// blank between words stays a blank. A tab is tabWidth hard spaces at the line's edges; inside it
// ends in a blank, so a line of tab-separated columns still wraps.
QString EscapeNoteLine(const QString& line, const QString& tab, const QString& innerTab)
{
    QString html;
    for (qsizetype i = 0; i < line.size();) {
        const QChar ch = line.at(i);
        if (!IsBlankOrTab(ch)) {
            if (ch == u'&')
                html += u"&amp;"_s;
            else if (ch == u'<')
                html += u"&lt;"_s;
            else if (ch == u'>')
                html += u"&gt;"_s;
            else
                html += ch;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && IsBlankOrTab(line.at(end)))
            ++end;
        const bool inner = i > 0 && end < line.size();
        if (inner && end - i == 1 && ch == u' ')
            html += u' ';
        else
            AppendBlankRun(html, QStringView(line).sliced(i, end - i), inner ? innerTab : tab, end < line.size());
        i = end;
    }
    return html + u"<br />"_s;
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
