// Document and attachment data by the real sync program against the stand-in server: a reply that
// names no object is taken only with the data listed for the object asked, data files of several MB
// come down and go up, every archive the common zip tools write is stored, a reply too large fails
// its object alone, and a document whose upload fails holds back no other.
#include "archive/ZipWriting.h"
#include "archive/tests/ToolZips.h"
#include "archive/tests/ZipTestFiles.h"
#include "common/Md5.h"
#include "database/AccountDatabase.h"
#include "sync/ServerSession.h"
#include "sync/tests/AccountInvariants.h"
#include "sync/tests/StandInServer.h"
#include "sync/tests/TidewellHome.h"

#include <QDir>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// A zip archive the stand-in makes of the entries, each a name and a text or {"base64": ...}.
QJsonObject Zip(std::initializer_list<QJsonArray> entries)
{
    QJsonArray list;
    for (const QJsonArray& entry : entries)
        list.append(entry);
    return { { u"zip"_s, list } };
}

// Bytes that no zip entry makes smaller.
QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// A data file as the explorer writes one: a zip archive with a page and a picture.
QByteArray DataFileWith(const QByteArray& picture)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"note.ouz"_s);
    ZipHandle* zip = ZipCreateFile(path);
    EXPECT_EQ(ZipAddMemory(zip, u"index.html"_s, "<html><body><img src='index_files/photo.jpg'></body></html>"),
        ZipResult::Success);
    EXPECT_EQ(ZipAddMemory(zip, u"index_files/photo.jpg"_s, picture), ZipResult::Success);
    EXPECT_EQ(ZipCloseWriter(zip), ZipResult::Success);
    return ReadFile(path);
}

class TidewellDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.IsRunning());
        QJsonObject kb = server_.KnowledgeBase();
        StampParamMD5(kb);
        ASSERT_TRUE(server_.Load(kb));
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
    QString DocumentVersion(const QString& guid) const
    {
        return Query(u"SELECT NUO_VERSION FROM NUO_DOCUMENT WHERE DOCUMENT_GUID = '%1'"_s.arg(guid)).value(0);
    }

    // Replaces the server's objects of the kind that have the GUIDs of the items, or adds them.
    void ChangeOnServer(const QString& kind, const QJsonArray& items)
    {
        ASSERT_TRUE(server_.Command({ { u"cmd"_s, u"add"_s }, { u"kind"_s, kind }, { u"items"_s, items } })
                        .value(u"ok"_s)
                        .toBool());
    }

    QJsonObject ServerObject(const QString& kind, const QString& guid)
    {
        const QString guidMember = kind == u"documents"_s ? u"document_guid"_s : u"attachment_guid"_s;
        for (const QJsonValue& item : server_.KnowledgeBase().value(kind).toArray()) {
            if (item.toObject().value(guidMember).toString() == guid)
                return item.toObject();
        }
        return {};
    }
    QByteArray ServerData(const QString& guid)
    {
        return QByteArray::fromBase64(ServerObject(u"documents"_s, guid)
                                          .value(u"document_zip_data"_s)
                                          .toObject()
                                          .value(u"base64"_s)
                                          .toString()
                                          .toLatin1());
    }

    // The server lists the MD5 of the data it holds, as a real server does; the stamps of d1's
    // parts are given.
    void ListRealDataMD5s(const QJsonObject& documentStamps = {})
    {
        QJsonObject document = ServerObject(u"documents"_s, u"d1"_s);
        document[u"data_md5"_s] = FormatMD5Words(ServerData(u"d1"_s));
        for (auto stamp = documentStamps.begin(); stamp != documentStamps.end(); ++stamp)
            document[stamp.key()] = stamp.value();
        ChangeOnServer(u"documents"_s, { document });
        QJsonObject attachment = ServerObject(u"attachments"_s, u"a1"_s);
        attachment[u"data_md5"_s] = FormatMD5Words("first entry");
        ChangeOnServer(u"attachments"_s, { attachment });
    }

    // The number of posts since the server was last cleared that carried the document's data.
    int DataPosts(const QString& guid)
    {
        int posts = 0;
        for (const RecordedRequest& request : server_.Requests()) {
            const QJsonObject document = request.Struct().value(u"document"_s).toObject();
            if (request.method == u"document.postData"_s && document.value(u"document_guid"_s) == guid
                && document.value(u"document_data"_s).toBool())
                ++posts;
        }
        return posts;
    }

    // The GUIDs posted since the server was last cleared, in order.
    QStringList Posted()
    {
        QStringList guids;
        for (const RecordedRequest& request : server_.Requests()) {
            if (request.method == u"document.postData"_s)
                guids.append(request.Struct().value(u"document"_s).toObject().value(u"document_guid"_s).toString());
        }
        return guids;
    }

    testing::AssertionResult Logged(const QString& text) const
    {
        const QStringList lines = home_.LogMessages();
        if (!lines.filter(text).isEmpty())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the log holds:\n" << qPrintable(lines.join(u'\n'));
    }

    QString DataFile() const { return folder_ + u"My Notes/Welcome.ouz"_s; }
    QString AttachmentFile() const { return folder_ + u"My Notes/Welcome_Attachments/notes.txt"_s; }

    // The explorer's edit: the data file, then its row, which becomes a local change.
    void WriteNote(const QString& guid, const QByteArray& data) { WriteNoteIn(folder_, guid, data); }
    void WriteNoteIn(const QString& folder, const QString& guid, const QByteArray& data)
    {
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(folder));
        DocumentRecord document;
        ASSERT_TRUE(database.DocumentFromGuid(guid, document));
        const QString path = database.GetDocumentFileName(document);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        home_.WriteFile(QDir(home_.Path()).relativeFilePath(path), data);
        ASSERT_TRUE(database.UpdateDocumentData(document, path));
    }

    // A note made here, not on the server yet, with its data file.
    QString CreateNote(const QString& title, const QByteArray& data)
    {
        DocumentRecord note;
        {
            AccountDatabase database;
            EXPECT_TRUE(database.OpenFolder(folder_));
            EXPECT_TRUE(database.CreateDocumentShort(title, title + u".ouz"_s, u"/My Notes/"_s, {}, note));
        }
        WriteNote(note.guid, data);
        return note.guid;
    }

    StandInServer server_ { QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py") };
    TidewellHome home_ { u"127.0.0.1:%1"_s.arg(server_.Port()) };
    const QString folder_ = home_.AccountFolder();
};

struct UnnamedReplyCase
{
    const char* name;
    bool attachment;
    bool ownData; // else another object's
    bool onDemand; // fetched for the explorer (/ObjectGUID), else by a sync, ahead of storing
};

void PrintTo(const UnnamedReplyCase& value, std::ostream* out)
{
    *out << value.name;
}

// The server lists the real MD5 of each object's data, in the form the database keeps. A getData
// reply without the object's GUID is taken when its data has that MD5, and otherwise fails the
// object as a reply for another object does: nothing is stored, the run ends with -9, and the
// next run fetches the object again.
class TidewellUnnamedReplyTest : public TidewellDataTest, public testing::WithParamInterface<UnnamedReplyCase>
{
};

TEST_P(TidewellUnnamedReplyTest, IsTakenOnlyWithTheDataListedForTheObject)
{
    const UnnamedReplyCase& reply = GetParam();
    QJsonObject document = ServerObject(u"documents"_s, u"d1"_s);
    document[u"data_md5"_s] = FormatMD5Words(ServerData(u"d1"_s));
    ChangeOnServer(u"documents"_s, { document });
    QJsonObject attachment = ServerObject(u"attachments"_s, u"a1"_s);
    attachment[u"data_md5"_s] = FormatMD5Words("first entry");
    ChangeOnServer(u"attachments"_s, { attachment });

    CreateAccount(!reply.onDemand);
    if (reply.onDemand) {
        ASSERT_EQ(Run(), SyncExitSuccess);
    }
    const QString method = reply.attachment ? u"attachment.getData"_s : u"document.getData"_s;
    const QString guidMember = reply.attachment ? u"attachment_guid"_s : u"document_guid"_s;
    const QString dataMember = reply.attachment ? u"attachment_zip_data"_s : u"document_zip_data"_s;
    const QJsonObject otherData = Zip({ QJsonArray {
        reply.attachment ? u"notes.txt"_s : u"index.html"_s, u"<html><body>Another note</body></html>"_s } });
    QJsonObject members { { guidMember, QJsonValue::Null } };
    if (!reply.ownData)
        members.insert(dataMember, otherData);
    ASSERT_TRUE(server_.Inject(method, { { u"members"_s, members } }));
    const QStringList onDemand = !reply.onDemand
        ? QStringList()
        : QStringList { reply.attachment ? u"/ObjectGUID=a1"_s : u"/ObjectGUID=d1"_s,
              reply.attachment ? u"/ObjectType=attachment"_s : u"/ObjectType=document"_s };

    const QString file = reply.attachment ? AttachmentFile() : DataFile();
    const QByteArray own = reply.attachment ? QByteArray("first entry") : ServerData(u"d1"_s);
    if (reply.ownData) {
        EXPECT_EQ(Run(onDemand), SyncExitSuccess);
        EXPECT_EQ(ReadFile(file), own);
        return;
    }
    EXPECT_EQ(Run(onDemand), SyncExitFailed);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(Logged(u"The reply names no object, and its data is not that listed for %1"_s.arg(
        reply.attachment ? u"a1"_s : u"d1"_s)));
    // The server answers as it should again.
    EXPECT_EQ(Run(onDemand), SyncExitSuccess);
    EXPECT_EQ(ReadFile(file), own);
}

INSTANTIATE_TEST_SUITE_P(Replies, TidewellUnnamedReplyTest,
    testing::Values(UnnamedReplyCase { "DocumentOwnData", false, true, false },
        UnnamedReplyCase { "DocumentOtherData", false, false, false },
        UnnamedReplyCase { "AttachmentOwnData", true, true, false },
        UnnamedReplyCase { "AttachmentOtherData", true, false, false },
        UnnamedReplyCase { "DocumentOwnDataOnDemand", false, true, true },
        UnnamedReplyCase { "DocumentOtherDataOnDemand", false, false, true },
        UnnamedReplyCase { "AttachmentOwnDataOnDemand", true, true, true },
        UnnamedReplyCase { "AttachmentOtherDataOnDemand", true, false, true }),
    [](const testing::TestParamInfo<UnnamedReplyCase>& info) { return std::string(info.param.name); });

// A note of several MB, larger than any reply was allowed to be, comes down, and an edit of that
// size goes up and comes down again as a second install fetches it.
TEST_F(TidewellDataTest, ANoteOfSeveralMegabytesComesDownAndGoesUp)
{
    QJsonObject document = ServerObject(u"documents"_s, u"d1"_s);
    document[u"document_zip_data"_s] = Zip({ QJsonArray { u"index.html"_s, u"<html><body>Photo</body></html>"_s },
        QJsonArray { u"index_files/photo.jpg"_s,
            QJsonObject { { u"base64"_s, QString::fromLatin1(RandomBytes(3'500'000).toBase64()) } } } });
    ChangeOnServer(u"documents"_s, { document });
    CreateAccount(true);
    EXPECT_EQ(Run(), SyncExitSuccess);
    const QByteArray served = ServerData(u"d1"_s);
    ASSERT_GT(served.size(), 3'500'000);
    EXPECT_EQ(ReadFile(DataFile()), served);

    const QByteArray edited = DataFileWith(RandomBytes(3'600'000));
    WriteNote(u"d1"_s, edited);
    server_.Clear();
    EXPECT_EQ(Run(), SyncExitSuccess);
    EXPECT_EQ(Posted(), QStringList { u"d1"_s });
    EXPECT_EQ(ServerData(u"d1"_s), edited);
    EXPECT_EQ(DocumentVersion(u"d1"_s), ServerDocumentVersion(server_, u"d1"_s));

    ASSERT_TRUE(QFile::remove(DataFile()));
    EXPECT_EQ(Run({ u"/ObjectGUID=d1"_s, u"/ObjectType=document"_s }), SyncExitSuccess);
    EXPECT_EQ(ReadFile(DataFile()), edited);
}

// Every archive the common zip tools write is a document's data file, whatever its entries' methods
// or encryption, and the run ends 0. An attachment is unzipped from the archive it travels in when
// this program can inflate it; otherwise the attachment fails alone, saying why.
TEST_F(TidewellDataTest, StoresEveryArchiveTheCommonToolsWriteAndUnzipsTheAttachmentsItCan)
{
    const ToolZips zips;
    QJsonArray documents;
    QJsonArray attachments;
    QList<const ToolZip*> rows;
    for (const ToolZip& zip : zips.Rows()) {
        if (zip.Missing())
            continue;
        const QString number = QString::number(rows.size() + 1);
        const QJsonObject data { { u"base64"_s, QString::fromLatin1(zip.bytes.toBase64()) } };
        QJsonObject document = ServerObject(u"documents"_s, u"d1"_s);
        document[u"document_guid"_s] = u"z"_s + number;
        document[u"document_title"_s] = zip.name;
        document[u"document_filename"_s] = u"z%1.ouz"_s.arg(number);
        document[u"document_attachment_count"_s] = 0;
        document[u"document_zip_data"_s] = data;
        document[u"version"_s] = 100 + rows.size();
        documents.append(document);
        QJsonObject attachment = ServerObject(u"attachments"_s, u"a1"_s);
        attachment[u"attachment_guid"_s] = u"za"_s + number;
        attachment[u"attachment_name"_s] = u"z%1.html"_s.arg(number);
        attachment[u"attachment_zip_data"_s] = data;
        attachment[u"version"_s] = 100 + rows.size();
        attachments.append(attachment);
        rows.append(&zip);
    }
    ChangeOnServer(u"documents"_s, documents);
    CreateAccount(true);
    EXPECT_EQ(Run(), SyncExitSuccess);
    const QStringList titles = Query(u"SELECT DOCUMENT_GUID, DOCUMENT_TITLE FROM NUO_DOCUMENT"_s);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]->name.toStdString());
        EXPECT_EQ(ReadFile(folder_ + u"My Notes/z%1.ouz"_s.arg(i + 1)), rows[i]->bytes);
        EXPECT_TRUE(titles.contains(u"z%1|%2"_s.arg(i + 1).arg(rows[i]->name)));
    }

    ChangeOnServer(u"attachments"_s, attachments);
    EXPECT_EQ(Run(), SyncExitFailed);
    const QStringList stored = Query(u"SELECT ATTACHMENT_GUID FROM NUO_DOCUMENT_ATTACHMENT"_s);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ToolZip& zip = *rows[i];
        SCOPED_TRACE(zip.name.toStdString());
        const QString file = folder_ + u"My Notes/Welcome_Attachments/z%1.html"_s.arg(i + 1);
        EXPECT_EQ(stored.contains(u"za%1"_s.arg(i + 1)), zip.page == ToolZipPage::Read);
        if (zip.page == ToolZipPage::Read) {
            EXPECT_EQ(ReadFile(file), ToolZips::Page());
            continue;
        }
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(Logged(zip.page == ToolZipPage::Encrypted
                ? u"Zip entry index.html is encrypted (%1); it cannot be unzipped without a password"_s.arg(
                    zip.storedAs)
                : u"Zip entry index.html is compressed with %1, which cannot be unzipped here"_s.arg(zip.storedAs)));
    }
    // The documents and the attachments that could be unzipped are the server's still.
    EXPECT_EQ(ReadFile(AttachmentFile()), "first entry");
    EXPECT_EQ(DocumentVersion(u"z1"_s), u"100"_s);
}

// Two installs of one account, here two account folders: a note made on one and changed on the
// other. After every run each row holds the version the server lists its document at, each change
// has gone up once, and later runs post nothing.
TEST_F(TidewellDataTest, TwoInstallsOfOneAccountHoldTheServersVersionOfEveryDocument)
{
    const QString other = home_.Path() + u"Data/other install/"_s;
    CreateAccount(true);
    home_.CreateAccount(other, u"demo@example.com"_s, u"demo"_s, true);
    const auto run = [&](const QString& folder) {
        const int exitCode = home_.Run({ u"/DatabasePath="_s + folder }).exitCode;
        EXPECT_EQ(exitCode, SyncExitSuccess) << home_.LogMessages().join(u'\n').toStdString();
        return exitCode;
    };
    const auto versions = [&](const QString& guid) {
        const QString sql = u"SELECT NUO_VERSION FROM NUO_DOCUMENT WHERE DOCUMENT_GUID = '%1'"_s.arg(guid);
        return QStringList { QueryDatabase(folder_ + u"index.db"_s, sql).value(0),
            QueryDatabase(other + u"index.db"_s, sql).value(0) };
    };
    ASSERT_EQ(run(folder_), SyncExitSuccess);
    ASSERT_EQ(run(other), SyncExitSuccess);

    const QByteArray made = DataFileWith("made on the first");
    const QString note = CreateNote(u"Note"_s, made);
    ASSERT_EQ(run(folder_), SyncExitSuccess);
    EXPECT_EQ(versions(note).value(0), ServerDocumentVersion(server_, note));
    ASSERT_EQ(run(other), SyncExitSuccess);
    EXPECT_EQ(versions(note), QStringList(2, ServerDocumentVersion(server_, note)));

    const QByteArray changed = DataFileWith("changed on the second");
    WriteNoteIn(other, note, changed);
    ASSERT_EQ(run(other), SyncExitSuccess);
    EXPECT_EQ(versions(note).value(1), ServerDocumentVersion(server_, note));
    ASSERT_EQ(run(folder_), SyncExitSuccess);
    EXPECT_EQ(versions(note), QStringList(2, ServerDocumentVersion(server_, note)));
    EXPECT_EQ(ReadFile(folder_ + u"My Notes/Note.ouz"_s), changed);
    EXPECT_EQ(versions(u"d1"_s), QStringList(2, ServerDocumentVersion(server_, u"d1"_s)));
    QList<QByteArray> posted;
    for (const RecordedRequest& request : server_.Requests()) {
        const QJsonObject document = request.Struct().value(u"document"_s).toObject();
        if (request.method == u"document.postData"_s)
            posted.append(QByteArray::fromBase64(
                document.value(u"document_zip_data"_s).toObject().value(u"base64"_s).toString().toLatin1()));
    }
    EXPECT_EQ(posted, (QList<QByteArray> { made, changed }));

    server_.Clear();
    ASSERT_EQ(run(folder_), SyncExitSuccess);
    ASSERT_EQ(run(other), SyncExitSuccess);
    EXPECT_EQ(Posted(), QStringList());
    EXPECT_EQ(versions(note), QStringList(2, ServerDocumentVersion(server_, note)));
}

// A data reply longer than this program takes fails its object alone, with a line that names the
// object and the size; it is refused as soon as it says how long it is.
TEST_F(TidewellDataTest, AReplyTooLargeFailsItsObjectAloneAndSaysSo)
{
    QJsonObject other = ServerObject(u"documents"_s, u"d1"_s);
    other[u"document_guid"_s] = u"d2"_s;
    other[u"document_title"_s] = u"Other"_s;
    other[u"document_filename"_s] = u"Other.ouz"_s;
    other[u"version"_s] = 2;
    ChangeOnServer(u"documents"_s, { other });
    const QJsonObject reply { { u"no_content_length"_s, true },
        { u"headers"_s, QJsonArray { QJsonArray { u"Content-Length"_s, u"300000000"_s } } } };
    ASSERT_TRUE(server_
                    .Command({ { u"cmd"_s, u"inject"_s }, { u"method"_s, u"document.getData"_s },
                        { u"guid"_s, u"d1"_s }, { u"reply"_s, reply } })
                    .value(u"ok"_s)
                    .toBool());
    CreateAccount(true);

    EXPECT_EQ(Run(), SyncExitFailed);
    EXPECT_TRUE(Logged(u"The data of Welcome (d1) is not downloaded: its reply holds 300000000 bytes, more than the "
                       u"268435456 bytes this program takes"_s));
    EXPECT_EQ(DocumentVersion(u"d1"_s), QString());
    EXPECT_EQ(DocumentVersion(u"d2"_s), u"2"_s);
    EXPECT_EQ(ReadFile(folder_ + u"My Notes/Other.ouz"_s), ServerData(u"d2"_s));
}

// The server's clock runs five minutes ahead of this one's: the note it stamped is edited here a
// moment later, with an older time. Its copy never changes on the server, so the edit goes up, and
// stays when the server lists the note again.
TEST_F(TidewellDataTest, AnEditOfTheServersUnchangedCopyGoesUpThoughTheServersClockIsAhead)
{
    const QJsonObject ahead { { u"datetime"_s,
        QDateTime::currentDateTime().addSecs(300).toString(u"yyyyMMdd'T'HH:mm:ss"_s) } };
    ListRealDataMD5s(
        { { u"dt_info_modified"_s, ahead }, { u"dt_data_modified"_s, ahead }, { u"dt_param_modified"_s, ahead } });
    CreateAccount(true);
    ASSERT_EQ(Run(), SyncExitSuccess);
    WriteNote(u"d1"_s, "edited a moment later");
    server_.Clear();

    EXPECT_EQ(Run(), SyncExitSuccess);
    EXPECT_EQ(DataPosts(u"d1"_s), 1);
    EXPECT_EQ(ServerData(u"d1"_s), "edited a moment later");
    EXPECT_EQ(DocumentVersion(u"d1"_s), ServerDocumentVersion(server_, u"d1"_s));

    EXPECT_EQ(Run(), SyncExitSuccess);
    EXPECT_EQ(ReadFile(DataFile()), "edited a moment later");
    EXPECT_EQ(BrokenAccountRules(folder_), QStringList());
}

// What the server's note ends with after its data changed there, stamped as the case says, and
// perhaps here too.
enum class DataOutcome
{
    Theirs,
    Edit,
    // Changed on both sides while the server's time cannot be read: neither is taken, and the note
    // is tried again on every run.
    Waiting,
    // A time that is no date fails the note alone: nothing of the server's is taken, nothing sent.
    NotADate,
};

struct DateCase
{
    const char* name;
    QJsonValue time; // dt_data_modified as the server sends it; undefined: the member is missing
    bool editedHere;
    int exitCode;
    DataOutcome outcome;
    const char* stored; // the data time the row keeps with the server's data; null: none
};

void PrintTo(const DateCase& value, std::ostream* out)
{
    *out << value.name;
}

class TidewellDatesTest : public TidewellDataTest, public testing::WithParamInterface<DateCase>
{
};

TEST_P(TidewellDatesTest, AChangeIsNeverPassedOverForItsTime)
{
    const DateCase& date = GetParam();
    ListRealDataMD5s();
    CreateAccount(true);
    ASSERT_EQ(Run(), SyncExitSuccess);
    QJsonObject document = ServerObject(u"documents"_s, u"d1"_s);
    document[u"document_zip_data"_s] = Zip({ QJsonArray { u"index.html"_s, u"<html><body>Theirs</body></html>"_s } });
    document[u"version"_s] = 10;
    ChangeOnServer(u"documents"_s, { document });
    const QByteArray theirs = ServerData(u"d1"_s);
    document = ServerObject(u"documents"_s, u"d1"_s);
    document[u"data_md5"_s] = FormatMD5Words(theirs);
    if (date.time.isUndefined())
        document.remove(u"dt_data_modified"_s);
    else
        document[u"dt_data_modified"_s] = date.time;
    ChangeOnServer(u"documents"_s, { document });
    if (date.editedHere)
        WriteNote(u"d1"_s, "edited here");
    server_.Clear();

    EXPECT_EQ(Run(), date.exitCode);
    EXPECT_EQ(BrokenAccountRules(folder_), QStringList());
    switch (date.outcome) {
    case DataOutcome::Theirs:
        EXPECT_EQ(ReadFile(DataFile()), theirs);
        EXPECT_EQ(DataPosts(u"d1"_s), 0);
        EXPECT_EQ(Query(u"SELECT DT_DATA_MODIFIED FROM NUO_DOCUMENT WHERE DOCUMENT_GUID = 'd1'"_s).value(0),
            QString::fromLatin1(date.stored));
        return;
    case DataOutcome::Edit:
        EXPECT_EQ(DataPosts(u"d1"_s), 1);
        EXPECT_EQ(ServerData(u"d1"_s), "edited here");
        return;
    case DataOutcome::NotADate:
        EXPECT_TRUE(Logged(u"The dt_data_modified of d1 is no date: \"%1\""_s.arg(date.time.toString())));
        EXPECT_NE(ReadFile(DataFile()), theirs);
        EXPECT_EQ(DataPosts(u"d1"_s), 0);
        return;
    case DataOutcome::Waiting:
        break;
    }
    EXPECT_TRUE(Logged(
        u"The data of Welcome changed here and on the server, whose time for it cannot be read: it is tried again"_s));
    EXPECT_EQ(ReadFile(DataFile()), "edited here");
    EXPECT_EQ(DataPosts(u"d1"_s), 0);
    EXPECT_LT(
        Query(u"SELECT META_VALUE FROM NUO_META WHERE META_KEY = 'DOCUMENT_VERSION'"_s).value(0).toLongLong(), 10);
    EXPECT_EQ(Run(), SyncExitFailed);
    EXPECT_EQ(DataPosts(u"d1"_s), 0);

    // Once the server's time can be read, the later change stands: the edit here.
    document[u"dt_data_modified"_s] = QJsonObject { { u"datetime"_s, u"20100101T00:00:00"_s } };
    ChangeOnServer(u"documents"_s, { document });
    EXPECT_EQ(Run(), SyncExitSuccess);
    EXPECT_EQ(DataPosts(u"d1"_s), 1);
    EXPECT_EQ(ServerData(u"d1"_s), "edited here");
    EXPECT_EQ(BrokenAccountRules(folder_), QStringList());
}

const QJsonValue kMissing(QJsonValue::Undefined);
const QJsonObject k2051 { { u"datetime"_s, u"20510101T00:00:00"_s } };
const QJsonObject k1989 { { u"datetime"_s, u"19891231T23:59:59"_s } };

INSTANTIATE_TEST_SUITE_P(Replies, TidewellDatesTest,
    testing::Values(DateCase { "Garbage", u"garbage"_s, false, SyncExitFailed, DataOutcome::NotADate, nullptr },
        DateCase { "GarbageEditedHere", u"garbage"_s, true, SyncExitFailed, DataOutcome::NotADate, nullptr },
        DateCase { "Missing", kMissing, false, SyncExitSuccess, DataOutcome::Theirs, "" },
        DateCase { "MissingEditedHere", kMissing, true, SyncExitFailed, DataOutcome::Waiting, nullptr },
        DateCase { "NoYearATextHolds", u"10000-01-01 00:00:0"_s, true, SyncExitFailed, DataOutcome::NotADate, nullptr },
        DateCase { "After2050", k2051, false, SyncExitSuccess, DataOutcome::Theirs, "2051-01-01 00:00:00" },
        DateCase { "After2050AsText", u"2051-01-01 00:00:00"_s, false, SyncExitSuccess, DataOutcome::Theirs,
            "2051-01-01 00:00:00" },
        DateCase { "After2050EditedHere", k2051, true, SyncExitSuccess, DataOutcome::Theirs, "2051-01-01 00:00:00" },
        DateCase { "Before1990", k1989, false, SyncExitSuccess, DataOutcome::Theirs, "1989-12-31 23:59:59" },
        DateCase { "Before1990EditedHere", k1989, true, SyncExitSuccess, DataOutcome::Edit, nullptr }),
    [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

struct UploadFailure
{
    const char* name;
    QJsonObject postReply; // of the second post; none: the first note's file cannot be read
    bool serverLost;
};

void PrintTo(const UploadFailure& value, std::ostream* out)
{
    *out << value.name;
}

// Three local changes, one of which fails to go up: the others are posted all the same, unless the
// server stopped answering, which ends the uploads. The run ends with -9; the next one posts what
// still waits, and only that, so every change goes up exactly once.
class TidewellUploadFailureTest : public TidewellDataTest, public testing::WithParamInterface<UploadFailure>
{
};

TEST_P(TidewellUploadFailureTest, FailsAloneAndWaitsForTheNextRun)
{
    const UploadFailure& failure = GetParam();
    CreateAccount(true);
    ASSERT_EQ(Run(), SyncExitSuccess);
    WriteNote(u"d1"_s, "edited welcome");
    const QString first = CreateNote(u"First"_s, "first note");
    const QString second = CreateNote(u"Second"_s, "second note");
    const QString firstFile = folder_ + u"My Notes/First.ouz"_s;
    server_.Clear();
    if (failure.postReply.isEmpty()) {
        ASSERT_TRUE(QFile::remove(firstFile));
        ASSERT_TRUE(QDir().mkpath(firstFile));
    } else {
        ASSERT_TRUE(server_.Inject(u"document.postData"_s, failure.postReply, 2));
    }

    EXPECT_EQ(Run(), SyncExitFailed);
    const QStringList posted = Posted();
    QStringList waiting;
    for (const QString& guid : { u"d1"_s, first, second }) {
        const QString version = DocumentVersion(guid);
        if (version == u"-1"_s) {
            waiting.append(guid);
        } else {
            // Sent; asked for the server's version afterwards unless the server had gone.
            EXPECT_EQ(version, failure.serverLost ? u"0"_s : ServerDocumentVersion(server_, guid)) << qPrintable(guid);
        }
    }
    if (failure.postReply.isEmpty()) {
        EXPECT_EQ(waiting, QStringList { first });
        EXPECT_EQ(posted.size(), 2);
        EXPECT_TRUE(Logged(u"File %1 does not exists!"_s.arg(firstFile)));
    } else if (failure.serverLost) {
        // The post under way when the connection went, and the one after it.
        ASSERT_EQ(posted.size(), 2);
        EXPECT_EQ(waiting.size(), 2);
        EXPECT_FALSE(waiting.contains(posted.at(0)));
    } else {
        ASSERT_EQ(posted.size(), 3);
        EXPECT_EQ(waiting, QStringList { posted.at(1) });
    }

    if (failure.postReply.isEmpty()) {
        ASSERT_TRUE(QDir().rmdir(firstFile));
        home_.WriteFile(QDir(home_.Path()).relativeFilePath(firstFile), "first note");
    }
    server_.Clear();
    EXPECT_EQ(Run(), SyncExitSuccess);
    // The stand-in stored the post whose reply the reset cut off: that one is not posted again.
    if (failure.serverLost)
        waiting.removeOne(posted.at(1));
    QStringList postedNext = Posted();
    postedNext.sort();
    waiting.sort();
    EXPECT_EQ(postedNext, waiting);
    for (const QString& guid : { u"d1"_s, first, second })
        EXPECT_EQ(DocumentVersion(guid), ServerDocumentVersion(server_, guid)) << qPrintable(guid);
}

INSTANTIATE_TEST_SUITE_P(Uploads, TidewellUploadFailureTest,
    testing::Values(UploadFailure { "FaultReply", { { u"fault"_s, QJsonArray { 500, u"busy"_s } } }, false },
        UploadFailure { "FileThatCannotBeRead", {}, false },
        UploadFailure { "ConnectionLost", { { u"drop"_s, u"reset"_s } }, true }),
    [](const testing::TestParamInfo<UploadFailure>& info) { return std::string(info.param.name); });

} // namespace
