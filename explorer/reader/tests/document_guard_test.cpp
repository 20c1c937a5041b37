/*
 * Tests GuardDocument, which rewrites a served document in place according to its mime type. For
 * HTML and XML it renames every srcdoc, so frames written into their page come out empty, and it
 * inserts a meta element that turns DNS prefetching off before any markup of the document's own.
 * The return value says whether the document may be served. Style sheets and pictures pass
 * unchanged. XML that cannot be read with confidence is refused, such as a doctype declaring
 * markup, a style sheet transform, an unclosed tag or quote, or UTF-16 without a byte order mark.
 * Expected bytes are built from the same prefetch control, in its HTML form or in an
 * XHTML-namespaced form for XML.
 */
#include "ReaderTestFiles.h"

#include "explorer/reader/DocumentGuard.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The HTML form is the guard's own constant, so the expectations follow it if it changes. The XML
// form is spelled out because it must carry the XHTML namespace.
const QByteArray kOff = kPrefetchOffMeta;
const QByteArray kXmlOff
    = "<meta xmlns=\"http://www.w3.org/1999/xhtml\" http-equiv=\"x-dns-prefetch-control\" content=\"off\"/>";

// The big-endian counterpart of Utf16Text: the mark FE FF, then each UTF-16 unit high byte first.
QByteArray Utf16Be(const QString& text)
{
    QByteArray bytes("\xFE\xFF");
    for (const QChar c : text) {
        char unit[2];
        qToBigEndian<quint16>(c.unicode(), unit);
        bytes.append(unit, 2);
    }
    return bytes;
}

// srcdoc becomes xrcdoc, the same length with its first letter replaced and the rest of the case
// kept. It is renamed after a blank, slash or quote and at the start of a word, but not inside a
// word such as nosrcdoc. In UTF-16 pages it is renamed unit by unit. In a style sheet it is left
// alone.
TEST(DocumentGuardTest, EmptiesFramesWrittenIntoTheirPage)
{
    struct Case
    {
        const char* what;
        QString mimeType;
        QByteArray document;
        QByteArray served;
    } cases[] = {
        { "attribute", u"text/html"_s, "<iframe srcdoc=\"<p>\">", kOff + "<iframe xrcdoc=\"<p>\">" },
        { "after a slash, a quote, in capitals", u"text/html"_s,
            "<iframe/SRCDOC='a'><iframe a=\"b\"srcdoc=c><iframe a='b'\nSrcDoc=d>",
            kOff + "<iframe/xRCDOC='a'><iframe a=\"b\"xrcdoc=c><iframe a='b'\nxrcDoc=d>" },
        { "UTF-16", u"text/html"_s, Utf16Text(u"<iframe srcdoc=a>"_s),
            Utf16Text(QString::fromLatin1(kOff) + u"<iframe xrcdoc=a>"_s) },
        { "a word that follows a blank goes too", u"text/html"_s, "<p>nosrcdoc srcdocs-",
            kOff + "<p>nosrcdoc xrcdocs-" },
        { "XHTML", u"application/xhtml+xml"_s, "<html><iframe srcdoc='a'/></html>",
            "<html>" + kXmlOff + "<iframe xrcdoc='a'/></html>" },
        { "XHTML root", u"application/xhtml+xml"_s, "<iframe srcdoc='a'/>", "<iframe xrcdoc='a'/>" },
        { "style sheet", u"text/css"_s, "a { srcdoc: 1 }", "a { srcdoc: 1 }" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray served = c.document;
        // Every one of these documents is accepted; only the srcdoc rewrite and the control differ
        // from case to case.
        EXPECT_TRUE(GuardDocument(c.mimeType, served));
        EXPECT_EQ(served, c.served);
    }
}

// In HTML the control goes after a doctype and any comments, processing instructions or byte order
// mark before it, and before everything else, even the document's own prefetch control. Comments
// are ended as HTML ends them, for example by "<!-->" or "<!--->". An odd trailing byte in UTF-16
// is kept after the page. In XML the control becomes the first child of the root element, after a
// doctype that may hold quotes and comments.
TEST(DocumentGuardTest, PutsThePrefetchControlBeforeAnythingOfTheDocumentsOwn)
{
    struct Case
    {
        const char* what;
        QString mimeType;
        // An empty expectation means the guard returns false; the bytes it leaves behind are then
        // not checked.
        QByteArray document;
        // Empty: refused.
        QByteArray served;
    } cases[] = {
        { "page", u"text/html"_s, "<p>a</p>", kOff + "<p>a</p>" },
        { "a control of its own first", u"text/html"_s,
            "<meta http-equiv=x-dns-prefetch-control content=on><html><head>",
            kOff + "<meta http-equiv=x-dns-prefetch-control content=on><html><head>" },
        { "doctype", u"text/html"_s, "<!DOCTYPE html><html>", "<!DOCTYPE html>" + kOff + "<html>" },
        { "comments before the doctype", u"text/html"_s, " <!-- a -- b --!>\n<?xml version='1.0'?><!doctype html>\n<p>",
            " <!-- a -- b --!>\n<?xml version='1.0'?><!doctype html>\n" + kOff + "<p>" },
        { "comment closed at once", u"text/html"_s, "<!--><meta content=on><!-- -->",
            "<!-->" + kOff + "<meta content=on><!-- -->" },
        { "comment closed by its dash", u"text/html"_s, "<!--->x-->", "<!--->" + kOff + "x-->" },
        { "comment without end", u"text/html"_s, "<!-- open", kOff + "<!-- open" },
        { "prefix beyond plain ASCII", u"text/html"_s, "<!-- \xC3\xA9 --><p>", kOff + "<!-- \xC3\xA9 --><p>" },
        { "prefix switching the encoding", u"text/html"_s, "<!-- \x1B$B -->", kOff + "<!-- \x1B$B -->" },
        { "UTF-8 mark", u"text/html"_s, "\xEF\xBB\xBF<!DOCTYPE html><p>",
            "\xEF\xBB\xBF<!DOCTYPE html>" + kOff + "<p>" },
        { "UTF-16LE of odd length", u"text/html"_s, Utf16Text(u"<p>"_s) + "!",
            Utf16Text(QString::fromLatin1(kOff) + u"<p>"_s) + "!" },
        { "UTF-16BE", u"text/html"_s, Utf16Be(u"<!DOCTYPE html><p>"_s),
            Utf16Be(u"<!DOCTYPE html>"_s + QString::fromLatin1(kOff) + u"<p>"_s) },
        { "style sheet", u"text/css"_s, "a { color: red }", "a { color: red }" },
        { "picture", u"image/png"_s, "\x89PNG", "\x89PNG" },
        { "SVG", u"image/svg+xml"_s,
            "<?xml version=\"1.0\"?>\n<!-- c --><svg xmlns=\"http://www.w3.org/2000/svg\"><g/></svg>",
            "<?xml version=\"1.0\"?>\n<!-- c --><svg xmlns=\"http://www.w3.org/2000/svg\">" + kXmlOff + "<g/></svg>" },
        { "XML with quotes and comments in its doctype", u"application/xml"_s,
            "<!DOCTYPE r [<!ENTITY e \"]>\"><!-- ' -->]><r a='x>y'>&e;</r>",
            "<!DOCTYPE r [<!ENTITY e \"]>\"><!-- ' -->]><r a='x>y'>" + kXmlOff + "&e;</r>" },
        { "XHTML in UTF-16", u"application/xhtml+xml"_s, Utf16Text(u"<html><p/></html>"_s),
            Utf16Text(u"<html>"_s + QString::fromLatin1(kXmlOff) + u"<p/></html>"_s) },
        { "empty root", u"image/svg+xml"_s, "<svg a=\"1\"/>", "<svg a=\"1\"/>" },
        { "doctype declaring plain entities", u"image/svg+xml"_s,
            "<!DOCTYPE svg [<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">]><svg xmlns=\"&ns_svg;\">&ns_svg;</svg>",
            "<!DOCTYPE svg [<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">]><svg xmlns=\"&ns_svg;\">" + kXmlOff
                + "&ns_svg;</svg>" },
        { "doctype declaring markup", u"image/svg+xml"_s, "<!DOCTYPE svg [<!ENTITY e \"<g/>\">]><svg>&e;</svg>", {} },
        { "doctype spelling by references", u"image/svg+xml"_s,
            "<!DOCTYPE svg [<!ENTITY e 'src&#x64;oc'>]><svg>&e;</svg>", {} },
        { "an instruction that only looks like a style sheet", u"text/xml"_s, "<?xml-stylesheets?><r></r>",
            "<?xml-stylesheets?><r>" + kXmlOff + "</r>" },
        { "style sheet transform", u"application/xml"_s, "<?xml-stylesheet type=\"text/xsl\" href=\"t.xsl\"?><r/>",
            {} },
        { "no root", u"image/svg+xml"_s, "just text", {} },
        { "tag left open", u"image/svg+xml"_s, "<svg a=\"x\" <g/></svg>", {} },
        { "quote left open", u"image/svg+xml"_s, "<svg a=\"x><g/></svg>", {} },
        { "UTF-16 without a mark", u"text/xml"_s, Utf16Text(u"<r></r>"_s).sliced(2), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray served = c.document;
        // The return value must match whether an expectation is given, so an accepted document
        // never passes unchecked and a refused one never slips through.
        EXPECT_EQ(GuardDocument(c.mimeType, served), !c.served.isEmpty());
        if (!c.served.isEmpty()) {
            EXPECT_EQ(served, c.served);
        }
    }
}

} // namespace
