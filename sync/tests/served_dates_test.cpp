// Dates a server sends, through a whole sync and back: under every local zone each is stored as the
// text it was served as and goes back byte for byte; a value that is no date fails its object alone.
#include "platform/tests/ScopedTimeZone.h"
#include "sync/SyncEngine.h"
#include "sync/tests/SyncFixture.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

const char* const kTimeMembers[] = { "dt_created", "dt_modified", "dt_accessed", "dt_info_modified",
    "dt_data_modified", "dt_param_modified" };
const char* const kTimeColumns[]
    = { "DT_CREATED", "DT_MODIFIED", "DT_ACCESSED", "DT_INFO_MODIFIED", "DT_DATA_MODIFIED", "DT_PARAM_MODIFIED" };

QJsonObject Served(const QString& text)
{
    return { { u"datetime"_s, text } };
}

class ServedDatesFixture : public SyncFixture
{
protected:
    int Sync() { return SyncAll(events, *kb, database, true); }

    // The sample's document under another GUID, every time member as given.
    QJsonObject ServerDocument(const QString& guid, const QString& time)
    {
        QJsonObject document = server.KnowledgeBase().value(u"documents"_s).toArray().at(0).toObject();
        document[u"document_guid"_s] = guid;
        document[u"document_filename"_s] = guid + u".ouz"_s;
        document[u"document_attachment_count"_s] = 0;
        for (const char* member : kTimeMembers)
            document[QLatin1StringView(member)] = Served(time);
        return document;
    }

    // The stored row's time columns, as the file holds them.
    QStringList StoredTimes(const QString& guid)
    {
        QStringList times;
        for (const char* column : kTimeColumns) {
            QStringList values;
            EXPECT_TRUE(database.SQLToStringList(
                u"select %1 from NUO_DOCUMENT where DOCUMENT_GUID='%2'"_s.arg(QLatin1StringView(column), guid), 0,
                values));
            times.append(values.value(0, u"(no row)"_s));
        }
        return times;
    }

    void Rename(const QString& guid)
    {
        DocumentRecord record;
        ASSERT_TRUE(database.DocumentFromGuid(guid, record));
        record.title = u"Renamed "_s + guid;
        ASSERT_TRUE(database.UpdateDocumentInfo(record));
    }

    // The posted "document" struct of each postData request, by GUID.
    QMap<QString, QJsonObject> Posts()
    {
        QMap<QString, QJsonObject> posts;
        for (const RecordedRequest& request : server.Requests()) {
            if (request.method != u"document.postData"_s)
                continue;
            const QJsonObject post = request.Struct().value(u"document"_s).toObject();
            posts.insert(post.value(u"document_guid"_s).toString(), post);
        }
        return posts;
    }
};

struct ServedDate
{
    const char* served;
    const char* stored;
};

// Times some zone's clock never shows, or shows twice, and one every clock shows once.
const ServedDate kServedDates[] = {
    { "20270328T02:30:00", "2027-03-28 02:30:00" }, // the spring-forward gap of Europe/Berlin
    { "20260308T02:30:00", "2026-03-08 02:30:00" }, // the spring-forward gap of America/New_York
    { "19941231T12:00:00", "1994-12-31 12:00:00" }, // the day Pacific/Kiritimati skipped
    { "20261025T02:30:00", "2026-10-25 02:30:00" }, // the hour Europe/Berlin shows twice
    { "20261004T02:15:00", "2026-10-04 02:15:00" }, // the half-hour gap of Australia/Lord_Howe
    { "20091205T14:03:09", "2009-12-05 14:03:09" },
};

class ServedDatesTest : public ServedDatesFixture, public testing::WithParamInterface<const char*>
{
};

TEST_P(ServedDatesTest, AreStoredAsServedAndSentBackByteForByte)
{
    const ScopedTimeZone zone(GetParam());
    QJsonArray documents;
    for (qsizetype i = 0; i < qsizetype(std::size(kServedDates)); ++i)
        documents.append(ServerDocument(u"dated-%1"_s.arg(i), QString::fromLatin1(kServedDates[i].served)));
    ASSERT_TRUE(ServerAdds(u"documents"_s, documents));

    ASSERT_EQ(Sync(), 0);
    for (qsizetype i = 0; i < qsizetype(std::size(kServedDates)); ++i) {
        const QString stored = QString::fromLatin1(kServedDates[i].stored);
        EXPECT_EQ(StoredTimes(u"dated-%1"_s.arg(i)), QStringList(std::size(kTimeColumns), stored)) << GetParam();
        Rename(u"dated-%1"_s.arg(i));
    }

    // The rename changed the info; every time it left alone goes back as it came.
    server.Clear();
    ASSERT_EQ(Sync(), 0);
    const QMap<QString, QJsonObject> posts = Posts();
    for (qsizetype i = 0; i < qsizetype(std::size(kServedDates)); ++i) {
        const QJsonObject post = posts.value(u"dated-%1"_s.arg(i));
        ASSERT_FALSE(post.isEmpty()) << i;
        const QJsonObject served = Served(QString::fromLatin1(kServedDates[i].served));
        for (const char* member : { "dt_created", "dt_accessed", "dt_data_modified", "dt_param_modified" })
            EXPECT_EQ(post.value(QLatin1StringView(member)), served) << GetParam() << ' ' << member;
        EXPECT_NE(post.value(u"dt_modified"_s), served);
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, ServedDatesTest,
    testing::Values("UTC", "Europe/Berlin", "America/New_York", "Pacific/Kiritimati", "Australia/Lord_Howe"),
    [](const testing::TestParamInfo<const char*>& info) {
        std::string name = info.param;
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    });

// A row whose time is unset (as an earlier release stored values it could not read) stays unset: a
// rename does not send the moment the row was read as when the document was made.
TEST_F(ServedDatesFixture, AnUnsetTimeIsNeverSentAsNow)
{
    ASSERT_TRUE(ServerAdds(u"documents"_s, { ServerDocument(u"undated"_s, u"20091205T14:03:09"_s) }));
    ASSERT_EQ(Sync(), 0);
    ASSERT_TRUE(database.ExecSQL(u"update NUO_DOCUMENT set DT_CREATED=NULL where DOCUMENT_GUID='undated'"_s));
    DocumentRecord record;
    ASSERT_TRUE(database.DocumentFromGuid(u"undated"_s, record));
    EXPECT_FALSE(record.created.isValid());
    Rename(u"undated"_s);

    server.Clear();
    ASSERT_EQ(Sync(), 0);
    EXPECT_EQ(Posts().value(u"undated"_s).value(u"dt_created"_s), Served(u"19700101T00:00:00"_s));
    EXPECT_EQ(StoredTimes(u"undated"_s).at(0), QString());
}

// Each value that is no date fails the object holding it, with a line that names the object and
// the value; the run ends non-zero and every other object is stored.
TEST_F(ServedDatesFixture, AValueThatIsNoDateFailsItsObjectAlone)
{
    struct Case
    {
        const char* member;
        const char* value;
    };
    const Case cases[] = {
        { "dt_created", "20260230T00:00:00" },
        { "dt_modified", "100000101T00:00:00" },
        { "dt_accessed", "20261231T23:59:60" },
        { "dt_info_modified", "" },
        { "dt_data_modified", "20261231T23:59:59Z" },
        { "dt_param_modified", "20261231T23:59:59+05:45" },
    };
    QJsonArray documents { ServerDocument(u"good"_s, u"20091205T14:03:09"_s) };
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        QJsonObject document = ServerDocument(u"bad-%1"_s.arg(i), u"20091205T14:03:09"_s);
        document[QLatin1StringView(cases[i].member)] = Served(QString::fromLatin1(cases[i].value));
        documents.append(document);
    }
    ASSERT_TRUE(ServerAdds(u"documents"_s, documents));
    ASSERT_TRUE(ServerAdds(u"tags"_s,
        { QJsonObject { { u"tag_guid"_s, u"bad-tag"_s }, { u"tag_group_guid"_s, QString() },
            { u"tag_name"_s, u"Odd"_s }, { u"tag_description"_s, QString() },
            { u"dt_info_modified"_s, Served(u"20260230T00:00:00"_s) }, { u"version"_s, 9 } } }));

    EXPECT_NE(Sync(), 0);
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const QString guid = u"bad-%1"_s.arg(i);
        EXPECT_TRUE(Logged(u"The %1 of %2 is no date: \"%3\""_s.arg(
            QLatin1StringView(cases[i].member), guid, QString::fromLatin1(cases[i].value))))
            << cases[i].member;
        EXPECT_EQ(StoredTimes(guid).at(0), u"(no row)"_s) << cases[i].member;
    }
    EXPECT_TRUE(Logged(u"The dt_info_modified of bad-tag is no date: \"20260230T00:00:00\""_s));
    EXPECT_FALSE(Column(u"NUO_TAG"_s, u"TAG_GUID"_s).contains(u"bad-tag"_s));
    EXPECT_TRUE(Column(u"NUO_TAG"_s, u"TAG_GUID"_s).contains(u"t5"_s));
    EXPECT_EQ(StoredTimes(u"good"_s), QStringList(std::size(kTimeColumns), u"2009-12-05 14:03:09"_s));
}

// A server change whose part time is no date may be newer than anything here: the document is held
// back whole, and an edit made here is neither posted over it nor lost; the kind's version stays
// below the change, so the next run asks for it again.
TEST_F(ServedDatesFixture, AListedChangeWhosePartTimeIsNoDateHoldsItsDocumentBack)
{
    QJsonObject document = ServerDocument(u"held"_s, u"20091205T14:03:09"_s);
    document[u"version"_s] = 50;
    ASSERT_TRUE(ServerAdds(u"documents"_s, { document }));
    ASSERT_EQ(Sync(), 0);
    Rename(u"held"_s);

    document[u"document_title"_s] = u"Changed there"_s;
    document[u"info_md5"_s] = u"changed-there"_s;
    document[u"dt_info_modified"_s] = Served(u"20260230T00:00:00"_s);
    document[u"version"_s] = 60;
    ASSERT_TRUE(ServerAdds(u"documents"_s, { document }));
    server.Clear();
    EXPECT_NE(Sync(), 0);

    EXPECT_TRUE(Logged(u"The dt_info_modified of held is no date: \"20260230T00:00:00\""_s));
    EXPECT_FALSE(Posts().contains(u"held"_s));
    DocumentRecord record;
    ASSERT_TRUE(database.DocumentFromGuid(u"held"_s, record));
    EXPECT_EQ(record.title, u"Renamed held"_s);
    EXPECT_EQ(record.version, -1);
    QStringList kindVersion;
    ASSERT_TRUE(database.SQLToStringList(
        u"select META_VALUE from NUO_META where META_NAME='NUOPADSYNC' and META_KEY='DOCUMENT_VERSION'"_s, 0,
        kindVersion));
    ASSERT_EQ(kindVersion.size(), 1);
    EXPECT_LT(kindVersion.at(0).toLongLong(), 60);
}

} // namespace
