#include "explorer/reader/DataFileCache.h"
#include "explorer/reader/tests/ReaderTestFiles.h"
#include "explorer/viewer/DocumentProtocolSession.h"
#include "explorer/viewer/DocumentViewer.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <gtest/gtest.h>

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

QString PlainText(QWebEnginePage& page)
{
    std::optional<QString> text;
    page.toPlainText([&](const QString& result) { text = result; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return text.has_value(); }, kWaitMs));
    return text.value_or(QString());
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
        session_ = RegisterDocumentProtocol([this](const QString& guid) { return documents_.value(guid); });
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
    std::unique_ptr<DocumentProtocolSession> session_;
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

TEST_F(DocumentViewerTest, ShowsAnErrorForADocumentWithoutDataFile)
{
    const std::unique_ptr<DocumentViewer> viewer = Show(u"no-such-document"_s);
    QSignalSpy loaded(viewer.get(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.wait(kWaitMs));
    EXPECT_FALSE(loaded.first().at(0).toBool());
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
