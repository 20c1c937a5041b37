// Full syncs against the stand-in server, with pages of two objects: the order of the calls, the
// versions kept per kind, failed pages, local changes, cancels and the server's deletions.
#include "common/FileUtils.h"
#include "common/PathUtils.h"
#include "common/SingleInstance.h"
#include "platform/tests/ReceiverThread.h"
#include "sync/DocumentFiles.h"
#include "sync/SyncEngine.h"
#include "sync/SyncStatusPacket.h"
#include "sync/tests/SyncFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <ostream>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct CountPerPageCase
{
    const char* ini; // nullptr: no file
    int expected;
};

void PrintTo(const CountPerPageCase& setting, std::ostream* out)
{
    *out << (setting.ini ? setting.ini : "no file");
}

class ReadCountPerPageTest : public testing::TestWithParam<CountPerPageCase>
{
};

// A page size below 1 would never give a short page, so the paging would not end.
TEST_P(ReadCountPerPageTest, ReadsTheSettingOrFallsBackTo200)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"NuoPadSync.ini"_s);
    if (GetParam().ini) {
        ASSERT_TRUE(WriteFile(path, GetParam().ini));
    }
    EXPECT_EQ(ReadCountPerPage(path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, ReadCountPerPageTest,
    testing::Values(CountPerPageCase { "[Common]\r\nCountPerPage=2\r\n", 2 },
        CountPerPageCase { "[Common]\r\nCountPerPage=0\r\n", 200 },
        CountPerPageCase { "[Common]\r\nCountPerPage=-3\r\n", 200 },
        CountPerPageCase { "[Common]\r\nCountPerPage=many\r\n", 200 },
        CountPerPageCase { "[Other]\r\nCountPerPage=2\r\n", 200 }, CountPerPageCase { nullptr, 200 }));

struct ServedDocument
{
    const char* guid;
    const char* version;
    const char* location = "/My Notes/";
};

class EngineTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        // Read once per program, so every test here pages by two.
        ASSERT_TRUE(WriteFile(HomeFolder() + u"NuoPadSync.ini"_s, "[Common]\r\nCountPerPage=2\r\n"));
        SyncFixture::SetUp();
    }

    int Sync(bool downloadAll = true) { return SyncAll(events, *kb, database, downloadAll); }

    // A first sync of the sample, then a clean slate of requests and log lines.
    void SyncSample()
    {
        ASSERT_EQ(Sync(), 0);
        server.Clear();
        GetTestEnvironment().ClearLog();
    }

    QString DataFile(const QString& guid) { return database.GetDocumentFileNameByGuid(guid); }

    // The server's record that the document was deleted, at the version given.
    bool ServerDeletesDocument(const QString& guid, int version)
    {
        return ServerAdds(u"deleted"_s,
            { QJsonObject { { u"deleted_guid"_s, guid }, { u"guid_type"_s, u"document"_s },
                { u"dt_deleted"_s, QJsonObject { { u"datetime"_s, u"20100101T10:00:00"_s } } },
                { u"version"_s, version } } });
    }

    // Documents of the server as the sample holds d1, each under a GUID, version and location of its
    // own.
    QJsonArray ServerDocuments(const std::vector<ServedDocument>& served)
    {
        const QJsonObject sample = server.KnowledgeBase().value(u"documents"_s).toArray().at(0).toObject();
        QJsonArray documents;
        for (const ServedDocument& item : served) {
            QJsonObject document = sample;
            document[u"document_guid"_s] = QString::fromLatin1(item.guid);
            document[u"document_filename"_s] = QString::fromLatin1(item.guid) + u".ouz"_s;
            document[u"document_category"_s] = QString::fromLatin1(item.location);
            document[u"version"_s] = QString::fromLatin1(item.version);
            documents.append(document);
        }
        return documents;
    }

    // Data that is a zip archive of one page holding the text, as a document's data must be.
    static QJsonObject ZipHolding(const char* text)
    {
        return { { u"zip"_s, QJsonArray { QJsonArray { u"index.html"_s, QString::fromLatin1(text) } } } };
    }

    // The document's data as the server holds it.
    QByteArray ServerData(const QString& guid)
    {
        return ServerBytes(u"documents"_s, u"document_guid"_s, guid, u"document_zip_data"_s);
    }
};

TEST_F(EngineTest, FreshSyncFetchesEveryKindInOrderFromVersionZero)
{
    ASSERT_EQ(Sync(), 0);

    const QStringList expected { u"deleted.getList 0"_s, u"tag.getGroupList 0"_s, u"tag.getList 0"_s,
        u"tag.getList 3"_s, u"tag.getList 5"_s, u"style.getList 0"_s, u"document.getList 0"_s, u"document.getData d1"_s,
        u"attachment.getList 0"_s, u"attachment.getData a1"_s };
    EXPECT_EQ(Calls(), expected);
    for (const RecordedRequest& request : server.Requests()) {
        if (request.method.endsWith(u"List"_s)) {
            EXPECT_EQ(request.Struct().value(u"count"_s).toInt(), 2) << request.method.toStdString();
        }
    }

    const QStringList versions { u"1"_s, u"1"_s, u"5"_s, u"1"_s, u"1"_s, u"1"_s };
    const QStringList kinds { u"deleted_guid"_s, u"tag_group"_s, u"tag"_s, u"style"_s, u"document"_s, u"attachment"_s };
    for (qsizetype i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(StoredVersion(kinds[i]), versions[i]) << kinds[i].toStdString();
    EXPECT_EQ(Column(u"NUO_TAG"_s, u"TAG_GUID"_s), (QStringList { u"t1"_s, u"t2"_s, u"t3"_s, u"t4"_s, u"t5"_s }));
    EXPECT_EQ(Column(u"NUO_TAG_GROUP"_s, u"TAG_GROUP_GUID"_s), QStringList { u"g1"_s });
    EXPECT_EQ(Column(u"NUO_STYLE"_s, u"STYLE_GUID"_s), QStringList { u"s1"_s });
    EXPECT_EQ(
        FileBytes(DataFile(u"d1"_s)), ServerBytes(u"documents"_s, u"document_guid"_s, u"d1"_s, u"document_zip_data"_s));
    AttachmentRecord attachment;
    ASSERT_TRUE(database.AttachmentFromGuid(u"a1"_s, attachment));
    EXPECT_EQ(FileBytes(GetAttachmentFilePath(database, attachment)), "first entry");
    // The server's deletion of a document never stored here is skipped.
    EXPECT_TRUE(Column(u"NUO_DELETED_GUID"_s, u"DELETED_GUID"_s).isEmpty());

    // Nothing changed since: one short page per kind, from the version after the kept one.
    server.Clear();
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(Calls(),
        (QStringList { u"deleted.getList 2"_s, u"tag.getGroupList 2"_s, u"tag.getList 6"_s, u"style.getList 2"_s,
            u"document.getList 2"_s, u"attachment.getList 2"_s }));
}

TEST_F(EngineTest, FailedLaterPageKeepsTheEarlierPagesAndTheirVersionButFailsTheSync)
{
    ASSERT_TRUE(server.Inject(u"tag.getList"_s, { { u"fault"_s, QJsonArray { 500, u"busy"_s } } }, 2));

    ASSERT_EQ(Sync(), -9);
    EXPECT_TRUE(Logged(u"The tags were not all synced; the next sync tries again."_s));
    EXPECT_EQ(Column(u"NUO_TAG"_s, u"TAG_GUID"_s), (QStringList { u"t1"_s, u"t2"_s }));
    EXPECT_EQ(StoredVersion(u"tag"_s), u"2"_s);
    EXPECT_TRUE(Logged(u"Failed to get object list: CountPerPage=2, Version=-1"_s));
    // The later kinds ran all the same.
    EXPECT_EQ(StoredVersion(u"attachment"_s), u"1"_s);

    server.Clear();
    ASSERT_EQ(Sync(), 0);
    EXPECT_TRUE(Calls().contains(u"tag.getList 3"_s));
    EXPECT_EQ(Column(u"NUO_TAG"_s, u"TAG_GUID"_s).size(), 5);
    EXPECT_EQ(StoredVersion(u"tag"_s), u"5"_s);
}

// A sync that could read no list at all has synced nothing, and says so.
TEST_F(EngineTest, EveryListFailingFailsTheSync)
{
    SyncSample();
    ASSERT_TRUE(server.Inject(u"*"_s, { { u"fault"_s, QJsonArray { 500, u"busy"_s } } }, 1, 0));
    EXPECT_EQ(Sync(), -9);
    for (const char* line : { "The deletions were not all synced; the next sync tries again.", "The tag groups were not all synced; the next sync tries again.", "The tags were not all synced; the next sync tries again.",
             "The styles were not all synced; the next sync tries again.", "The documents were not all synced; the next sync tries again.", "The attachments were not all synced; the next sync tries again." })
        EXPECT_TRUE(Logged(QString::fromLatin1(line))) << line;
    EXPECT_EQ(StoredVersion(u"tag"_s), u"5"_s);
}

struct LocalChangeCase
{
    const char* kindName;
    const char* failureLine;
    // The local change, made after a first sync.
    bool (*change)(AccountDatabase& database);
};

// Only documents go to the server; a local change of any other kind fails its kind, and the sync;
// the kinds after it still run.
TEST_F(EngineTest, LocalChangesOfKindsThatAreNotUploadedFailTheSync)
{
    const LocalChangeCase cases[] = {
        { "deleted_guid", "The deletions were not all synced; the next sync tries again.",
            [](AccountDatabase& db) { return db.LogDeletedGuid(u"gone"_s, GuidType::Tag); } },
        { "tag_group", "The tag groups were not all synced; the next sync tries again.",
            [](AccountDatabase& db) { return db.SetObjectVersion(u"g1"_s, u"tag_group"_s, -1); } },
        { "tag", "The tags were not all synced; the next sync tries again.", [](AccountDatabase& db) { return db.SetObjectVersion(u"t3"_s, u"tag"_s, -1); } },
        { "style", "The styles were not all synced; the next sync tries again.",
            [](AccountDatabase& db) { return db.SetObjectVersion(u"s1"_s, u"style"_s, -1); } },
        { "attachment", "The attachments were not all synced; the next sync tries again.",
            [](AccountDatabase& db) { return db.SetObjectVersion(u"a1"_s, u"attachment"_s, -1); } },
    };
    const QStringList allCalls { u"deleted.getList 2"_s, u"tag.getGroupList 2"_s, u"tag.getList 6"_s,
        u"style.getList 2"_s, u"document.getList 2"_s, u"attachment.getList 2"_s };
    for (const LocalChangeCase& change : cases) {
        const QString kindName = QString::fromLatin1(change.kindName);
        SCOPED_TRACE(change.kindName);
        database.Close();
        ASSERT_TRUE(database.CreateFolder(folder + kindName + u'/'));
        SyncSample();
        ASSERT_TRUE(change.change(database));

        EXPECT_EQ(Sync(), -9);
        EXPECT_EQ(Calls(), allCalls);
        EXPECT_TRUE(Logged(u"Failed to sync objects to server: "_s + kindName));
        EXPECT_TRUE(Logged(QString::fromLatin1(change.failureLine)));
        server.Clear();
        GetTestEnvironment().ClearLog();
    }
}

TEST_F(EngineTest, ServerDeletionsOfEveryKindRemoveTheLocalObjectsWithoutLoggingThem)
{
    SyncSample();
    const QString dataFile = DataFile(u"d1"_s);
    DocumentRecord document;
    ASSERT_TRUE(database.DocumentFromGuid(u"d1"_s, document));
    const QString attachmentsFolder = GetAttachmentsFolder(database, document);
    ASSERT_TRUE(QDir().mkpath(attachmentsFolder + u"inner"_s));
    ASSERT_TRUE(WriteFile(attachmentsFolder + u"inner/kept.txt"_s, "x"));
    ASSERT_TRUE(QFile::exists(dataFile));

    auto deleted = [](const char* guid, const char* type, int version) {
        return QJsonObject { { u"deleted_guid"_s, QString::fromLatin1(guid) },
            { u"guid_type"_s, QString::fromLatin1(type) },
            { u"dt_deleted"_s, QJsonObject { { u"datetime"_s, u"20100101T10:00:00"_s } } }, { u"version"_s, version } };
    };
    ASSERT_TRUE(ServerAdds(u"deleted"_s,
        { deleted("g1", "tag_group", 10), deleted("t1", "tag", 11), deleted("s1", "style", 12),
            deleted("a1", "attachment", 13), deleted("d1", "document", 14), deleted("x1", "folder", 15) }));

    ASSERT_EQ(Sync(), 0);
    EXPECT_TRUE(Column(u"NUO_TAG_GROUP"_s, u"TAG_GROUP_GUID"_s).isEmpty());
    EXPECT_EQ(Column(u"NUO_TAG"_s, u"TAG_GUID"_s), (QStringList { u"t2"_s, u"t3"_s, u"t4"_s, u"t5"_s }));
    EXPECT_TRUE(Column(u"NUO_STYLE"_s, u"STYLE_GUID"_s).isEmpty());
    EXPECT_TRUE(Column(u"NUO_DOCUMENT_ATTACHMENT"_s, u"ATTACHMENT_GUID"_s).isEmpty());
    EXPECT_TRUE(Column(u"NUO_DOCUMENT"_s, u"DOCUMENT_GUID"_s).isEmpty());
    EXPECT_TRUE(Column(u"NUO_DOCUMENT_TAG"_s, u"DOCUMENT_GUID"_s).isEmpty());
    EXPECT_TRUE(Column(u"NUO_DOCUMENT_PARAM"_s, u"DOCUMENT_GUID"_s).isEmpty());
    // Deletions that came from the server are never offered back to it.
    EXPECT_TRUE(Column(u"NUO_DELETED_GUID"_s, u"DELETED_GUID"_s).isEmpty());
    EXPECT_FALSE(QFile::exists(dataFile));
    // Only files of the document's own attachments go with it: the attachment was deleted first,
    // and its file stays, as does what else lies in the folder.
    EXPECT_EQ(Tree(attachmentsFolder), QStringList({ u"inner"_s, u"inner/kept.txt"_s, u"notes.txt"_s }));
    EXPECT_EQ(StoredVersion(u"deleted_guid"_s), u"15"_s);
    EXPECT_TRUE(Logged(u"Unknown guid type value: -1"_s));
    EXPECT_FALSE(Calls().contains(u"document.postData"_s));
}

// A data file belongs to one document: one moved where its name is taken gets another and keeps
// it, and deleting it deletes its own file only.
TEST_F(EngineTest, EachDocumentKeepsItsOwnFileThroughMovesAndDeletes)
{
    SyncSample();
    QJsonObject documents = server.KnowledgeBase();
    QJsonObject moved = documents.value(u"documents"_s).toArray().at(0).toObject();
    QJsonObject other = moved;
    other[u"document_guid"_s] = u"d2"_s;
    other[u"document_category"_s] = u"/Archive/"_s;
    other[u"document_zip_data"_s] = ZipHolding("other");
    other[u"version"_s] = 20;
    moved[u"document_category"_s] = u"/Archive/"_s;
    moved[u"info_md5"_s] = u"moved"_s;
    moved[u"version"_s] = 21;
    ASSERT_TRUE(ServerAdds(u"documents"_s, { other, moved }));

    ASSERT_EQ(Sync(), 0);
    const QString archive = database.GetLocationFolder(u"/Archive/"_s);
    EXPECT_EQ(DataFile(u"d2"_s), archive + u"Welcome.ouz"_s);
    EXPECT_EQ(DataFile(u"d1"_s), archive + u"Welcome_2.ouz"_s);
    EXPECT_EQ(FileBytes(archive + u"Welcome.ouz"_s), ServerData(u"d2"_s));
    EXPECT_EQ(FileBytes(archive + u"Welcome_2.ouz"_s),
        ServerBytes(u"documents"_s, u"document_guid"_s, u"d1"_s, u"document_zip_data"_s));
    EXPECT_EQ(FileBytes(archive + u"Welcome_2_Attachments/notes.txt"_s), "first entry");

    ASSERT_TRUE(ServerDeletesDocument(u"d1"_s, 30));
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(Column(u"NUO_DOCUMENT"_s, u"DOCUMENT_GUID"_s), QStringList { u"d2"_s });
    EXPECT_FALSE(QFile::exists(archive + u"Welcome_2.ouz"_s));
    EXPECT_EQ(FileBytes(archive + u"Welcome.ouz"_s), ServerData(u"d2"_s));
    EXPECT_FALSE(Calls().contains(u"document.postData"_s));
}

// Location texts that differ may lead to one folder on disk ("/index.db/" and "/index_db/"). A
// document moved there while another's file is not downloaded yet keeps a name of its own, so the
// other's data arriving later leaves it whole, and deleting the other deletes that one's file only.
TEST_F(EngineTest, DocumentsOfLocationsThatLeadToOneFolderKeepTheirOwnFilesThroughMovesAndDeletes)
{
    SyncSample();
    QJsonObject welcome = server.KnowledgeBase().value(u"documents"_s).toArray().at(0).toObject();
    QJsonObject filed = welcome;
    filed[u"document_guid"_s] = u"d2"_s;
    filed[u"document_category"_s] = u"/index_db/"_s;
    filed[u"document_zip_data"_s] = ZipHolding("filed");
    filed[u"version"_s] = 20;
    ASSERT_TRUE(ServerAdds(u"documents"_s, { filed }));
    ASSERT_EQ(Sync(false), 0);
    EXPECT_FALSE(QFile::exists(DataFile(u"d2"_s)));

    welcome[u"document_category"_s] = u"/index.db/"_s;
    welcome[u"info_md5"_s] = u"moved"_s;
    welcome[u"version"_s] = 21;
    ASSERT_TRUE(ServerAdds(u"documents"_s, { welcome }));
    ASSERT_EQ(Sync(false), 0);
    const QString folder = database.GetFolder() + u"index_db/"_s;
    EXPECT_EQ(DataFile(u"d1"_s), folder + u"Welcome_2.ouz"_s);
    EXPECT_EQ(DataFile(u"d2"_s), folder + u"Welcome.ouz"_s);

    filed[u"data_md5"_s] = u"filed-data"_s;
    filed[u"version"_s] = 22;
    ASSERT_TRUE(ServerAdds(u"documents"_s, { filed }));
    ASSERT_EQ(Sync(), 0);
    const QByteArray welcomeBytes = ServerData(u"d1"_s);
    EXPECT_EQ(FileBytes(folder + u"Welcome.ouz"_s), ServerData(u"d2"_s));
    EXPECT_EQ(FileBytes(folder + u"Welcome_2.ouz"_s), welcomeBytes);

    ASSERT_TRUE(ServerDeletesDocument(u"d2"_s, 30));
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(Column(u"NUO_DOCUMENT"_s, u"DOCUMENT_GUID"_s), QStringList { u"d1"_s });
    EXPECT_FALSE(QFile::exists(folder + u"Welcome.ouz"_s));
    EXPECT_EQ(FileBytes(DataFile(u"d1"_s)), welcomeBytes);
    EXPECT_EQ(FileBytes(folder + u"Welcome_2_Attachments/notes.txt"_s), "first entry");
    EXPECT_FALSE(Calls().contains(u"document.postData"_s));
}

// A location may be named like a document's attachments folder: the documents filed there keep
// their files when that document moves or goes.
TEST_F(EngineTest, AnAttachmentsFolderThatIsALocationKeepsItsDocuments)
{
    SyncSample();
    QJsonObject welcome = server.KnowledgeBase().value(u"documents"_s).toArray().at(0).toObject();
    auto filedIn = [&](const char* guid, const QString& location, int version) {
        QJsonObject document = welcome;
        document[u"document_guid"_s] = QString::fromLatin1(guid);
        document[u"document_category"_s] = location;
        document[u"document_filename"_s] = u"Inside.ouz"_s;
        document[u"document_zip_data"_s] = ZipHolding(guid);
        document[u"version"_s] = version;
        return document;
    };
    welcome[u"document_category"_s] = u"/Archive/"_s;
    welcome[u"info_md5"_s] = u"moved"_s;
    welcome[u"version"_s] = 21;
    ASSERT_TRUE(ServerAdds(u"documents"_s, { filedIn("inside", u"/My Notes/Welcome_Attachments/"_s, 20), welcome }));
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(FileBytes(DataFile(u"inside"_s)), ServerData(u"inside"_s));
    EXPECT_EQ(DataFile(u"inside"_s), database.GetFolder() + u"My Notes/Welcome_Attachments/Inside.ouz"_s);
    EXPECT_EQ(FileBytes(database.GetFolder() + u"Archive/Welcome_Attachments/notes.txt"_s), "first entry");

    ASSERT_TRUE(ServerAdds(u"documents"_s, { filedIn("archived", u"/Archive/Welcome_Attachments/"_s, 22) }));
    ASSERT_EQ(Sync(), 0);
    ASSERT_TRUE(ServerDeletesDocument(u"d1"_s, 30));
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(Tree(database.GetLocationFolder(u"/Archive/"_s)),
        QStringList({ u"Welcome_Attachments"_s, u"Welcome_Attachments/Inside.ouz"_s }));
    EXPECT_EQ(FileBytes(DataFile(u"archived"_s)), ServerData(u"archived"_s));
    EXPECT_EQ(FileBytes(DataFile(u"inside"_s)), ServerData(u"inside"_s));
}

// An object that cannot be stored here fails alone: the objects beside it and the kinds after it
// are stored, and only the failed one is asked for again next time.
TEST_F(EngineTest, OneBadObjectFailsOnlyItself)
{
    SyncSample();
    QJsonObject document = server.KnowledgeBase().value(u"documents"_s).toArray().at(0).toObject();
    QJsonObject attachment = server.KnowledgeBase().value(u"attachments"_s).toArray().at(0).toObject();
    auto serverDocument = [&](const char* guid, const QString& location, const QString& name, int version) {
        document[u"document_guid"_s] = QString::fromLatin1(guid);
        document[u"document_category"_s] = location;
        document[u"document_filename"_s] = name;
        document[u"version"_s] = version;
        return document;
    };
    auto serverAttachment = [&](const char* guid, const char* documentGuid, int version) {
        attachment[u"attachment_guid"_s] = QString::fromLatin1(guid);
        attachment[u"attachment_document_guid"_s] = QString::fromLatin1(documentGuid);
        attachment[u"version"_s] = version;
        return attachment;
    };
    // Over 255 bytes, the name is cut to fit; a location that climbs has no folder here at all.
    const QString longName = QString(300, u'L') + u".ouz"_s;
    ASSERT_TRUE(ServerAdds(u"documents"_s,
        { serverDocument("long", u"/My Notes/"_s, longName, 10), serverDocument("bad", u"/../up/"_s, u"Bad.ouz"_s, 11),
            serverDocument("good", u"/My Notes/"_s, u"Good.ouz"_s, 12) }));
    ASSERT_TRUE(
        ServerAdds(u"attachments"_s, { serverAttachment("a-bad", "bad", 13), serverAttachment("a-good", "good", 14) }));

    EXPECT_EQ(Sync(), -9);
    EXPECT_TRUE(Logged(u"The documents were not all synced; the next sync tries again."_s));
    EXPECT_TRUE(Logged(u"The attachments were not all synced; the next sync tries again."_s));
    EXPECT_EQ(Column(u"NUO_DOCUMENT"_s, u"DOCUMENT_GUID"_s), (QStringList { u"d1"_s, u"good"_s, u"long"_s }));
    EXPECT_EQ(Column(u"NUO_DOCUMENT_ATTACHMENT"_s, u"ATTACHMENT_GUID"_s), (QStringList { u"a-good"_s, u"a1"_s }));
    EXPECT_EQ(FileBytes(DataFile(u"long"_s)), FileBytes(DataFile(u"d1"_s)));
    EXPECT_LE(ExtractFileName(DataFile(u"long"_s)).toUtf8().size(), 251);
    AttachmentRecord stored;
    ASSERT_TRUE(database.AttachmentFromGuid(u"a-good"_s, stored));
    EXPECT_EQ(FileBytes(GetAttachmentFilePath(database, stored)), "first entry");
    EXPECT_EQ(StoredVersion(u"document"_s), u"10"_s);
    EXPECT_EQ(StoredVersion(u"attachment"_s), u"12"_s);

    server.Clear();
    EXPECT_EQ(Sync(), -9);
    const QStringList calls = Calls();
    EXPECT_TRUE(calls.contains(u"document.getData bad"_s));
    EXPECT_TRUE(calls.contains(u"attachment.getData a-bad"_s));
    EXPECT_EQ(calls.filter(u"getData"_s).size(), 2) << calls.join(u", "_s).toStdString();
}

struct BadDataCase
{
    const char* name;
    bool attachment;
    // The data member of the reply, made from the bytes of the archive the server holds.
    std::function<QJsonObject(const QByteArray&)> data;
};

void PrintTo(const BadDataCase& value, std::ostream* out)
{
    *out << value.name;
}

QJsonObject Base64Value(const QByteArray& bytes)
{
    return { { u"base64"_s, QString::fromLatin1(bytes.toBase64()) } };
}

// Sent as it stands, valid Base64 or not.
QJsonObject Base64Text(const QString& text)
{
    return { { u"base64_text"_s, text } };
}

// Junk a damaged proxy or server leaves inside the Base64 of the real archive.
QJsonObject WithJunk(const QByteArray& bytes)
{
    return Base64Text(QString::fromLatin1(bytes.toBase64()).insert(12, u"%*"_s).insert(40, u'\u00e9'));
}

class BadDataTest : public EngineTest, public testing::WithParamInterface<BadDataCase>
{
};

// Data that is not strict Base64 of a zip archive never replaces a file: the object fails as a
// failed download does, logged with its title; its file and row stay, the kind's version stays
// below it, and the next run fetches it again.
TEST_P(BadDataTest, NeverReplacesAFileAndIsFetchedAgain)
{
    SyncSample();
    const bool attachment = GetParam().attachment;
    const QString kind = attachment ? u"attachments"_s : u"documents"_s;
    const QString guid = attachment ? u"a1"_s : u"d1"_s;
    const QString guidMember = attachment ? u"attachment_guid"_s : u"document_guid"_s;
    const QString dataMember = attachment ? u"attachment_zip_data"_s : u"document_zip_data"_s;
    QJsonObject changed = server.KnowledgeBase().value(kind).toArray().at(0).toObject();
    changed[u"data_md5"_s] = u"changed"_s;
    changed[dataMember] = QJsonObject { { u"zip"_s,
        QJsonArray { QJsonArray { attachment ? u"notes.txt"_s : u"index.html"_s, u"changed"_s } } } };
    changed[u"version"_s] = 20;
    ASSERT_TRUE(ServerAdds(kind, { changed }));
    const QByteArray good = ServerBytes(kind, guidMember, guid, dataMember);
    ASSERT_TRUE(server.Inject(attachment ? u"attachment.getData"_s : u"document.getData"_s,
        { { u"members"_s, QJsonObject { { dataMember, GetParam().data(good) } } } }));
    AttachmentRecord attachmentBefore;
    ASSERT_TRUE(database.AttachmentFromGuid(u"a1"_s, attachmentBefore));
    const QString file = attachment ? GetAttachmentFilePath(database, attachmentBefore) : DataFile(u"d1"_s);
    const QByteArray fileBefore = FileBytes(file);
    DocumentRecord documentBefore;
    ASSERT_TRUE(database.DocumentFromGuid(u"d1"_s, documentBefore));

    EXPECT_EQ(Sync(), -9);
    EXPECT_TRUE(
        Logged(attachment ? u"Failed to download object: notes.txt"_s : u"Failed to download object: Welcome"_s));
    EXPECT_EQ(FileBytes(file), fileBefore);
    DocumentRecord document;
    ASSERT_TRUE(database.DocumentFromGuid(u"d1"_s, document));
    EXPECT_EQ(document, documentBefore);
    AttachmentRecord stored;
    ASSERT_TRUE(database.AttachmentFromGuid(u"a1"_s, stored));
    EXPECT_EQ(stored, attachmentBefore);
    EXPECT_EQ(StoredVersion(attachment ? u"attachment"_s : u"document"_s), u"19"_s);

    server.Clear();
    EXPECT_EQ(Sync(), 0);
    EXPECT_TRUE(Calls().contains((attachment ? u"attachment.getData "_s : u"document.getData "_s) + guid));
    EXPECT_EQ(FileBytes(file), attachment ? QByteArray("changed") : good);
}

INSTANTIATE_TEST_SUITE_P(Engine, BadDataTest,
    testing::Values(
        BadDataCase { "InvalidBase64", false, [](const QByteArray&) { return Base64Text(u"<<no data>>"_s); } },
        BadDataCase {
            "TruncatedZip", false, [](const QByteArray& zip) { return Base64Value(zip.first(zip.size() / 2)); } },
        BadDataCase { "Empty", false, [](const QByteArray&) { return Base64Value({}); } },
        BadDataCase { "HtmlPage", false,
            [](const QByteArray&) { return Base64Value("<html><body><h1>502 Bad Gateway</h1></body></html>"); } },
        BadDataCase { "JunkInsideBase64", false, WithJunk },
        BadDataCase { "AttachmentHtmlPage", true,
            [](const QByteArray&) { return Base64Value("<html><body><h1>502 Bad Gateway</h1></body></html>"); } },
        BadDataCase { "AttachmentJunkInsideBase64", true, WithJunk }),
    [](const testing::TestParamInfo<BadDataCase>& info) { return std::string(info.param.name); });

struct UnreadableVersionCase
{
    const char* name;
    const char* version;
};

void PrintTo(const UnreadableVersionCase& item, std::ostream* out)
{
    *out << item.name;
}

class EngineUnreadableVersionTest : public EngineTest, public testing::WithParamInterface<UnreadableVersionCase>
{
};

// A version the client uses itself (-1, a local change) or cannot hold makes its list element
// unreadable. The element is skipped and logged with its GUID; the others of its page are applied,
// and the version kept stays below its page, so the next sync asks for that page again.
TEST_P(EngineUnreadableVersionTest, SkipsTheElementAndKeepsTheVersionBelowItsPage)
{
    SyncSample();
    ASSERT_TRUE(ServerAdds(u"documents"_s, ServerDocuments({ { "before", "2" }, { "after", "3" }, { "later", "5" } })));
    // The stand-in lists no version below the one asked for, so the second page is made by hand.
    auto element = [](const char* guid, const char* version) {
        return u"<value><struct><member><name>document_guid</name><value>%1</value></member>"
               "<member><name>document_title</name><value>%1</value></member>"
               "<member><name>version</name><value>%2</value></member></struct></value>"_s.arg(
                   QString::fromLatin1(guid), QString::fromLatin1(version));
    };
    ASSERT_TRUE(server.Inject(u"document.getList"_s,
        { { u"body"_s,
            u"<?xml version=\"1.0\"?><methodResponse><params><param><value><array><data>"_s
                + element("bad", GetParam().version) + element("later", "5")
                + u"</data></array></value></param></params></methodResponse>"_s } },
        2));

    EXPECT_EQ(Sync(), -9);
    EXPECT_TRUE(Logged(u"Invalid version: "_s + QString::fromLatin1(GetParam().version)));
    EXPECT_TRUE(Logged(u"Skipped an object of document.getList that cannot be read: bad"_s));
    EXPECT_TRUE(Logged(u"The documents were not all synced; the next sync tries again."_s));
    EXPECT_EQ(
        Column(u"NUO_DOCUMENT"_s, u"DOCUMENT_GUID"_s), (QStringList { u"after"_s, u"before"_s, u"d1"_s, u"later"_s }));
    EXPECT_EQ(StoredVersion(u"document"_s), u"3"_s);
    EXPECT_EQ(StoredVersion(u"attachment"_s), u"1"_s);
    DocumentList changed;
    ASSERT_TRUE(database.GetModifiedDocuments(changed));
    EXPECT_TRUE(changed.isEmpty());

    server.Clear();
    EXPECT_EQ(Sync(), 0);
    EXPECT_EQ(Calls().filter(u"document.getList"_s).value(0), u"document.getList 4"_s);
    EXPECT_EQ(StoredVersion(u"document"_s), u"5"_s);
}

INSTANTIATE_TEST_SUITE_P(Versions, EngineUnreadableVersionTest,
    testing::Values(UnreadableVersionCase { "BeyondSixtyFourBits", "99999999999999999999" },
        UnreadableVersionCase { "TheLocalChangeMarker", "-1" }),
    [](const testing::TestParamInfo<UnreadableVersionCase>& info) { return std::string(info.param.name); });

constexpr const char* kLastVersion = "9223372036854775807";

struct LastVersionCase
{
    const char* name;
    // The documents the server adds before the first sync and before the second, and how each ends.
    std::vector<ServedDocument> first;
    int firstExit;
    std::vector<ServedDocument> second;
    int secondExit;
    QStringList stored;
};

void PrintTo(const LastVersionCase& item, std::ostream* out)
{
    *out << item.name;
}

class EngineLastVersionTest : public EngineTest, public testing::WithParamInterface<LastVersionCase>
{
};

// Nothing lies above the last version a 64-bit number holds, yet a kind kept there still asks for
// its list, and an object there that fails is no success: the next sync asks again from there.
TEST_P(EngineLastVersionTest, AKindAtTheLastVersionStillAsksOrFails)
{
    SyncSample();
    ASSERT_TRUE(ServerAdds(u"documents"_s, ServerDocuments(GetParam().first)));
    EXPECT_EQ(Sync(), GetParam().firstExit);
    ASSERT_TRUE(ServerAdds(u"documents"_s, ServerDocuments(GetParam().second)));
    server.Clear();
    EXPECT_EQ(Sync(), GetParam().secondExit);
    EXPECT_EQ(Calls().filter(u"document.getList"_s),
        QStringList { u"document.getList "_s + QString::fromLatin1(kLastVersion) });
    EXPECT_EQ(Column(u"NUO_DOCUMENT"_s, u"DOCUMENT_GUID"_s), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineLastVersionTest,
    testing::Values(
        LastVersionCase { "NothingNewStillAsks", { { "last", kLastVersion } }, 0, {}, 0, { u"d1"_s, u"last"_s } },
        // Two objects fill a page: whether more follow at the same version cannot be asked.
        LastVersionCase { "AnotherAtTheLastVersionArrivesOnAPageThatCannotBeFollowed", { { "last", kLastVersion } }, 0,
            { { "next", kLastVersion } }, -9, { u"d1"_s, u"last"_s, u"next"_s } },
        LastVersionCase { "OneBeyondSixtyFourBitsFails", { { "last", kLastVersion } }, 0,
            { { "next", "9223372036854775808" } }, -9, { u"d1"_s, u"last"_s } },
        LastVersionCase {
            "OneThatCannotBeStoredFails", { { "bad", kLastVersion, "/../up/" } }, -9, {}, -9, { u"d1"_s } }),
    [](const testing::TestParamInfo<LastVersionCase>& info) { return std::string(info.param.name); });

// A write the database refuses fails its object and kind; the version kept stops just below it,
// so the same object comes again next time.
TEST_F(EngineTest, RefusedUpdateFailsTheKindAndComesAgain)
{
    SyncSample();
    ASSERT_TRUE(database.ExecSQL(u"create trigger refuse before update on NUO_TAG "
                                 "begin select raise(abort, 'refused'); end"_s));
    ASSERT_TRUE(ServerAdds(u"tags"_s,
        { QJsonObject { { u"tag_guid"_s, u"t2"_s }, { u"tag_group_guid"_s, u"g1"_s }, { u"tag_name"_s, u"Office"_s },
            { u"tag_description"_s, QString() },
            { u"dt_info_modified"_s, QJsonObject { { u"datetime"_s, u"20100101T10:00:00"_s } } },
            { u"version"_s, 20 } } }));

    EXPECT_EQ(Sync(), -9);
    EXPECT_TRUE(Logged(u"Failed to update object: Office"_s));
    EXPECT_TRUE(Logged(u"Failed to sync objects to local: tag"_s));
    EXPECT_TRUE(Logged(u"The tags were not all synced; the next sync tries again."_s));
    EXPECT_EQ(StoredVersion(u"tag"_s), u"19"_s);
    EXPECT_TRUE(Calls().contains(u"attachment.getList 2"_s));

    ASSERT_TRUE(database.ExecSQL(u"drop trigger refuse"_s));
    ASSERT_EQ(Sync(), 0);
    TagRecord tag;
    ASSERT_TRUE(database.TagFromGuid(u"t2"_s, tag));
    EXPECT_EQ(tag.name, u"Office"_s);
    EXPECT_EQ(StoredVersion(u"tag"_s), u"20"_s);
}

// A note made here holds the server's version once its run ends, and the next run still asks for the
// list that brings that version, so nothing listed beside it is passed over; a row that an older
// build left at 0 past that list takes it by GUID; a later change here goes up once.
TEST_F(EngineTest, AnUploadedNoteHoldsTheServersVersionFromTheRunThatSentIt)
{
    SyncSample();
    DocumentRecord note;
    ASSERT_TRUE(database.CreateDocumentShort(u"Note"_s, u"Note.ouz"_s, u"/My Notes/"_s, QString(), note));
    const QString path = database.GetDocumentFileName(note);
    ASSERT_TRUE(WriteFile(path, "typed here"));
    ASSERT_TRUE(database.UpdateDocumentData(note, path));
    const auto serverVersion = [&] { return ServerDocumentVersion(server, note.guid).toLongLong(); };
    const auto rowVersion = [&] {
        DocumentRecord row;
        EXPECT_TRUE(database.DocumentFromGuid(note.guid, row));
        return row.version;
    };
    const auto posts = [&] { return Methods(server.Requests()).count(u"document.postData"_s); };

    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(posts(), 1);
    const qint64 posted = serverVersion();
    EXPECT_EQ(rowVersion(), posted);
    EXPECT_LT(StoredVersion(u"document"_s).toLongLong(), posted);

    server.Clear();
    ASSERT_EQ(Sync(), 0);
    const QStringList lists = Calls().filter(u"document.getList "_s);
    ASSERT_FALSE(lists.isEmpty());
    EXPECT_LE(lists.first().section(u' ', 1).toLongLong(), posted);
    EXPECT_EQ(StoredVersion(u"document"_s), QString::number(posted));
    EXPECT_EQ(rowVersion(), posted);
    EXPECT_EQ(posts(), 0);

    ASSERT_TRUE(database.SetObjectVersion(note.guid, u"document"_s, 0));
    server.Clear();
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(rowVersion(), posted);
    EXPECT_EQ(posts(), 0);

    note.title = u"Changed here"_s;
    ASSERT_TRUE(database.UpdateDocumentInfo(note));
    server.Clear();
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(posts(), 1);
    EXPECT_GT(serverVersion(), posted);
    EXPECT_EQ(rowVersion(), serverVersion());
    server.Clear();
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(posts(), 0);
}

// A document delete that fails must not leave the document half deleted: without its tags and
// marked as changed here (version -1), it would be uploaded back to the server.
TEST_F(EngineTest, RefusedDocumentDeleteLeavesTheDocumentWhole)
{
    SyncSample();
    const QString dataFile = DataFile(u"d1"_s);
    ASSERT_TRUE(database.ExecSQL(u"create trigger refuse before delete on NUO_DOCUMENT "
                                 "begin select raise(abort, 'refused'); end"_s));
    ASSERT_TRUE(ServerDeletesDocument(u"d1"_s, 10));

    EXPECT_EQ(Sync(), -9);
    EXPECT_TRUE(Logged(u"Failed to update object: document: d1"_s));
    EXPECT_TRUE(Logged(u"The deletions were not all synced; the next sync tries again."_s));
    EXPECT_EQ(StoredVersion(u"deleted_guid"_s), u"9"_s);
    DocumentRecord document;
    ASSERT_TRUE(database.DocumentFromGuid(u"d1"_s, document));
    EXPECT_EQ(document.version, 1);
    EXPECT_EQ(database.GetDocumentTagGuidsText(u"d1"_s), u"t1;t2"_s);
    EXPECT_TRUE(QFile::exists(dataFile));

    ASSERT_TRUE(database.ExecSQL(u"drop trigger refuse"_s));
    ASSERT_EQ(Sync(), 0);
    EXPECT_TRUE(Column(u"NUO_DOCUMENT"_s, u"DOCUMENT_GUID"_s).isEmpty());
    EXPECT_FALSE(QFile::exists(dataFile));
}

// ---- cancels, set by the explorer's window while it handles a report ----

struct CancelCase
{
    const char* name;
    SyncPhase phase;
    // The report during which "Stop Sync" is chosen: a page start, or the item count reaching this.
    SyncStatusKind report;
    int itemsDone;
    int exitCode;
    const char* kindName;
    const char* table;
    const char* column;
    QStringList stored;
    // A list call that must not come after the cancel; nullptr when none follows anyway.
    const char* notCalled;
};

void PrintTo(const CancelCase& cancel, std::ostream* out)
{
    *out << cancel.name;
}

class EngineCancelTest : public EngineTest, public testing::WithParamInterface<CancelCase>
{
};

TEST_P(EngineCancelTest, EndsTheKindWithoutKeepingItsVersion)
{
    const CancelCase& cancel = GetParam();
    // Every report reaches the window and every check reads the flag, so the cancel lands at the
    // report named.
    events.SetReportInterval(0);
    std::atomic<int> phase = -1;
    ReceiverThread details([&](const WindowMessage& message) -> qint64 {
        SyncStatusPacket packet;
        if (message.type != WindowMessage::Type::CopyData
            || !ParseSyncStatusPacket(message.dataKind, message.data, packet))
            return 1;
        if (packet.kind == SyncStatusKind::Phase)
            phase = packet.a;
        const bool seen = packet.kind == cancel.report
            && (packet.kind == SyncStatusKind::ItemProgress ? packet.b == cancel.itemsDone
                                                            : packet.text.startsWith(u"Start Version"_s));
        if (phase == int(cancel.phase) && seen)
            SetCanceled(true);
        return 1;
    });
    ASSERT_NE(details.Handle(), 0u);
    ASSERT_TRUE(WriteRegString(
        RegRoot::CurrentUser, GetDatabaseRegistryKey(folder), u"SyncDetails"_s, QString::number(details.Handle())));

    EXPECT_EQ(Sync(), cancel.exitCode);
    const QString kindName = QString::fromLatin1(cancel.kindName);
    EXPECT_EQ(StoredVersion(kindName), QString());
    EXPECT_EQ(Column(QString::fromLatin1(cancel.table), QString::fromLatin1(cancel.column)), cancel.stored);
    if (cancel.notCalled) {
        for (const QString& call : Calls())
            EXPECT_FALSE(call.startsWith(QString::fromLatin1(cancel.notCalled))) << call.toStdString();
    }
    EXPECT_TRUE(SetCanceled(false));
}

INSTANTIATE_TEST_SUITE_P(Points, EngineCancelTest,
    testing::Values(CancelCase { "TagsOnceListed", SyncPhase::Tags, SyncStatusKind::Status, 0, -10, "tag", "NUO_TAG",
                        "TAG_GUID", {}, "style.getList" },
        CancelCase { "TagsAfterTheThirdOfFive", SyncPhase::Tags, SyncStatusKind::ItemProgress, 3, -10, "tag", "NUO_TAG",
            "TAG_GUID", { u"t1"_s, u"t2"_s, u"t3"_s }, "style.getList" },
        CancelCase { "AttachmentsTheLastKind", SyncPhase::Attachments, SyncStatusKind::Status, 0, 0, "attachment",
            "NUO_DOCUMENT_ATTACHMENT", "ATTACHMENT_GUID", {}, nullptr }),
    [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

} // namespace
