// "Download all data" turned on after syncs without it: the next sync fetches the data file of every
// document and attachment that has none here, by GUID and once, without listing anything anew or
// changing a row; one that cannot be fetched fails alone; a run fetches at most its bound.
#include "sync/BackgroundFetch.h"
#include "sync/DocumentFiles.h"
#include "sync/MissingDataFiles.h"
#include "sync/SyncEngine.h"
#include "sync/tests/SyncFixture.h"

using namespace Qt::StringLiterals;

namespace {

class MissingDataFilesTest : public SyncFixture
{
protected:
    int Sync(bool downloadAll) { return SyncAll(events, *kb, database, downloadAll); }

    // The sample's document once more, under another GUID and name.
    bool ServerAddsDocument(const QString& guid, int version)
    {
        QJsonObject document = server.KnowledgeBase().value(u"documents"_s).toArray().at(0).toObject();
        document[u"document_guid"_s] = guid;
        document[u"document_title"_s] = u"Title of "_s + guid;
        document[u"document_filename"_s] = guid + u".ouz"_s;
        document[u"document_zip_data"_s] = QJsonObject { { u"zip"_s,
            QJsonArray { QJsonArray { u"index.html"_s, u"<html><body>%1</body></html>"_s.arg(guid) } } } };
        document[u"version"_s] = version;
        return ServerAdds(u"documents"_s, { document });
    }

    // A first sync without the data, then a clean slate of requests and log lines.
    void SyncWithoutData()
    {
        ASSERT_EQ(Sync(false), 0);
        server.Clear();
        GetTestEnvironment().ClearLog();
    }

    QString DataFile(const QString& guid) { return database.GetDocumentFileNameByGuid(guid); }
    QByteArray ServerData(const QString& guid)
    {
        return ServerBytes(u"documents"_s, u"document_guid"_s, guid, u"document_zip_data"_s);
    }
    QString AttachmentFile()
    {
        AttachmentRecord attachment;
        EXPECT_TRUE(database.AttachmentFromGuid(u"a1"_s, attachment));
        return AttachmentFileOf(database, attachment);
    }

    // The rows as they are, to tell that fetching the files changed none of them.
    QStringList Rows()
    {
        return Column(u"NUO_DOCUMENT"_s, u"DOCUMENT_GUID || NUO_VERSION || DOCUMENT_DATA_MD5 || DT_DATA_MODIFIED"_s)
            + Column(u"NUO_DOCUMENT_ATTACHMENT"_s, u"ATTACHMENT_GUID || NUO_VERSION || ATTACHMENT_DATA_MD5"_s)
            + Column(u"NUO_META"_s, u"META_KEY || META_VALUE"_s);
    }

    // The parts asked for by each getData call, "<method> <GUID> <info><data><params>".
    QStringList DataCalls()
    {
        QStringList calls;
        for (const RecordedRequest& request : server.Requests()) {
            const QJsonObject members = request.Struct();
            if (request.method == u"document.getData"_s) {
                calls.append(u"%1 %2 %3%4%5"_s.arg(request.method, members.value(u"document_guid"_s).toString())
                                 .arg(int(members.value(u"document_info"_s).toBool()))
                                 .arg(int(members.value(u"document_data"_s).toBool()))
                                 .arg(int(members.value(u"document_param"_s).toBool())));
            } else if (request.method == u"attachment.getData"_s) {
                calls.append(u"%1 %2 %3%4"_s.arg(request.method, members.value(u"attachment_guid"_s).toString())
                                 .arg(int(members.value(u"attachment_info"_s).toBool()))
                                 .arg(int(members.value(u"attachment_data"_s).toBool())));
            }
        }
        return calls;
    }
};

TEST_F(MissingDataFilesTest, TurnedOnEveryMissingFileIsFetchedOnceByGuidAndTurnedOffNone)
{
    SyncWithoutData();
    ASSERT_FALSE(QFile::exists(DataFile(u"d1"_s)));
    ASSERT_FALSE(QFile::exists(AttachmentFile()));
    const QStringList rows = Rows();

    ASSERT_EQ(Sync(true), 0);
    // The lists go on from where they were: nothing is listed anew.
    EXPECT_EQ(Calls(),
        (QStringList { u"deleted.getList 2"_s, u"tag.getGroupList 2"_s, u"tag.getList 6"_s, u"style.getList 2"_s,
            u"document.getList 2"_s, u"document.getData d1"_s, u"attachment.getList 2"_s,
            u"attachment.getData a1"_s }));
    EXPECT_EQ(DataCalls(), (QStringList { u"document.getData d1 010"_s, u"attachment.getData a1 01"_s }));
    EXPECT_EQ(FileBytes(DataFile(u"d1"_s)), ServerData(u"d1"_s));
    EXPECT_EQ(FileBytes(AttachmentFile()), "first entry");
    EXPECT_EQ(Rows(), rows);
    EXPECT_TRUE(Logged(u"Fetching the missing data files of documents: 1"_s));
    EXPECT_TRUE(Logged(u"Fetching the missing data files of attachments: 1"_s));

    // Every file is here: nothing more to fetch.
    server.Clear();
    ASSERT_EQ(Sync(true), 0);
    EXPECT_EQ(DataCalls(), QStringList());

    // Turned off again, a file that goes stays gone.
    ASSERT_TRUE(QFile::remove(DataFile(u"d1"_s)));
    ASSERT_TRUE(QFile::remove(AttachmentFile()));
    server.Clear();
    ASSERT_EQ(Sync(false), 0);
    EXPECT_EQ(DataCalls(), QStringList());
    EXPECT_FALSE(QFile::exists(DataFile(u"d1"_s)));
    EXPECT_FALSE(QFile::exists(AttachmentFile()));
}

TEST_F(MissingDataFilesTest, ADataFileThatCannotBeFetchedFailsAloneAndComesNextTime)
{
    ASSERT_TRUE(ServerAddsDocument(u"d2"_s, 2));
    ASSERT_TRUE(ServerAddsDocument(u"d3"_s, 3));
    SyncWithoutData();
    ASSERT_EQ(server
                  .Command({ { u"cmd"_s, u"inject"_s }, { u"method"_s, u"document.getData"_s }, { u"guid"_s, u"d2"_s },
                      { u"reply"_s, QJsonObject { { u"fault"_s, QJsonArray { 500, u"busy"_s } } } } })
                  .value(u"ok"_s),
        true);

    EXPECT_EQ(Sync(true), -9);
    EXPECT_TRUE(Logged(u"Failed to download object: Title of d2"_s));
    EXPECT_TRUE(Logged(u"The documents were not all synced; the next sync tries again."_s));
    EXPECT_FALSE(QFile::exists(DataFile(u"d2"_s)));
    EXPECT_EQ(FileBytes(DataFile(u"d1"_s)), ServerData(u"d1"_s));
    EXPECT_EQ(FileBytes(DataFile(u"d3"_s)), ServerData(u"d3"_s));
    EXPECT_EQ(FileBytes(AttachmentFile()), "first entry");

    server.Clear();
    EXPECT_EQ(Sync(true), 0);
    EXPECT_EQ(DataCalls(), QStringList { u"document.getData d2 010"_s });
    EXPECT_EQ(FileBytes(DataFile(u"d2"_s)), ServerData(u"d2"_s));
}

TEST_F(MissingDataFilesTest, ARunFetchesAtMostItsBoundAndTheNextGoesOn)
{
    ASSERT_TRUE(ServerAddsDocument(u"d2"_s, 2));
    SyncWithoutData();
    for (const char* guid : { "d1", "d2" }) {
        SCOPED_TRACE(guid);
        BackgroundFetch fetch(*kb);
        ASSERT_TRUE(FetchMissingDocumentData(events, database, *kb, fetch, 1));
        EXPECT_EQ(FileBytes(DataFile(QString::fromLatin1(guid))), ServerData(QString::fromLatin1(guid)));
    }
    EXPECT_TRUE(Logged(u"Fetching the missing data files of documents: 1 of 2; the next sync fetches the others"_s));
    EXPECT_TRUE(Logged(u"Fetching the missing data files of documents: 1"_s));
    EXPECT_EQ(DataCalls(), (QStringList { u"document.getData d1 010"_s, u"document.getData d2 010"_s }));
}

} // namespace
