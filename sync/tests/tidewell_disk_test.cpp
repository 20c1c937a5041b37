// The real sync program with its home on a real small disk that is full or read-only: the end says
// why in words, on standard error as well when the log cannot take it, and a run stops fetching
// what it could not store, then converges once the disk takes writes again.
#include "common/testing/SmallFileSystem.h"
#include "sync/ServerSession.h"
#include "sync/tests/StandInServer.h"
#include "sync/tests/TidewellHome.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class TidewellDiskTest : public testing::Test
{
protected:
    // The home on a tmpfs of its own, with the account made on it; false where none can be mounted.
    bool MountHome(qint64 bytes)
    {
        disk_ = std::make_unique<SmallFileSystem>(bytes, 0, home_.Path());
        if (!disk_->IsMounted())
            return false;
        home_.SetAccountsServer(u"127.0.0.1:%1"_s.arg(server_.Port()));
        home_.CreateAccount(folder_, u"demo@example.com"_s, u"demo"_s, true);
        return true;
    }

    TidewellResult Run() const { return home_.Run({ u"/DatabasePath="_s + folder_ }); }

    qsizetype StoredDataFiles(const QString& pattern = u"big-*.ouz"_s) const
    {
        qsizetype count = 0;
        for (QDirIterator files(folder_, { pattern }, QDir::Files, QDirIterator::Subdirectories);
             files.hasNext(); files.next())
            ++count;
        return count;
    }

    StandInServer server_ { QStringLiteral(NUO_TEST_DATA_DIR "/demo_kb.py") };
    TidewellHome home_ { u"127.0.0.1:%1"_s.arg(server_.Port()) };
    const QString folder_ = home_.AccountFolder();
    std::unique_ptr<SmallFileSystem> disk_;
};

// With no room left the index cannot even be opened: nobody may be listening, so standard error
// says why, in words, and so does the code; the index is left as it is.
TEST_F(TidewellDiskTest, AFullOrReadOnlyHomeEndsSayingSoOnStandardError)
{
    const struct
    {
        const char* name;
        bool readOnly;
        int exitCode;
        const char* words;
    } cases[] = {
        { "full", false, SyncExitDiskFull, "no space left on the disk" },
        { "read-only", true, SyncExitDiskReadOnly, "the disk is read-only" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!MountHome(4 * 1024 * 1024))
            GTEST_SKIP() << "no tmpfs can be mounted here";
        ASSERT_TRUE(c.readOnly ? disk_->RemountReadOnly(true) : disk_->Fill());

        const TidewellResult result = Run();
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errorOutput.toStdString();
        EXPECT_TRUE(result.errorOutput.contains(c.words)) << result.errorOutput.toStdString();
        disk_.reset();
    }
}

// Data files the disk cannot hold: once one cannot be written the run asks for no more, ends
// saying why in a sentence, and the next run with room brings the rest.
TEST_F(TidewellDiskTest, ARunThatMeetsAFullDiskStopsFetchingAndTheNextOneConverges)
{
    QJsonObject kb = server_.KnowledgeBase();
    QJsonArray documents = kb.value(u"documents"_s).toArray();
    const QJsonObject model = documents.at(0).toObject();
    constexpr int kDocuments = 40;
    for (int i = 0; i < kDocuments; ++i) {
        QJsonObject document = model;
        const QString name = u"big-%1"_s.arg(i);
        document[u"document_guid"_s] = name;
        document[u"document_title"_s] = name;
        document[u"document_filename"_s] = name + u".ouz"_s;
        document[u"document_tags"_s] = QJsonArray();
        document[u"version"_s] = 100 + i;
        // Random text, which a zip entry keeps near its size: about 90 KB a file.
        QByteArray random(96 * 1024, Qt::Uninitialized);
        QRandomGenerator(i).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
        document[u"document_zip_data"_s] = QJsonObject { { u"zip"_s,
            QJsonArray { QJsonArray { u"index.html"_s, QString::fromLatin1(random.toBase64()) } } } };
        documents.append(document);
    }
    kb[u"documents"_s] = documents;
    StampParamMD5(kb);
    ASSERT_TRUE(server_.Load(kb));
    if (!MountHome(1536 * 1024))
        GTEST_SKIP() << "no tmpfs can be mounted here";

    const TidewellResult full = Run();
    EXPECT_EQ(full.exitCode, SyncExitDiskFull) << full.errorOutput.toStdString();
    EXPECT_LT(StoredDataFiles(), kDocuments);
    const qsizetype stored = StoredDataFiles(u"*.ouz"_s);
    // What was in flight when the first write failed is all that is fetched for nothing.
    const qsizetype fetched = Methods(server_.Requests()).count(u"document.getData"_s);
    EXPECT_LE(fetched, stored + 6) << "fetched " << fetched << ", stored " << stored;
    // The log shares the full disk: a line it could not take went to standard error instead. The
    // run's last line is a sentence that says why, after the kind's own.
    const QStringList logged = home_.LogMessages();
    const QString last = u"Sync stopped: no space left on the disk; free some space on it, then sync again."_s;
    const QString kind
        = u"The documents were not all synced: no space left on the disk; free some space on it, then sync again."_s;
    const QString errors = QString::fromLocal8Bit(full.errorOutput);
    EXPECT_TRUE(logged.value(logged.size() - 1) == last || errors.trimmed().endsWith(u"Tidewell: "_s + last))
        << logged.join(u'\n').toStdString() << errors.toStdString();
    EXPECT_TRUE(logged.contains(kind) || errors.contains(u"Tidewell: "_s + kind))
        << logged.join(u'\n').toStdString() << errors.toStdString();
    const qsizetype before = logged.size();

    ASSERT_TRUE(disk_->Resize(16 * 1024 * 1024));
    server_.Clear();
    const TidewellResult roomy = Run();
    EXPECT_EQ(roomy.exitCode, SyncExitSuccess) << home_.LogMessages().mid(before).join(u'\n').toStdString();
    EXPECT_EQ(StoredDataFiles(), kDocuments);
    EXPECT_TRUE(roomy.errorOutput.isEmpty()) << roomy.errorOutput.toStdString();
}

} // namespace
