/*
 * Checks the number-to-text helpers: decimal text for the 32-bit and 64-bit extremes, hexadecimal
 * text with and without a width, and parsing hexadecimal text into a 32-bit value.
 */
#include "common/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

TEST(NumberText, Decimal)
{
    EXPECT_EQ(IntToString(0), u"0"_s);
    EXPECT_EQ(IntToString(std::numeric_limits<qint32>::min()), u"-2147483648"_s);
    EXPECT_EQ(Int64ToString(std::numeric_limits<qint64>::max()), u"9223372036854775807"_s);
    EXPECT_EQ(Int64ToString(-1), u"-1"_s);
}

TEST(NumberText, HexadecimalTexts)
{
    struct Case
    {
        quint32 value;
        int width; // -1: the form without width
        bool prefix;
        QString expected;
    };
    // Without a width the digits are lowercase; with a width they are uppercase, zero-padded to
    // it, and not cut when the value needs more digits, as 0x123 at width 2 shows.
    const Case cases[] = {
        { 255, -1, true, u"0xff"_s },
        { 255, -1, false, u"ff"_s },
        { 0, -1, false, u"0"_s },
        { quint32(-1), -1, false, u"ffffffff"_s },
        { 255, 6, false, u"0000FF"_s },
        { 0xABCDEF, 6, false, u"ABCDEF"_s },
        { 0x8007000E, 8, true, u"0x8007000E"_s },
        { 0x1F, 2, false, u"1F"_s },
        { 0x123, 2, false, u"123"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(
            c.width < 0 ? IntToHexString(c.value, c.prefix) : IntToHexString(c.value, c.width, c.prefix), c.expected);
    }
}

TEST(NumberText, HexStringToInt)
{
    struct Case
    {
        QString text;
        quint32 expected;
    };
    // Parsing stops at the first character that is not hex and keeps what it has read. A leading
    // blank gives 0, while blanks after the 0x prefix are skipped. Digits beyond 32 bits push out
    // the high ones, so "100000001" gives 1.
    const Case cases[] = {
        { u"0x1F"_s, 31 },
        { u"0X1f"_s, 31 },
        { u"1g2"_s, 1 },
        { u" 0x1F"_s, 0 },
        { u"0x 1F "_s, 31 },
        { u"FF00CC"_s, 0xFF00CC },
        { u"ffffffff"_s, 0xFFFFFFFF },
        { u"100000001"_s, 1 },
        { u""_s, 0 },
        { u"zz"_s, 0 },
        // Full-width digits are not hexadecimal digits.
        { u"1\uFF12"_s, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(HexStringToInt(c.text), c.expected);
    }
}

} // namespace
