/*
 * Checks the message helpers. FillMessageMarkers fills the single-digit % markers from a list, and
 * FormatMessageText takes a pattern or a string resource id with up to eight arguments.
 * AppendErrorCode adds a hexadecimal code, and the system error texts are looked up from errno
 * values.
 */
#include "common/MessageText.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

struct FillCase
{
    QString pattern;
    QStringList arguments;
    QString expected;
};

class FillMessageMarkersTest : public testing::TestWithParam<FillCase>
{
};

TEST_P(FillMessageMarkersTest, FillsEachMarkerOnceFromLeftToRight)
{
    const FillCase& c = GetParam();
    EXPECT_EQ(FillMessageMarkers(c.pattern, c.arguments), c.expected);
}

// "%10" reads as %1 followed by 0, and "%%1" keeps the first % and fills %1. Markers without an
// argument, %0 and a lone % stay as written, and an empty argument removes its marker.
INSTANTIATE_TEST_SUITE_P(Cases, FillMessageMarkersTest,
    testing::Values(FillCase { u"%1 and %1"_s, { u"x"_s }, u"x and x"_s },
        // Inserted text is never filled again, whatever marker it holds.
        FillCase { u"%1-%2"_s, { u"a%2"_s, u"b"_s }, u"a%2-b"_s },
        FillCase { u"%2/%1"_s, { u"x%1"_s, u"y%2"_s }, u"y%2/x%1"_s }, FillCase { u"%1"_s, { u"%1%1"_s }, u"%1%1"_s },
        FillCase { u"%1 %3"_s, { u"a"_s, u"b"_s }, u"a %3"_s }, FillCase { u"%10"_s, { u"a"_s }, u"a0"_s },
        FillCase {
            u"%9 %0 100%"_s, { u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s }, u"%9 %0 100%"_s },
        FillCase { u"%%1%"_s, { u"a"_s }, u"%a%"_s }, FillCase { u"[%1]"_s, { QString() }, u"[]"_s },
        FillCase { QString(), { u"a"_s }, QString() }));

TEST(FormatMessageTextTest, TextFormTakesEightArguments)
{
    EXPECT_EQ(FormatMessageText(u"%8%7%6%5%4%3%2%1"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s),
        u"87654321"_s);
    EXPECT_EQ(
        FormatMessageText(u"Failed to append child node: %1"_s, u"a/%2"_s), u"Failed to append child node: a/%2"_s);
}

// Ids mapped to patterns; SetStringResources installs this table for the id form.
constexpr StringResource kStrings[] = {
    { 130, u"Failed to open database: %1" },
    { 131, u"%1 of %2 (%3)" },
};

TEST(FormatMessageTextTest, StringIdFormFillsTheProgramsString)
{
    SetStringResources(kStrings);
    EXPECT_EQ(FormatMessageText(130), u"Failed to open database: %1"_s);
    EXPECT_EQ(FormatMessageText(130, u"/data/%2"_s), u"Failed to open database: /data/%2"_s);
    EXPECT_EQ(FormatMessageText(131, u"3"_s, u"7"_s, u"documents"_s), u"3 of 7 (documents)"_s);
    // A string the program does not have gives nothing to fill.
    EXPECT_TRUE(FormatMessageText(999, u"x"_s).isEmpty());
    // Clearing the table keeps later tests from seeing it and shows that lookups then find
    // nothing.
    SetStringResources({});
    EXPECT_TRUE(FormatMessageText(130).isEmpty());
}

TEST(AppendErrorCodeTest, AppendsTheCodeAsUnsignedHexadecimal)
{
    const struct
    {
        quint32 code;
        QString expected;
    } cases[] = {
        { 0, u"Failed"_s },
        { 5, u"Failed\n\nError Code: 0x5"_s },
        { 0x80004005, u"Failed\n\nError Code: 0x80004005"_s },
        { quint32(-2), u"Failed\n\nError Code: 0xfffffffe"_s },
    };
    for (const auto& c : cases) {
        QString text = u"Failed"_s;
        // Code 0 adds nothing; any other code adds a blank line and lowercase hex without padding.
        AppendErrorCode(text, c.code);
        EXPECT_EQ(text, c.expected) << c.code;
    }
}

TEST(SystemErrorTextTest, DescribesKnownCodesOnly)
{
    EXPECT_EQ(GetSystemErrorText(ENOENT), u"No such file or directory"_s);
    // An unknown code gives an empty text rather than a general message.
    EXPECT_TRUE(GetSystemErrorText(987654).isEmpty());

    // GetLastErrorText reads errno, so the test sets it directly, and 0 gives an empty text.
    errno = 0;
    EXPECT_TRUE(GetLastErrorText().isEmpty());
    errno = EACCES;
    EXPECT_EQ(GetLastErrorText(), u"Permission denied"_s);
}

} // namespace
