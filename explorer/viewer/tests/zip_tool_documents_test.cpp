// Documents whose data files the common zip tools made, shown by the reader: a page stored or
// deflated is shown, zip64 or not; one encrypted or compressed with another method gives way to the
// reader's own page, which names the encryption or the method.
#include "archive/tests/ToolZips.h"
#include "archive/tests/ZipTestFiles.h"
#include "common/testing/TestEnvironment.h"
#include "explorer/reader/DataFileCache.h"
#include "explorer/viewer/DocumentProtocolSession.h"
#include "explorer/viewer/DocumentViewer.h"
#include "explorer/viewer/tests/PageText.h"

#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 30000;

TEST(ZipToolDocumentsTest, ShowsThePagesItReadsAndNamesWhyItCannotReadTheOthers)
{
    GetDataFileCache().Clear();
    // One of each kind; the reader's own tests take every row.
    const ToolZips zips({ u"zip -fz, zip64 sizes in the extra field"_s, u"7-Zip, AES-256"_s, u"bsdtar, AES-256"_s,
        u"zipfile, LZMA"_s });
    const QTemporaryDir dir;
    QHash<QString, QString> documents;
    std::unique_ptr<DocumentProtocolSession> session
        = RegisterDocumentProtocol([&documents](const QString& guid) { return documents.value(guid); });
    ASSERT_TRUE(session);
    DocumentViewer viewer(*session);
    viewer.resize(400, 300);
    viewer.show();
    int number = 0;
    for (const ToolZip& zip : zips.Rows()) {
        SCOPED_TRACE(zip.name.toStdString());
        if (zip.Missing())
            continue;
        const QString guid = u"c0de-%1"_s.arg(++number);
        const QString path = dir.filePath(guid + u".ouz"_s);
        WriteFile(path, zip.bytes);
        documents.insert(guid, path);
        GetTestEnvironment().ClearLog();

        QSignalSpy loaded(&viewer, &QWebEngineView::loadFinished);
        viewer.ShowDocument(guid, zip.name);
        // The document's page, with its own title, or the reader's, with the document's.
        const auto arrived = [&] {
            if (zip.page != ToolZipPage::Read)
                return viewer.title() == zip.name;
            return !loaded.isEmpty() && viewer.url().host() == guid && viewer.title() == u"Tool zip"_s;
        };
        ASSERT_TRUE(QTest::qWaitFor(arrived, kWaitMs)) << viewer.title().toStdString();
        const QString shown = ShownPageText(*viewer.page(), kWaitMs);
        switch (zip.page) {
        case ToolZipPage::Read:
            EXPECT_TRUE(shown.startsWith(u"Made by a zip tool"_s)) << shown.toStdString();
            break;
        case ToolZipPage::Encrypted:
            EXPECT_TRUE(shown.contains(u"could not be shown: its page is encrypted (%1), and the reader has no "
                                       u"password for it."_s.arg(zip.storedAs)))
                << shown.toStdString();
            EXPECT_TRUE(
                GetTestEnvironment().LogContains(u"Data file entry is encrypted (%1): index.html"_s.arg(zip.storedAs)));
            break;
        case ToolZipPage::UnknownMethod:
            EXPECT_TRUE(shown.contains(
                u"could not be shown: its page is compressed with %1, which the reader does not read."_s.arg(
                    zip.storedAs)))
                << shown.toStdString();
            EXPECT_TRUE(GetTestEnvironment().LogContains(
                u"Data file entry is compressed with %1, which the reader does not read: index.html"_s.arg(
                    zip.storedAs)));
            break;
        }
    }
    UnregisterDocumentProtocol(session);
}

} // namespace
