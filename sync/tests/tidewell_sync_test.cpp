// Full syncs and single downloads by the real sync program against the stand-in server: the calls
// it makes and their order, paging, failures and cancels inside a kind, server deletions, uploads,
// and what the explorer's window hears of it all. The account database is read back by Python's
// sqlite3, the files byte by byte against the server's.
#include "common/Registry.h"
#include "common/SingleInstance.h"
#include "database/AccountDatabase.h"
#include "platform/WindowChannel.h"
#include "sync/ServerSession.h"
#include "sync/tests/StandInServer.h"
#include "sync/tests/TidewellHome.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <ostream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using Lines = std::vector<std::string>;

QList<RecordedRequest> CallsOf(const QList<RecordedRequest>& requests, const QString& method)
{
    QList<RecordedRequest> calls;
    for (const RecordedRequest& request : requests) {
        if (request.method == method)
            calls.append(request);
    }
    return calls;
}

QByteArray Base64Member(const QJsonObject& object, const QString& name)
{
    return QByteArray::fromBase64(object.value(name).toObject().value(u"base64"_s).toString().toLatin1());
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the folder, relative to it, with its size and modification time.
QStringList FileListing(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        files.append(u"%1 %2 %3"_s.arg(QDir(folder).relativeFilePath(info.filePath()))
                         .arg(info.size())
                         .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    files.sort();
    return files;
}

const QStringList kKinds = { u"deleted_guid"_s, u"tag_group"_s, u"tag"_s, u"style"_s, u"document"_s, u"attachment"_s };

class TidewellSyncTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.IsRunning());
        QJsonObject kb = server_.KnowledgeBase();
        StampParamMD5(kb);
        ASSERT_TRUE(server_.Load(kb));
        ASSERT_NE(details_.Handle(), 0u);
        ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, GetDatabaseRegistryKey(folder_), u"SyncDetails"_s,
            QString::number(details_.Handle())));
    }

    void CreateAccount(bool downloadAll)
    {
        home_.CreateAccount(folder_, u"demo@example.com"_s, u"demo"_s, downloadAll);
    }

    int Run(const QStringList& extra = {})
    {
        const TidewellResult result = home_.Run(QStringList { u"/DatabasePath="_s + folder_ } + extra);
        EXPECT_NE(result.exitCode, 1000) << "the program did not end by itself";
        return result.exitCode;
    }

    QStringList Query(const QString& sql) const { return QueryDatabase(folder_ + u"index.db"_s, sql); }
    // The stored version of a kind; empty when none is stored.
    QString StoredVersion(const QString& kind) const
    {
        return Query(
            u"SELECT META_VALUE FROM NUO_META WHERE META_NAME = 'NUOPADSYNC' AND META_KEY = '%1_VERSION'"_s.arg(
                kind.toUpper()))
            .value(0);
    }
    QStringList StoredVersions() const
    {
        QStringList versions;
        for (const QString& kind : kKinds)
            versions.append(kind + u'=' + StoredVersion(kind));
        return versions;
    }
    QString DocumentVersion(const QString& guid) const
    {
        return Query(u"SELECT NUO_VERSION FROM NUO_DOCUMENT WHERE DOCUMENT_GUID = '%1'"_s.arg(guid)).value(0);
    }

    QJsonObject ServerObject(const QString& kind, const QString& guidMember, const QString& guid)
    {
        for (const QJsonValue& item : server_.KnowledgeBase().value(kind).toArray()) {
            if (item.toObject().value(guidMember).toString() == guid)
                return item.toObject();
        }
        return {};
    }
    QByteArray ServerDocumentData()
    {
        return Base64Member(ServerObject(u"documents"_s, u"document_guid"_s, u"d1"_s), u"document_zip_data"_s);
    }

    QString DataFile() const { return folder_ + u"My Notes/Welcome.ouz"_s; }
    // The explorer's edit of d1: the data file, then its row, which becomes a local change.
    void EditAsTheExplorerDoes(const QByteArray& data)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(DataFile()).path()));
        home_.WriteFile(QDir(home_.Path()).relativeFilePath(DataFile()), data);
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(folder_));
        DocumentRecord document;
        ASSERT_TRUE(database.DocumentFromGuid(u"d1"_s, document));
        ASSERT_TRUE(database.UpdateDocumentData(document, DataFile()));
    }
    QString AttachmentFile() const { return folder_ + u"My Notes/Welcome_Attachments/notes.txt"_s; }

    StandInServer server_ { QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py") };
    TidewellHome home_ { u"127.0.0.1:%1"_s.arg(server_.Port()) };
    const QString folder_ = home_.AccountFolder();
    ReceiverThread details_;
};

TEST_F(TidewellSyncTest, FreshSyncFetchesEveryKindInOrderAndStoresItsVersion)
{
    CreateAccount(true);
    EXPECT_EQ(Run(), SyncExitSuccess);
    const QList<RecordedRequest> requests = server_.Requests();
    EXPECT_EQ(Methods(requests),
        (QStringList { u"accounts.clientLogin"_s, u"deleted.getList"_s, u"tag.getGroupList"_s, u"tag.getList"_s,
            u"style.getList"_s, u"document.getList"_s, u"document.getData"_s, u"attachment.getList"_s,
            u"attachment.getData"_s, u"accounts.clientLogout"_s }));
    for (const RecordedRequest& request : requests) {
        if (!request.method.endsWith(u"List"_s))
            continue;
        EXPECT_EQ(request.Struct().value(u"count"_s).toInt(), 200) << request.method.toStdString();
        EXPECT_EQ(request.Struct().value(u"version"_s).toString(), u"0"_s) << request.method.toStdString();
    }
    const QJsonObject getData = CallsOf(requests, u"document.getData"_s).value(0).Struct();
    EXPECT_EQ(getData.value(u"document_guid"_s).toString(), u"d1"_s);
    EXPECT_TRUE(getData.value(u"document_info"_s).toBool());
    EXPECT_TRUE(getData.value(u"document_data"_s).toBool());
    EXPECT_TRUE(getData.value(u"document_param"_s).toBool());

    EXPECT_EQ(StoredVersions(),
        (QStringList {
            u"deleted_guid=1"_s, u"tag_group=1"_s, u"tag=5"_s, u"style=1"_s, u"document=1"_s, u"attachment=1"_s }));
    EXPECT_EQ(Query(u"SELECT TAG_GUID, NUO_VERSION FROM NUO_TAG ORDER BY TAG_GUID"_s),
        (QStringList { u"t1|1"_s, u"t2|2"_s, u"t3|3"_s, u"t4|4"_s, u"t5|5"_s }));
    EXPECT_EQ(DocumentVersion(u"d1"_s), u"1"_s);
    EXPECT_EQ(ReadFile(DataFile()), ServerDocumentData());
    EXPECT_EQ(ReadFile(AttachmentFile()), QByteArray("first entry"));
    EXPECT_TRUE(Query(u"SELECT * FROM NUO_DELETED_GUID"_s).isEmpty());

    // Nothing changed: the next sync asks from above each stored version and fetches no data.
    server_.Clear();
    EXPECT_EQ(Run(), SyncExitSuccess);
    const QList<RecordedRequest> again = server_.Requests();
    EXPECT_FALSE(Methods(again).contains(u"document.getData"_s));
    EXPECT_EQ(CallsOf(again, u"tag.getList"_s).value(0).Struct().value(u"version"_s).toString(), u"6"_s);
}

TEST_F(TidewellSyncTest, PagesOfTwoStartAboveTheHighestVersionSeen)
{
    CreateAccount(true);
    home_.SetCountPerPage(2);
    EXPECT_EQ(Run(), SyncExitSuccess);
    QStringList starts;
    for (const RecordedRequest& call : CallsOf(server_.Requests(), u"tag.getList"_s)) {
        EXPECT_EQ(call.Struct().value(u"count"_s).toInt(), 2);
        starts.append(call.Struct().value(u"version"_s).toString());
    }
    EXPECT_EQ(starts, (QStringList { u"0"_s, u"3"_s, u"5"_s }));
    EXPECT_EQ(StoredVersion(u"tag"_s), u"5"_s);
    EXPECT_EQ(Query(u"SELECT COUNT(*) FROM NUO_TAG"_s), QStringList { u"5"_s });
}

class TidewellPageSizeTest : public TidewellSyncTest, public testing::WithParamInterface<int>
{
};

// A page size below 1 could never give a short page; it is read as the default.
TEST_P(TidewellPageSizeTest, PageSizeBelowOneIsReadAs200)
{
    CreateAccount(true);
    home_.SetCountPerPage(GetParam());
    EXPECT_EQ(Run(), SyncExitSuccess);
    const QList<RecordedRequest> calls = CallsOf(server_.Requests(), u"tag.getList"_s);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].Struct().value(u"count"_s).toInt(), 200);
    EXPECT_EQ(StoredVersion(u"tag"_s), u"5"_s);
}

INSTANTIATE_TEST_SUITE_P(Settings, TidewellPageSizeTest, testing::Values(0, -1));

TEST_F(TidewellSyncTest, FaultOnALaterPageKeepsTheEarlierPagesAndTheirVersionButFails)
{
    CreateAccount(true);
    home_.SetCountPerPage(2);
    ASSERT_TRUE(server_.Inject(u"tag.getList"_s, { { u"fault"_s, QJsonArray { 500, u"busy"_s } } }, 2));
    EXPECT_EQ(Run(), SyncExitFailed);
    EXPECT_EQ(Query(u"SELECT TAG_GUID FROM NUO_TAG ORDER BY TAG_GUID"_s), (QStringList { u"t1"_s, u"t2"_s }));
    EXPECT_EQ(StoredVersion(u"tag"_s), u"2"_s);
    EXPECT_TRUE(home_.LogMessages().contains(u"Failed to get object list: CountPerPage=2, Version=-1"_s));
    EXPECT_TRUE(Methods(server_.Requests()).contains(u"attachment.getList"_s));

    server_.Clear();
    EXPECT_EQ(Run(), SyncExitSuccess);
    QStringList starts;
    for (const RecordedRequest& call : CallsOf(server_.Requests(), u"tag.getList"_s))
        starts.append(call.Struct().value(u"version"_s).toString());
    EXPECT_EQ(starts, (QStringList { u"3"_s, u"5"_s }));
    EXPECT_EQ(StoredVersion(u"tag"_s), u"5"_s);
}

TEST_F(TidewellSyncTest, LocalTagChangeFailsTheTagsAndTheSyncWithMinusNine)
{
    CreateAccount(true);
    ASSERT_EQ(Run(), SyncExitSuccess);
    {
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(folder_));
        ASSERT_TRUE(database.SetObjectVersion(u"t2"_s, u"tag"_s, -1));
        database.Close();
    }
    server_.Clear();
    const qsizetype logged = home_.LogMessages().size();
    EXPECT_EQ(Run(), SyncExitFailed);
    // The kind's step towards the server fails, then the kind; the kinds after it still run.
    const QStringList lines = home_.LogMessages().mid(logged);
    const qsizetype failed = lines.indexOf(u"Failed to sync objects to server: tag"_s);
    ASSERT_GE(failed, 0);
    EXPECT_EQ(lines.value(failed + 1), u"The tags were not all synced; the next sync tries again."_s);
    const QStringList methods = Methods(server_.Requests());
    EXPECT_TRUE(methods.contains(u"tag.getList"_s));
    EXPECT_TRUE(methods.contains(u"attachment.getList"_s));
    EXPECT_EQ(methods.last(), u"accounts.clientLogout"_s);
    const Lines messages = DescribeMessages(details_, {});
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.back(), "NuoPadSyncEnd 0 0");
    EXPECT_NE(messages[messages.size() - 2], "NuoPadSyncProgress 100 100");
}

// The largest resident size any child process of this test has had so far, in kilobytes.
long LargestChildKilobytes()
{
    rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// A list that never ends is cut at a bounded number of objects, which are applied; the sync goes
// on with the next kinds and the next run from there.
TEST_F(TidewellSyncTest, AListThatNeverEndsIsCutAndTheSyncEndsByItself)
{
    CreateAccount(true);
    home_.SetCountPerPage(2000);
    // Without a window to hear of every object the run takes seconds, not minutes.
    ASSERT_TRUE(DeleteRegValue(RegRoot::CurrentUser, GetDatabaseRegistryKey(folder_), u"SyncDetails"_s));
    ASSERT_TRUE(server_.Inject(u"deleted.getList"_s, { { u"endless"_s, true } }, 1, 0));

    // Fifty thousand objects take a while under the sanitizers; the run ends by itself all the same.
    // The end says the next sync goes on: the explorer's status page says it in its last line.
    EXPECT_EQ(home_.Run({ u"/DatabasePath="_s + folder_ }, 500000).exitCode, SyncExitMoreToSync);
    EXPECT_EQ(CallsOf(server_.Requests(), u"deleted.getList"_s).size(), 25);
    EXPECT_TRUE(home_.LogMessages().contains(
        u"Object list of deleted_guid stops at 50000 objects; the next sync goes on from there"_s));
    EXPECT_EQ(StoredVersion(u"deleted_guid"_s), u"49999"_s);
    EXPECT_EQ(StoredVersion(u"attachment"_s), u"1"_s);
    // Fifty thousand made-up deletions, held at once, in far less than this. The sanitizers'
    // allocator holds on to freed memory for a while, so its figure is larger by far.
#ifdef __SANITIZE_ADDRESS__
    constexpr long kBoundKilobytes = 1536 * 1024;
#else
    constexpr long kBoundKilobytes = 400 * 1024;
#endif
    EXPECT_LT(LargestChildKilobytes(), kBoundKilobytes);
}

// "Stop Sync" ends a list that never ends, without waiting for the bound on its objects.
TEST_F(TidewellSyncTest, CancelEndsAListThatNeverEnds)
{
    CreateAccount(true);
    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, true));
    const QString valueFile = home_.Path() + u"registry/software/korvane/nuovault/canceled.v"_s;
    const QByteArray canceled = ReadFile(valueFile);
    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, false));
    ASSERT_TRUE(server_.Inject(u"deleted.getList"_s,
        { { u"endless"_s, true },
            { u"write_file"_s, QJsonArray { valueFile, QString::fromLatin1(canceled.toBase64()) } } },
        3));
    ASSERT_TRUE(server_.Inject(u"deleted.getList"_s, { { u"endless"_s, true } }, 1, 0));

    EXPECT_EQ(Run(), SyncExitCanceled);
    EXPECT_LE(CallsOf(server_.Requests(), u"deleted.getList"_s).size(), 4);
    EXPECT_EQ(StoredVersion(u"deleted_guid"_s), QString());
}

// "Stop Sync" is seen while a reply trickles in, not only when it has all come.
TEST_F(TidewellSyncTest, CancelStopsAReplyThatTrickles)
{
    CreateAccount(true);
    ASSERT_TRUE(server_.Inject(u"tag.getList"_s, { { u"trickle"_s, QJsonArray { 10, 1 } } }));
    QProcess process;
    TidewellHome::Start(process, { u"/DatabasePath="_s + folder_ });
    QElapsedTimer waited;
    waited.start();
    while (!Methods(server_.Requests()).contains(u"tag.getList"_s) && waited.elapsed() < 60000)
        QThread::msleep(100);
    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, true));
    QElapsedTimer stopped;
    stopped.start();
    EXPECT_EQ(TidewellHome::Finish(process, 30000).exitCode, SyncExitCanceled);
    EXPECT_LT(stopped.elapsed(), 10000);
    EXPECT_TRUE(home_.LogMessages().contains(u"HTTP request to 127.0.0.1 canceled"_s));
    EXPECT_EQ(StoredVersion(u"tag"_s), QString());
}

// Ended by a signal (the session's SIGTERM) in the last kind, where "Stop Sync" would still end
// with 0: the object at hand is stored whole or not at all, the token goes back, the explorer hears
// the end, and the run ends as stopped; the next run completes it.
TEST_F(TidewellSyncTest, ASignalToEndStopsTheRunAsStopped)
{
    CreateAccount(true);
    ASSERT_TRUE(server_.Inject(u"attachment.getData"_s, { { u"hold"_s, u"a1"_s } }));
    QProcess process;
    TidewellHome::Start(process, { u"/DatabasePath="_s + folder_ });
    ASSERT_TRUE(server_.WaitUntilHeld(u"a1"_s));
    process.terminate();
    ASSERT_TRUE(server_.Release(u"a1"_s));
    EXPECT_EQ(TidewellHome::Finish(process, 60000).exitCode, SyncExitCanceled);
    EXPECT_TRUE(home_.LogMessages().contains(u"Stopped by signal 15"_s));
    EXPECT_EQ(Methods(server_.Requests()).last(), u"accounts.clientLogout"_s);
    EXPECT_EQ(DescribeMessages(details_).back(), "NuoPadSyncEnd 0 0");

    EXPECT_EQ(Run(), SyncExitSuccess);
    EXPECT_EQ(ReadFile(AttachmentFile()), "first entry");
}

// A window of the explorer that has hung: its socket takes connections but nobody ever reads them.
class HungWindow final
{
public:
    HungWindow()
    {
        for (handle_ = 4242; handle_ < 4300 && fd_ < 0; ++handle_) {
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(WindowSocketPath(handle_));
            if (path.isEmpty() || path.size() >= qsizetype(sizeof(address.sun_path)))
                return;
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
                && ::listen(fd, 128) == 0) {
                fd_ = fd;
                path_ = path;
                return;
            }
            ::close(fd);
        }
    }
    ~HungWindow()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.constData());
        }
    }
    HungWindow(const HungWindow&) = delete;
    HungWindow& operator=(const HungWindow&) = delete;

    // 0 when no socket could be made.
    WindowHandle Handle() const { return fd_ >= 0 ? handle_ : 0; }

private:
    WindowHandle handle_ = 0;
    int fd_ = -1;
    QByteArray path_;
};

// A report the window does not answer waits its full time once; after that the window gets
// nothing more, so the sync runs at its own pace.
TEST_F(TidewellSyncTest, AWindowThatNeverAnswersDoesNotSlowTheSync)
{
    CreateAccount(true);
    const HungWindow hung;
    ASSERT_NE(hung.Handle(), 0u);
    for (const QString& value : { u"SyncDetails"_s, u"Explorer"_s }) {
        ASSERT_TRUE(WriteRegString(
            RegRoot::CurrentUser, GetDatabaseRegistryKey(folder_), value, QString::number(hung.Handle())));
    }
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Run(), SyncExitSuccess);
    EXPECT_LT(timer.elapsed(), kWindowMessageTimeoutMs + 30000);
    EXPECT_EQ(StoredVersion(u"attachment"_s), u"1"_s);
}

struct CancelCase
{
    const char* name;
    QString listMethod; // the stand-in writes "Canceled" = 1 while it answers this call
    QString kind;
    QString table;
    QString nextMethod; // the first call that must not come
    int exitCode;
};

// Cases show by name in test lists.
void PrintTo(const CancelCase& value, std::ostream* out)
{
    *out << value.name;
}

class TidewellCancelTest : public TidewellSyncTest, public testing::WithParamInterface<CancelCase>
{
};

// The explorer's "Stop Sync" arrives while the kind's list is fetched: the kind applies nothing and
// keeps its version, and the sync ends, with -10 unless the kind was the last one.
TEST_P(TidewellCancelTest, CancelInsideAKindStoresNothingOfIt)
{
    const CancelCase& cancel = GetParam();
    CreateAccount(true);
    // The value file as the registry writes it, for the stand-in to put in place.
    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, true));
    const QString valueFile = home_.Path() + u"registry/software/korvane/nuovault/canceled.v"_s;
    const QByteArray canceled = ReadFile(valueFile);
    ASSERT_FALSE(canceled.isEmpty()) << "no value file at " << valueFile.toStdString();
    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, false));
    ASSERT_TRUE(server_.Inject(cancel.listMethod,
        { { u"write_file"_s, QJsonArray { valueFile, QString::fromLatin1(canceled.toBase64()) } } }));

    EXPECT_EQ(Run(), cancel.exitCode);
    EXPECT_TRUE(Query(u"SELECT * FROM %1"_s.arg(cancel.table)).isEmpty());
    EXPECT_EQ(StoredVersion(cancel.kind), QString());
    EXPECT_EQ(StoredVersion(u"tag_group"_s), u"1"_s);
    EXPECT_FALSE(Methods(server_.Requests()).contains(cancel.nextMethod));
    EXPECT_FALSE(GetRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, true));
    const Lines messages = DescribeMessages(details_, {});
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.back(), "NuoPadSyncEnd 0 0");
    EXPECT_EQ(messages[messages.size() - 2] == "NuoPadSyncProgress 100 100", cancel.exitCode == SyncExitSuccess);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TidewellCancelTest,
    testing::Values(
        CancelCase { "Tags", u"tag.getList"_s, u"tag"_s, u"NUO_TAG"_s, u"style.getList"_s, SyncExitCanceled },
        CancelCase { "Attachments", u"attachment.getList"_s, u"attachment"_s, u"NUO_DOCUMENT_ATTACHMENT"_s,
            u"attachment.getData"_s, SyncExitSuccess }),
    [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

TEST_F(TidewellSyncTest, ServerDeletionsOfEveryKindRemoveRowsAndFiles)
{
    CreateAccount(true);
    ASSERT_EQ(Run(), SyncExitSuccess);
    ASSERT_TRUE(QFile::exists(DataFile()));
    ASSERT_TRUE(QFile::exists(AttachmentFile()));

    // The document goes first, so removing its tags and style re-stamps nothing.
    const QStringList deletions[] = { { u"d1"_s, u"document"_s }, { u"a1"_s, u"attachment"_s }, { u"s1"_s, u"style"_s },
        { u"t1"_s, u"tag"_s }, { u"t2"_s, u"tag"_s }, { u"g1"_s, u"tag_group"_s } };
    QJsonObject kb = server_.KnowledgeBase();
    QJsonArray deleted = kb.value(u"deleted"_s).toArray();
    int version = 10;
    for (const QStringList& deletion : deletions) {
        deleted.append(QJsonObject { { u"deleted_guid"_s, deletion[0] }, { u"guid_type"_s, deletion[1] },
            { u"dt_deleted"_s, QJsonObject { { u"datetime"_s, u"20100101T10:00:00"_s } } },
            { u"version"_s, version++ } });
    }
    kb.insert(u"deleted"_s, deleted);
    // The server lists the deleted objects no more.
    const std::pair<QString, QString> lists[] = { { u"documents"_s, u"document_guid"_s },
        { u"attachments"_s, u"attachment_guid"_s }, { u"styles"_s, u"style_guid"_s }, { u"tags"_s, u"tag_guid"_s },
        { u"tag_groups"_s, u"tag_group_guid"_s } };
    for (const auto& [list, guidMember] : lists) {
        QJsonArray kept;
        for (const QJsonValue& item : kb.value(list).toArray()) {
            const QString guid = item.toObject().value(guidMember).toString();
            if (std::none_of(std::begin(deletions), std::end(deletions),
                    [&guid](const QStringList& deletion) { return deletion[0] == guid; }))
                kept.append(item);
        }
        kb.insert(list, kept);
    }
    ASSERT_TRUE(server_.Load(kb));

    EXPECT_EQ(Run(), SyncExitSuccess);
    EXPECT_TRUE(Query(u"SELECT * FROM NUO_DOCUMENT"_s).isEmpty());
    EXPECT_TRUE(Query(u"SELECT * FROM NUO_DOCUMENT_ATTACHMENT"_s).isEmpty());
    EXPECT_TRUE(Query(u"SELECT * FROM NUO_STYLE"_s).isEmpty());
    EXPECT_TRUE(Query(u"SELECT * FROM NUO_TAG_GROUP"_s).isEmpty());
    EXPECT_EQ(Query(u"SELECT TAG_GUID FROM NUO_TAG ORDER BY TAG_GUID"_s), (QStringList { u"t3"_s, u"t4"_s, u"t5"_s }));
    // Deletions from the server are not offered back to it.
    EXPECT_TRUE(Query(u"SELECT * FROM NUO_DELETED_GUID"_s).isEmpty());
    EXPECT_EQ(StoredVersion(u"deleted_guid"_s), u"15"_s);
    EXPECT_FALSE(QFile::exists(DataFile()));
    EXPECT_FALSE(QFile::exists(AttachmentFile()));
}

TEST_F(TidewellSyncTest, WithoutDownloadAllNoDataIsFetchedOrWritten)
{
    CreateAccount(false);
    EXPECT_EQ(Run(), SyncExitSuccess);
    const QList<RecordedRequest> requests = server_.Requests();
    const QJsonObject getData = CallsOf(requests, u"document.getData"_s).value(0).Struct();
    EXPECT_TRUE(getData.value(u"document_info"_s).toBool());
    EXPECT_FALSE(getData.value(u"document_data"_s).toBool());
    for (const RecordedRequest& call : CallsOf(requests, u"attachment.getData"_s))
        EXPECT_FALSE(call.Struct().value(u"attachment_data"_s).toBool());
    EXPECT_EQ(DocumentVersion(u"d1"_s), u"1"_s);
    EXPECT_EQ(Query(u"SELECT ATTACHMENT_GUID FROM NUO_DOCUMENT_ATTACHMENT"_s), QStringList { u"a1"_s });
    EXPECT_FALSE(QFile::exists(DataFile()));
    EXPECT_FALSE(QFile::exists(AttachmentFile()));
}

TEST_F(TidewellSyncTest, LocalDocumentChangeIsPostedAndTakesTheServersVersion)
{
    CreateAccount(true);
    ASSERT_EQ(Run(), SyncExitSuccess);
    const QByteArray changed = ReadFile(QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py"));
    EditAsTheExplorerDoes(changed);
    ASSERT_EQ(DocumentVersion(u"d1"_s), u"-1"_s);

    server_.Clear();
    EXPECT_EQ(Run(), SyncExitSuccess);
    const QStringList methods = Methods(server_.Requests());
    const qsizetype posted = methods.indexOf(u"document.postData"_s);
    ASSERT_GE(posted, 0);
    EXPECT_GT(posted, methods.indexOf(u"document.downloadList"_s));
    EXPECT_LT(posted, methods.indexOf(u"attachment.getList"_s));
    const QJsonObject document
        = CallsOf(server_.Requests(), u"document.postData"_s).value(0).Struct().value(u"document"_s).toObject();
    EXPECT_EQ(document.value(u"document_guid"_s).toString(), u"d1"_s);
    EXPECT_TRUE(document.value(u"document_data"_s).toBool());
    EXPECT_EQ(Base64Member(document, u"document_zip_data"_s), changed);
    EXPECT_EQ(DocumentVersion(u"d1"_s), ServerDocumentVersion(server_, u"d1"_s));
    EXPECT_EQ(ServerDocumentData(), changed);
    EXPECT_EQ(ReadFile(DataFile()), changed);
}

// "Download all data" ticked after a first sync without it: the next sync fetches every missing data
// file, and the explorer's window follows it as it follows any download.
TEST_F(TidewellSyncTest, DownloadAllTurnedOnFetchesEveryMissingFileWithProgress)
{
    CreateAccount(false);
    ASSERT_EQ(Run(), SyncExitSuccess);
    ASSERT_FALSE(QFile::exists(DataFile()));
    {
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(folder_));
        ASSERT_TRUE(database.SetDownloadAll(true));
    }
    const size_t firstRun = details_.Messages().size();

    EXPECT_EQ(Run(), SyncExitSuccess);
    EXPECT_EQ(ReadFile(DataFile()), ServerDocumentData());
    EXPECT_EQ(ReadFile(AttachmentFile()), "first entry");
    qint32 phase = -1;
    QStringList progress;
    const std::vector<WindowMessage> messages = details_.Messages();
    for (auto message = messages.cbegin() + qsizetype(firstRun); message != messages.cend(); ++message) {
        SyncStatusPacket packet;
        if (message->type != WindowMessage::Type::CopyData
            || !ParseSyncStatusPacket(message->dataKind, message->data, packet))
            continue;
        if (packet.kind == SyncStatusKind::Phase)
            phase = packet.a;
        else if (packet.kind == SyncStatusKind::ItemProgress && phase == 7)
            progress.append(u"items %1/%2"_s.arg(packet.b).arg(packet.c));
        else if (packet.kind == SyncStatusKind::TransferProgress && phase == 7 && packet.b == packet.c && packet.c > 0)
            progress.append(u"bytes"_s);
        else if (packet.kind == SyncStatusKind::Status && phase == 7 && packet.text == u"Welcome"_s)
            progress.append(packet.text);
    }
    progress.removeDuplicates();
    EXPECT_EQ(progress.filter(u"items"_s).last(), u"items 1/1"_s);
    EXPECT_TRUE(progress.contains(u"Welcome"_s));
    EXPECT_TRUE(progress.contains(u"bytes"_s));
}

// A note made here and not uploaded yet at "/index.db/", and the server's document of the same name
// at "/index_db/": both locations lead to one folder on disk. The server's document gets a file of
// its own there, and the note keeps its text here and on the server.
TEST_F(TidewellSyncTest, ANoteNotUploadedKeepsItsFileBesideAServerDocumentInTheSameFolder)
{
    QJsonObject kb = server_.KnowledgeBase();
    QJsonArray documents = kb.value(u"documents"_s).toArray();
    QJsonObject welcome = documents.at(0).toObject();
    welcome[u"document_category"_s] = u"/index_db/"_s;
    documents.replace(0, welcome);
    kb[u"documents"_s] = documents;
    ASSERT_TRUE(server_.Load(kb));
    CreateAccount(true);
    const QByteArray mine = ReadFile(QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py"));
    const QString noteFile = folder_ + u"index_db/Welcome.ouz"_s;
    DocumentRecord note;
    {
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(folder_));
        ASSERT_TRUE(database.CreateDocumentShort(u"Mine"_s, u"Welcome.ouz"_s, u"/index.db/"_s, {}, note));
        ASSERT_EQ(database.GetDocumentFileName(note), noteFile);
        ASSERT_TRUE(QDir().mkpath(folder_ + u"index_db"_s));
        home_.WriteFile(QDir(home_.Path()).relativeFilePath(noteFile), mine);
        ASSERT_TRUE(database.UpdateDocumentData(note, noteFile));
        database.Close();
    }

    EXPECT_EQ(Run(), SyncExitSuccess);
    EXPECT_EQ(ReadFile(noteFile), mine);
    EXPECT_EQ(ReadFile(folder_ + u"index_db/Welcome_2.ouz"_s), ServerDocumentData());
    const QList<RecordedRequest> posts = CallsOf(server_.Requests(), u"document.postData"_s);
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject posted = posts.at(0).Struct().value(u"document"_s).toObject();
    EXPECT_EQ(posted.value(u"document_guid"_s).toString(), note.guid);
    EXPECT_EQ(Base64Member(posted, u"document_zip_data"_s), mine);
    EXPECT_EQ(Base64Member(ServerObject(u"documents"_s, u"document_guid"_s, note.guid), u"document_zip_data"_s), mine);
    EXPECT_EQ(DocumentVersion(note.guid), ServerDocumentVersion(server_, note.guid));
}

// How the explorer's edit of d1 meets the run that sends it.
enum class EditWay
{
    // While the run waits for the server's newer copy of d1.
    WhileItsNewerCopyIsFetched,
    // While the run waits for the reply for d1, which names another document.
    WhileAReplyNamesAnotherDocument,
    // Before the run, which brings d1 moved to another folder on the server.
    BeforeTheServerMovesIt,
};

struct EditCase
{
    const char* name;
    EditWay way;
    bool downloadAll;
    // The server keeps the post; otherwise it answers it with success but lists its earlier copy
    // still, as a replica behind or a write lost.
    bool serverKeepsThePost;
};

// A note changed in the explorer in the run that sends it: the change stays, file and row, and goes
// up once. Whether or not the server keeps the post, the run never puts the copy the edit replaced
// in its place, nor does the next one; the row takes the server's version once the server lists
// the post.
class TidewellEditDuringSyncTest : public TidewellSyncTest, public testing::WithParamInterface<EditCase>
{
};

TEST_P(TidewellEditDuringSyncTest, TheEditSurvivesAndGoesUpOnce)
{
    const EditCase& c = GetParam();
    CreateAccount(c.downloadAll);
    ASSERT_EQ(Run(), SyncExitSuccess);
    QJsonObject changed = ServerObject(u"documents"_s, u"document_guid"_s, u"d1"_s);
    if (c.way == EditWay::BeforeTheServerMovesIt) {
        changed[u"document_category"_s] = u"/Archive/"_s;
        changed[u"info_md5"_s] = u"info-2"_s;
    } else {
        changed[u"document_title"_s] = u"Renamed"_s;
        changed[u"info_md5"_s] = u"info-2"_s;
        changed[u"data_md5"_s] = u"data-2"_s;
        changed[u"document_zip_data"_s]
            = QJsonObject { { u"zip"_s, QJsonArray { QJsonArray { u"index.html"_s, u"the server's page"_s } } } };
    }
    changed[u"version"_s] = 20;
    ASSERT_TRUE(server_.Add(u"documents"_s, { changed }));
    const QByteArray replaced = ServerDocumentData();
    server_.Clear();
    if (!c.serverKeepsThePost) {
        ASSERT_TRUE(server_.Inject(u"document.postData"_s,
            { { u"body"_s,
                u"<?xml version=\"1.0\"?><methodResponse><params><param><value><struct></struct></value>"
                u"</param></params></methodResponse>"_s } },
            1, 0));
    }
    const QByteArray edited = ReadFile(QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py"));
    QJsonObject hold { { u"hold"_s, u"d1"_s } };
    if (c.way == EditWay::WhileAReplyNamesAnotherDocument)
        hold.insert(u"members"_s, QJsonObject { { u"document_guid"_s, u"d2"_s } });
    const QString md5Query = u"SELECT DOCUMENT_DATA_MD5 FROM NUO_DOCUMENT WHERE DOCUMENT_GUID = 'd1'"_s;
    QStringList editedMD5;
    if (c.way == EditWay::BeforeTheServerMovesIt) {
        EditAsTheExplorerDoes(edited);
        editedMD5 = Query(md5Query);
    } else {
        ASSERT_TRUE(server_.Inject(u"document.getData"_s, hold));
    }

    QProcess process;
    TidewellHome::Start(process, { u"/DatabasePath="_s + folder_ });
    if (c.way != EditWay::BeforeTheServerMovesIt) {
        ASSERT_TRUE(server_.WaitUntilHeld(u"d1"_s));
        EditAsTheExplorerDoes(edited);
        editedMD5 = Query(md5Query);
        ASSERT_TRUE(server_.Release(u"d1"_s));
    }
    const int exitCode = TidewellHome::Finish(process, 120000).exitCode;
    EXPECT_EQ(exitCode, c.way == EditWay::WhileAReplyNamesAnotherDocument ? SyncExitFailed : SyncExitSuccess);

    const QString file
        = c.way == EditWay::BeforeTheServerMovesIt ? folder_ + u"Archive/Welcome.ouz"_s : DataFile();
    const auto edit = [&] {
        EXPECT_EQ(ReadFile(file), edited);
        EXPECT_EQ(Query(md5Query), editedMD5);
    };
    edit();
    if (c.way == EditWay::WhileItsNewerCopyIsFetched) {
        EXPECT_EQ(Query(u"SELECT DOCUMENT_TITLE FROM NUO_DOCUMENT WHERE DOCUMENT_GUID = 'd1'"_s),
            QStringList { u"Renamed"_s });
    }
    const QList<RecordedRequest> posts = CallsOf(server_.Requests(), u"document.postData"_s);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_TRUE(posts.at(0).Struct().value(u"document"_s).toObject().value(u"document_data"_s).toBool());
    if (c.serverKeepsThePost) {
        EXPECT_EQ(ServerDocumentData(), edited);
        EXPECT_EQ(DocumentVersion(u"d1"_s), ServerDocumentVersion(server_, u"d1"_s));
    } else {
        EXPECT_EQ(ServerDocumentData(), replaced);
        EXPECT_EQ(DocumentVersion(u"d1"_s), u"0"_s);
    }

    // The next run: the server's listing of the copy the edit replaced, come again after a failed
    // reply, is not taken for a later one.
    server_.Clear();
    Run();
    edit();
    EXPECT_TRUE(CallsOf(server_.Requests(), u"document.postData"_s).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tidewell, TidewellEditDuringSyncTest,
    testing::Values(EditCase { "FetchedWithAllData", EditWay::WhileItsNewerCopyIsFetched, true, true },
        EditCase { "FetchedOnDemand", EditWay::WhileItsNewerCopyIsFetched, false, true },
        EditCase { "FetchedPostNotKept", EditWay::WhileItsNewerCopyIsFetched, true, false },
        EditCase { "AnotherDocumentsReplyPostNotKept", EditWay::WhileAReplyNamesAnotherDocument, true, false },
        EditCase { "MovedPostKept", EditWay::BeforeTheServerMovesIt, true, true },
        EditCase { "MovedPostNotKept", EditWay::BeforeTheServerMovesIt, true, false }),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(TidewellSyncTest, SingleDownloadWritesOnlyTheDataFile)
{
    CreateAccount(false);
    ASSERT_EQ(Run(), SyncExitSuccess);
    ASSERT_FALSE(QFile::exists(DataFile()));
    const QString database = folder_ + u"index.db"_s;
    const QStringList dump = QueryDatabase(database, u"SELECT * FROM sqlite_master"_s)
        + Query(u"SELECT * FROM NUO_DOCUMENT"_s) + Query(u"SELECT * FROM NUO_META"_s)
        + Query(u"SELECT * FROM NUO_DOCUMENT_ATTACHMENT"_s) + Query(u"SELECT * FROM NUO_DOCUMENT_PARAM"_s)
        + Query(u"SELECT * FROM NUO_DOCUMENT_TAG"_s);
    const QStringList files = FileListing(folder_);

    server_.Clear();
    EXPECT_EQ(Run({ u"/ObjectGUID=d1"_s, u"/ObjectType=Document"_s }), SyncExitSuccess);
    EXPECT_EQ(ReadFile(DataFile()), ServerDocumentData());
    const QStringList methods = Methods(server_.Requests());
    EXPECT_EQ(methods, (QStringList { u"accounts.clientLogin"_s, u"document.getData"_s, u"accounts.clientLogout"_s }));
    const QJsonObject getData = server_.Requests().value(1).Struct();
    EXPECT_FALSE(getData.value(u"document_info"_s).toBool());
    EXPECT_TRUE(getData.value(u"document_data"_s).toBool());
    EXPECT_FALSE(getData.value(u"document_param"_s).toBool());

    const QStringList dumpAfter = QueryDatabase(database, u"SELECT * FROM sqlite_master"_s)
        + Query(u"SELECT * FROM NUO_DOCUMENT"_s) + Query(u"SELECT * FROM NUO_META"_s)
        + Query(u"SELECT * FROM NUO_DOCUMENT_ATTACHMENT"_s) + Query(u"SELECT * FROM NUO_DOCUMENT_PARAM"_s)
        + Query(u"SELECT * FROM NUO_DOCUMENT_TAG"_s);
    EXPECT_EQ(dumpAfter, dump);
    QStringList filesAfter = FileListing(folder_);
    filesAfter.removeIf([](const QString& line) { return line.startsWith(u"My Notes/Welcome.ouz "_s); });
    // The database file may be rewritten in place by the open; only its contents count.
    const auto withoutDatabase = [](QStringList listing) {
        listing.removeIf([](const QString& line) { return line.startsWith(u"index.db"_s); });
        return listing;
    };
    EXPECT_EQ(withoutDatabase(filesAfter), withoutDatabase(files));
}

TEST_F(TidewellSyncTest, SingleDownloadOfAnUnknownObjectFailsWithoutFetching)
{
    CreateAccount(false);
    ASSERT_EQ(Run(), SyncExitSuccess);
    server_.Clear();
    EXPECT_EQ(Run({ u"/ObjectGUID=nowhere"_s, u"/ObjectType=document"_s }), SyncExitFailed);
    EXPECT_EQ(Methods(server_.Requests()), (QStringList { u"accounts.clientLogin"_s, u"accounts.clientLogout"_s }));
    EXPECT_TRUE(home_.LogMessages().contains(u"Document does not exists: nowhere"_s));
}

// What the explorer's window hears: the phases in order, every log line of the log file, the
// item counts, and the end of a successful run.
TEST_F(TidewellSyncTest, SyncDetailsWindowHearsTheWholeRun)
{
    CreateAccount(true);
    home_.SetCountPerPage(2);
    // A failed page makes log lines, and fails the run.
    ASSERT_TRUE(server_.Inject(u"tag.getList"_s, { { u"fault"_s, QJsonArray { 500, u"busy"_s } } }, 2));
    EXPECT_EQ(Run(), SyncExitFailed);

    const Lines all = DescribeMessages(details_,
        { SyncStatusKind::Log, SyncStatusKind::Status, SyncStatusKind::ItemProgress, SyncStatusKind::TransferProgress,
            SyncStatusKind::Phase });
    for (const std::string& line : all)
        EXPECT_EQ(line.find("(bad size or tail)"), std::string::npos) << line;
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.front(), "NuoPadSyncBegin 0 0");
    EXPECT_NE(all[all.size() - 2], "NuoPadSyncProgress 100 100");
    EXPECT_EQ(all.back(), "NuoPadSyncEnd 0 0");

    std::vector<qint32> phases;
    QStringList logTexts;
    QStringList statusTexts;
    Lines tagItems;
    qint32 phase = -1;
    for (const WindowMessage& message : details_.Messages()) {
        SyncStatusPacket packet;
        if (message.type != WindowMessage::Type::CopyData
            || !ParseSyncStatusPacket(message.dataKind, message.data, packet))
            continue;
        // The text as sent: UTF-16LE from byte 12 up to its terminator.
        const QByteArray bytes = message.data.mid(12, message.data.size() - 18);
        const QString sent = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        switch (packet.kind) {
        case SyncStatusKind::Phase:
            phase = packet.a;
            phases.push_back(packet.a);
            break;
        case SyncStatusKind::Log:
            // The file holds each line with its line breaks as blanks.
            logTexts.append(QString(sent).replace(u'\r', u' ').replace(u'\n', u' '));
            break;
        case SyncStatusKind::Status:
            statusTexts.append(sent);
            break;
        case SyncStatusKind::ItemProgress:
            if (phase == 5)
                tagItems.push_back(u"%1/%2"_s.arg(packet.b).arg(packet.c).toStdString());
            break;
        default:
            break;
        }
    }
    EXPECT_EQ(phases, (std::vector<qint32> { 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_FALSE(logTexts.isEmpty());
    EXPECT_EQ(logTexts, home_.LogMessages());
    // Counts are thinned out, but the last one always arrives.
    ASSERT_FALSE(tagItems.empty());
    EXPECT_EQ(tagItems.back(), "2/2");
    EXPECT_TRUE(statusTexts.contains(u"Start Version: 0"_s));
    EXPECT_TRUE(statusTexts.contains(u"Start Version: 3"_s));
}

} // namespace
