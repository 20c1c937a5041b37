#include "archive/tests/CraftedZip.h"
#include "common/testing/TestEnvironment.h"
#include "explorer/reader/DataFileCache.h"
#include "explorer/reader/tests/ReaderTestFiles.h"
#include "explorer/viewer/DocumentProtocolSession.h"
#include "explorer/viewer/DocumentViewer.h"
#include "explorer/viewer/PageBounds.h"
#include "platform/ProcessLimits.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 30000;

QByteArray SolidPng(const QColor& colour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The style of an element that fills the view in green, which the tests wait for before they click
// in its middle. Its text is drawn in no colour: a label lies wherever the machine's fonts put it
// (a button's in the middle) and would hide the green there.
const QString kGreenFullPage = u"style=\"display:block;position:fixed;left:0;top:0;width:100%;height:100%;"
                               u"border:0;margin:0;background:#00ff00;color:transparent\""_s;

// Runs the event loop as the explorer does until the predicate holds or the time is up. The
// toolkit's own waits sleep between passes, which starves the engine: it runs its tasks from the
// event loop, and thousands of them queued (a page left with hundreds of requests) then take
// minutes.
template <typename Predicate> bool RunUntil(Predicate done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.callOnTimeout([&] {
        if (done())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// The answer may come after the wait has given up (a page whose process went answers when the
// page goes), so it lands where the wait left it.
QString PlainText(QWebEnginePage& page)
{
    const auto text = std::make_shared<std::optional<QString>>();
    page.toPlainText([text](const QString& result) { *text = result; });
    EXPECT_TRUE(RunUntil([&] { return text->has_value(); }, kWaitMs));
    return text->value_or(QString());
}

int MatchCount(QWebEnginePage& page, const QString& text)
{
    std::optional<int> matches;
    page.findText(text, {}, [&](const QWebEngineFindTextResult& result) { matches = result.numberOfMatches(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return matches.has_value(); }, kWaitMs));
    return matches.value_or(-1);
}

class DocumentViewerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetDataFileCache().Clear();
        session_ = RegisterDocumentProtocol([this](const QString& guid) {
            asked_.append(guid);
            return documents_.value(guid);
        });
        ASSERT_TRUE(session_);
    }

    void TearDown() override { UnregisterDocumentProtocol(session_); }

    // A data file as the explorer writes one: its pages UTF-16LE behind a byte-order mark.
    void AddDocument(const QString& guid, const QString& page, QList<DataFileEntry> resources = {})
    {
        const QString path = dir_.filePath(guid + u".ouz"_s);
        resources.prepend({ u"index.html"_s, Utf16Text(page) });
        WriteDataFile(path, resources);
        documents_.insert(guid, path);
    }

    // Shows the document in a viewer of its own, sized so that the page lies where the test looks.
    std::unique_ptr<DocumentViewer> Show(const QString& guid)
    {
        auto viewer = std::make_unique<DocumentViewer>(*session_);
        viewer->resize(400, 300);
        viewer->show();
        viewer->ShowDocument(guid);
        return viewer;
    }

    static void WaitForLoad(DocumentViewer& viewer, QSignalSpy& loaded)
    {
        ASSERT_TRUE(loaded.count() > 0 || loaded.wait(kWaitMs)) << viewer.url().toString().toStdString();
        EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    }

    QTemporaryDir dir_;
    QHash<QString, QString> documents_;
    // The GUIDs the provider was asked for.
    QStringList asked_;
    std::unique_ptr<DocumentProtocolSession> session_;
};

// An environment variable set for a while.
class ScopedVariable final
{
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name)
        , wasSet_(qEnvironmentVariableIsSet(name))
        , old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (wasSet_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* const name_;
    const bool wasSet_;
    const QByteArray old_;
};

// The user's home as the engine and the toolkit find it, which the reader must leave alone; a
// session made meanwhile takes it.
class ScopedUserHome final
{
public:
    // What was left there.
    std::string Entries() const
    {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
            .join(u' ')
            .toStdString();
    }

private:
    const QTemporaryDir dir_;
    const ScopedVariable home_ { "HOME", QFile::encodeName(dir_.path()) };
    const ScopedVariable config_ { "XDG_CONFIG_HOME", QFile::encodeName(dir_.path() + u"/.config"_s) };
};

// Stands in for the desktop's handlers: a URL the web engine hands to the desktop (xdg-open) lands
// here instead.
class DesktopLaunches final : public QObject
{
    Q_OBJECT

public:
    explicit DesktopLaunches(const QStringList& schemes)
        : schemes_(schemes)
    {
        for (const QString& scheme : schemes_)
            QDesktopServices::setUrlHandler(scheme, this, "Launch");
    }
    ~DesktopLaunches() override
    {
        for (const QString& scheme : schemes_)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    Q_INVOKABLE void Launch(const QUrl& url) { urls.append(url); }

    QList<QUrl> urls;

private:
    const QStringList schemes_;
};

TEST_F(DocumentViewerTest, ShowsDocumentsStraightFromTheirDataFiles)
{
    // Two viewers on one session at once, each with its own document; the GUIDs carry capitals,
    // which the web view drops from the URL's host.
    struct Document
    {
        QString guid;
        QString text;
        QColor colour;
    } documents[] = {
        { u"0A1B-Red"_s, u"Gr\u00fc\u00dfe aus Z\u00fcrich \u2014 \u4f60\u597d"_s, Qt::red },
        { u"0A1B-Blue"_s, u"\u00c9t\u00e9 \u00e0 Qu\u00e9bec"_s, Qt::blue },
    };
    std::vector<std::unique_ptr<DocumentViewer>> viewers;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const Document& document : documents) {
        AddDocument(document.guid,
            u"<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=unicode\"></head>"
            u"<body style=\"margin:0\"><img src=\"index_files/solid dot.png\" width=\"100\" height=\"100\" "
            u"style=\"display:block\"><p>"_s
                + document.text + u"</p></body></html>"_s,
            { { u"index_files/solid dot.png"_s, SolidPng(document.colour) } });
        viewers.push_back(Show(document.guid));
        spies.push_back(std::make_unique<QSignalSpy>(viewers.back().get(), &QWebEngineView::loadFinished));
    }
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        SCOPED_TRACE(documents[i].guid.toStdString());
        DocumentViewer& viewer = *viewers[i];
        WaitForLoad(viewer, *spies[i]);
        EXPECT_EQ(PlainText(*viewer.page()), documents[i].text);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return viewer.grab().toImage().pixelColor(50, 50) == documents[i].colour; }, kWaitMs));
    }
}

// Most pages that name no charset are written in UTF-8: one whose bytes are UTF-8 reads so; other
// such pages read as before (windows-1252), and a page that names a charset as it says.
TEST_F(DocumentViewerTest, APageThatNamesNoCharsetReadsAsUtf8WhenItsBytesAreUtf8)
{
    const QString words = u"\u041f\u0440\u0438\u0432\u0435\u0442 \u4f60\u597d \u0645\u0631\u062d\u0628\u0627"_s;
    const struct
    {
        const char* what;
        QByteArray page;
        QString shown;
    } cases[] = {
        { "UTF-8", "<html><head><title>t</title></head><body><p>" + words.toUtf8() + "</p></body></html>", words },
        { "windows-1252", "<p>Caf\xE9 cr\xE8me</p>", u"Caf\u00e9 cr\u00e8me"_s },
        { "UTF-8 named windows-1252", "<meta charset=\"windows-1252\"><p>" + u"\u00e9"_s.toUtf8() + "</p>",
            u"\u00c3\u00a9"_s },
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString guid = u"c5e7-%1"_s.arg(++number);
        const QString path = dir_.filePath(guid + u".ouz"_s);
        WriteDataFile(path, { { u"index.html"_s, c.page } });
        documents_.insert(guid, path);
        const std::unique_ptr<DocumentViewer> viewer = Show(guid);
        QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
        WaitForLoad(*viewer, loaded);
        EXPECT_EQ(PlainText(*viewer->page()), c.shown);
    }
}

TEST_F(DocumentViewerTest, KeepsDocumentsFromRunningCodeOrReachingOut)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        ++connections;
        delete server.nextPendingConnection();
    });
    const QString beacon = u"http://127.0.0.1:%1/beacon.png"_s.arg(server.serverPort());
    AddDocument(u"5c01-hostile"_s,
        u"<html><head></head><body><p>Read me</p>"
        u"<script>document.write('SCRIPT RAN'); document.title = 'script ran';</script>"
        u"<img src=\""_s
            + beacon
            + u"\"><iframe src=\"file:///etc/passwd\"></iframe>"
              u"<iframe src=\"index_files/inner.htm\"></iframe></body></html>"_s,
        { { u"index_files/inner.htm"_s, "<p>INNER FRAME</p>" } });

    const std::unique_ptr<DocumentViewer> viewer = Show(u"5c01-hostile"_s);
    QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
    WaitForLoad(*viewer, loaded);

    EXPECT_FALSE(PlainText(*viewer->page()).contains(u"SCRIPT RAN"_s));
    EXPECT_NE(viewer->title(), u"script ran"_s);
    // A frame of the document is shown and searched; the file's frame shows nothing of the file.
    EXPECT_EQ(MatchCount(*viewer->page(), u"INNER FRAME"_s), 1);
    EXPECT_EQ(MatchCount(*viewer->page(), u"root:"_s), 0);
    QTest::qWait(500);
    EXPECT_EQ(connections, 0);

    const QWebEngineSettings* settings = viewer->page()->settings();
    EXPECT_FALSE(settings->testAttribute(QWebEngineSettings::JavascriptEnabled));
    EXPECT_FALSE(settings->testAttribute(QWebEngineSettings::PluginsEnabled));
    EXPECT_FALSE(settings->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
    EXPECT_FALSE(settings->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
    EXPECT_TRUE(viewer->page()->profile()->isOffTheRecord());
}

TEST_F(DocumentViewerTest, AClickGoesNowhereButToDocuments)
{
    DesktopLaunches launches({ u"ftp"_s, u"mailto"_s, u"smb"_s, u"made-up"_s, u"http"_s, u"file"_s });
    struct Case
    {
        QString href;
        // The link is in a frame of the page, which fills it.
        bool inFrame;
    } cases[] = {
        { u"ftp://files.example/a.txt"_s, false },
        { u"mailto:someone@example.com"_s, false },
        { u"smb://server.example/share"_s, false },
        { u"made-up:anything"_s, false },
        { u"http://server.example/"_s, false },
        { u"file:///etc/passwd"_s, false },
        { u"mailto:someone@example.com"_s, true },
        { u"http://server.example/"_s, true },
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.href + (c.inFrame ? u" in a frame"_s : QString())).toStdString());
        const QString guid = u"c11c-%1"_s.arg(++number);
        const QString link = u"<a href=\""_s + c.href + u"\" "_s + kGreenFullPage + u">link</a>"_s;
        if (c.inFrame)
            AddDocument(guid, u"<iframe src=\"index_files/inner.htm\" "_s + kGreenFullPage + u"></iframe>"_s,
                { { u"index_files/inner.htm"_s, link.toUtf8() } });
        else
            AddDocument(guid, link);
        const std::unique_ptr<DocumentViewer> viewer = Show(guid);
        QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
        WaitForLoad(*viewer, loaded);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return viewer->grab().toImage().pixelColor(200, 150) == QColor(Qt::green); }, kWaitMs));
        const QUrl shown = viewer->url();
        QTest::mouseClick(viewer->focusProxy(), Qt::LeftButton, {}, QPoint(200, 150));
        QTest::qWait(1000);
        EXPECT_TRUE(launches.urls.isEmpty()) << launches.urls.value(0).toString().toStdString();
        // The page stays, with no error page in its place or in its frame's.
        EXPECT_EQ(viewer->url(), shown);
        EXPECT_EQ(viewer->grab().toImage().pixelColor(200, 150), QColor(Qt::green));
        launches.urls.clear();
    }
}

TEST_F(DocumentViewerTest, ShowsOnlyDocumentsWithPlainGuids)
{
    AddDocument(u"0a1b-other"_s, u"<p>other</p>"_s, { { u"index.htm"_s, Utf16Text(u"<p>index.htm</p>"_s) } });
    // Each would name the other document, one of its entries, or no URL at all.
    for (const QString& guid : { u"0a1b-other/index.htm"_s, u"x@0a1b-other"_s, u"0a1b-other:80"_s, u"%30a1b-other"_s,
             u"0a1b-other?"_s, u"0a1b-other#x"_s, u"0a1b other"_s }) {
        SCOPED_TRACE(guid.toStdString());
        GetTestEnvironment().ClearLog();
        asked_.clear();
        const std::unique_ptr<DocumentViewer> viewer = Show(guid);
        QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
        WaitForLoad(*viewer, loaded);
        EXPECT_EQ(viewer->url(), QUrl(u"about:blank"_s));
        EXPECT_TRUE(asked_.isEmpty()) << asked_.join(u' ').toStdString();
        EXPECT_TRUE(GetTestEnvironment().LogContains(u"Document GUID is not plain, not shown: "_s + guid));
    }
}

TEST_F(DocumentViewerTest, APageReadsTheEntriesOfItsOwnDocumentOnly)
{
    AddDocument(u"0a1b-other"_s, u"<p>other</p>"_s, { { u"index_files/solid dot.png"_s, SolidPng(Qt::red) } });
    AddDocument(u"5c01-reader"_s,
        u"<body style=\"margin:0\"><img src=\"nuopad://0a1b-other/index_files/solid%20dot.png\" width=\"100\" "
        u"height=\"100\" style=\"display:block\"><iframe src=\"nuopad://0a1b-other/\"></iframe></body>"_s);
    const std::unique_ptr<DocumentViewer> viewer = Show(u"5c01-reader"_s);
    QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
    WaitForLoad(*viewer, loaded);
    QTest::qWait(500);
    EXPECT_EQ(asked_, QStringList({ u"5c01-reader"_s }));
    EXPECT_EQ(MatchCount(*viewer->page(), u"other"_s), 0);
}

// A data file that gives nothing until it is released (a pipe), then ends at once; released at
// the latest after 20 s, so that a read on the window's thread ends too.
class HeldDataFile final
{
public:
    explicit HeldDataFile(const QString& path)
        : path_(QFile::encodeName(path))
    {
        EXPECT_EQ(mkfifo(path_.constData(), 0600), 0);
        writer_ = std::thread([this] {
            const auto start = std::chrono::steady_clock::now();
            const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
            while (!release_ && elapsed() < std::chrono::seconds(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            released_ = true;
            // Opens once the reader has; closing at once gives it the end of the file.
            for (int fd = -1; fd < 0 && elapsed() < std::chrono::seconds(60);) {
                fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~HeldDataFile()
    {
        release_ = true;
        writer_.join();
    }
    HeldDataFile(const HeldDataFile&) = delete;
    HeldDataFile& operator=(const HeldDataFile&) = delete;

    void Release() { release_ = true; }
    bool Released() const { return released_; }

private:
    const QByteArray path_;
    std::atomic<bool> release_ = false;
    std::atomic<bool> released_ = false;
    std::thread writer_;
};

TEST_F(DocumentViewerTest, ReadsDataFilesAwayFromTheWindowsThread)
{
    // Read on the window's thread, the file would hold the window until released.
    const QString pipe = dir_.filePath(u"5c01-slow.ouz"_s);
    documents_.insert(u"5c01-slow"_s, pipe);
    HeldDataFile held(pipe);
    const std::unique_ptr<DocumentViewer> viewer = Show(u"5c01-slow"_s);
    QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !asked_.isEmpty(); }, kWaitMs));
    // The window's thread is back while the reader still waits for the file.
    EXPECT_FALSE(held.Released());
    held.Release();
    EXPECT_TRUE(loaded.wait(kWaitMs));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to open data file: "_s + pipe));
}

TEST_F(DocumentViewerTest, ShowsAnErrorForADocumentWithoutDataFile)
{
    const std::unique_ptr<DocumentViewer> viewer = Show(u"no-such-document"_s);
    QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.wait(kWaitMs));
    EXPECT_FALSE(loaded.first().at(0).toBool());
}

TEST_F(DocumentViewerTest, OnlyAClickOnALinkLeadsToAnotherDocumentAndTheProgramTakesItThere)
{
    AddDocument(u"7a11-other"_s, u"<p>other</p>"_s, { { u"index_files/inner.htm"_s, "<p>other inner</p>" } });
    struct Case
    {
        const char* what;
        QString page;
        // The link the program is asked to follow, if any.
        QString clicked;
        QList<DataFileEntry> resources = {};
    } cases[] = {
        { "a link", u"<a href=\"nuopad://7A11-Other/#part\" "_s + kGreenFullPage + u">other</a>"_s,
            u"nuopad://7a11-other/#part"_s },
        { "a link in a frame", u"<iframe src=\"index_files/frame.htm\" "_s + kGreenFullPage + u"></iframe>"_s,
            u"nuopad://7a11-other/index_files/inner.htm"_s,
            { { u"index_files/frame.htm"_s,
                (u"<a href=\"nuopad://7a11-other/index_files/inner.htm\" "_s + kGreenFullPage + u">other</a>"_s)
                    .toUtf8() } } },
        { "a form", u"<form action=\"nuopad://7a11-other/\"><button "_s + kGreenFullPage + u">go</button></form>"_s,
            {} },
        { "a refresh",
            u"<meta http-equiv=\"refresh\" content=\"0; url=nuopad://7a11-other/index_files/inner.htm\">"
            u"<p "_s
                + kGreenFullPage + u">refreshing</p>"_s,
            {} },
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString guid = u"c11c-%1"_s.arg(++number);
        AddDocument(guid, c.page, c.resources);
        asked_.clear();
        const std::unique_ptr<DocumentViewer> viewer = Show(guid);
        QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
        QSignalSpy clicked(viewer.get(), &DocumentViewer::DocumentLinkClicked);
        WaitForLoad(*viewer, loaded);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return viewer->grab().toImage().pixelColor(200, 150) == QColor(Qt::green); }, kWaitMs));
        const QUrl shown = viewer->url();
        QTest::mouseClick(viewer->focusProxy(), Qt::LeftButton, {}, QPoint(200, 150));
        if (c.clicked.isEmpty()) {
            QTest::qWait(1000);
            EXPECT_TRUE(clicked.isEmpty());
        } else {
            ASSERT_TRUE(clicked.wait(kWaitMs));
            EXPECT_EQ(clicked.first(), QVariantList({ u"7a11-other"_s, QUrl(c.clicked) }));
        }
        // The reader stays until the program takes it there.
        EXPECT_EQ(viewer->url(), shown);
        EXPECT_FALSE(asked_.contains(u"7a11-other"_s)) << asked_.join(u' ').toStdString();
        if (c.clicked.isEmpty())
            continue;
        viewer->ShowDocumentLink(clicked.first().at(1).toUrl());
        WaitForLoad(*viewer, loaded);
        EXPECT_EQ(viewer->url(), QUrl(c.clicked));
        EXPECT_TRUE(PlainText(*viewer->page()).startsWith(u"other"_s));
        viewer->back();
        WaitForLoad(*viewer, loaded);
        EXPECT_EQ(viewer->url(), shown);
    }
}

// A key pressed on the page, with what is held with it.
struct KeyPress
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = {};
};

void Press(DocumentViewer& viewer, const QList<KeyPress>& keys)
{
    QApplication::setActiveWindow(&viewer);
    viewer.focusProxy()->setFocus();
    for (const KeyPress& press : keys)
        QTest::keyClick(viewer.focusProxy(), press.key, press.modifiers);
}

TEST_F(DocumentViewerTest, ALinkThePageFocusedItselfIsFollowedOnAClickButNotOnAKey)
{
    const QString green = u"<body style=\"background:#00ff00\">"_s;
    const QList<KeyPress> enter { { Qt::Key_Return } };
    AddDocument(u"7a11-other"_s, u"<p>other</p>"_s);
    struct Case
    {
        const char* what;
        QString page;
        QList<KeyPress> keys;
        QList<DataFileEntry> resources = {};
        // Where in the document it is opened.
        QString fragment = {};
    } cases[] = {
        { "an autofocused link", u"<a href=\"nuopad://7a11-other/\" autofocus "_s + kGreenFullPage + u">other</a>"_s,
            enter },
        { "an invisible one",
            green + u"<a href=\"nuopad://7a11-other/\" autofocus "_s + kGreenFullPage.chopped(1)
                + u";opacity:0\">o</a>"_s,
            enter },
        { "an area of a picture",
            u"<img src=\"index_files/dot.png\" usemap=\"#map\" "_s + kGreenFullPage
                + u"><map name=\"map\"><area href=\"nuopad://7a11-other/\" shape=\"rect\" coords=\"0,0,2000,2000\" "
                  u"autofocus></map>"_s,
            enter, { { u"index_files/dot.png"_s, SolidPng(Qt::green) } } },
        { "a link of a drawing",
            green
                + u"<svg width=\"100%\" height=\"100%\" style=\"position:fixed;left:0;top:0\"><a "
                  u"href=\"nuopad://7a11-other/\" autofocus tabindex=\"0\"><rect width=\"100%\" height=\"100%\" "
                  u"fill=\"#00ff00\"/></a></svg>"_s,
            enter },
        { "a link a refresh goes to",
            u"<meta http-equiv=\"refresh\" content=\"0; url=#x\"><a id=\"x\" href=\"nuopad://7a11-other/\" "_s
                + kGreenFullPage + u">other</a>"_s,
            enter },
        { "a link the document is opened at",
            u"<a id=\"x\" href=\"nuopad://7a11-other/\" "_s + kGreenFullPage + u">other</a>"_s, enter, {}, u"#x"_s },
        { "a link of a frame that focused it",
            u"<iframe src=\"index_files/frame.htm\" "_s + kGreenFullPage + u"></iframe>"_s, enter,
            { { u"index_files/frame.htm"_s,
                (u"<a href=\"nuopad://7a11-other/\" target=\"_top\" autofocus "_s + kGreenFullPage + u">other</a>"_s)
                    .toUtf8() } } },
        { "a button in a link, on Space",
            u"<a href=\"nuopad://7a11-other/\"><button autofocus "_s + kGreenFullPage + u">other</button></a>"_s,
            { { Qt::Key_Space } } },
        { "a link's access key",
            u"<a href=\"nuopad://7a11-other/\" accesskey=\"k\" "_s + kGreenFullPage + u">other</a>"_s,
            { { Qt::Key_Alt }, { Qt::Key_K, Qt::AltModifier } } },
        { "Tab, then an access key",
            u"<a href=\"nuopad://7a11-other/\" accesskey=\"k\" "_s + kGreenFullPage + u">other</a>"_s,
            { { Qt::Key_Tab }, { Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier } } },
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString guid = u"f0c5-%1"_s.arg(++number);
        AddDocument(guid, c.page, c.resources);
        auto viewer = std::make_unique<DocumentViewer>(*session_);
        viewer->resize(400, 300);
        viewer->show();
        QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
        QSignalSpy clicked(viewer.get(), &DocumentViewer::DocumentLinkClicked);
        viewer->ShowDocumentLink(QUrl(u"nuopad://"_s + guid + u'/' + c.fragment));
        WaitForLoad(*viewer, loaded);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return viewer->grab().toImage().pixelColor(200, 150) == QColor(Qt::green); }, kWaitMs));
        // The page takes the focus as it is first drawn, and a refresh comes after its load.
        QTest::qWait(500);
        const QUrl shown = viewer->url();
        Press(*viewer, c.keys);
        QTest::qWait(1000);
        EXPECT_TRUE(clicked.isEmpty()) << clicked.value(0).value(1).toUrl().toString().toStdString();
        EXPECT_EQ(viewer->url(), shown);
        QTest::mouseClick(viewer->focusProxy(), Qt::LeftButton, {}, QPoint(200, 150));
        ASSERT_TRUE(clicked.wait(kWaitMs));
        EXPECT_EQ(clicked.first(), QVariantList({ u"7a11-other"_s, QUrl(u"nuopad://7a11-other/"_s) }));
    }
}

TEST_F(DocumentViewerTest, KeysReadTheDocumentAndLeaveItOnlyForALinkThePersonMovedTo)
{
    AddDocument(u"7a11-other"_s, u"<p>other</p>"_s);
    AddDocument(u"4ead-long"_s,
        u"<a href=\"nuopad://7a11-other/\">other</a>"_s + u"<p style=\"height:400px\">A paragraph.</p>"_s.repeated(20));
    const std::unique_ptr<DocumentViewer> viewer = Show(u"4ead-long"_s);
    QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
    QSignalSpy clicked(viewer.get(), &DocumentViewer::DocumentLinkClicked);
    WaitForLoad(*viewer, loaded);
    double top = 0;
    for (const Qt::Key key : { Qt::Key_PageDown, Qt::Key_Space, Qt::Key_Down, Qt::Key_End }) {
        SCOPED_TRACE(key);
        Press(*viewer, { { key } });
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->page()->scrollPosition().y() > top; }, kWaitMs));
        top = viewer->page()->scrollPosition().y();
    }
    Press(*viewer, { { Qt::Key_Home }, { Qt::Key_Tab }, { Qt::Key_Return } });
    ASSERT_TRUE(clicked.wait(kWaitMs));
    EXPECT_EQ(clicked.first(), QVariantList({ u"7a11-other"_s, QUrl(u"nuopad://7a11-other/"_s) }));
}

TEST_F(DocumentViewerTest, APageThatRefreshesItselfIsLoadedOnce)
{
    AddDocument(u"2e75-refresh"_s,
        u"<meta http-equiv=\"refresh\" content=\"0\"><p>Refreshing</p>"_s
            + u"<iframe src=\"index_files/frame.htm\"></iframe>"_s.repeated(5),
        { { u"index_files/frame.htm"_s, "<meta http-equiv=\"refresh\" content=\"0; url=frame.htm\"><p>frame</p>" } });
    const std::unique_ptr<DocumentViewer> viewer = Show(u"2e75-refresh"_s);
    QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
    WaitForLoad(*viewer, loaded);
    QTest::qWait(1000);
    // Every load of the page or of a frame asks for its entry.
    const qsizetype requests = asked_.size();
    QTest::qWait(1000);
    EXPECT_EQ(asked_.size(), requests);
    EXPECT_TRUE(PlainText(*viewer->page()).startsWith(u"Refreshing"_s));
}

// The menu a right-click at the point opens, by the actions it offers, those it offers disabled in
// brackets; the menu is closed again.
QStringList ContextMenuAt(DocumentViewer& viewer, const QPoint& point)
{
    QTest::mouseClick(viewer.focusProxy(), Qt::RightButton, {}, point);
    QMenu* menu = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, kWaitMs));
    QStringList offered;
    if (!menu)
        return offered;
    const QMetaEnum names = QMetaEnum::fromType<QWebEnginePage::WebAction>();
    for (const QAction* action : menu->actions()) {
        const QString name = QString::fromLatin1(names.valueToKey(action->data().toInt()));
        if (!action->isSeparator())
            offered.append(action->isEnabled() ? name : u'(' + name + u')');
    }
    menu->close();
    return offered;
}

TEST_F(DocumentViewerTest, TheContextMenuOffersOnlyWhatWorksInTheReader)
{
    AddDocument(u"c011-menu"_s,
        u"<body style=\"margin:0\"><p style=\"height:100px;margin:0\">Some text</p>"
        u"<a href=\"nuopad://7a11-other/\" style=\"display:block;height:100px\">"
        u"<img src=\"index_files/dot.png\" width=\"100\" height=\"100\"></a>"
        u"<a href=\"index_files/next.htm\">next</a></body>"_s,
        { { u"index_files/dot.png"_s, SolidPng(Qt::red) }, { u"index_files/next.htm"_s, "<p>next</p>" } });
    const std::unique_ptr<DocumentViewer> viewer = Show(u"c011-menu"_s);
    QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
    WaitForLoad(*viewer, loaded);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return viewer->grab().toImage().pixelColor(50, 150) == QColor(Qt::red); }, kWaitMs));
    const QStringList page { u"(Back)"_s, u"(Forward)"_s, u"(Copy)"_s, u"SelectAll"_s };
    EXPECT_EQ(ContextMenuAt(*viewer, QPoint(20, 20)), page);
    // A picture that is a link: its address may be copied, nothing saved or opened elsewhere.
    EXPECT_EQ(ContextMenuAt(*viewer, QPoint(50, 150)), page + QStringList { u"CopyLinkToClipboard"_s });
    viewer->triggerPageAction(QWebEnginePage::SelectAll);
    EXPECT_EQ(ContextMenuAt(*viewer, QPoint(20, 20)),
        QStringList({ u"(Back)"_s, u"(Forward)"_s, u"Copy"_s, u"SelectAll"_s }));
    viewer->setUrl(QUrl(u"nuopad://c011-menu/index_files/next.htm"_s));
    WaitForLoad(*viewer, loaded);
    EXPECT_EQ(ContextMenuAt(*viewer, QPoint(20, 20)),
        QStringList({ u"Back"_s, u"(Forward)"_s, u"(Copy)"_s, u"SelectAll"_s }));
}

TEST_F(DocumentViewerTest, NothingIsSavedNorAFolderMadeOutsideTheProgramsHome)
{
    const ScopedUserHome userHome;
    std::unique_ptr<DocumentProtocolSession> session
        = RegisterDocumentProtocol([this](const QString& guid) { return documents_.value(guid); });
    AddDocument(u"d0c5-save"_s, u"<a href=\"index_files/a.txt\" download "_s + kGreenFullPage + u">save</a>"_s,
        { { u"index_files/a.txt"_s, "text" } });
    {
        DocumentViewer viewer(*session);
        viewer.resize(400, 300);
        viewer.show();
        QSignalSpy loaded(&viewer, &QWebEngineView::loadFinished);
        QSignalSpy downloads(session->Profile(), &QWebEngineProfile::downloadRequested);
        viewer.ShowDocument(u"d0c5-save"_s);
        WaitForLoad(viewer, loaded);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return viewer.grab().toImage().pixelColor(200, 150) == QColor(Qt::green); }, kWaitMs));
        // Saving the page would make the user's folder of downloads, whatever the profile says.
        viewer.triggerPageAction(QWebEnginePage::SavePage);
        // A link marked for download is a download the engine starts, which is not taken.
        QTest::mouseClick(viewer.focusProxy(), Qt::LeftButton, {}, QPoint(200, 150));
        EXPECT_TRUE(downloads.wait(kWaitMs));
        QTest::qWait(500);
        EXPECT_EQ(downloads.count(), 1);
    }
    UnregisterDocumentProtocol(session);
    EXPECT_EQ(userHome.Entries(), "");
}

// Notes every window besides the viewer that goes on the screen while it lives, for however short
// a time: a platform window is shown for it.
class WindowsPutOnScreen final : public QObject
{
public:
    explicit WindowsPutOnScreen(const QWidget& viewer)
        : viewer_(viewer)
    {
        qApp->installEventFilter(this);
    }
    ~WindowsPutOnScreen() override { qApp->removeEventFilter(this); }

    QStringList Take() { return std::exchange(shown_, {}); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every event of the program passes here, some to objects still being made or taken apart:
        // only the type is asked before the event says what the object is.
        if (event->type() != QEvent::Show || !watched->isWindowType())
            return false;
        const auto* window = static_cast<QWindow*>(watched);
        for (const QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget != &viewer_ && widget->windowHandle() == window)
                shown_.append(QString::fromLatin1(widget->metaObject()->className()));
        }
        return false;
    }

private:
    const QWidget& viewer_;
    QStringList shown_;
};

// The windows shown now besides the viewer.
QStringList OtherWindowsShown(const QWidget& viewer)
{
    QStringList shown;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &viewer && window->isVisible())
            shown.append(QString::fromLatin1(window->metaObject()->className()));
    }
    return shown;
}

TEST_F(DocumentViewerTest, NoChooserPickerOrDialogAPageAsksForIsShownNorWritesOutsideTheProgramsHome)
{
    const ScopedUserHome userHome;
    std::unique_ptr<DocumentProtocolSession> session
        = RegisterDocumentProtocol([this](const QString& guid) { return documents_.value(guid); });
    const QString fullPage = u"style=\"display:block;position:fixed;left:0;top:0;width:100%;height:100%;"
                             u"margin:0\""_s;
    struct Case
    {
        const char* what;
        QString page;
        // Keys that open the picker; a click in the middle when none.
        QList<KeyPress> keys = {};
    } cases[] = {
        { "a file chooser", u"<input type=\"file\" multiple "_s + fullPage + u'>' },
        { "a folder chooser", u"<input type=\"file\" webkitdirectory "_s + fullPage + u'>' },
        { "a colour dialog", u"<input type=\"color\" "_s + fullPage + u'>' },
        { "a date picker", u"<input type=\"date\" autofocus "_s + fullPage + u'>', { { Qt::Key_F4 } } },
        { "a time picker", u"<input type=\"datetime-local\" autofocus "_s + fullPage + u'>',
            { { Qt::Key_Down, Qt::AltModifier } } },
        { "a list", u"<select "_s + fullPage + u"><option>one</option><option>two</option></select>"_s },
        { "suggestions",
            u"<input list=\"words\" "_s + fullPage
                + u"><datalist id=\"words\"><option value=\"one\"><option value=\"two\"></datalist>"_s },
    };
    {
        DocumentViewer viewer(*session);
        viewer.resize(400, 300);
        viewer.show();
        QSignalSpy loaded(&viewer, &QWebEngineView::loadFinished);
        WindowsPutOnScreen onScreen(viewer);
        int number = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const QString guid = u"c400-%1"_s.arg(++number);
            AddDocument(guid, c.page);
            viewer.ShowDocument(guid);
            WaitForLoad(viewer, loaded);
            QTest::qWait(500);
            if (c.keys.isEmpty())
                QTest::mouseClick(viewer.focusProxy(), Qt::LeftButton, {}, QPoint(200, 150));
            else
                Press(viewer, c.keys);
            QTest::qWait(1000);
            EXPECT_EQ(onScreen.Take().join(u' ').toStdString(), "") << "not even for an instant";
            EXPECT_EQ(OtherWindowsShown(viewer).join(u' ').toStdString(), "");
            EXPECT_EQ(QGuiApplication::modalWindow(), nullptr) << "nothing is left blocking the program";
        }
        // The page goes on as before.
        AddDocument(u"c400-next"_s, u"<p>next</p>"_s);
        viewer.ShowDocument(u"c400-next"_s);
        WaitForLoad(viewer, loaded);
        EXPECT_EQ(PlainText(*viewer.page()), u"next"_s);
    }
    UnregisterDocumentProtocol(session);
    EXPECT_EQ(userHome.Entries(), "");
}

TEST_F(DocumentViewerTest, ADocumentPastItsBoundsGivesWayToAPageSayingSoAndTheNextOpens)
{
    const QString title = u"Holiday <photos> & more"_s;
    // Decoded, 64 MiB; as a file, a few kilobytes.
    QImage image(4096, 4096, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Each address is a picture of its own to the engine.
    AddDocument(u"b0d5-pictures"_s, u"<p>first</p>"_s,
        { { u"index_files/pictures.htm"_s,
              "<img src=\"one.png\" width=\"100\" height=\"100\"><img src=\"two.png\" width=\"100\" height=\"100\">" },
            { u"index_files/one.png"_s, picture }, { u"index_files/two.png"_s, picture } });
    AddDocument(u"7a11-other"_s, u"<p>other</p>"_s);
    const QString pipe = dir_.filePath(u"b0d5-slow.ouz"_s);
    documents_.insert(u"b0d5-slow"_s, pipe);
    HeldDataFile held(pipe);
    enum Bound
    {
        Memory,
        Time,
    };
    for (const Bound bound : { Memory, Time }) {
        SCOPED_TRACE(bound == Memory ? "memory" : "time");
        auto viewer = std::make_unique<DocumentViewer>(*session_);
        viewer->resize(400, 300);
        viewer->show();
        QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
        if (bound == Memory) {
            // Its pictures take the page's process far past what it holds for the first page.
            viewer->ShowDocument(u"b0d5-pictures"_s, title);
            WaitForLoad(*viewer, loaded);
            const qint64 resident = GetProcessResidentBytes(pid_t(viewer->page()->renderProcessPid()));
            ASSERT_GT(resident, 0);
            viewer->SetPageBounds(resident + 48 * 1024 * 1024, kPageLoadTime);
            viewer->setUrl(QUrl(u"nuopad://b0d5-pictures/index_files/pictures.htm"_s));
        } else {
            // A load that never ends.
            viewer->SetPageBounds(kPageMemoryBytes, std::chrono::seconds(1));
            viewer->ShowDocument(u"b0d5-slow"_s, title);
        }
        // The reader's page is titled as the document is.
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->title() == title; }, kWaitMs));
        const QString said = PlainText(*viewer->page());
        EXPECT_TRUE(said.startsWith(title)) << said.toStdString();
        EXPECT_TRUE(said.contains(u"could not be shown"_s)) << said.toStdString();
        // The data file's read no longer holds the others up.
        held.Release();
        viewer->SetPageBounds(kPageMemoryBytes, kPageLoadTime);
        loaded.clear();
        viewer->ShowDocument(u"7a11-other"_s);
        WaitForLoad(*viewer, loaded);
        EXPECT_EQ(PlainText(*viewer->page()), u"other"_s);
        // Back goes through the reader's page as through the documents.
        viewer->back();
        WaitForLoad(*viewer, loaded);
        EXPECT_EQ(viewer->title(), title);
    }
}

// What a test sees of the window's process while documents are shown: its thread's longest
// freeze, from a timer that should come every 10 ms, and its largest growth in RAM.
class WindowCost final
{
public:
    WindowCost()
    {
        timer_.setInterval(10);
        timer_.callOnTimeout([this] {
            longestFreezeMs_ = std::max(longestFreezeMs_, since_.restart());
            peakBytes_ = std::max(peakBytes_, GetProcessResidentBytes(getpid()));
        });
        since_.start();
        timer_.start();
    }

    qint64 LongestFreezeMs() const { return longestFreezeMs_; }
    qint64 GrowthBytes() const { return peakBytes_ - startBytes_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longestFreezeMs_ = 0;
    const qint64 startBytes_ = GetProcessResidentBytes(getpid());
    qint64 peakBytes_ = startBytes_;
};

// A page that asks for the pictures by name.
QByteArray PicturesPage(int count)
{
    QByteArray page = "<p>pictures</p>";
    for (int i = 0; i < count; ++i)
        page += "<img width=\"4\" height=\"4\" src=\"index_files/" + QByteArray::number(i).rightJustified(5, '0')
            + ".png\">";
    return page;
}

QByteArray PictureName(int number)
{
    return "index_files/" + QByteArray::number(number).rightJustified(5, '0') + ".png";
}

// Data files made to cost the window's process what they can: zip bombs whose entries the page
// asks for, directories the reader does not take. Each is shown for a moment, or until the reader
// gives it up, and then a plain document. The bounds checked are far past those the reader keeps
// (the next document within 5 s, the window's thread free within 2 s, its process within 600 MB).
TEST_F(DocumentViewerTest, AHostileDataFileGivesWayToTheNextDocumentAndCostsTheWindowLittle)
{
    AddDocument(u"9e47-next"_s, u"<p>next</p>"_s);
    // Inflated, 32 MiB of zeros; as stored, 32 KB.
    const CraftedContent bomb = CraftedContent::Deflated(QByteArray(32 * 1024 * 1024, '\0'));
    CraftedZip many;
    many.Add("index.html", PicturesPage(80));
    for (int i = 0; i < 80; ++i)
        many.AddEntry(PictureName(i), many.AddData(PictureName(i), bomb));
    const auto entries = [](bool indexLast) {
        CraftedZip zip;
        const qint64 page = zip.AddData("index.htm", CraftedContent::Stored("<p>entries</p>"));
        if (!indexLast)
            zip.AddEntry("index.htm", page);
        for (int i = 0; i < 70000; ++i)
            zip.AddEntry(QByteArray::number(i).rightJustified(9, '0'), page);
        if (indexLast)
            zip.AddEntry("index.htm", page);
        return zip.Finish();
    };
    CraftedZip overlapping;
    overlapping.Add("index.html", PicturesPage(800));
    const qint64 shared = overlapping.AddData(PictureName(0), bomb);
    for (int i = 0; i < 800; ++i)
        overlapping.AddEntry(PictureName(i), shared);
    CraftedZip names;
    names.Add("index.html", "<p>names</p>");
    const QByteArray longName(60000, 'n');
    const qint64 named = names.AddData(longName, CraftedContent::Stored("n"));
    for (int i = 0; i < 150; ++i)
        names.AddEntry(longName, named);
    struct Case
    {
        const char* what;
        QByteArray file;
        // The reader says it is not shown rather than show it.
        bool refused;
    } cases[] = {
        { "many large entries", many.Finish(), false },
        { "overlapping entries", overlapping.Finish(), false },
        { "70,000 entries", entries(false), true },
        { "70,000 entries, the index page last", entries(true), true },
        { "a directory of long names", names.Finish(), true },
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString guid = u"9e47-%1"_s.arg(++number);
        const QString path = dir_.filePath(guid + u".ouz"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c.file), c.file.size());
        file.close();
        documents_.insert(guid, path);
        const WindowCost cost;
        auto viewer = std::make_unique<DocumentViewer>(*session_);
        viewer->resize(400, 300);
        viewer->show();
        viewer->ShowDocument(guid, u"Hostile"_s);
        if (c.refused) {
            ASSERT_TRUE(RunUntil([&] { return viewer->title() == u"Hostile"_s; }, kWaitMs));
            EXPECT_TRUE(PlainText(*viewer->page()).contains(u"could not be shown"_s));
        } else {
            RunUntil([] { return false; }, 2000);
        }
        QElapsedTimer next;
        next.start();
        viewer->ShowDocument(u"9e47-next"_s);
        // The reader's own page, or the hostile document, may end a load first.
        EXPECT_TRUE(RunUntil([&] { return PlainText(*viewer->page()) == u"next"_s; }, kWaitMs));
        EXPECT_LT(next.elapsed(), 20000);
        EXPECT_LT(cost.LongestFreezeMs(), 10000);
        EXPECT_LT(cost.GrowthBytes(), qint64(1536) * 1024 * 1024);
    }
}

TEST_F(DocumentViewerTest, ATooltipThePageGivesIsBoundedBeforeTheWindowLaysItOut)
{
    // Laid out whole, the tooltip of these 8,388,608 characters held the window's thread 10 s.
    const QString path = dir_.filePath(u"7007-tip.ouz"_s);
    WriteDataFile(path,
        { { u"index.html"_s,
            "<div title=\"" + QByteArray(8 * 1024 * 1024, 'w')
                + "\" style=\"position:fixed;left:0;top:0;width:100%;height:100%;background:#00ff00\"></div>" } });
    documents_.insert(u"7007-tip"_s, path);
    const std::unique_ptr<DocumentViewer> viewer = Show(u"7007-tip"_s);
    QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
    WaitForLoad(*viewer, loaded);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return viewer->grab().toImage().pixelColor(200, 150) == QColor(Qt::green); }, kWaitMs));
    QTest::mouseMove(viewer->focusProxy(), QPoint(100, 100));
    QTest::mouseMove(viewer->focusProxy(), QPoint(200, 150));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->toolTip().isEmpty(); }, kWaitMs));
    EXPECT_LE(viewer->toolTip().size(), 1024);
    EXPECT_TRUE(viewer->toolTip().startsWith(u"wwww"_s));
    // Shown as the toolkit shows a tooltip, it takes no time to speak of.
    QElapsedTimer shown;
    shown.start();
    QHelpEvent help(QEvent::ToolTip, QPoint(200, 150), viewer->mapToGlobal(QPoint(200, 150)));
    QApplication::sendEvent(viewer.get(), &help);
    EXPECT_LT(shown.elapsed(), 2000);
    QToolTip::hideText();
}

TEST(DocumentProtocolSessionTest, TheEngineLooksUpNoNameWhateverFlagsTheUserGives)
{
    const QByteArray reader = R"(--process-per-site --host-resolver-rules="MAP * ~NOTFOUND")";
    struct Case
    {
        QByteArray user;
        QByteArray flags;
    } cases[] = {
        { "", reader },
        { "--enable-logging --v=1", "--enable-logging --v=1 " + reader },
        // The last rule wins: the reader's comes after the user's own.
        { R"(--host-resolver-rules="MAP * 127.0.0.1")", R"(--host-resolver-rules="MAP * 127.0.0.1" )" + reader },
        // A quote left open is closed, so that the reader's flags stay flags of their own.
        { R"(--user-agent="Reader 1)", R"(--user-agent="Reader 1" )" + reader },
        { "--enable-logging " + reader, "--enable-logging " + reader },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithReaderEngineFlags(c.user), c.flags) << c.user.toStdString();
    // The tests' set-up prepared the engine as the explorer does.
    EXPECT_TRUE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").endsWith(reader));
}

TEST(DocumentProtocolSessionTest, RegistersAndUnregistersTheSchemeHandler)
{
    EXPECT_FALSE(RegisterDocumentProtocol(nullptr));
    std::unique_ptr<DocumentProtocolSession> session
        = RegisterDocumentProtocol([](const QString&) { return QString(); });
    ASSERT_TRUE(session);
    EXPECT_NE(session->Profile()->urlSchemeHandler(kDocumentScheme), nullptr);
    UnregisterDocumentProtocol(session);
    EXPECT_FALSE(session);
    UnregisterDocumentProtocol(session);
}

} // namespace

#include "document_viewer_test.moc"
