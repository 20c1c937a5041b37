// Posting documents changed here: the parts newer here go out, the server (Python) receives the
// local file's bytes, a posted document is marked sent, and one changed again meanwhile is not.
#include "common/Md5.h"
#include "common/StringResources.h"
#include "sync/DocumentData.h"
#include "sync/DocumentUpload.h"
#include "sync/HttpClient.h"
#include "sync/SyncEngine.h"
#include "sync/ServerSession.h"
#include "sync/tests/DocumentSyncFixture.h"

#include <QDateTime>
#include <QProcess>

#include <functional>
#include <utility>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const StringResource kStrings[] = { { kUploadDocumentStringId, kUploadDocumentText } };

class DocumentUploadTest : public DocumentSyncFixture
{
protected:
    void SetUp() override
    {
        DocumentSyncFixture::SetUp();
        SetStringResources(kStrings);
        ASSERT_TRUE(SetCanceled(false));
    }

    void TearDown() override
    {
        SetCanceled(false);
        SetStringResources({});
    }

    // The server's d1 stored here as a sync leaves it, then its data file edited here.
    void StoreAndEditSample(const QByteArray& edited)
    {
        ASSERT_TRUE(Serve({ ServerDocument() }));
        DocumentList documents;
        ASSERT_TRUE(kb->GetDocumentList(200, 0, documents));
        ASSERT_TRUE(UpdateLocalDocument(documents.at(0), events, database, *kb, true));
        DocumentRecord record = StoredDocument();
        ASSERT_TRUE(WriteFile(database.GetDocumentFileName(record), edited));
        ASSERT_TRUE(database.UpdateDocumentData(record, database.GetDocumentFileName(record)));
        server.Clear();
        GetTestEnvironment().ClearLog();
    }

    // A note made here, with a tag, a param and a data file.
    DocumentRecord CreateNote(const QString& title, const QByteArray& data)
    {
        DocumentRecord record;
        EXPECT_TRUE(database.CreateDocumentShort(title, title + u".ouz"_s, u"/My Notes/"_s, QString(), record));
        EXPECT_TRUE(database.SetDocumentTags(record, { u"t9"_s }));
        EXPECT_TRUE(database.SetDocumentParam(record, u"Color"_s, u"blue"_s, true));
        const QString path = database.GetDocumentFileName(record);
        EXPECT_TRUE(WriteFile(path, data));
        EXPECT_TRUE(database.UpdateDocumentData(record, path));
        return record;
    }

    qint64 StoredVersion(const QString& guid)
    {
        DocumentRecord record;
        EXPECT_TRUE(database.DocumentFromGuid(guid, record));
        return record.version;
    }

    // The posted "document" struct of each postData request, in order.
    QList<QJsonObject> Posts()
    {
        QList<QJsonObject> posts;
        for (const QJsonObject& request : Requests(u"document.postData"_s))
            posts.append(request.value(u"document"_s).toObject());
        return posts;
    }

    static QString PostedParts(const QJsonObject& post)
    {
        QString parts;
        for (const char* name : { "document_info", "document_data", "document_param" })
            parts += post.value(QLatin1StringView(name)).toBool() ? u'1' : u'0';
        return parts;
    }

    QJsonObject ServerDocumentNamed(const QString& guid)
    {
        for (const QJsonValue& item : server.KnowledgeBase().value(u"documents"_s).toArray()) {
            if (item.toObject().value(u"document_guid"_s).toString() == guid)
                return item.toObject();
        }
        return {};
    }
};

TEST_F(DocumentUploadTest, ChangedDocumentsArePostedWithTheirNewerPartsAndMarkedSent)
{
    StoreAndEditSample("edited \0 data"_ba);
    const DocumentRecord note = CreateNote(u"New note"_s, "new note \r\n data"_ba);

    ASSERT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));

    const QList<QJsonObject> lists = Requests(u"document.downloadList"_s);
    ASSERT_EQ(lists.size(), 1);
    QStringList asked = lists[0].value(u"document_guids"_s).toVariant().toStringList();
    asked.sort();
    QStringList expected { u"d1"_s, note.guid };
    expected.sort();
    EXPECT_EQ(asked, expected);

    QMap<QString, QString> parts;
    for (const QJsonObject& post : Posts())
        parts.insert(post.value(u"document_guid"_s).toString(), PostedParts(post));
    EXPECT_EQ(parts, (QMap<QString, QString> { { u"d1"_s, u"010"_s }, { note.guid, u"111"_s } }));

    EXPECT_EQ(ServerZip(), "edited \0 data"_ba);
    EXPECT_EQ(
        ServerBytes(u"documents"_s, u"document_guid"_s, note.guid, u"document_zip_data"_s), "new note \r\n data"_ba);
    const QJsonObject stored = ServerDocumentNamed(note.guid);
    EXPECT_EQ(stored.value(u"document_title"_s).toString(), u"New note"_s);
    EXPECT_EQ(stored.value(u"document_tags"_s).toArray(), QJsonArray({ u"t9"_s }));
    const QJsonArray params = stored.value(u"document_params"_s).toArray();
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(params[0].toObject().value(u"param_value"_s).toString(), u"blue"_s);

    EXPECT_EQ(StoredVersion(u"d1"_s), 0);
    EXPECT_EQ(StoredVersion(note.guid), 0);
    DocumentList modified;
    ASSERT_TRUE(database.GetModifiedDocuments(modified));
    EXPECT_TRUE(modified.isEmpty());
}

// The server's clock runs ahead: the edit made here is older than the server's stamp of the copy it
// changed, which has not changed since.
TEST_F(DocumentUploadTest, AnEditOfTheServersUnchangedCopyIsPostedWhateverTheClocksSay)
{
    StoreAndEditSample("edited");
    ASSERT_TRUE(ChangeStoredDocument([](DocumentRecord& d) { d.dataModified = kEarlier; }));

    ASSERT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    const QList<QJsonObject> posts = Posts();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(PostedParts(posts[0]), u"010"_s);
    EXPECT_EQ(ServerZip(), "edited");
    EXPECT_EQ(StoredVersion(u"d1"_s), 0);
}

// Changed on both sides, the server's later: the edit is not sent, and the document is not marked
// sent until the server's data has taken its place.
TEST_F(DocumentUploadTest, APartTheServerChangedLaterWaitsForTheServersToReplaceIt)
{
    StoreAndEditSample("edited");
    ASSERT_TRUE(ChangeStoredDocument([](DocumentRecord& d) { d.dataModified = kEarlier; }));
    QJsonObject document = ServerDocument();
    document[u"data_md5"_s] = u"data-2"_s;
    document[u"dt_data_modified"_s] = Time("20100101T00:00:00");
    document[u"document_zip_data"_s]
        = QJsonObject { { u"zip"_s, QJsonArray { QJsonArray { u"index.html"_s, u"theirs"_s } } } };
    document[u"version"_s] = 2;
    ASSERT_TRUE(Serve({ document }));
    const QByteArray theirs = ServerZip();

    ASSERT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    ASSERT_EQ(Posts().size(), 1);
    EXPECT_EQ(PostedParts(Posts()[0]), u"000"_s);
    EXPECT_EQ(ServerZip(), theirs);
    EXPECT_EQ(StoredVersion(u"d1"_s), -1);

    DocumentList listed;
    ASSERT_TRUE(kb->GetDocumentList(200, 0, listed));
    ASSERT_TRUE(UpdateLocalDocument(listed.at(0), events, database, *kb, true));
    EXPECT_EQ(FileBytes(database.GetDocumentFileName(StoredDocument())), theirs);
    server.Clear();
    ASSERT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    EXPECT_TRUE(Posts().isEmpty());
    EXPECT_EQ(StoredVersion(u"d1"_s), 0);
}

// A data file written but not stamped, or changed behind its row's back, holds other data than its
// row says: it waits until they agree.
TEST_F(DocumentUploadTest, DataIsPostedOnlyWhenTheFileHoldsTheRowsData)
{
    StoreAndEditSample("edited");
    const QString path = database.GetDocumentFileName(StoredDocument());
    ASSERT_TRUE(WriteFile(path, "written later"));

    EXPECT_FALSE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    EXPECT_TRUE(Posts().isEmpty());
    EXPECT_TRUE(Logged(u"Welcome is not uploaded: its data file %1 holds data of MD5 %2, its row says %3"_s.arg(
        path, FormatMD5Words("written later"), FormatMD5Words("edited"))));
    EXPECT_EQ(StoredVersion(u"d1"_s), -1);

    DocumentRecord record = StoredDocument();
    ASSERT_TRUE(database.UpdateDocumentData(record, path));
    ASSERT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    EXPECT_EQ(ServerZip(), "written later");
    EXPECT_EQ(StoredVersion(u"d1"_s), 0);
}

// The replies a second install takes are bounded: what goes up must fit one. The data reply limit
// is lowered so that small files reach it.
class UploadBoundTest : public DocumentUploadTest
{
protected:
    void SetUp() override
    {
        SetDefaultHttpReplyLimits({ 4096, 40000 });
        DocumentUploadTest::SetUp();
        ASSERT_TRUE(Serve({}));
    }

    void TearDown() override
    {
        SetDefaultHttpReplyLimits({});
        DocumentUploadTest::TearDown();
    }

    // A zip archive of exactly that many bytes, as Python's zipfile writes one: a data file.
    static QByteArray ZipOfSize(qint64 bytes)
    {
        QProcess python;
        python.start(QStringLiteral(NUO_PYTHON),
            { u"-c"_s,
                u"import io, os, sys, zipfile\n"
                u"out = io.BytesIO()\n"
                u"with zipfile.ZipFile(out, 'w', zipfile.ZIP_STORED) as z:\n"
                u"    z.writestr(zipfile.ZipInfo('a'), os.urandom(int(sys.argv[1]) - 100))\n"
                u"sys.stdout.buffer.write(out.getvalue())\n"_s,
                QString::number(bytes) });
        EXPECT_TRUE(python.waitForFinished(60000));
        const QByteArray zip = python.readAllStandardOutput();
        EXPECT_EQ(zip.size(), bytes);
        return zip;
    }
};

TEST_F(UploadBoundTest, TheLargestDataFileThatCanComeBackGoesUpAndOneByteMoreWaits)
{
    // The refusal names the largest size that can come back.
    const DocumentRecord large = CreateNote(u"Large"_s, QByteArray(40000, 'x'));
    EXPECT_FALSE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    EXPECT_TRUE(Posts().isEmpty());
    const QRegularExpressionMatch match
        = QRegularExpression(u"^Large is not uploaded: its data file holds 40000 bytes, and no more than (\\d+) can "
                             u"be downloaded again$"_s)
              .match(GetTestEnvironment().LogLines().filter(u"Large is not"_s).value(0));
    ASSERT_TRUE(match.hasMatch()) << GetTestEnvironment().LogLines().join(u'\n').toStdString();
    const qint64 largest = match.captured(1).toLongLong();
    ASSERT_GT(largest, 20000);

    const QByteArray fits = ZipOfSize(largest);
    const DocumentRecord note = CreateNote(u"Fits"_s, fits);
    DocumentRecord grown;
    ASSERT_TRUE(database.DocumentFromGuid(large.guid, grown));
    const QString largePath = database.GetDocumentFileName(grown);
    ASSERT_TRUE(WriteFile(largePath, QByteArray(largest + 1, 'x')));
    ASSERT_TRUE(database.UpdateDocumentData(grown, largePath));
    server.Clear();
    GetTestEnvironment().ClearLog();

    EXPECT_FALSE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    ASSERT_EQ(Posts().size(), 1);
    EXPECT_EQ(Posts()[0].value(u"document_guid"_s).toString(), note.guid);
    EXPECT_TRUE(Logged(u"Large is not uploaded: its data file holds %1 bytes"_s.arg(largest + 1)));
    EXPECT_EQ(StoredVersion(large.guid), -1);

    // A second install of the account fetches it whole.
    AccountDatabase other;
    ASSERT_TRUE(other.CreateFolder(root.path() + u"/other/"_s));
    DocumentList listed;
    ASSERT_TRUE(kb->GetDocumentList(200, 0, listed));
    ASSERT_EQ(listed.size(), 1);
    ASSERT_TRUE(UpdateLocalDocument(listed.at(0), events, other, *kb, true));
    EXPECT_EQ(FileBytes(other.GetDocumentFileNameByGuid(note.guid)), fits);
    other.Close();
}

// Plays the explorer: once the server has the post, it changes the document through a
// connection of its own, before the upload marks it sent.
class ChangeDuringPost final : public ProgressSink
{
public:
    ChangeDuringPost(StandInServer& server, const QString& databasePath)
        : server_(server)
        , databasePath_(databasePath)
    { }

    int OnTransferProgress(quint32, quint32) override
    {
        if (!armed || changed)
            return 0;
        bool posted = false;
        for (const RecordedRequest& request : server_.Requests())
            posted = posted || request.method == u"document.postData"_s;
        if (!posted)
            return 0;
        IndexBase explorer;
        DocumentRecord record;
        changed = explorer.Open(databasePath_, u"Deleted Items"_s) && explorer.DocumentFromGuid(u"d1"_s, record);
        record.title = u"Changed meanwhile"_s;
        changed = changed && explorer.UpdateDocumentInfo(record);
        return 0;
    }

    bool armed = false;
    bool changed = false;

private:
    StandInServer& server_;
    QString databasePath_;
};

TEST_F(DocumentUploadTest, AChangeMadeWhileThePostRunsStaysALocalChange)
{
    ChangeDuringPost explorer(server, account + u"index.db"_s);
    sink = &explorer;
    StoreAndEditSample("edited");

    explorer.armed = true;
    ASSERT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    ASSERT_TRUE(explorer.changed);
    EXPECT_EQ(Posts().size(), 1);
    EXPECT_EQ(StoredVersion(u"d1"_s), -1);

    server.Clear();
    ASSERT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    ASSERT_EQ(Posts().size(), 1);
    EXPECT_EQ(PostedParts(Posts()[0]), u"100"_s);
    EXPECT_EQ(ServerDocumentNamed(u"d1"_s).value(u"document_title"_s).toString(), u"Changed meanwhile"_s);
    EXPECT_EQ(StoredVersion(u"d1"_s), 0);
}

// After the post the row is marked sent; asked for by GUID, a page of GUIDs at a time, the server's
// record gives it the server's version when it holds the row's parts. One whose parts differ is left
// as it is: the server's change comes with the list.
TEST_F(DocumentUploadTest, SentDocumentsTakeTheServersVersionByGuid)
{
    StoreAndEditSample("edited");
    const DocumentRecord note = CreateNote(u"New note"_s, "new note");
    ASSERT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    ASSERT_EQ(StoredVersion(u"d1"_s), 0);
    ASSERT_EQ(StoredVersion(note.guid), 0);
    QJsonObject retitled = ServerDocumentNamed(note.guid);
    retitled[u"document_title"_s] = u"Retitled there"_s;
    retitled[u"info_md5"_s] = u"info-there"_s;
    retitled[u"version"_s] = 40;
    ASSERT_TRUE(server.Add(u"documents"_s, { retitled }));
    server.Clear();

    ASSERT_TRUE(TakeServerVersionsOfSentDocuments(events, database, *kb, 1));
    EXPECT_EQ(Requests(u"document.downloadList"_s).size(), 2);
    EXPECT_TRUE(Posts().isEmpty());
    EXPECT_EQ(StoredVersion(u"d1"_s), ServerDocumentVersion(server, u"d1"_s).toLongLong());
    EXPECT_EQ(StoredVersion(note.guid), 0);
    DocumentRecord stored;
    ASSERT_TRUE(database.DocumentFromGuid(note.guid, stored));
    EXPECT_EQ(stored.title, u"New note"_s);

    DocumentList listed;
    ASSERT_TRUE(kb->GetDocumentList(200, 39, listed));
    ASSERT_EQ(listed.size(), 1);
    ASSERT_TRUE(UpdateLocalDocument(listed.at(0), events, database, *kb, true));
    ASSERT_TRUE(database.DocumentFromGuid(note.guid, stored));
    EXPECT_EQ(stored.title, u"Retitled there"_s);
    EXPECT_EQ(stored.version, 40);
}

// Plays another program on the index: once the server has the post, it runs its statements on a
// connection of its own, before the upload can mark the document sent.
class OnceThePostArrives final : public ProgressSink
{
public:
    OnceThePostArrives(StandInServer& server, std::function<void()> action)
        : server_(server)
        , action_(std::move(action))
    { }

    int OnTransferProgress(quint32, quint32) override
    {
        if (done)
            return 0;
        for (const RecordedRequest& request : server_.Requests()) {
            if (request.method == u"document.postData"_s) {
                done = true;
                action_();
                break;
            }
        }
        return 0;
    }

    bool done = false;

private:
    StandInServer& server_;
    std::function<void()> action_;
};

struct RecordingFailure
{
    const char* name;
    // Another program's statements on the index: while the post runs, and once the upload is over.
    const char* during;
    const char* after;
    // Another install of the account edits the data on top of the post, its clock a little behind.
    bool editedOnTop;
};

// The server takes the post, and the index cannot mark the document sent: the upload fails naming
// it. The next sync counts it as sent: nothing is posted again, and a later change on the server is
// taken, not fought by time.
class PostNotRecordedTest : public DocumentUploadTest, public testing::WithParamInterface<RecordingFailure>
{
};

TEST_P(PostNotRecordedTest, TheRunFailsNamingItAndTheNextCountsItAsSent)
{
    const RecordingFailure& c = GetParam();
    CppSQLite3DB other;
    OnceThePostArrives hook(server, [&] {
        other.Open(account + u"index.db"_s, CppSQLite3DB::NewDatabase::Refuse);
        other.ExecDML(SqlStatement(QString::fromLatin1(c.during)));
    });
    sink = &hook;
    StoreAndEditSample("edited");
    database.SetBusyTimeout(200);

    EXPECT_FALSE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    ASSERT_TRUE(hook.done);
    EXPECT_EQ(ServerZip(), "edited");
    EXPECT_TRUE(Logged(u"The server took Welcome, but the index cannot record it as sent"_s));
    EXPECT_EQ(StoredVersion(u"d1"_s), -1);
    other.ExecDML(SqlStatement(QString::fromLatin1(c.after)));
    other.Close();

    QByteArray expected = "edited";
    if (c.editedOnTop) {
        QJsonObject theirs = ServerDocumentNamed(u"d1"_s);
        theirs[u"document_zip_data"_s]
            = QJsonObject { { u"zip"_s, QJsonArray { QJsonArray { u"index.html"_s, u"theirs"_s } } } };
        ASSERT_TRUE(server.Add(u"documents"_s, { theirs }));
        expected = ServerZip();
        theirs[u"document_zip_data"_s] = QJsonObject { { u"base64"_s, QString::fromLatin1(expected.toBase64()) } };
        theirs[u"data_md5"_s] = FormatMD5Words(expected);
        const QString behind = QDateTime::currentDateTime().addSecs(-60).toString(u"yyyyMMdd'T'HH:mm:ss"_s);
        theirs[u"dt_data_modified"_s] = QJsonObject { { u"datetime"_s, behind } };
        theirs[u"version"_s] = 50;
        ASSERT_TRUE(server.Add(u"documents"_s, { theirs }));
    }
    server.Clear();
    database.SetBusyTimeout(CppSQLite3DB::kDefaultBusyTimeoutMs);
    EXPECT_EQ(SyncAll(events, *kb, database, true), SyncExitSuccess);
    EXPECT_TRUE(Posts().isEmpty());
    EXPECT_EQ(ServerZip(), expected);
    EXPECT_EQ(FileBytes(database.GetDocumentFileName(StoredDocument())), expected);
    EXPECT_EQ(StoredVersion(u"d1"_s), ServerDocumentVersion(server, u"d1"_s).toLongLong());
}

constexpr const char* kHoldTheWriteLock = "begin immediate";
constexpr const char* kLetGo = "rollback";
// Any write of the row fails, as on a full or read-only disk.
constexpr const char* kRefuseWrites = "create trigger refuse_writes before update on NUO_DOCUMENT begin "
                                      "select raise(abort, 'database or disk is full'); end";
constexpr const char* kAllowWrites = "drop trigger refuse_writes";

INSTANTIATE_TEST_SUITE_P(Upload, PostNotRecordedTest,
    testing::Values(RecordingFailure { "LockHeldPastTheTimeout", kHoldTheWriteLock, kLetGo, false },
        RecordingFailure { "LockHeldEditedOnTop", kHoldTheWriteLock, kLetGo, true },
        RecordingFailure { "WriteFails", kRefuseWrites, kAllowWrites, false },
        RecordingFailure { "WriteFailsEditedOnTop", kRefuseWrites, kAllowWrites, true }),
    [](const testing::TestParamInfo<RecordingFailure>& info) { return std::string(info.param.name); });

// What is about to be sent is noted first: without the note nothing goes, and a note whose post
// never reached the server (a run killed in between) does not stop the next post.
TEST_F(DocumentUploadTest, APostGoesOnlyOnceNotedAndANotedOneTheServerLacksGoesAgain)
{
    StoreAndEditSample("edited");
    database.SetBusyTimeout(200);
    CppSQLite3DB other;
    other.Open(account + u"index.db"_s, CppSQLite3DB::NewDatabase::Refuse);
    other.ExecDML(SqlStatement(QString::fromLatin1(kHoldTheWriteLock)));
    EXPECT_FALSE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    other.ExecDML(SqlStatement(QString::fromLatin1(kLetGo)));
    other.Close();
    EXPECT_TRUE(Posts().isEmpty());
    EXPECT_TRUE(Logged(u"Welcome is not uploaded: what it is about to send cannot be noted in the index"_s));
    EXPECT_EQ(StoredVersion(u"d1"_s), -1);

    DocumentList listed;
    ASSERT_TRUE(kb->GetDocumentList(200, 0, listed));
    ASSERT_EQ(listed.size(), 1);
    ASSERT_TRUE(database.NoteDocumentPost(
        u"d1"_s, { DocumentPartData, DigestsOf(StoredDocument()), true, DigestsOf(listed.at(0)) }));
    server.Clear();
    ASSERT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    ASSERT_EQ(Posts().size(), 1);
    EXPECT_EQ(PostedParts(Posts()[0]), u"010"_s);
    EXPECT_EQ(ServerZip(), "edited");
    EXPECT_EQ(StoredVersion(u"d1"_s), 0);
}

TEST_F(DocumentUploadTest, AMissingDataFileFailsTheUploadBeforeAnyPost)
{
    StoreAndEditSample("edited");
    const QString path = database.GetDocumentFileName(StoredDocument());
    ASSERT_TRUE(QFile::remove(path));

    EXPECT_FALSE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    EXPECT_TRUE(Logged(u"File "_s + path + u" does not exists!"_s));
    EXPECT_TRUE(Posts().isEmpty());
    EXPECT_EQ(StoredVersion(u"d1"_s), -1);
}

// The refused document keeps its change for the next sync; the ones after it go up all the same.
TEST_F(DocumentUploadTest, AFailedPostFailsOnlyItsDocument)
{
    StoreAndEditSample("edited");
    const DocumentRecord first = CreateNote(u"First note"_s, "first");
    const DocumentRecord second = CreateNote(u"Second note"_s, "second");
    ASSERT_TRUE(
        server.Inject(u"document.postData"_s, QJsonObject { { u"fault"_s, QJsonArray { 500, u"busy"_s } } }, 2));

    EXPECT_FALSE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    const QList<QJsonObject> posts = Posts();
    ASSERT_EQ(posts.size(), 3);
    for (qsizetype i = 0; i < posts.size(); ++i)
        EXPECT_EQ(StoredVersion(posts[i].value(u"document_guid"_s).toString()), i == 1 ? -1 : 0) << i;
    const QString refused = posts[1].value(u"document_guid"_s).toString();
    const QString title = refused == first.guid ? first.title : refused == second.guid ? second.title : u"Welcome"_s;
    EXPECT_TRUE(Logged(u"Failed to post document data: "_s + title));
}

TEST_F(DocumentUploadTest, WithoutTheServersStateNothingIsPosted)
{
    StoreAndEditSample("edited");
    ASSERT_TRUE(
        server.Inject(u"document.downloadList"_s, QJsonObject { { u"fault"_s, QJsonArray { 500, u"busy"_s } } }));

    EXPECT_FALSE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    EXPECT_TRUE(Logged(u"Failed to download object list"_s));
    EXPECT_TRUE(Logged(u"Failed to download document list!"_s));
    EXPECT_TRUE(Posts().isEmpty());
    EXPECT_EQ(StoredVersion(u"d1"_s), -1);
}

TEST_F(DocumentUploadTest, ACancelStopsTheUploadWithSuccess)
{
    StoreAndEditSample("edited");
    ASSERT_TRUE(SetCanceled(true));
    EXPECT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    EXPECT_TRUE(Posts().isEmpty());
    EXPECT_EQ(StoredVersion(u"d1"_s), -1);
}

TEST_F(DocumentUploadTest, NoChangedDocumentsMeansNoRequest)
{
    ASSERT_TRUE(Serve({ ServerDocument() }));
    EXPECT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    EXPECT_TRUE(server.Requests().isEmpty());
}

} // namespace
