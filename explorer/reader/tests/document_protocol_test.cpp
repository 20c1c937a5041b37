/*
 * Tests DocumentProtocol, which turns a document-scheme URL into a data file through a provider of
 * paths by GUID and serves the index page or an entry from the shared cache, with a mime type and
 * an encoding. It also tests IsDocumentRequestAllowed and DecideDocumentNavigation, which decide
 * which requests and navigations a shown page may make. The fixture writes one data file whose
 * index page is not named index.html and is stored as UTF-16 with a "charset=unicode" declaration.
 * Its other entries check which text is passed through and which is converted. The shared cache
 * and the log are cleared before each test.
 */
#include "ReaderTestFiles.h"

#include "archive/tests/ToolZips.h"
#include "archive/tests/ZipTestFiles.h"
#include "common/testing/TestEnvironment.h"
#include "explorer/reader/DataFileCache.h"
#include "explorer/reader/DocumentProtocol.h"
#include "explorer/reader/DocumentText.h"

#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// 11 bytes of JPEG start markers followed by 300 filler bytes, 311 in all. The first 50 bytes are
// stored as the entry whose name has a blank.
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + QByteArray(300, '\x7F');
// Declares UTF-8, so it is expected unchanged and with no encoding.
const QByteArray kPlainPage = "<html><head><meta charset=\"utf-8\"></head><body>caf\xC3\xA9</body></html>";
// UTF-8 with no declaration: the same bytes are expected, but with the encoding "utf-8" given.
const QByteArray kUndeclaredPage = u"<p>\u4f60\u597d</p>"_s.toUtf8();
// Byte E9 alone is not valid UTF-8, so no encoding is given and the bytes pass unchanged.
const QByteArray kLatinPage = "<p>caf\xE9</p>";
const QByteArray kStyle = "body { color: #123456 }";
// UTF-16 with one stray byte after it: an odd length, which the test expects to be served
// unchanged as text/plain with no encoding.
const QByteArray kOddText = Utf16Text(u"odd"_s) + "!";

class DocumentProtocolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetDataFileCache().Clear();
        GetTestEnvironment().ClearLog();
        // The index page is not called index.htm, and it is stored as the explorer writes pages.
        WriteDataFile(path_,
            { { u"index_files/a.jpg"_s, kJpeg }, { u"nuo_full.html"_s, Utf16Text(page_) },
                { u"index_files/plain.htm"_s, kPlainPage }, { u"index_files/undeclared.htm"_s, kUndeclaredPage },
                { u"index_files/latin.htm"_s, kLatinPage }, { u"index_files/style.css"_s, kStyle },
                { u"index_files/odd.txt"_s, kOddText }, { u"index_files/my pic.jpg"_s, kJpeg.left(50) } });
    }

    QTemporaryDir dir_;
    // path_ is declared after dir_, so the temporary directory exists when its path is taken;
    // swapping the two members would break this.
    const QString path_ = dir_.filePath(u"Note.ouz"_s);
    const QString page_ = u"<html><HEAD><meta http-equiv=\"content-type\" content=\"text/html; charset=unicode\">"
                          u"<title>Gr\u00fc\u00dfe</title></HEAD><body><img src=\"index_files/a.jpg\"></body></html>"_s;
    // The provider answers as the main window does: by the GUID as stored, which may have capitals.
    QHash<QString, QString> documents_ { { u"5E0C-Note"_s, path_ } };
    // The provider captures this and looks the GUID up exactly as given. An unknown GUID gives an
    // empty path through QHash::value.
    DocumentProtocol protocol_ { [this](const QString& guid) { return documents_.value(guid); } };
};

TEST_F(DocumentProtocolTest, ServesTheIndexPageAndEntriesByUrl)
{
    // The UTF-16 page comes back as UTF-8 behind the mark EF BB BF, with its "charset=unicode"
    // meta replaced by kUtf8CharsetMeta and the rest unchanged.
    const QByteArray page = "\xEF\xBB\xBF<html><HEAD>" + QByteArray(kUtf8CharsetMeta)
        + u"<title>Gr\u00fc\u00dfe</title></HEAD><body><img src=\"index_files/a.jpg\"></body></html>"_s.toUtf8();
    struct Case
    {
        QString url;
        QByteArray data;
        QString mimeType;
        QString encoding;
    } cases[] = {
        { u"nuopad://5E0C-Note/"_s, page, u"text/html"_s, u"utf-8"_s },
        { u"nuopad://5E0C-Note"_s, page, u"text/html"_s, u"utf-8"_s },
        { u"NuoPad://5E0C-Note//"_s, page, u"text/html"_s, u"utf-8"_s },
        { u"nuopad://5E0C-Note/index_files/a.jpg"_s, kJpeg, u"image/jpeg"_s, {} },
        { u"nuopad://5E0C-Note/index_files/my%20pic.jpg"_s, kJpeg.left(50), u"image/jpeg"_s, {} },
        { u"nuopad://5E0C-Note/index_files/plain.htm"_s, kPlainPage, u"text/html"_s, {} },
        { u"nuopad://5E0C-Note/index_files/undeclared.htm"_s, kUndeclaredPage, u"text/html"_s, u"utf-8"_s },
        { u"nuopad://5E0C-Note/index_files/latin.htm"_s, kLatinPage, u"text/html"_s, {} },
        { u"nuopad://5E0C-Note/index_files/style.css"_s, kStyle, u"text/css"_s, {} },
        { u"nuopad://5E0C-Note/index_files/odd.txt"_s, kOddText, u"text/plain"_s, {} },
    };
    // The root with one slash, none or two, and a scheme in other case, all reach the same index
    // page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        DocumentReply reply;
        ASSERT_TRUE(protocol_.Start(c.url, reply));
        EXPECT_EQ(reply.data, c.data);
        EXPECT_EQ(reply.mimeType, c.mimeType);
        EXPECT_EQ(reply.encoding, c.encoding);
    }
}

TEST_F(DocumentProtocolTest, FindsTheDocumentWhateverTheCaseOfItsGuidInTheUrl)
{
    // The URL keeps the GUID's case exactly as stored.
    EXPECT_EQ(protocol_.MakeDocumentUrl(u"5E0C-Note"_s), u"nuopad://5E0C-Note/"_s);
    // The web view asks with the host lower-cased.
    DocumentReply reply;
    // The host arrives lower-cased, yet it reaches a document stored under capitals, so the GUID
    // is matched without regard to case.
    ASSERT_TRUE(protocol_.Start(u"nuopad://5e0c-note/index_files/a.jpg"_s, reply));
    EXPECT_EQ(reply.data, kJpeg);
}

TEST_F(DocumentProtocolTest, FailsAndLogsWhatCannotBeServed)
{
    struct Case
    {
        QString url;
        QStringList log;
    } cases[] = {
        { u"http://5E0C-Note/"_s, { u"Invalid url: http://5E0C-Note/"_s } },
        { u"nuopad://unknown-guid/"_s,
            { u"No document file name found for GUID: unknown-guid"_s, u"Failed to get document data: "_s,
                u"Failed to get data file: "_s } },
        { u"nuopad://5E0C-Note/index_files/missing.png"_s, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        GetTestEnvironment().ClearLog();
        DocumentReply reply;
        EXPECT_FALSE(protocol_.Start(c.url, reply));
        EXPECT_TRUE(reply.data.isEmpty());
        EXPECT_EQ(GetTestEnvironment().LogLines(), c.log);
    }
}

TEST_F(DocumentProtocolTest, AnEntryAskedForUnderManySpellingsIsHeldOnce)
{
    // Spellings the web view takes for different addresses, each once a request of its own.
    const QByteArray big(4 * 1024 * 1024, 'z');
    const QString page = u"<p>"_s + QString(512 * 1024, u'\u00e9') + u"</p>"_s;
    WriteDataFile(path_, { { u"index.html"_s, Utf16Text(page) }, { u"z.bin"_s, big } });
    struct Case
    {
        QStringList urls;
        QByteArray served;
    } cases[] = {
        { { u"nuopad://5E0C-Note/z.bin"_s, u"nuopad://5E0C-Note/z.bin/"_s, u"nuopad://5E0C-Note/z.bin//"_s,
              u"nuopad://5E0C-Note/Z.BIN"_s, u"nuopad://5E0C-Note/z%2Ebin"_s },
            big },
        { { u"nuopad://5E0C-Note/"_s, u"nuopad://5E0C-Note"_s, u"nuopad://5E0C-Note//"_s,
              u"nuopad://5E0C-Note/index.html"_s },
            "\xEF\xBB\xBF" + QByteArray(kUtf8CharsetMeta) + page.toUtf8() },
    };
    std::vector<DocumentReply> replies;
    qint64 served = 0;
    for (const Case& c : cases) {
        for (const QString& url : c.urls) {
            SCOPED_TRACE(url.toStdString());
            DocumentReply reply;
            ASSERT_TRUE(protocol_.Start(url, reply));
            EXPECT_EQ(reply.data, c.served);
            // The same bytes, not a copy of them.
            EXPECT_EQ(reply.data.constData(), reply.held->Bytes().constData());
            if (url != c.urls.first()) {
                // Each spelling after the first shares the previous reply's bytes, so all the
                // spellings resolve to one cached form.
                EXPECT_EQ(reply.data.constData(), replies.back().data.constData());
            }
            replies.push_back(std::move(reply));
        }
        served += c.served.size();
    }
    // Nine requests, yet HeldBytes equals one copy of each served form: 4 MiB for the entry plus
    // the converted page.
    EXPECT_EQ(GetDataFileCache().HeldBytes(), served);
    // The replies are released first, because bytes still held by a reply stay in the count even
    // after Clear.
    replies.clear();
    GetDataFileCache().Clear();
    EXPECT_EQ(GetDataFileCache().HeldBytes(), 0);
}

// Whatever shape a tool gives its archive, the reader serves a page stored or deflated; a page
// encrypted or compressed otherwise is said to be so, its encryption or method named.
TEST(ToolZipDocumentTest, ServesThePagesItReadsAndNamesWhyItCannotReadTheOthers)
{
    GetDataFileCache().Clear();
    const ToolZips zips;
    const QTemporaryDir dir;
    int number = 0;
    for (const ToolZip& zip : zips.Rows()) {
        SCOPED_TRACE(zip.name.toStdString());
        // A row whose tool gave no archive is skipped, and number advances only for rows that are
        // written.
        if (zip.Missing())
            continue;
        const QString path = dir.filePath(u"%1.ouz"_s.arg(++number));
        WriteFile(path, zip.bytes);
        DocumentReply reply;
        const ReadResult expected = zip.page == ToolZipPage::Read ? ReadResult::Served
            : zip.page == ToolZipPage::Encrypted                  ? ReadResult::Encrypted
                                                                  : ReadResult::UnknownMethod;
        // An empty entry name asks for the index page. storedAs names the encryption or method
        // when the page is refused.
        EXPECT_EQ(DocumentProtocol::Read({ path, {} }, reply), expected);
        EXPECT_EQ(reply.data, expected == ReadResult::Served ? ToolZips::Page() : QByteArray());
        EXPECT_EQ(reply.storedAs, zip.storedAs);
        // The notes entry is expected to give the same result as the page.
        EXPECT_EQ(DocumentProtocol::Read({ path, u"index_files/notes.txt"_s }, reply), expected);
    }
}

TEST(DocumentRequestTest, AllowsOnlyDocumentsAndInlineDataAndAPagesOwnEntries)
{
    const char* const page = "nuopad://5e0c-note/";
    struct Case
    {
        const char* url;
        const char* initiator;
        bool navigation;
        bool allowed;
    } cases[] = {
        { "nuopad://5e0c-note/index_files/a.jpg", page, false, true },
        { "NUOPAD://5E0C-Note/index_files/a.jpg", "nuopad://5e0c-note", false, true },
        { "data:image/png;base64,iVBORw0KGgo=", page, false, true },
        // Another document's entries are not a page's to read; going to that document is.
        { "nuopad://7a11-other/index_files/a.jpg", page, false, false },
        { "nuopad://7a11-other/", page, false, false },
        { "nuopad://7a11-other/", page, true, true },
        { "nuopad://5e0c-note/", "", true, true },
        { "nuopad://5e0c-note/index_files/a.jpg", "", false, false },
        { "nuopad://5e0c-note/index_files/a.jpg", "null", false, false },
        { "http://127.0.0.1:8080/beacon.png", page, false, false },
        { "https://example.com/", page, true, false },
        { "file:///etc/passwd", page, false, false },
        { "ftp://example.com/a", page, true, false },
        { "ws://example.com/", page, false, false },
        { "blob:nuopad://5e0c-note/1234", page, false, false },
        { "index_files/a.jpg", page, false, false },
    };
    // A page may load its own document's entries and inline data. Another document's entries,
    // other schemes, relative URLs and requests with no initiator or an initiator of "null" are
    // refused. A navigation to a document's root is allowed from another document or with no
    // initiator.
    for (const Case& c : cases) {
        EXPECT_EQ(IsDocumentRequestAllowed(
                      QUrl(QString::fromLatin1(c.url)), QUrl(QString::fromLatin1(c.initiator)), c.navigation),
            c.allowed)
            << c.url << " from " << c.initiator;
    }
}

TEST(DocumentRequestTest, FramesGoToDocumentsOnlyAndToAnotherOnlyByAClick)
{
    using enum NavigationCause;
    // Go lets the frame load the URL; OpenDocument refuses it in the frame and leaves the program
    // to open that document.
    constexpr NavigationDecision go = NavigationDecision::Go;
    constexpr NavigationDecision refuse = NavigationDecision::Refuse;
    constexpr NavigationDecision open = NavigationDecision::OpenDocument;
    const char* const shown = "nuopad://5e0c-note/";
    struct Case
    {
        const char* url;
        NavigationCause cause;
        bool isMainFrame;
        NavigationDecision decision;
    } cases[] = {
        // Within the document shown, whatever leads there but a refresh.
        { "nuopad://5e0c-note/index_files/inner.htm", Page, false, go },
        { "nuopad://5E0C-Note/index_files/next.htm", LinkClick, true, go },
        { "nuopad://5e0c-note/index_files/next.htm", Page, true, go },
        { "nuopad://5e0c-note/#part", LinkClick, true, go },
        { "nuopad://5e0c-note/#part", Page, true, go },
        { "nuopad://5e0c-note/", Refresh, true, refuse },
        { "nuopad://5e0c-note/#part", Refresh, true, refuse },
        { "nuopad://5e0c-note/index_files/inner.htm", Refresh, false, refuse },
        { "nuopad://7a11-other/", Refresh, true, refuse },
        // Another document: opened by the program when a person clicked, in any frame.
        { "nuopad://7a11-other/", LinkClick, true, open },
        { "nuopad://7a11-other/index_files/inner.htm#part", LinkClick, false, open },
        { "nuopad://7a11-other/", Program, true, go },
        { "nuopad://7a11-other/", History, true, go },
        { "nuopad://7a11-other/", Page, true, refuse },
        { "nuopad://7a11-other/index_files/inner.htm", Page, true, refuse },
        { "nuopad://7a11-other/", Page, false, refuse },
        { "nuopad://7a11-other/", Program, false, refuse },
        { "nuopad://7a11-other/", History, false, refuse },
        // Nothing but a plain GUID names the document to open.
        { "nuopad://x@7a11-other/", LinkClick, true, refuse },
        { "nuopad://7a11-other:80/", LinkClick, true, refuse },
        { "nuopad:7a11-other", LinkClick, true, refuse },
        // Nowhere but to documents; the empty page and the reader's own pages only when the program
        // shows them, or back through the history, which holds only what the program showed there.
        { "about:blank", Program, true, go },
        { "about:blank", Program, false, refuse },
        { "about:blank", LinkClick, true, refuse },
        { "data:text/html,<p>the reader's</p>", Program, true, go },
        { "data:text/html,<p>the reader's</p>", History, true, go },
        { "data:text/html,<p>a link's</p>", LinkClick, true, refuse },
        { "data:text/html,<p>a frame's history</p>", History, false, refuse },
        { "data:text/html,<p>a refresh's</p>", Refresh, true, refuse },
        { "about:srcdoc", Page, false, refuse },
        { "data:text/html,<p>frame</p>", Page, false, refuse },
        { "data:text/html,<p>frame</p>", Program, false, refuse },
        { "blob:nuopad://5e0c-note/1234", Page, false, refuse },
        { "http://example.com/", LinkClick, true, refuse },
        { "http://example.com/", Program, true, refuse },
        { "mailto:someone@example.com", LinkClick, true, refuse },
        { "ftp://example.com/a", LinkClick, false, refuse },
        { "smb://server/share", LinkClick, true, refuse },
        { "made-up:anything", LinkClick, true, refuse },
        { "file:///etc/passwd", Program, true, refuse },
        { "javascript:alert(1)", LinkClick, true, refuse },
    };
    // A refresh is always refused. Another document opens on a click in any frame, and the program
    // and history may navigate only the top frame. Empty and data pages are allowed only in the
    // top frame, when the program shows them or the history returns to them. A URL with user info,
    // a port or no authority is refused.
    for (const Case& c : cases) {
        EXPECT_EQ(DecideDocumentNavigation(
                      QUrl(QString::fromLatin1(c.url)), QUrl(QString::fromLatin1(shown)), c.cause, c.isMainFrame),
            c.decision)
            << c.url << " cause " << int(c.cause) << (c.isMainFrame ? " in the top frame" : " in a frame");
    }
    // Before any document is shown, only the program goes anywhere.
    EXPECT_EQ(DecideDocumentNavigation(QUrl(u"nuopad://5e0c-note/"_s), QUrl(), Page, true), refuse);
    // With no document shown, only the program can navigate: the same URL is refused when the page
    // asks for it.
    EXPECT_EQ(DecideDocumentNavigation(QUrl(u"nuopad://5e0c-note/"_s), QUrl(), Program, true), go);
}

} // namespace
