/*
 * Checks the plain-text-to-HTML conversion used for notes, the note title and summary rules, and
 * the HTML pages built for notes and photos. The parameterized cases pin the exact HTML for each
 * shape of blanks and tabs. A sweep over every short line compares what a browser would show
 * against the typed text. Tests that read translated strings install the explorer's string
 * resources first and clear them afterwards, so later tests see none.
 */
#include "common/DateTimeText.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/NotePages.h"
#include "explorer/core/NoteText.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One fixed clock, so the expected time prefix and the one MakeNoteTitle writes come from the same
// value.
const QDateTime kNow(QDate(2009, 3, 15), QTime(14, 5, 30));

// name becomes the test's suffix through the lambda at instantiation; text is the note and html
// the exact output expected for it.
struct HtmlCase
{
    const char* name;
    QString text;
    QString html;
};

class TextToHtmlCases : public testing::TestWithParam<HtmlCase>
{
};

TEST_P(TextToHtmlCases, KeepsTheLinesBlanksAndTabsOfTheNote)
{
    // The tab width is 4 in every case; "\tbread" therefore starts with four &nbsp;.
    EXPECT_EQ(TextToHtml(GetParam().text, 4), GetParam().html);
}

// Across the cases a tab counts as four blanks whatever its column (" \tx" gives five &nbsp;). In
// the HTML no two plain spaces touch, and none sits at a line's start or end. Each line ends in
// "<br />" and lines are joined by "\r\n". A line of only blanks and tabs becomes
// "<div>&nbsp;</div>", and a final line feed adds no empty line.
INSTANTIATE_TEST_SUITE_P(Notes, TextToHtmlCases,
    testing::Values(HtmlCase { "Empty", u""_s, u""_s },
        HtmlCase { "Escaped", u"a < b & c > d"_s, u"a &lt; b &amp; c &gt; d<br />"_s },
        HtmlCase { "EscapedOnce", u"&amp;"_s, u"&amp;amp;<br />"_s },
        HtmlCase { "LeadingTab", u"\tbread"_s, u"&nbsp;&nbsp;&nbsp;&nbsp;bread<br />"_s },
        HtmlCase { "OneLeadingBlank", u" x"_s, u"&nbsp;x<br />"_s },
        HtmlCase { "TwoLeadingBlanks", u"  x"_s, u"&nbsp; x<br />"_s },
        HtmlCase { "ThreeLeadingBlanks", u"   x"_s, u"&nbsp;&nbsp; x<br />"_s },
        HtmlCase { "BlankThenTab", u" \tx"_s, u"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;x<br />"_s },
        HtmlCase { "TrailingBlanks", u"x  "_s, u"x&nbsp;&nbsp;<br />"_s },
        HtmlCase { "TrailingTab", u"x\t"_s, u"x&nbsp;&nbsp;&nbsp;&nbsp;<br />"_s },
        HtmlCase { "LoneInnerBlanks", u"a b c"_s, u"a b c<br />"_s },
        HtmlCase { "InnerTabAndBlanks", u"a\tb  c"_s, u"a&nbsp;&nbsp;&nbsp; b&nbsp; c<br />"_s },
        HtmlCase { "InnerRun", u"Name      Phone"_s, u"Name&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; Phone<br />"_s },
        HtmlCase { "InnerTabThenBlank", u"a\t b"_s, u"a&nbsp;&nbsp;&nbsp; &nbsp;b<br />"_s },
        HtmlCase { "InnerBlankThenTab", u"a \tb"_s, u"a&nbsp;&nbsp;&nbsp;&nbsp; b<br />"_s },
        HtmlCase { "BlankLines", u"a\n\n \t\nb"_s, u"a<br />\r\n<div>&nbsp;</div>\r\n<div>&nbsp;</div>\r\nb<br />"_s },
        HtmlCase { "CrLfAndFinalLineFeed", u"a\r\nb\r\n"_s, u"a<br />\r\nb<br />"_s }),
    [](const testing::TestParamInfo<HtmlCase>& info) { return info.param.name; });

// What a browser shows of a line of HTML without markup: blanks fold into one, and none is left at
// the line's start or end; a hard space is always shown.
QString AsShown(QString html)
{
    // Drops the single "<br />" a one-line note ends with, then turns hard spaces into U+00A0 so
    // the folding below leaves them alone.
    html.chop(QStringView(u"<br />").size());
    html.replace(u"&nbsp;"_s, u"\u00a0"_s);
    // Static, so the pattern is built once for the more than a thousand lines the sweep checks.
    static const QRegularExpression kBlanks(u" +"_s);
    html.replace(kBlanks, u" "_s);
    if (html.startsWith(u' '))
        html.remove(0, 1);
    if (html.endsWith(u' '))
        html.chop(1);
    // Once plain blanks are folded and trimmed, hard spaces count as blanks again so the result
    // compares with the typed line.
    return html.replace(u'\u00a0', u' ');
}

// Every line of up to six letters, blanks and tabs that is not blank alone.
TEST(TextToHtmlTest, EveryBlankAndTabShowsAsTyped)
{
    // Grows every string over a, blank and tab one character at a time: 3, 9, 27, 81, 243 and 729
    // lines for lengths 1 to 6, 1092 in all.
    QStringList lines = { u""_s };
    for (int length = 1; length <= 6; ++length) {
        QStringList longer;
        for (const QString& line : std::as_const(lines)) {
            for (const QChar ch : { u'a', u' ', u'\t' })
                longer.append(line + ch);
        }
        lines = longer;
        for (const QString& line : std::as_const(lines)) {
            // Lines of blanks and tabs alone are skipped, since the BlankLines case covers how
            // they are shown.
            if (line.trimmed().isEmpty())
                continue;
            QString typed = line;
            // What the reader should see: each tab as four blanks, every blank kept.
            typed.replace(u'\t', u"    "_s);
            EXPECT_EQ(AsShown(TextToHtml(line, 4)), typed) << line.toStdString();
        }
    }
}

class NoteTextTest : public testing::Test
{
protected:
    void SetUp() override { SetExplorerStringResources(); }
    void TearDown() override { SetStringResources({}); }

    // The prefix every title is expected to start with.
    const QString time_ = GetCurrentTimeText(kNow);
};

TEST_F(NoteTextTest, TheTitleIsTheTimeAndTheFirstLineOfAtMostAHundredCharacters)
{
    // The title's time is the short date-time with the flag set to true.
    EXPECT_EQ(time_, FormatShortDateTime(kNow, true));
    // Leading blanks are dropped and the title ends at the first line break, here "\r\n".
    EXPECT_EQ(MakeNoteTitle(u"  Shopping\r\nmilk"_s, kNow), time_ + u" Shopping"_s);
    // A text of only whitespace gets the same "Untitled" title as an empty one.
    EXPECT_EQ(MakeNoteTitle(u" \n\t "_s, kNow), time_ + u" Untitled"_s);
    EXPECT_EQ(MakeNoteTitle(u""_s, kNow), time_ + u" Untitled"_s);
    // Only the first line counts, and it is cut to 100 characters.
    EXPECT_EQ(MakeNoteTitle(QString(150, u'x') + u"\nmore"_s, kNow), time_ + u' ' + QString(100, u'x'));
    // The hundredth character would be half of a pair: the title stops before it.
    const QString clef = u"\U0001D11E"_s;
    // QString counts UTF-16 units and the clef takes two, the 100th and 101st. Keeping 100 would
    // split the pair, so the title keeps only the 99 x's.
    EXPECT_EQ(MakeNoteTitle(QString(99, u'x') + clef, kNow), time_ + u' ' + QString(99, u'x'));
}

TEST_F(NoteTextTest, TheSummaryOfALongTextIsItsFirstPercent)
{
    // Texts under 100 characters are kept whole. From 100 on the summary is the given percent: 30
    // of 100 is 30, 30 of 1000 is 300. A percent below 10, or of 100, is taken as 10, so 1000
    // characters give 100.
    EXPECT_EQ(MakeSummaryText(QString(99, u'a'), 30), QString(99, u'a'));
    EXPECT_EQ(MakeSummaryText(QString(100, u'a'), 30), QString(30, u'a'));
    EXPECT_EQ(MakeSummaryText(QString(1000, u'a'), 30), QString(300, u'a'));
    EXPECT_EQ(MakeSummaryText(QString(1000, u'a'), 5), QString(100, u'a')) << "below 10 percent is 10";
    EXPECT_EQ(MakeSummaryText(QString(1000, u'a'), 100), QString(100, u'a')) << "100 percent is 10 too";
    EXPECT_EQ(MakeSummaryText({}, 30), u""_s);
}

TEST(NotePagesTest, TheNotePageCarriesTheTitleAsTextAndTheLinesAsHtml)
{
    // The title is escaped as HTML text, and its "%text%" stays as typed rather than being
    // replaced. The body goes through the same tab rule as TextToHtml, and the page uses "\r\n"
    // line ends.
    EXPECT_EQ(NoteTextToHtml(u"a < b & c %text%"_s, u"x\ty"_s),
        u"<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=unicode\">\r\n"
        u"<title>a &lt; b &amp; c %text%</title>\r\n</head>\r\n<body>\r\nx&nbsp;&nbsp;&nbsp; y<br />\r\n"
        u"</body>\r\n</html>\r\n"_s);
    // An empty note still gets a body, holding one empty line.
    EXPECT_EQ(NoteTextToHtml(u"t"_s, u""_s),
        u"<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=unicode\">\r\n"
        u"<title>t</title>\r\n</head>\r\n<body>\r\n\r\n</body>\r\n</html>\r\n"_s);
}

TEST(NotePagesTest, ThePhotoPageShowsThePictureAndTheTime)
{
    // Unlike the note page, the photo page uses "\n" line ends. Its title is escaped, and the
    // picture is referenced under "index_files/".
    EXPECT_EQ(FillPhotoTemplate(u"3/15/09 <2:05>"_s, u"photo_42.jpg"_s, u"3/15/09 2:05:30 PM"_s),
        u"<html>\n<head>\n<title>3/15/09 &lt;2:05&gt;</title>\n"
        u"<meta content=\"text/html; charset=unicode\" http-equiv=content-type>\n</head>\n<body>\n"
        u"<p align=\"center\"><img border=\"0\" src=\"index_files/photo_42.jpg\" /></p>\n"
        u"<p align=\"center\">3/15/09 2:05:30 PM</p>\n</body>\n</html>\n"_s);
}

} // namespace
