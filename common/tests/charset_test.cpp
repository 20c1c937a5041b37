/*
 * Checks how Unicode text and code-page bytes convert both ways, how charset names map to code
 * page numbers, how a code page is guessed from bytes or the locale, and how a charset is read
 * from HTML meta tags and XML declarations. Round trips through named code pages are checked
 * against Python's codecs. Cases that Python rejects are written out by hand. AnsiCodePage fixes
 * the ANSI code page for one scope, and ReplaceTable writes a replacement table under the home
 * folder and removes it after each test, so neither leaks into later tests.
 */
#include "common/Charset.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The ANSI code page a test chooses, given back to the locale when the test ends.
class AnsiCodePage final
{
public:
    explicit AnsiCodePage(unsigned codePage) { SetAnsiCodePage(codePage); }
    // Zero hands the choice back to the locale, as AnsiCodePageFromLocale relies on, so a test
    // that picked 1251 leaves no trace once this object dies.
    ~AnsiCodePage() { SetAnsiCodePage(0); }
    // Copying is deleted because a copy's destructor would give the code page back to the locale
    // while the original still meant to hold it.
    AnsiCodePage(const AnsiCodePage&) = delete;
    AnsiCodePage& operator=(const AnsiCodePage&) = delete;
};

// The bytes Python's codec makes of the text: an independent referee for every code page.
QByteArray PythonEncode(const char* codec, const QString& text)
{
    QProcess python;
    // Python reads UTF-8 from stdin, encodes it with the codec named in argv[1] and writes the raw
    // bytes to stdout. Passing the codec as an argument keeps the script free of quoting.
    python.start(QString::fromUtf8(NUO_PYTHON),
        { u"-c"_s,
            u"import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8').encode(sys.argv[1]))"_s,
            QString::fromLatin1(codec) });
    python.write(text.toUtf8());
    // Closing the write channel ends Python's stdin read; without it the wait below would run out
    // after 30 seconds.
    python.closeWriteChannel();
    // A failure is recorded but the function still returns whatever output there is, usually
    // empty; MatchesPythonBothWays then stops on its non-empty assertion.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

// One named code page: its number, the charset name that must map to it, Python's codec for the
// same encoding, and a text the page holds in full.
struct RoundTripCase
{
    unsigned codePage;
    const char* charset;
    const char* pythonCodec;
    const char16_t* text;
};

// Names a case in gtest's output by number and charset only, since the text may not print in a
// test log.
void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << c.codePage << ' ' << c.charset;
}

class CodePageRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(CodePageRoundTrip, MatchesPythonBothWays)
{
    // Four checks per case: name to number, text to Python's bytes, bytes back to text by number,
    // and bytes back to text by charset name. For example "gb2312" and "GBK" both must give 936,
    // and both are refereed by Python's "gbk".
    const RoundTripCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    const QByteArray expected = PythonEncode(c.pythonCodec, text);
    // Empty bytes mean Python failed, since no case has an empty text; the comparisons below would
    // then prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(GetCodePageFromCharset(QString::fromLatin1(c.charset)), c.codePage);
    EXPECT_EQ(UnicodeToMultiByte(c.codePage, text), expected);
    EXPECT_EQ(MultiByteToUnicode(c.codePage, expected), text);
    EXPECT_EQ(CharsetToUnicode(QString::fromLatin1(c.charset), expected), text);
}

// Several charset names are refereed by Python's Windows codecs (cp950 for big5, cp932 for
// shift_jis, cp949 for euc-kr), so the text for 932 may use characters such as ① that the Windows
// variant holds.
INSTANTIATE_TEST_SUITE_P(NamedCodePages, CodePageRoundTrip,
    testing::Values(RoundTripCase { 65001, "utf-8", "utf-8", u"Grüße, 中文, 😀" },
        RoundTripCase { 1200, "unicode", "utf-16-le", u"Grüße, 中文, 😀" },
        RoundTripCase { 20127, "us-ascii", "ascii", u"plain ASCII ~ text" },
        RoundTripCase { 936, "gb2312", "gbk", u"简体中文测试，" },
        RoundTripCase { 936, "GBK", "gbk", u"繁體也在GBK裡" }, RoundTripCase { 950, "big5", "cp950", u"繁體中文測試" },
        RoundTripCase { 932, "shift_jis", "cp932", u"日本語のテキスト、ｶﾀｶﾅ～①" },
        RoundTripCase { 51932, "euc-jp", "euc_jp", u"日本語のテキスト、ｶﾀｶﾅ" },
        RoundTripCase { 949, "euc-kr", "cp949", u"한국어 텍스트" },
        RoundTripCase { 28591, "iso-8859-1", "latin-1", u"Grüße à la française ÿ" },
        RoundTripCase { 28592, "ISO-8859-2", "iso8859_2", u"Žluťoučký kůň" },
        RoundTripCase { 28593, "iso-8859-3", "iso8859_3", u"Ħal Ġħaxaq" },
        RoundTripCase { 28594, "iso-8859-4", "iso8859_4", u"Ģirts ŗ ŧ" },
        RoundTripCase { 28595, "iso-8859-5", "iso8859_5", u"Привет, мир" },
        RoundTripCase { 28596, "iso-8859-6", "iso8859_6", u"مرحبا" },
        RoundTripCase { 28597, "iso-8859-7", "iso8859_7", u"Καλημέρα" },
        RoundTripCase { 28598, "iso-8859-8", "iso8859_8", u"שלום" },
        RoundTripCase { 28599, "iso-8859-9", "iso8859_9", u"İstanbul ğş" },
        RoundTripCase { 28603, "iso-8859-13", "iso8859_13", u"Ąčęėįšųūž" },
        RoundTripCase { 28605, "iso-8859-15", "iso8859_15", u"€ œ Š ž" },
        RoundTripCase { 1250, "windows-1250", "cp1250", u"Žluťoučký kůň „uvozovky“" },
        RoundTripCase { 1251, "windows-1251", "cp1251", u"Привет, мир №" },
        RoundTripCase { 1252, "windows-1252", "cp1252", u"Café “quoted” – €" },
        RoundTripCase { 1253, "windows-1253", "cp1253", u"Καλημέρα" },
        RoundTripCase { 1254, "windows-1254", "cp1254", u"İstanbul ğüşöç" },
        RoundTripCase { 1255, "windows-1255", "cp1255", u"שלום ₪" },
        RoundTripCase { 1256, "windows-1256", "cp1256", u"مرحبا" },
        RoundTripCase { 1257, "windows-1257", "cp1257", u"Ąčęėįšųūž" },
        RoundTripCase { 1258, "windows-1258", "cp1258", u"Đô ư ơ ₫" }));

// Shared by the quirk and invalid-input cases; name becomes the gtest case name, so it must be a
// valid identifier.
struct ConversionCase
{
    const char* name;
    unsigned codePage;
    QByteArray bytes;
    QString text;
};

class WindowsCodePageQuirks : public testing::TestWithParam<ConversionCase>
{
};

// Bytes that a Windows code page leaves undefined below 0xA0 stand for the C1 control of the same
// number, in both directions; Python and glibc reject them, so the values are written out here.
TEST_P(WindowsCodePageQuirks, UndefinedLowBytesAreC1ControlsBothWays)
{
    const ConversionCase& c = GetParam();
    // Both directions are checked, so an undefined byte must survive a round trip unchanged. In
    // the cp932 case the lone 0x80 gives U+0080, while 0x82 0xA0 is read as one double-byte
    // character.
    EXPECT_EQ(MultiByteToUnicode(c.codePage, c.bytes), c.text);
    EXPECT_EQ(UnicodeToMultiByte(c.codePage, c.text), c.bytes);
}

// The cp1251 case shows that the quirk touches only the undefined byte 0x98; 0xC0 next to it still
// decodes normally. In cp936 the single byte 0x80 is € in both directions.
INSTANTIATE_TEST_SUITE_P(Cases, WindowsCodePageQuirks,
    testing::Values(ConversionCase { "cp1252", 1252, QByteArray("a\x81\x8d\x8f\x90\x9d\x80"),
                        u"a\u0081\u008d\u008f\u0090\u009d€"_s },
        ConversionCase { "cp1250", 1250, QByteArray("\x81\x83\x88\x90\x98"), u"\u0081\u0083\u0088\u0090\u0098"_s },
        ConversionCase { "cp1251", 1251, QByteArray("\x98\xC0"), u"\u0098А"_s },
        ConversionCase { "cp932", 932, QByteArray("\x80\x82\xA0"), u"\u0080あ"_s },
        ConversionCase { "cp936Euro", 936, QByteArray("\x80"), u"€"_s }),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

class InvalidInput : public testing::TestWithParam<ConversionCase>
{
};

// Bad bytes are replaced one by one and decoding goes on: nothing after them is lost.
TEST_P(InvalidInput, IsReplacedNeverCut)
{
    const ConversionCase& c = GetParam();
    // Only decoding is checked, because U+FFFD cannot be encoded back into the bytes it replaced.
    EXPECT_EQ(MultiByteToUnicode(c.codePage, c.bytes), c.text);
}

// Each bad byte gives one U+FFFD and reading resumes at the next byte. For "\x82\x20z" the bad
// trail byte is not swallowed with its lead, so the blank survives. An embedded zero stays a
// character. An odd UTF-16 LE length turns the lone last byte into U+FFFD.
INSTANTIATE_TEST_SUITE_P(Cases, InvalidInput,
    testing::Values(ConversionCase { "utf8", 65001,
                        QByteArray("a\xFF"
                                   "b\xC3"),
                        u"a\uFFFDb\uFFFD"_s },
        ConversionCase { "embeddedZero", 65001, QByteArray("a\0b", 3), u"a\u0000b"_s },
        ConversionCase { "cp1253Undefined", 1253, QByteArray("x\xAAy"), u"x\uFFFDy"_s },
        ConversionCase { "cp932LoneLeadByteAtEnd", 932, QByteArray("ab\x82"), u"ab\uFFFD"_s },
        ConversionCase { "cp932BadTrailByte", 932, QByteArray("\x82\x20z"), u"\uFFFD z"_s },
        ConversionCase { "gbkTruncated", 936, QByteArray("\xD6\xD0\xCE"), u"中\uFFFD"_s },
        ConversionCase { "utf16OddByte", 1200, QByteArray("a\0b", 3), u"a\uFFFD"_s }),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

// One '?' per character the page lacks, so the surrogate pair of 😀 gives a single '?'. U+0080 also
// gives '?' under 1252, because there byte 0x80 is €.
TEST(UnicodeToMultiByte, WritesQuestionMarksForWhatTheCodePageCannotHold)
{
    EXPECT_EQ(UnicodeToMultiByte(1252, u"a中b😀c\u0080"_s), QByteArray("a?b?c?"));
    EXPECT_EQ(UnicodeToMultiByte(932, u"x😀y"_s), QByteArray("x?y"));
    EXPECT_EQ(UnicodeToMultiByte(28591, u"caf\u00E9 \u0160"_s), QByteArray("caf\xE9 ?"));
}

// A UTF-8 byte-order mark switches decoding to UTF-8 and is dropped only when bytes follow it.
// Alone under 1252 it decodes as three 1252 characters; before "\xC3\xA9" it yields é. Under 65001
// a lone mark stays U+FEFF. Empty input gives empty output both ways.
TEST(MultiByteToUnicode, Utf8MarkWinsOnlyWithTextAfterIt)
{
    EXPECT_EQ(MultiByteToUnicode(1252, QByteArray("\xEF\xBB\xBF")), u"ï»¿"_s);
    EXPECT_EQ(MultiByteToUnicode(1252, QByteArray("\xEF\xBB\xBF\xC3\xA9")), u"é"_s);
    EXPECT_EQ(MultiByteToUnicode(65001, QByteArray("\xEF\xBB\xBF")), u"\uFEFF"_s);
    EXPECT_TRUE(MultiByteToUnicode(1252, QByteArray()).isEmpty());
    EXPECT_TRUE(UnicodeToMultiByte(1252, QString()).isEmpty());
}

// Zero and a number no converter knows (12345) both resolve to the ANSI code page, here 1251, in
// both directions.
TEST(MultiByteToUnicode, CodePageZeroAndUnknownCodePagesFollowTheAnsiCodePage)
{
    const AnsiCodePage ansi(1251);
    EXPECT_EQ(MultiByteToUnicode(0, QByteArray("\xCF\xF0\xE8")), u"При"_s);
    EXPECT_EQ(MultiByteToUnicode(12345, QByteArray("\xCF\xF0\xE8")), u"При"_s);
    EXPECT_EQ(UnicodeToMultiByte(0, u"При"_s), QByteArray("\xCF\xF0\xE8"));
    EXPECT_EQ(UnicodeToMultiByte(12345, u"При"_s), QByteArray("\xCF\xF0\xE8"));
}

// With 1252 as the ANSI code page, valid UTF-8 and empty input are still guessed as 1252. With
// 20127, which cannot hold é, valid UTF-8 is guessed as 65001, while bytes that are not UTF-8
// ("caf\xE9") and plain ASCII stay with 20127.
TEST(GuessCodePage, PrefersTheAnsiCodePageThenUtf8)
{
    const QByteArray utf8 = u"Grüße"_s.toUtf8();
    {
        const AnsiCodePage ansi(1252);
        EXPECT_EQ(GuessCodePage(utf8), 1252u);
        EXPECT_EQ(GuessCodePage(QByteArray()), 1252u);
    }
    {
        const AnsiCodePage ansi(20127);
        EXPECT_EQ(GuessCodePage(utf8), 65001u);
        EXPECT_EQ(GuessCodePage(QByteArray("caf\xE9")), 20127u);
        EXPECT_EQ(GuessCodePage(QByteArray("plain")), 20127u);
    }
}

struct LocaleCase
{
    const char* lcAll;
    unsigned codePage;
};

class AnsiCodePageFromLocale : public testing::TestWithParam<LocaleCase>
{
};

TEST_P(AnsiCodePageFromLocale, FollowsTheCharacterSet)
{
    // Both whether LC_ALL was set and its value are saved, because unsetting it and setting it
    // empty are different states.
    const bool wasSet = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", GetParam().lcAll);
    // Zero drops any chosen code page, so that GetAnsiCodePage reads the locale again after LC_ALL
    // changed.
    SetAnsiCodePage(0);
    EXPECT_EQ(GetAnsiCodePage(), GetParam().codePage);
    if (wasSet)
        qputenv("LC_ALL", saved);
    else
        qunsetenv("LC_ALL");
    // Reset again once LC_ALL is restored, so that later tests see the real environment's code
    // page.
    SetAnsiCodePage(0);
}

// "C" counts as UTF-8, and an unknown character set falls back to 65001. A modifier after '@' does
// not hide the character set: GB2312@euro gives 936.
INSTANTIATE_TEST_SUITE_P(Cases, AnsiCodePageFromLocale,
    testing::Values(LocaleCase { "C.UTF-8", 65001 }, LocaleCase { "C", 65001 },
        // Not installed here: the character set is taken from the name.
        LocaleCase { "xx_XX.ISO-8859-15", 28605 }, LocaleCase { "xx_XX.GB2312@euro", 936 },
        LocaleCase { "xx_XX.NOSUCHSET", 65001 }));

// Unknown and empty names give 0, which the converters treat as the ANSI code page. Blanks around
// a known name are trimmed.
TEST(GetCodePageFromCharset, UnknownAndEmptyNamesGiveZero)
{
    EXPECT_EQ(GetCodePageFromCharset(u"x-no-such-charset"_s), 0u);
    EXPECT_EQ(GetCodePageFromCharset(QString()), 0u);
    EXPECT_EQ(GetCodePageFromCharset(u" UTF-8 "_s), 65001u);
}

// The declared name expected from the text; a null QString means none is found.
struct DeclarationCase
{
    const char* name;
    QByteArray text;
    QString charset;
};

class HtmlCharset : public testing::TestWithParam<DeclarationCase>
{
};

TEST_P(HtmlCharset, ComesFromTheFirstMetaTagThatNamesOne)
{
    EXPECT_EQ(GetHtmlCharset(GetParam().text), GetParam().charset);
}

// The name comes without its quotes, without a trailing blank and without the "/" of a
// self-closing tag. "charset=" outside a meta tag, or in a meta tag that lacks its closing '>',
// gives no name.
INSTANTIATE_TEST_SUITE_P(Cases, HtmlCharset,
    testing::Values(
        DeclarationCase { "contentDoubleQuotes",
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", u"gb2312"_s },
        DeclarationCase {
            "contentSingleQuotes", "<META HTTP-EQUIV='Content-Type' CONTENT='text/html; CHARSET=big5'>", u"big5"_s },
        DeclarationCase { "bareCharset", "<meta charset=utf-8>", u"utf-8"_s },
        DeclarationCase { "quotedCharset", "<meta charset=\"shift_jis\">", u"shift_jis"_s },
        DeclarationCase { "singleQuotedSelfClosing", "<meta charset='euc-kr' />", u"euc-kr"_s },
        DeclarationCase { "bareSelfClosing", "<meta charset=utf-8/>", u"utf-8"_s },
        DeclarationCase { "blankBeforeQuote", "<meta content=\"text/html; charset=utf-8 \">", u"utf-8"_s },
        DeclarationCase { "firstMetaWithoutCharsetSkipped", "<meta name=\"author\" content=\"x\"><meta charset=euc-jp>",
            u"euc-jp"_s },
        DeclarationCase { "noMeta", "<html><body>charset=utf-8</body></html>", QString() },
        DeclarationCase { "unclosedMeta", "<meta charset=utf-8", QString() }),
    [](const testing::TestParamInfo<DeclarationCase>& info) { return std::string(info.param.name); });

class XmlEncoding : public testing::TestWithParam<DeclarationCase>
{
};

TEST_P(XmlEncoding, ComesFromTheDeclaration)
{
    EXPECT_EQ(GetXmlEncoding(GetParam().text), GetParam().charset);
}

// Names match in any case ("<?XML"), blanks may stand around '=', and an encoding attribute counts
// only inside a closed <?xml ... ?> declaration.
INSTANTIATE_TEST_SUITE_P(Cases, XmlEncoding,
    testing::Values(DeclarationCase { "doubleQuotes", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", u"UTF-8"_s },
        DeclarationCase {
            "singleQuotesStandalone", "<?xml version='1.0' encoding='gb2312' standalone='yes'?>", u"gb2312"_s },
        DeclarationCase { "blanksAroundEquals", "<?XML version=\"1.0\" encoding = \"big5\" ?>", u"big5"_s },
        DeclarationCase { "noEncoding", "<?xml version=\"1.0\"?><a encoding=\"x\"/>", QString() },
        DeclarationCase { "noDeclaration", "<a encoding=\"utf-8\"/>", QString() },
        DeclarationCase { "unclosedDeclaration", "<?xml encoding=\"utf-8\"", QString() }),
    [](const testing::TestParamInfo<DeclarationCase>& info) { return std::string(info.param.name); });

TEST(XmlToUnicode, FollowsTheXmlRules)
{
    // 1252 is fixed so that the fallback below has a known result whatever the machine's locale.
    const AnsiCodePage ansi(1252);
    const QString text = u"<a>中文</a>"_s;
    // Undeclared XML is UTF-8, even where the ANSI code page could read the bytes.
    EXPECT_EQ(XmlToUnicode(text.toUtf8()), text);
    // Only bytes that are not UTF-8 fall back to the ANSI code page.
    EXPECT_EQ(XmlToUnicode(QByteArray("<a>caf\xE9</a>")), u"<a>café</a>"_s);
    // The body after the gb2312 declaration is Python's GBK bytes. Only the end is compared,
    // because the declaration's own decoding is not what this checks.
    const QByteArray declared = QByteArray("<?xml version=\"1.0\" encoding=\"gb2312\"?>") + PythonEncode("gbk", text);
    EXPECT_TRUE(XmlToUnicode(declared).endsWith(text));
    // A UTF-16 declaration readable as 8-bit text cannot be true; the bytes decide.
    EXPECT_EQ(XmlToUnicode(QByteArray("<?xml encoding=\"utf-16\"?><a/>")), u"<?xml encoding=\"utf-16\"?><a/>"_s);
    // A UTF-16 LE byte-order mark decides the encoding and is dropped from the result.
    EXPECT_EQ(XmlToUnicode(PythonEncode("utf-16-le", u"\uFEFF<a>中</a>"_s)), u"<a>中</a>"_s);
}

TEST(HtmlToUnicode, ReadsTheMetaCharsetElseGuesses)
{
    const AnsiCodePage ansi(1252);
    const QString page = u"<meta charset=big5><p>繁體</p>"_s;
    // The declared big5 is read through cp950, so Python's cp950 bytes give the page back whole,
    // declaration included.
    EXPECT_EQ(HtmlToUnicode(PythonEncode("cp950", page)), page);
    // With no declaration, bytes that are not UTF-8 fall back to the ANSI code page, 1252 here.
    EXPECT_EQ(HtmlToUnicode(QByteArray("<p>caf\xE9</p>")), u"<p>café</p>"_s);
    // An unknown charset lets the bytes decide.
    EXPECT_EQ(HtmlToUnicode(QByteArray("<meta charset=x-none><p>\xE9</p>")), u"<meta charset=x-none><p>é</p>"_s);
}

// The table under HomeFolder()/strconv/1252.txt changes UnicodeToMultiByte for 1252. TearDown
// removes it so that later tests convert without it.
class ReplaceTable : public testing::Test
{
protected:
    void TearDown() override { QFile::remove(path_); }

    void WriteTable(const QString& lines)
    {
        QDir().mkpath(HomeFolder() + u"strconv"_s);
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is UTF-16 LE with its mark FF FE, and each character is written low byte first.
        QByteArray bytes("\xFF\xFE");
        for (QChar ch : lines) {
            bytes.append(char(ch.unicode() & 0xFF));
            bytes.append(char(ch.unicode() >> 8));
        }
        file.write(bytes);
    }

    const QString path_ = HomeFolder() + u"strconv/1252.txt"_s;
};

TEST_F(ReplaceTable, AppliesItsEntriesInOrderBeforeConvertingTo8Bits)
{
    // Skipped: a replacement holding its own character, an empty one, a line of one character.
    WriteTable(u"a=b\r\nb\tc\r\n\u2192 -> \r\nx=xx\r\ny=\r\nz"_s);
    // Entries apply in order: 'a' becomes 'b' and then 'c', 'b' becomes 'c', and → becomes "-> ".
    // The separator after the key may be '=', a tab or a blank. x, y and z are left alone by the
    // skipped lines, giving "cc-> xyz".
    EXPECT_EQ(UnicodeToMultiByte(1252, u"ab\u2192xyz"_s), QByteArray("cc-> xyz"));
    // The other direction never uses it.
    EXPECT_EQ(MultiByteToUnicode(1252, QByteArray("ab")), u"ab"_s);
}

TEST_F(ReplaceTable, EndsAtALineThatBeginsWithZero)
{
    // A line whose first character is U+0000 ends the table, so "a=1" applies but "b=2" after it
    // does not.
    WriteTable(u"a=1\r\n"_s + QChar(0) + u"=x\r\nb=2"_s);
    EXPECT_EQ(UnicodeToMultiByte(1252, u"ab"_s), QByteArray("1b"));
}

TEST_F(ReplaceTable, TooShortATableChangesNothing)
{
    // A single character is too short to hold any entry, so the text converts unchanged.
    WriteTable(u"a"_s);
    EXPECT_EQ(UnicodeToMultiByte(1252, u"ab"_s), QByteArray("ab"));
}

} // namespace
