#include "ReaderTestFiles.h"

#include "explorer/reader/DocumentText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kTag = kUtf8CharsetMeta;

TEST(FixCharsetMetaTest, ReplacesTheCharsetTagWithTheUtf8OneAfterTheHead)
{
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
    for (const Case& c : cases) {
        QByteArray text = c.text;
        FixCharsetMeta(text);
        EXPECT_EQ(text, c.expected) << c.text.constData();
    }
}

TEST(ConvertTextToUtf8Test, ConvertsUtf16TextsOnly)
{
    const QByteArray mark = "\xEF\xBB\xBF";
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
        EXPECT_EQ(ConvertTextToUtf8(c.entryPath, buffer), !c.expected.isEmpty());
        EXPECT_EQ(buffer, c.expected.isEmpty() ? c.data : c.expected);
    }
}

} // namespace
