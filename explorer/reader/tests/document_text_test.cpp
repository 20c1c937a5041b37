/*
 * Table-driven tests for three DocumentText helpers. FixCharsetMeta rewrites a page in place: it
 * puts kTag just after the head's opening tag, or at the very start when there is no head, and
 * drops the first content-type meta that names a charset. ConvertTextToUtf8 turns UTF-16 entries
 * into UTF-8 behind a byte-order mark, adds the tag only to HTML entries, and leaves every other
 * buffer untouched. IsUndeclaredUtf8Page accepts only HTML entries whose bytes are valid UTF-8 and
 * that declare no charset, XML encoding or byte-order mark.
 */
#include "ReaderTestFiles.h"

#include "explorer/reader/DocumentText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The expectations are built from the same constant the code inserts, so they hold whatever that
// tag contains.
const QByteArray kTag = kUtf8CharsetMeta;

TEST(FixCharsetMetaTest, ReplacesTheCharsetTagWithTheUtf8OneAfterTheHead)
{
    // Each case pairs an input page with the exact bytes FixCharsetMeta must leave behind.
    struct Case
    {
        QByteArray text;
        QByteArray expected;
    } cases[] = {
        { "<html><head><title>t</title></head>", "<html><head>" + kTag + "<title>t</title></head>" },
        { "<HTML><HEAD lang=\"en\"><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=unicode\"></HEAD>",
            "<HTML><HEAD lang=\"en\">" + kTag + "</HEAD>" },
        // Only a content-type tag that names a charset goes, and only the first one.
        { "<head><meta name=\"viewport\" content=\"width=device-width\"><meta http-equiv=\"refresh\" content=\"5\">"
          "<meta http-equiv=\"content-type\" content=\"text/html; charset=unicode\">"
          "<meta http-equiv=\"content-type\" content=\"text/html; charset=gb2312\"></head>",
            "<head>" + kTag
                + "<meta name=\"viewport\" content=\"width=device-width\"><meta http-equiv=\"refresh\" content=\"5\">"
                  "<meta http-equiv=\"content-type\" content=\"text/html; charset=gb2312\"></head>" },
        // Without a head the tag opens the text; a tag that begins like one counts as the head.
        { "<p>no head</p>", kTag + "<p>no head</p>" },
        { "<header>top</header>", "<header>" + kTag + "top</header>" },
        { "<head", kTag + "<head" },
        { "<head><meta http-equiv=content-type charset", "<head>" + kTag + "<meta http-equiv=content-type charset" },
        { "", kTag },
    };
    // Each case gets its own copy, because FixCharsetMeta edits its argument in place.
    for (const Case& c : cases) {
        QByteArray text = c.text;
        FixCharsetMeta(text);
        // The failure message prints the original input so the failing case can be found.
        EXPECT_EQ(text, c.expected) << c.text.constData();
    }
}

TEST(ConvertTextToUtf8Test, ConvertsUtf16TextsOnly)
{
    // The UTF-8 byte-order mark that every converted text is expected to start with.
    const QByteArray mark = "\xEF\xBB\xBF";
    // The body mixes Latin-1 and CJK characters so the UTF-16 to UTF-8 conversion is checked on
    // multibyte output.
    const QString body = u"</head><body>Gr\u00fc\u00dfe \u4f60\u597d</body></html>"_s;
    const QString page
        = u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=unicode\">"_s + body;
    struct Case
    {
        QString entryPath;
        QByteArray data;
        QByteArray expected; // empty: served as it is
    } cases[] = {
        { u"index.htm"_s, Utf16Text(page), mark + "<html><head>" + kTag + body.toUtf8() },
        { u"index_files/NOTE.HTML"_s, Utf16Text(u"<head>x"_s), mark + "<head>" + kTag + "x" },
        // Style sheets and texts are converted but get no tag.
        { u"index_files/style.css"_s, Utf16Text(u"p { content: \"\u00e9\" }"_s),
            mark + u"p { content: \"\u00e9\" }"_s.toUtf8() },
        { u"notes.txt"_s, Utf16Text(u"<head>\u00e9"_s), mark + u"<head>\u00e9"_s.toUtf8() },
        { u"notes.txt"_s, Utf16Text(u"odd"_s) + "!", {} },
        { u"meta.xml"_s, Utf16Text(u"<meta/>"_s), {} },
        { u"index.htm"_s, "<html><head></head></html>", {} },
        { u"index.htm"_s, "\xFF", {} },
        { u"index.htm"_s, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entryPath.toStdString());
        QByteArray buffer = c.data;
        // The return value must be true exactly when a converted result is expected.
        EXPECT_EQ(ConvertTextToUtf8(c.entryPath, buffer), !c.expected.isEmpty());
        // When no conversion is expected, the buffer must come back byte for byte as it went in.
        EXPECT_EQ(buffer, c.expected.isEmpty() ? c.data : c.expected);
    }
}

// Which pages the reader serves as UTF-8 for want of a charset of their own.
TEST(IsUndeclaredUtf8PageTest, OnlyPagesOfUtf8BytesThatNameNoCharset)
{
    // Cyrillic text gives multibyte UTF-8, so the valid case is not merely ASCII.
    const QByteArray utf8 = u"<p>\u041f\u0440\u0438\u0432\u0435\u0442</p>"_s.toUtf8();
    struct Case
    {
        // A label printed when the case fails.
        const char* what;
        QString entryPath;
        QByteArray data;
        // Whether the page should count as undeclared UTF-8.
        bool utf8;
    } cases[] = {
        { "UTF-8", u"index.html"_s, "<html><head><meta name=\"viewport\" content=\"width=300\"></head>" + utf8, true },
        { "plain ASCII", u"index_files/frame.HTM"_s, "<p>hello</p>", true },
        { "an XML declaration without encoding", u"index.htm"_s, "<?xml version=\"1.0\"?>" + utf8, true },
        { "windows-1252", u"index.htm"_s, "<p>Caf\xE9</p>", false },
        { "a cut-off character", u"index.htm"_s, "<p>" + u"\u041f"_s.toUtf8().left(1), false },
        { "a meta charset", u"index.htm"_s, "<meta charset=utf-8>" + utf8, false },
        { "a quoted one late in the page", u"index.htm"_s, utf8 + "<META CharSet=\"koi8-r\">", false },
        { "a content-type tag", u"index.htm"_s,
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">" + utf8, false },
        { "an XML encoding", u"index.htm"_s, "<?xml version='1.0' encoding='utf-8'?>" + utf8, false },
        { "a UTF-8 byte-order mark", u"index.htm"_s, "\xEF\xBB\xBF" + utf8, false },
        { "a style sheet", u"style.css"_s, utf8, false },
        { "a text", u"notes.txt"_s, utf8, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUndeclaredUtf8Page(c.entryPath, c.data), c.utf8) << c.what;
}

} // namespace
