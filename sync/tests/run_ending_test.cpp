// Runs that end before their work is done: the knowledge-base server killed or gone silent in the
// middle of the documents, and the user's "Stop Sync". Each run ends at once with its exit code,
// says once why, keeps its versions where the next run picks up, and the next run completes.
#include "common/Registry.h"
#include "common/SingleInstance.h"
#include "common/testing/TestEnvironment.h"
#include "database/AccountDatabase.h"
#include "sync/HttpClient.h"
#include "sync/ServerSession.h"
#include "sync/SyncEngine.h"
#include "sync/SyncEvents.h"
#include "sync/tests/StandInServer.h"
#include "sync/tests/TidewellHome.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QMap>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

const QString kSample = QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py");
const QString kServerGone = u"the server has stopped answering"_s;

// The sample's knowledge base with many more documents, each with data of its own, and many more
// attachments of its document, at versions above the sample's.
QJsonObject ManyObjects(StandInServer& server, int documents, int attachments)
{
    QJsonObject kb = server.KnowledgeBase();
    StampParamMD5(kb);
    QJsonArray documentList = kb.value(u"documents"_s).toArray();
    const QJsonObject document = documentList.at(0).toObject();
    for (int index = 0; index < documents; ++index) {
        QJsonObject copy = document;
        copy[u"document_guid"_s] = u"doc-%1"_s.arg(index, 4, 10, QChar(u'0'));
        copy[u"document_title"_s] = u"Note %1"_s.arg(index);
        copy[u"document_filename"_s] = u"Note %1.ouz"_s.arg(index);
        copy[u"document_category"_s] = u"/Notes/"_s;
        copy[u"document_attachment_count"_s] = 0;
        copy[u"document_zip_data"_s] = QJsonObject { { u"zip"_s,
            QJsonArray { QJsonArray { u"index.html"_s, u"data of note %1"_s.arg(index) } } } };
        copy[u"version"_s] = 100 + index;
        documentList.append(copy);
    }
    kb.insert(u"documents"_s, documentList);
    QJsonArray attachmentList = kb.value(u"attachments"_s).toArray();
    const QJsonObject attachment = attachmentList.at(0).toObject();
    for (int index = 0; index < attachments; ++index) {
        QJsonObject copy = attachment;
        copy[u"attachment_guid"_s] = u"att-%1"_s.arg(index, 4, 10, QChar(u'0'));
        copy[u"attachment_name"_s] = u"file %1.txt"_s.arg(index);
        copy[u"version"_s] = 100 + index;
        attachmentList.append(copy);
    }
    kb.insert(u"attachments"_s, attachmentList);
    return kb;
}

// What the account's database holds after a run, read by Python's sqlite3 in one go.
struct StoredAccount
{
    explicit StoredAccount(const QString& folder)
    {
        const QList<QStringList> rows = QueryDatabase(folder + u"index.db"_s,
            { u"SELECT META_KEY, META_VALUE FROM NUO_META WHERE META_NAME = 'NUOPADSYNC'"_s,
                u"SELECT DOCUMENT_GUID, NUO_VERSION FROM NUO_DOCUMENT"_s });
        for (const QString& row : rows.value(0))
            versions.insert(row.section(u'|', 0, 0), row.section(u'|', 1));
        for (const QString& row : rows.value(1))
            documents.insert(row.section(u'|', 0, 0), row.section(u'|', 1));
    }

    // The version kept for a kind; empty when none is.
    QString Version(const QString& kind) const { return versions.value(kind.toUpper() + u"_VERSION"_s); }

    // The version kept for the documents stands just below the first of the generated documents
    // that was not stored, and every one below it was stored: the next run goes on from there.
    void ExpectDocumentVersionBelowTheFirstMissing(int count) const
    {
        int firstMissing = 0;
        while (firstMissing < count && documents.contains(u"doc-%1"_s.arg(firstMissing, 4, 10, QChar(u'0'))))
            ++firstMissing;
        ASSERT_LT(firstMissing, count) << "every document was stored";
        EXPECT_EQ(Version(u"document"_s), QString::number(100 + firstMissing - 1));
    }

    QMap<QString, QString> versions; // by META key
    QMap<QString, QString> documents; // GUID: version
};

// Lines the run itself wrote: the log as the test left it, without the lines it put there first.
QStringList RunLines(const TidewellHome& home)
{
    QStringList lines = home.LogMessages();
    lines.removeIf([](const QString& line) { return line.startsWith(u"filler"_s); });
    return lines;
}

// The log file of an account used for long: exactly at its size limit, so that a second line more
// starts it afresh.
void FillLogToTheBrim(const TidewellHome& home)
{
    constexpr qsizetype kLogLimit = 1048576;
    const QString prefix = u"2020-01-01 10:00:00 (1): filler "_s;
    QString text;
    // Two bytes a character after the byte-order mark; the last line takes what is left.
    qsizetype left = (kLogLimit - 2) / 2;
    while (left > 0) {
        const qsizetype length = left >= 200 ? 100 : left;
        text += prefix + QString(length - prefix.size() - 2, u'x') + u"\r\n"_s;
        left -= length;
    }
    const QByteArray bytes = QByteArray("\xFF\xFE", 2) + QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    ASSERT_EQ(bytes.size(), kLogLimit);
    home.WriteFile(u"NuoVault_log.txt"_s, bytes);
}

// Every message the window received, packets of every kind included.
size_t AllMessages(const ReceiverThread& window)
{
    return DescribeMessages(window,
        { SyncStatusKind::Log, SyncStatusKind::Status, SyncStatusKind::ItemProgress, SyncStatusKind::TransferProgress,
            SyncStatusKind::Phase })
        .size();
}

// ---- a server that goes away ----

// The knowledge-base server is a stand-in of its own, which the test can kill without losing the
// accounts server, where a logout would show.
class ServerGoneTest : public testing::Test
{
protected:
    static constexpr int kDocuments = 300;

    void SetUp() override
    {
        ASSERT_TRUE(accounts_.IsRunning());
        ASSERT_TRUE(kb_->IsRunning());
        data_ = ManyObjects(*kb_, kDocuments, 0);
        ServeFrom(*kb_);
        ASSERT_NE(details_.Handle(), 0u);
        ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, GetDatabaseRegistryKey(folder_), u"SyncDetails"_s,
            QString::number(details_.Handle())));
        home_.CreateAccount(folder_, u"demo@example.com"_s, u"demo"_s, true);
    }

    // The knowledge base served by the server, whose session the accounts server's login names.
    void ServeFrom(StandInServer& kb)
    {
        QJsonObject user = data_.value(u"users"_s).toArray().at(0).toObject();
        user.insert(u"signed_in"_s, true);
        QJsonObject data = data_;
        data.insert(u"users"_s, QJsonArray { user });
        ASSERT_TRUE(kb.Load(data));
        user.insert(u"server"_s, u"127.0.0.1:%1/kb"_s.arg(kb.Port()));
        ASSERT_TRUE(accounts_.Load({ { u"users"_s, QJsonArray { user } } }));
    }

    int Run()
    {
        const TidewellResult result = home_.Run({ u"/DatabasePath="_s + folder_ });
        EXPECT_NE(result.exitCode, 1000) << "the program did not end by itself";
        return result.exitCode;
    }

    StandInServer accounts_;
    std::unique_ptr<StandInServer> kb_ = std::make_unique<StandInServer>(kSample);
    QJsonObject data_;
    TidewellHome home_ { u"127.0.0.1:%1"_s.arg(accounts_.Port()) };
    const QString folder_ = home_.AccountFolder();
    ReceiverThread details_;
};

TEST_F(ServerGoneTest, AServerKilledDuringTheDocumentsEndsTheRunAtOnceAndTheNextRunCompletes)
{
    FillLogToTheBrim(home_);
    ASSERT_TRUE(kb_->Inject(u"document.getData"_s, { { u"die"_s, true } }, 20));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Run(), SyncExitFailed);
    EXPECT_LT(timer.elapsed(), 15000);

    // Said once, with the cause the transport gave, and still there at the end.
    const QStringList lines = RunLines(home_);
    EXPECT_LT(lines.size(), 20) << lines.join(u'\n').toStdString();
    const QStringList said = lines.filter(kServerGone);
    ASSERT_EQ(said.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].startsWith(u"HTTP request to 127.0.0.1 failed: "_s)) << said[0].toStdString();
    EXPECT_GT(said[0].indexOf(u';'), int(u"HTTP request to 127.0.0.1 failed: "_s.size())) << said[0].toStdString();
    EXPECT_LT(AllMessages(details_), 200u);
    // The knowledge-base server went; the accounts server was not asked to log out.
    EXPECT_EQ(Methods(accounts_.Requests()), QStringList { u"accounts.clientLogin"_s });
    const StoredAccount stopped(folder_);
    stopped.ExpectDocumentVersionBelowTheFirstMissing(kDocuments);
    EXPECT_EQ(stopped.Version(u"attachment"_s), QString());

    // The server is back (a new one, serving the same knowledge base): everything comes.
    kb_ = std::make_unique<StandInServer>(kSample);
    ServeFrom(*kb_);
    accounts_.Clear();
    EXPECT_EQ(Run(), SyncExitSuccess);
    const StoredAccount completed(folder_);
    EXPECT_EQ(completed.documents.size(), kDocuments + 1);
    EXPECT_EQ(completed.Version(u"document"_s), QString::number(100 + kDocuments - 1));
    EXPECT_EQ(completed.Version(u"attachment"_s), u"1"_s);
    EXPECT_EQ(Methods(accounts_.Requests()), (QStringList { u"accounts.clientLogin"_s, u"accounts.clientLogout"_s }));
}

// ---- a server that stops answering ----

// A full sync in this program, with deadlines short enough for a test.
class SilentServerTest : public testing::Test
{
protected:
    static constexpr int kDocuments = 150;

    void SetUp() override
    {
        ASSERT_TRUE(server_.IsRunning());
        ASSERT_TRUE(server_.Load(ManyObjects(server_, kDocuments, 0)));
        home_.CreateAccount(folder_, u"demo@example.com"_s, u"demo"_s, true);
        ASSERT_TRUE(database_.OpenFolder(folder_));
        ASSERT_NE(details_.Handle(), 0u);
        ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, GetDatabaseRegistryKey(folder_), u"SyncDetails"_s,
            QString::number(details_.Handle())));
        events_.SetDatabasePath(folder_);
        SetDefaultHttpTimeouts({ 5, 2, 4 });
        server_.Clear();
        GetTestEnvironment().ClearLog();
    }
    void TearDown() override
    {
        SetDefaultHttpTimeouts({});
        database_.Close();
    }

    int Sync()
    {
        return RunWithAccountsServer(events_, database_, u"demo@example.com"_s, u"demo"_s,
            [](SyncEvents& events, KbServer& server, AccountDatabase& database) {
                return SyncAll(events, server, database, true);
            });
    }

    StandInServer server_ { kSample };
    TidewellHome home_ { u"127.0.0.1:%1"_s.arg(server_.Port()) };
    const QString folder_ = home_.AccountFolder();
    AccountDatabase database_;
    ReceiverThread details_;
    SyncEvents events_;
};

TEST_F(SilentServerTest, AServerThatStopsAnsweringDuringTheDocumentsEndsTheRunAfterOneDeadline)
{
    ASSERT_TRUE(server_.Inject(u"document.getData"_s, { { u"stall"_s, 30 } }, 6, 0));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Sync(), SyncExitFailed);
    EXPECT_LT(timer.elapsed(), 8000);

    const QStringList lines = GetTestEnvironment().LogLines();
    EXPECT_LT(lines.size(), 20) << lines.join(u'\n').toStdString();
    const QStringList said = lines.filter(kServerGone);
    ASSERT_EQ(said.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].contains(u"Operation timed out"_s) || said[0].contains(u"Operation too slow"_s))
        << said[0].toStdString();
    EXPECT_LT(AllMessages(details_), 200u);
    // No request after the ones under way when the server went silent: no later kind, no logout.
    const QStringList methods = Methods(server_.Requests());
    EXPECT_LE(methods.count(u"document.getData"_s), 5 + 3);
    EXPECT_FALSE(methods.contains(u"attachment.getList"_s));
    EXPECT_FALSE(methods.contains(u"accounts.clientLogout"_s));
    StoredAccount(folder_).ExpectDocumentVersionBelowTheFirstMissing(kDocuments);

    server_.Clear();
    EXPECT_EQ(Sync(), SyncExitSuccess);
    const StoredAccount completed(folder_);
    EXPECT_EQ(completed.documents.size(), kDocuments + 1);
    EXPECT_EQ(completed.Version(u"document"_s), QString::number(100 + kDocuments - 1));
    EXPECT_EQ(completed.Version(u"attachment"_s), u"1"_s);
    EXPECT_EQ(Methods(server_.Requests()).last(), u"accounts.clientLogout"_s);
}

// ---- "Stop Sync" ----

struct StopCase
{
    const char* name;
    QString method; // the stand-in writes "Canceled" = 1 while it answers this call, slowly
    int call;
    bool changeLocally; // a local change of a document waits for its upload
    int exitCode;
};

void PrintTo(const StopCase& value, std::ostream* out)
{
    *out << value.name;
}

class StopSyncTest : public testing::TestWithParam<StopCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.IsRunning());
        ASSERT_TRUE(server_.Load(ManyObjects(server_, 12, 12)));
        ASSERT_NE(details_.Handle(), 0u);
        ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, GetDatabaseRegistryKey(folder_), u"SyncDetails"_s,
            QString::number(details_.Handle())));
        home_.CreateAccount(folder_, u"demo@example.com"_s, u"demo"_s, true);
    }

    int Run()
    {
        const TidewellResult result = home_.Run({ u"/DatabasePath="_s + folder_ });
        EXPECT_NE(result.exitCode, 1000) << "the program did not end by itself";
        return result.exitCode;
    }

    // The reply carries "Stop Sync" with it and then trickles, so the cancel finds it under way.
    void StopDuring(const QString& method, int call)
    {
        ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, true));
        const QString valueFile = home_.Path() + u"registry/software/korvane/nuovault/canceled.v"_s;
        QFile file(valueFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray canceled = file.readAll();
        file.close();
        ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, false));
        ASSERT_TRUE(server_.Inject(method,
            { { u"write_file"_s, QJsonArray { valueFile, QString::fromLatin1(canceled.toBase64()) } },
                { u"trickle"_s, QJsonArray { 10, 1 } } },
            call));
    }

    StandInServer server_ { kSample };
    TidewellHome home_ { u"127.0.0.1:%1"_s.arg(server_.Port()) };
    const QString folder_ = home_.AccountFolder();
    ReceiverThread details_;
};

// The requests the cancel ended say so, one line each, and nothing is reported as a failed object;
// the logout gives the token back all the same.
TEST_P(StopSyncTest, ACanceledRequestSaysSoOnceAndTheLogoutStillRuns)
{
    const StopCase& stop = GetParam();
    if (stop.changeLocally) {
        ASSERT_EQ(Run(), SyncExitSuccess);
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(folder_));
        // A change the server does not hold yet: a row whose parts the server holds is not posted.
        ASSERT_TRUE(database.ExecSQL(u"update NUO_DOCUMENT set DOCUMENT_TITLE='Changed here', "
                                     u"DOCUMENT_INFO_MD5='changed here' where DOCUMENT_GUID='doc-0003'"_s));
        ASSERT_TRUE(database.SetObjectVersion(u"doc-0003"_s, u"document"_s, -1));
        database.Close();
        server_.Clear();
    }
    const qsizetype before = RunLines(home_).size();
    StopDuring(stop.method, stop.call);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Run(), stop.exitCode);
    EXPECT_LT(timer.elapsed(), 10000);

    // One line for each request under way, on the run's three connections at most.
    const QStringList lines = RunLines(home_).mid(before);
    const qsizetype canceled = lines.count(u"HTTP request to 127.0.0.1 canceled"_s);
    EXPECT_GE(canceled, 1);
    EXPECT_LE(canceled, 3);
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(u"fail"_s, Qt::CaseInsensitive)) << line.toStdString();
    EXPECT_EQ(Methods(server_.Requests()).last(), u"accounts.clientLogout"_s);
    const StoredAccount account(folder_);
    if (stop.changeLocally)
        EXPECT_EQ(account.documents.value(u"doc-0003"_s), u"-1"_s);
    else
        EXPECT_EQ(account.Version(stop.method.section(u'.', 0, 0)), QString());
}

INSTANTIATE_TEST_SUITE_P(Requests, StopSyncTest,
    testing::Values(StopCase { "Documents", u"document.getData"_s, 5, false, SyncExitCanceled },
        StopCase { "Attachments", u"attachment.getData"_s, 5, false, SyncExitSuccess },
        StopCase { "Upload", u"document.postData"_s, 1, true, SyncExitCanceled }),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

} // namespace
