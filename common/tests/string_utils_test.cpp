/*
 * Table tests for the string helpers: splitting by a character or by a text, joining, removing
 * blank items, name=value lookup, case-insensitive search and line-end handling. Each
 * parameterized suite has a PrintTo overload that gtest finds by argument lookup. Each overload
 * forwards to PrintCase, so failures show the case text on one line.
 */
#include "common/StringUtils.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Numbered case names keep the test names readable to CTest whatever the case texts hold.
constexpr auto CaseName = [](const auto& info) { return "Case" + std::to_string(info.index); };

// Shows a case's text on one line, its control characters escaped.
template <typename Case> void PrintCase(const Case& c, std::ostream* os)
{
    QString text = c.text;
    text.replace(u'\r', u"\\r"_s).replace(u'\n', u"\\n"_s).replace(QChar(0), u"\\0"_s);
    *os << '"' << text.toStdString() << '"';
}

struct SplitCase
{
    QString text;
    char16_t separator;
    StringArray expected;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    PrintCase(c, os);
}

class SplitStringTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitStringTest, GivesTheItems)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(SplitString(c.text, QChar(c.separator)), c.expected) << c.text.toStdString();
}

// An empty text gives no items. A leading or trailing separator adds no empty item, yet "/" and
// "//" each give one. Inner empty items stay, as in a//b.
INSTANTIATE_TEST_SUITE_P(Cases, SplitStringTest,
    testing::Values(SplitCase { u""_s, u'/', {} }, SplitCase { u"/"_s, u'/', { u""_s } },
        SplitCase { u"//"_s, u'/', { u""_s } }, SplitCase { u"/Notes/2009/"_s, u'/', { u"Notes"_s, u"2009"_s } },
        SplitCase { u"a//b"_s, u'/', { u"a"_s, u""_s, u"b"_s } }, SplitCase { u"a//"_s, u'/', { u"a"_s, u""_s } },
        SplitCase { u"abc"_s, u'/', { u"abc"_s } },
        SplitCase { u"one\r\ntwo\r\n\r\nlast"_s, u'\n', { u"one"_s, u"two"_s, u""_s, u"last"_s } },
        // Only line splits drop the carriage return.
        SplitCase { u"a\r;b"_s, u';', { u"a\r"_s, u"b"_s } }),
    CaseName);

struct SplitByTextCase
{
    QString text;
    QString separator;
    Qt::CaseSensitivity sensitivity;
    StringArray expected;
};

void PrintTo(const SplitByTextCase& c, std::ostream* os)
{
    PrintCase(c, os);
}

class SplitStringByTextTest : public testing::TestWithParam<SplitByTextCase>
{
};

TEST_P(SplitStringByTextTest, GivesTheItems)
{
    const SplitByTextCase& c = GetParam();
    EXPECT_EQ(SplitStringByText(c.text, c.separator, c.sensitivity), c.expected) << c.text.toStdString();
}

// Matches do not overlap, so aaa split on aa gives just a. Like SplitString, a leading or trailing
// separator adds no item, as the options starting with " /" show. A text made only of the
// separator gives one empty item, and an empty separator leaves the text whole.
INSTANTIATE_TEST_SUITE_P(Cases, SplitStringByTextTest,
    testing::Values(SplitByTextCase { u" /DatabasePath=%1"_s, u" /"_s, Qt::CaseInsensitive, { u"DatabasePath=%1"_s } },
        SplitByTextCase { u" /ObjectGUID=x /ObjectType=document"_s, u" /"_s, Qt::CaseInsensitive,
            { u"ObjectGUID=x"_s, u"ObjectType=document"_s } },
        SplitByTextCase { u"aXYbxyc"_s, u"xy"_s, Qt::CaseInsensitive, { u"a"_s, u"b"_s, u"c"_s } },
        SplitByTextCase { u"aXYbxyc"_s, u"xy"_s, Qt::CaseSensitive, { u"aXYb"_s, u"c"_s } },
        SplitByTextCase { u"a--b--"_s, u"--"_s, Qt::CaseSensitive, { u"a"_s, u"b"_s } },
        SplitByTextCase { u"--"_s, u"--"_s, Qt::CaseSensitive, { u""_s } },
        SplitByTextCase { u"aaa"_s, u"aa"_s, Qt::CaseSensitive, { u"a"_s } },
        SplitByTextCase { u""_s, u" /"_s, Qt::CaseSensitive, {} },
        SplitByTextCase { u"a /b"_s, u""_s, Qt::CaseSensitive, { u"a /b"_s } }),
    CaseName);

TEST(StringLists, JoinRemoveEmptyAndValueByName)
{
    EXPECT_EQ(JoinStrings({}, u";"_s), u""_s);
    EXPECT_EQ(JoinStrings({ u"a"_s }, u";"_s), u"a"_s);
    // Empty items still get their separators, and with no separator given the items are joined
    // directly.
    EXPECT_EQ(JoinStrings({ u"a"_s, u""_s, u"b"_s }, u";"_s), u"a;;b"_s);
    EXPECT_EQ(JoinStrings({ u"a"_s, u"b"_s }), u"ab"_s);

    StringArray items { u"  "_s, u" a "_s, u""_s, u"\t\r\n"_s, u"b"_s };
    // Items made only of whitespace are removed. Items with text keep their surrounding spaces.
    RemoveEmptyItems(items);
    EXPECT_EQ(items, (StringArray { u" a "_s, u"b"_s }));

    const StringArray options { u"ObjectGUIDs=no"_s, u"ObjectGUID= 12 = 3"_s, u"objectguid=later"_s };
    // The name matches without letter case and must be followed directly by =, so ObjectGUIDs is
    // skipped. The first match wins, and its value is everything after the first =, spaces
    // included.
    EXPECT_EQ(GetValueByName(options, u"objectguid"_s), u" 12 = 3"_s);
    EXPECT_EQ(GetValueByName(options, u"ObjectType"_s), u""_s);
    // An item without = yields an empty value.
    EXPECT_EQ(GetValueByName({ u"Path"_s }, u"Path"_s), u""_s);
}

struct FindCase
{
    QString text;
    QString sought;
    qsizetype start;
    qsizetype expected;
};

void PrintTo(const FindCase& c, std::ostream* os)
{
    PrintCase(c, os);
}

class FindNoCaseTest : public testing::TestWithParam<FindCase>
{
};

TEST_P(FindNoCaseTest, WideAndEightBitFormsAgree)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(StringFindNoCase(c.text, c.sought, c.start), c.expected);
    EXPECT_EQ(StringFindNoCase(c.text.toLatin1(), c.sought.toLatin1(), c.start), c.expected);
    // With start 0 the same case also runs through FindNoCase and StrStrNoCase, which reports only
    // whether a match exists.
    if (c.start == 0) {
        EXPECT_EQ(FindNoCase(c.text, c.sought), c.expected);
        EXPECT_EQ(FindNoCase(c.text.toLatin1(), c.sought.toLatin1()), c.expected);
        EXPECT_EQ(StrStrNoCase(c.text, c.sought), c.expected >= 0);
        EXPECT_EQ(StrStrNoCase(c.text.toLatin1(), c.sought.toLatin1()), c.expected >= 0);
    }
}

// An empty sought text is found at 0. A start at or past the end, or a negative start, gives -1.
// Start 1 skips the match at 0, so the second Charset= at 10 is found.
INSTANTIATE_TEST_SUITE_P(Cases, FindNoCaseTest,
    testing::Values(FindCase { u"<head><META charset=x>"_s, u"<meta"_s, 0, 6 },
        FindCase { u"<meta"_s, u"<meta charset"_s, 0, -1 }, FindCase { u"abc"_s, u""_s, 0, 0 },
        FindCase { u"Charset=a charset=b"_s, u"CHARSET="_s, 1, 10 }, FindCase { u"abc"_s, u"a"_s, 3, -1 },
        FindCase { u"abc"_s, u"a"_s, 4, -1 }, FindCase { u"abc"_s, u"a"_s, -1, -1 },
        FindCase { u"*.TXT;*.htm"_s, u"*.txt"_s, 0, 0 }),
    CaseName);

struct LineEndCase
{
    QString text;
    bool keepCr;
    QString expected;
};

void PrintTo(const LineEndCase& c, std::ostream* os)
{
    PrintCase(c, os);
}

class NormalizeLineEndsTest : public testing::TestWithParam<LineEndCase>
{
};

TEST_P(NormalizeLineEndsTest, WideAndEightBitFormsAgree)
{
    const LineEndCase& c = GetParam();
    QString text = c.text;
    NormalizeLineEnds(text, c.keepCr);
    EXPECT_EQ(text, c.expected);
    QByteArray bytes = c.text.toLatin1();
    NormalizeLineEnds(bytes, c.keepCr);
    EXPECT_EQ(bytes, c.expected.toLatin1());
}

// A lone CR always becomes LF, and keepCr keeps only CR LF pairs, so \r\r\n turns into \n\r\n.
// Zero characters are removed in both forms.
INSTANTIATE_TEST_SUITE_P(Cases, NormalizeLineEndsTest,
    testing::Values(LineEndCase { u"a\r\nb"_s, false, u"a\nb"_s }, LineEndCase { u"a\r\nb"_s, true, u"a\r\nb"_s },
        LineEndCase { u"a\rb\r"_s, false, u"a\nb\n"_s }, LineEndCase { u"a\rb\r"_s, true, u"a\nb\n"_s },
        LineEndCase { QStringLiteral("a\0b\0"), false, u"ab"_s }, LineEndCase { u"\r\r\n"_s, true, u"\n\r\n"_s },
        LineEndCase { u""_s, false, u""_s }),
    CaseName);

TEST(LineEnds, ConvertToCrLf)
{
    QString text = u"<?xml?>\n<a>\r\n<b/>\r</a>\n"_s;
    ConvertLineEndsToCrLf(text);
    // Lone LFs become CR LF and existing pairs stay as they are, but a lone CR is dropped, as
    // <b/>\r</a> shows.
    EXPECT_EQ(text, u"<?xml?>\r\n<a>\r\n<b/></a>\r\n"_s);
}

} // namespace
