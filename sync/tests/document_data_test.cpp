// Applying the server's documents and attachments: the parts fetched are the ones the MD5 texts
// and times say, the files written are the server's bytes, the row tells the state it holds, a
// local change survives, a reply for another object, a failed write or database update fails the
// object, and server texts never lead outside the account.
#include "common/Md5.h"
#include "sync/BackgroundFetch.h"
#include "sync/DataPrefetch.h"
#include "sync/DocumentData.h"
#include "sync/DocumentUpload.h"
#include "sync/SingleDownload.h"
#include "sync/tests/DatabaseQuery.h"
#include "sync/tests/DocumentSyncFixture.h"

#include <QRandomGenerator>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

const DocumentPartFlags kInfo = DocumentPartInfo;
const DocumentPartFlags kData = DocumentPartData;
const DocumentPartFlags kParams = DocumentPartParams;

class DocumentDataTest : public DocumentSyncFixture
{
protected:
    // Applies every document, then every attachment, of the server's lists as the sync does.
    bool ApplyAll(bool downloadAll)
    {
        DocumentList documents;
        AttachmentList attachments;
        if (!kb->GetDocumentList(200, 0, documents) || !kb->GetAttachmentList(200, 0, attachments))
            return false;
        bool applied = true;
        for (const DocumentBundle& document : std::as_const(documents))
            applied = UpdateLocalDocument(document, events, database, *kb, downloadAll) && applied;
        for (const AttachmentBundle& attachment : std::as_const(attachments))
            applied = UpdateLocalAttachment(attachment, events, database, *kb, downloadAll) && applied;
        return applied;
    }

    // The sample stored as a first sync with "Download all data" on leaves it.
    void StoreSample()
    {
        ASSERT_TRUE(Serve({ ServerDocument() }, { ServerAttachment() }));
        ASSERT_TRUE(ApplyAll(true));
        server.Clear();
        GetTestEnvironment().ClearLog();
    }

    // The parts asked for by each document.getData request.
    QList<DocumentPartFlags> RequestedDocumentParts()
    {
        QList<DocumentPartFlags> parts;
        for (const QJsonObject& request : Requests(u"document.getData"_s)) {
            parts.append((request.value(u"document_info"_s).toBool() ? kInfo : 0)
                | (request.value(u"document_data"_s).toBool() ? kData : 0)
                | (request.value(u"document_param"_s).toBool() ? kParams : 0));
        }
        return parts;
    }

    // The sample's document under another GUID, location and name, with data of its own.
    static QJsonObject DocumentAt(const QString& guid, const QString& location, const QString& name)
    {
        QJsonObject document = ServerDocument();
        document[u"document_guid"_s] = guid;
        document[u"document_category"_s] = location;
        document[u"document_filename"_s] = name;
        document[u"document_zip_data"_s] = QJsonObject { { u"zip"_s,
            QJsonArray { QJsonArray { u"index.html"_s, u"<html><body>%1</body></html>"_s.arg(guid) } } } };
        return document;
    }

    // The document with other data on the server, in a later version.
    static QJsonObject WithNewData(QJsonObject document, const char* text, int version)
    {
        document[u"data_md5"_s] = u"data-%1"_s.arg(version);
        document[u"document_zip_data"_s]
            = QJsonObject { { u"zip"_s, QJsonArray { QJsonArray { u"index.html"_s, QString::fromLatin1(text) } } } };
        document[u"version"_s] = version;
        return document;
    }

    // The sample's attachment under another GUID, its file holding the text.
    static QJsonObject AttachmentWith(const QString& guid, const char* text, int version)
    {
        QJsonObject attachment = ServerAttachment();
        attachment[u"attachment_guid"_s] = guid;
        attachment[u"data_md5"_s] = u"data-"_s + QString::fromLatin1(text);
        attachment[u"attachment_zip_data"_s]
            = QJsonObject { { u"zip"_s, QJsonArray { QJsonArray { u"notes.txt"_s, QString::fromLatin1(text) } } } };
        attachment[u"version"_s] = version;
        return attachment;
    }

    QByteArray ServerZipOf(const QString& guid)
    {
        return ServerBytes(u"documents"_s, u"document_guid"_s, guid, u"document_zip_data"_s);
    }

    QString DataFile() const { return account + u"My Notes/Welcome.ouz"_s; }
    QString AttachmentFile() const { return account + u"My Notes/Welcome_Attachments/notes.txt"_s; }
};

// Each part alike: "seen" is the server's MD5 as this side last had it (none: not known), "mine"
// and "theirs" the two sides' MD5 now, and the server's clock may run ahead of this one's.
TEST(DocumentPartsTest, APartChangedOnOneSideIsThatSidesAndOnlyBothChangedGoesByTime)
{
    struct Case
    {
        const char* name;
        const char* local;
        QDateTime localTime;
        const char* server;
        QDateTime serverTime;
        const char* seen; // null: not known
        bool toLocal;
        bool toServer;
        bool byTime;
        bool undecided;
    };
    const Case cases[] = {
        { "Same", "a", kLater, "a", kEarlier, "o", false, false, false, false },
        { "ChangedHereServerClockAhead", "mine", kEarlier, "o", kLater, "o", false, true, false, false },
        { "ChangedThereServerClockBehind", "o", kLater, "theirs", kEarlier, "o", true, false, false, false },
        { "ChangedThereTimeUnreadable", "o", kLater, "theirs", QDateTime(), "o", true, false, false, false },
        { "BothChangedServerLater", "mine", kEarlier, "theirs", kLater, "o", true, false, true, false },
        { "BothChangedLocalLater", "mine", kLater, "theirs", kEarlier, "o", false, true, true, false },
        { "BothChangedAtOnce", "mine", kServerTime, "theirs", kServerTime, "o", true, false, true, false },
        { "BothChangedLocalTimeUnset", "mine", QDateTime(), "theirs", kEarlier, "o", true, false, true, false },
        { "BothChangedServerTimeUnreadable", "mine", kLater, "theirs", QDateTime(), "o", false, false, false, true },
        { "NotKnownServerLater", "mine", kEarlier, "theirs", kLater, nullptr, true, false, true, false },
        { "NotKnownLocalLater", "mine", kLater, "theirs", kEarlier, nullptr, false, true, true, false },
        { "NotKnownServerTimeUnreadable", "mine", kLater, "theirs", QDateTime(), nullptr, false, false, false, true },
        { "LetterCaseCounts", "O", kEarlier, "o", kLater, "o", false, true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentRecord local;
        local.infoMD5 = local.dataMD5 = local.paramMD5 = QString::fromLatin1(c.local);
        local.infoModified = local.dataModified = local.paramModified = c.localTime;
        DocumentRecord server;
        server.infoMD5 = server.dataMD5 = server.paramMD5 = QString::fromLatin1(c.server);
        server.infoModified = server.dataModified = server.paramModified = c.serverTime;
        const QString seen = QString::fromLatin1(c.seen);
        const DocumentPartDigests digests { seen, seen, seen };
        const PartsDecision decision = DecideDocumentParts(local, server, c.seen ? &digests : nullptr);
        const auto all = [](bool set) { return set ? DocumentPartFlags(DocumentPartAll) : 0; };
        EXPECT_EQ(decision.toLocal, all(c.toLocal));
        EXPECT_EQ(decision.toServer, all(c.toServer));
        EXPECT_EQ(decision.byTime, all(c.byTime));
        EXPECT_EQ(decision.undecided, all(c.undecided));
    }
}

// Attachments keep nothing of the server's: one that is no local change holds the server's last
// state, so whatever differs is the server's; a local change goes by time.
TEST(DocumentPartsTest, AnAttachmentNotChangedHereTakesTheServersPartsWhateverTheirTime)
{
    AttachmentRecord stored;
    stored.infoMD5 = u"info"_s;
    stored.dataMD5 = u"old"_s;
    stored.infoModified = stored.dataModified = kLater;
    stored.version = 4;
    AttachmentRecord server = stored;
    server.dataMD5 = u"new"_s;
    server.dataModified = kEarlier;
    EXPECT_EQ(DecideWithStoredAttachment(stored, server).toLocal, kData);
    stored.version = -1;
    EXPECT_EQ(DecideWithStoredAttachment(stored, server).toLocal, 0u);
    EXPECT_EQ(DecideWithStoredAttachment(stored, server).toServer, kData);
}

TEST_F(DocumentDataTest, ANewDocumentAndItsAttachmentArriveWithTheServersBytes)
{
    ASSERT_TRUE(Serve({ ServerDocument() }, { ServerAttachment() }));
    ASSERT_TRUE(ApplyAll(true));

    EXPECT_EQ(RequestedDocumentParts(), QList<DocumentPartFlags>({ kInfo | kData | kParams }));
    const QByteArray zip = ServerZip();
    ASSERT_FALSE(zip.isEmpty());
    EXPECT_EQ(FileBytes(DataFile()), zip);
    EXPECT_EQ(FileBytes(AttachmentFile()), "first entry");
    const QList<QJsonObject> attachmentCalls = Requests(u"attachment.getData"_s);
    ASSERT_EQ(attachmentCalls.size(), 1);
    EXPECT_FALSE(attachmentCalls[0].value(u"attachment_info"_s).toBool());
    EXPECT_TRUE(attachmentCalls[0].value(u"attachment_data"_s).toBool());

    const DocumentRecord document = StoredDocument();
    EXPECT_EQ(document.location, u"/My Notes/"_s);
    EXPECT_EQ(document.name, u"Welcome.ouz"_s);
    EXPECT_EQ(document.dataMD5, u"data-md5"_s);
    EXPECT_EQ(document.paramMD5, ParamMD5());
    EXPECT_EQ(document.version, 1);
    EXPECT_EQ(database.GetDocumentTagGuidsText(u"d1"_s), u"t1;t2"_s);
    QString start;
    EXPECT_TRUE(database.GetDocumentParam(u"d1"_s, u"Calendar_Start"_s, start));
    EXPECT_EQ(start, u"2009-12-05 14:03:09"_s);
    AttachmentRecord attachment;
    ASSERT_TRUE(database.AttachmentFromGuid(u"a1"_s, attachment));
    EXPECT_EQ(attachment.version, 2);
    EXPECT_EQ(Tree(),
        QStringList({ u"account"_s, u"account/My Notes"_s, u"account/My Notes/Welcome.ouz"_s,
            u"account/My Notes/Welcome_Attachments"_s, u"account/My Notes/Welcome_Attachments/notes.txt"_s,
            u"account/index.db"_s }));

    // Applied again, nothing differs and nothing is asked for.
    server.Clear();
    ASSERT_TRUE(ApplyAll(true));
    EXPECT_TRUE(RequestedDocumentParts().isEmpty());
    EXPECT_TRUE(Requests(u"attachment.getData"_s).isEmpty());
}

struct PartsCase
{
    const char* name;
    std::function<void(DocumentRecord&)> localChange;
    DocumentPartFlags fetched; // 0: no request
};

class FetchedPartsTest : public DocumentDataTest, public testing::WithParamInterface<PartsCase>
{
};

TEST_P(FetchedPartsTest, OnlyThePartsNewerOnTheServerAreFetched)
{
    StoreSample();
    ASSERT_TRUE(WriteFile(DataFile(), "stale"));
    ASSERT_TRUE(ChangeStoredDocument(GetParam().localChange));
    const DocumentRecord before = StoredDocument();

    ASSERT_TRUE(ApplyAll(true));
    const DocumentPartFlags fetched = GetParam().fetched;
    EXPECT_EQ(RequestedDocumentParts(), fetched ? QList<DocumentPartFlags>({ fetched }) : QList<DocumentPartFlags>());
    EXPECT_EQ(FileBytes(DataFile()), (fetched & kData) ? ServerZip() : QByteArray("stale"));
    const DocumentRecord after = StoredDocument();
    EXPECT_EQ(after.infoMD5, (fetched & kInfo) ? u"info-md5"_s : before.infoMD5);
    EXPECT_EQ(after.dataMD5, (fetched & kData) ? u"data-md5"_s : before.dataMD5);
    // Whatever part it took, the row holds the server's state of that part: its version.
    EXPECT_EQ(after.version, fetched ? 1 : before.version);
}

INSTANTIATE_TEST_SUITE_P(DocumentData, FetchedPartsTest,
    testing::Values(PartsCase { "OnlyTimesDiffer",
                        [](DocumentRecord& d) {
                            d.infoModified = kEarlier;
                            d.dataModified = kLater;
                            d.paramModified = kEarlier;
                        },
                        0 },
        PartsCase { "InfoNewerOnServer",
            [](DocumentRecord& d) {
                d.infoMD5 = u"old"_s;
                d.infoModified = kEarlier;
            },
            kInfo },
        PartsCase { "DataNewerOnServer",
            [](DocumentRecord& d) {
                d.dataMD5 = u"old"_s;
                d.dataModified = kEarlier;
                d.version = 0;
            },
            kData },
        PartsCase { "DataOfTheSameTime", [](DocumentRecord& d) { d.dataMD5 = u"old"_s; }, kData },
        // A row that is no local change holds the server's last state: whatever differs changed
        // there, whatever the times say.
        PartsCase { "DataOfALaterTimeButNoLocalChange",
            [](DocumentRecord& d) {
                d.dataMD5 = u"mine"_s;
                d.dataModified = kLater;
                d.infoMD5 = u"old"_s;
                d.infoModified = kEarlier;
            },
            kInfo | kData },
        PartsCase { "ParamsNewerOnServer",
            [](DocumentRecord& d) {
                d.paramMD5 = u"old"_s;
                d.paramModified = kEarlier;
            },
            kParams },
        PartsCase { "AllNewerOnServer",
            [](DocumentRecord& d) {
                d.infoMD5 = d.dataMD5 = d.paramMD5 = u"old"_s;
                d.infoModified = d.dataModified = d.paramModified = kEarlier;
            },
            kInfo | kData | kParams }),
    [](const testing::TestParamInfo<PartsCase>& info) { return std::string(info.param.name); });

// Content A, then B with only the data changed, then A again. Each state reaches the file (with
// "Download all data" off, when the explorer asks for the document), and the row tells which state
// it holds: kept at A's, it would take A's return for the state already here and keep B's file.
class DataOnlyChangeTest : public DocumentDataTest, public testing::WithParamInterface<bool>
{
};

TEST_P(DataOnlyChangeTest, TheRowTakesTheDataStampsAndVersionOfEveryState)
{
    const bool downloadAll = GetParam();
    const struct
    {
        const char* content;
        int version;
    } states[] = { { "A", 1 }, { "B", 2 }, { "A", 3 } };
    for (const auto& state : states) {
        SCOPED_TRACE(state.version);
        QJsonObject document = WithNewData(ServerDocument(), state.content, state.version);
        document[u"data_md5"_s] = u"md5-"_s + QString::fromLatin1(state.content);
        document[u"dt_data_modified"_s]
            = Time(("2010010" + QByteArray::number(state.version) + "T10:00:00").constData());
        ASSERT_TRUE(Serve({ document }));
        ASSERT_TRUE(ApplyAll(downloadAll));
        if (!downloadAll) {
            EXPECT_FALSE(QFile::exists(DataFile()));
            ASSERT_EQ(DownloadOneObject(events, *kb, database, { u"document"_s, u"d1"_s }), 0);
        }
        EXPECT_EQ(FileBytes(DataFile()), ServerZip());
        const DocumentRecord stored = StoredDocument();
        EXPECT_EQ(stored.dataMD5, document[u"data_md5"_s].toString());
        EXPECT_EQ(stored.dataModified, QDateTime(QDate(2010, 1, state.version), QTime(10, 0)));
        EXPECT_EQ(stored.version, state.version);
        EXPECT_EQ(stored.infoMD5, u"info-md5"_s);
        EXPECT_EQ(stored.location, u"/My Notes/"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(DocumentData, DataOnlyChangeTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "DownloadAll" : "DataOnDemand"; });

struct MixedUpCase
{
    const char* name;
    bool attachment;
    bool ahead; // fetched by the prefetch, else in place
    bool named; // the reply names the other object; else it names none and carries the other's data
};

void PrintTo(const MixedUpCase& value, std::ostream* out)
{
    *out << value.name;
}

// A getData reply that names another object than the one asked for, as a proxy or server that mixes
// up the replies of its connections gives, or that names none and carries another object's data:
// neither object takes anything of it, whether it was fetched in place or ahead.
class MixedUpReplyTest : public DocumentDataTest, public testing::WithParamInterface<MixedUpCase>
{
protected:
    // The first object of the list applied as the sync does.
    template <typename Bundle>
    bool ApplyFirst(const QList<Bundle>& listed,
        bool (*update)(const Bundle&, SyncEvents&, AccountDatabase&, KbServer&, bool, DataPrefetch<Bundle>*),
        bool (*download)(KbServer&, Bundle&, DocumentPartFlags))
    {
        if (!GetParam().ahead)
            return update(listed.at(0), events, database, *kb, true, nullptr);
        BackgroundFetch fetch(*kb);
        DataPrefetch<Bundle> prefetch(
            fetch, download, [this](const Bundle& next) { return PartsToFetch(database, next, true); }, listed);
        return update(listed.at(0), events, database, *kb, true, &prefetch);
    }

    // Every stored row and file of the two documents and two attachments.
    QStringList Stored()
    {
        QStringList stored;
        for (const QString& guid : { u"d1"_s, u"d2"_s }) {
            DocumentRecord document;
            EXPECT_TRUE(database.DocumentFromGuid(guid, document));
            stored << guid + u' ' + document.dataMD5 + u' ' + QString::number(document.version) + u' '
                    + QString::fromLatin1(FileBytes(database.GetDocumentFileName(document)).toHex());
        }
        for (const QString& guid : { u"a1"_s, u"a2"_s }) {
            AttachmentRecord attachment;
            EXPECT_TRUE(database.AttachmentFromGuid(guid, attachment));
            stored << guid + u' ' + attachment.dataMD5 + u' ' + QString::number(attachment.version) + u' '
                    + QString::fromLatin1(FileBytes(GetAttachmentFilePath(database, attachment)));
        }
        return stored;
    }
};

TEST_P(MixedUpReplyTest, AReplyForAnotherObjectStoresNothing)
{
    const QJsonObject other = DocumentAt(u"d2"_s, u"/Other/"_s, u"Other.ouz"_s);
    const QJsonObject second = AttachmentWith(u"a2"_s, "second", 3);
    ASSERT_TRUE(Serve({ ServerDocument(), other }, { ServerAttachment(), second }));
    ASSERT_TRUE(ApplyAll(true));
    const QStringList before = Stored();

    // The first object changes on the server; the reply to its getData names the second, or names
    // none and carries the second's data.
    ASSERT_TRUE(Serve(
        { WithNewData(ServerDocument(), "changed", 5), other }, { AttachmentWith(u"a1"_s, "changed", 6), second }));
    const bool attachment = GetParam().attachment;
    const QString guidMember = attachment ? u"attachment_guid"_s : u"document_guid"_s;
    const QString dataMember = attachment ? u"attachment_zip_data"_s : u"document_zip_data"_s;
    const QJsonObject members = GetParam().named
        ? QJsonObject { { guidMember, attachment ? u"a2"_s : u"d2"_s } }
        : QJsonObject { { guidMember, QJsonValue::Null }, { dataMember, (attachment ? second : other)[dataMember] } };
    ASSERT_TRUE(
        server.Inject(attachment ? u"attachment.getData"_s : u"document.getData"_s, { { u"members"_s, members } }));
    if (attachment) {
        AttachmentList listed;
        ASSERT_TRUE(kb->GetAttachmentList(200, 6, listed));
        ASSERT_EQ(listed.size(), 1);
        EXPECT_FALSE(ApplyFirst(listed, UpdateLocalAttachment, DownloadAttachmentParts));
    } else {
        DocumentList listed;
        ASSERT_TRUE(kb->GetDocumentList(200, 5, listed));
        ASSERT_EQ(listed.size(), 1);
        EXPECT_FALSE(ApplyFirst(listed, UpdateLocalDocument, DownloadDocumentParts));
    }

    EXPECT_EQ(Stored(), before);
    const QString asked = attachment ? u"a1"_s : u"d1"_s;
    EXPECT_TRUE(Logged(GetParam().named
            ? u"The reply is for %1, not for %2 as asked"_s.arg(attachment ? u"a2"_s : u"d2"_s, asked)
            : u"The reply names no object, and its data is not that listed for %1"_s.arg(asked)));
    EXPECT_TRUE(
        Logged(attachment ? u"Failed to download object: notes.txt"_s : u"Failed to download object: Welcome"_s));
    EXPECT_EQ(Requests(attachment ? u"attachment.getData"_s : u"document.getData"_s).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(DocumentData, MixedUpReplyTest,
    testing::Values(MixedUpCase { "DocumentInPlace", false, false, true },
        MixedUpCase { "DocumentAhead", false, true, true }, MixedUpCase { "AttachmentInPlace", true, false, true },
        MixedUpCase { "AttachmentAhead", true, true, true },
        MixedUpCase { "DocumentInPlaceNamingNone", false, false, false },
        MixedUpCase { "DocumentAheadNamingNone", false, true, false },
        MixedUpCase { "AttachmentInPlaceNamingNone", true, false, false },
        MixedUpCase { "AttachmentAheadNamingNone", true, true, false }),
    [](const testing::TestParamInfo<MixedUpCase>& info) { return std::string(info.param.name); });

TEST_F(DocumentDataTest, WithoutDownloadAllANewDocumentArrivesWithoutData)
{
    ASSERT_TRUE(Serve({ ServerDocument() }, { ServerAttachment() }));
    ASSERT_TRUE(ApplyAll(false));

    EXPECT_EQ(RequestedDocumentParts(), QList<DocumentPartFlags>({ kInfo | kParams }));
    EXPECT_TRUE(Requests(u"attachment.getData"_s).isEmpty());
    EXPECT_EQ(StoredDocument().version, 1);
    QString start;
    EXPECT_TRUE(database.GetDocumentParam(u"d1"_s, u"Calendar_Start"_s, start));
    EXPECT_EQ(start, u"2009-12-05 14:03:09"_s);
    AttachmentRecord attachment;
    EXPECT_TRUE(database.AttachmentFromGuid(u"a1"_s, attachment));
    EXPECT_FALSE(QFile::exists(DataFile()));
    EXPECT_FALSE(QFile::exists(AttachmentFile()));
    EXPECT_FALSE(DeleteDocumentFile(database, StoredDocument()));
}

// The rows take the server's data stamps all the same: the file fetched on demand is the server's.
TEST_F(DocumentDataTest, WithoutDownloadAllOutdatedDataFilesAreDeletedAndNothingIsFetched)
{
    StoreSample();
    ASSERT_TRUE(ChangeStoredDocument([](DocumentRecord& d) {
        d.dataMD5 = u"old"_s;
        d.dataModified = kEarlier;
    }));
    AttachmentRecord attachment;
    ASSERT_TRUE(database.AttachmentFromGuid(u"a1"_s, attachment));
    const AttachmentRecord attachmentBefore = attachment;
    attachment.dataMD5 = u"old"_s;
    attachment.dataModified = kEarlier;
    attachment.version = 0;
    ASSERT_TRUE(database.UpdateAttachment(attachment));
    DocumentRecord expected = StoredDocument();
    expected.dataMD5 = u"data-md5"_s;
    expected.dataModified = kServerTime;

    ASSERT_TRUE(ApplyAll(false));
    EXPECT_TRUE(server.Requests().size() == 2); // the two lists
    EXPECT_TRUE(RequestedDocumentParts().isEmpty());
    EXPECT_TRUE(Requests(u"attachment.getData"_s).isEmpty());
    EXPECT_EQ(StoredDocument(), expected);
    ASSERT_TRUE(database.AttachmentFromGuid(u"a1"_s, attachment));
    EXPECT_EQ(attachment, attachmentBefore);
    EXPECT_FALSE(QFile::exists(DataFile()));
    EXPECT_FALSE(QFile::exists(AttachmentFile()));
}

TEST_F(DocumentDataTest, ADocumentChangedOnBothSidesKeepsItsLocalPartsAndIsStillUploaded)
{
    StoreSample();
    // Here: the data. There, later: the info and the params.
    ASSERT_TRUE(WriteFile(DataFile(), "local edit"));
    ASSERT_TRUE(ChangeStoredDocument([](DocumentRecord& d) {
        d.dataMD5 = FormatMD5Words("local edit");
        d.dataModified = kEarlier;
        d.version = -1;
    }));
    QJsonObject document = ServerDocument();
    document[u"document_title"_s] = u"Retitled"_s;
    document[u"info_md5"_s] = u"info-2"_s;
    document[u"dt_info_modified"_s] = Time("20100101T00:00:00");
    document[u"document_params"_s] = QJsonArray { QJsonObject {
        { u"param_name"_s, u"Calendar_Start"_s }, { u"param_value"_s, u"2010-01-01 00:00:00"_s } } };
    const QString paramMD5 = DocumentParamMD5({ { u"d1"_s, u"CALENDAR_START"_s, u"2010-01-01 00:00:00"_s } });
    document[u"param_md5"_s] = paramMD5;
    document[u"dt_param_modified"_s] = Time("20100101T00:00:00");
    document[u"version"_s] = 3;
    ASSERT_TRUE(Serve({ document }, { ServerAttachment() }));

    ASSERT_TRUE(ApplyAll(true));
    EXPECT_EQ(RequestedDocumentParts(), QList<DocumentPartFlags>({ kInfo | kParams }));
    const DocumentRecord after = StoredDocument();
    EXPECT_EQ(after.title, u"Retitled"_s);
    EXPECT_EQ(after.infoMD5, u"info-2"_s);
    EXPECT_EQ(after.paramMD5, paramMD5);
    EXPECT_EQ(after.dataMD5, FormatMD5Words("local edit"));
    EXPECT_EQ(after.dataModified, kEarlier);
    EXPECT_EQ(after.version, -1);
    EXPECT_EQ(FileBytes(DataFile()), "local edit");

    // The upload that follows the download sends the local data, and only that: the server's
    // data has not changed since this side had it, however much later its time is.
    server.Clear();
    ASSERT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    const QList<QJsonObject> posts = Requests(u"document.postData"_s);
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject posted = posts[0].value(u"document"_s).toObject();
    EXPECT_FALSE(posted.value(u"document_info"_s).toBool());
    EXPECT_TRUE(posted.value(u"document_data"_s).toBool());
    EXPECT_FALSE(posted.value(u"document_param"_s).toBool());
    EXPECT_EQ(ServerZip(), "local edit");
    EXPECT_EQ(StoredDocument().version, 0);
}

TEST_F(DocumentDataTest, ADocumentChangedOnBothSidesTakesTheServersNewerData)
{
    StoreSample();
    // Here: the info and the data. There, later: the data.
    ASSERT_TRUE(WriteFile(DataFile(), "old data"));
    ASSERT_TRUE(ChangeStoredDocument([](DocumentRecord& d) {
        d.title = u"Mine"_s;
        d.infoMD5 = u"mine"_s;
        d.infoModified = kEarlier;
        d.dataMD5 = u"old"_s;
        d.dataModified = kEarlier;
        d.version = -1;
    }));
    QJsonObject document = WithNewData(ServerDocument(), "theirs", 3);
    document[u"dt_data_modified"_s] = Time("20100101T00:00:00");
    ASSERT_TRUE(Serve({ document }));

    ASSERT_TRUE(ApplyAll(true));
    EXPECT_EQ(RequestedDocumentParts(), QList<DocumentPartFlags>({ kData }));
    EXPECT_EQ(FileBytes(DataFile()), ServerZip());
    const DocumentRecord after = StoredDocument();
    EXPECT_EQ(after.title, u"Mine"_s);
    EXPECT_EQ(after.infoMD5, u"mine"_s);
    EXPECT_EQ(after.dataMD5, u"data-3"_s);
    EXPECT_EQ(after.dataModified, kLater);
    EXPECT_EQ(after.version, -1);
}

TEST_F(DocumentDataTest, AFailedWriteKeepsTheOldFileAndRowSoTheDataIsFetchedAgain)
{
    StoreSample();
    // Random bytes do not shrink in the zip, which thus outgrows the limit below.
    QByteArray large(300 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(large.data()), large.size() / 4);
    QJsonObject document = ServerDocument();
    document[u"info_md5"_s] = u"info-2"_s;
    document[u"data_md5"_s] = u"data-2"_s;
    document[u"document_zip_data"_s] = QJsonObject { { u"zip"_s,
        QJsonArray {
            QJsonArray { u"large.bin"_s, QJsonObject { { u"base64"_s, QString::fromLatin1(large.toBase64()) } } } } } };
    ASSERT_TRUE(Serve({ document }, { ServerAttachment() }));
    ASSERT_TRUE(WriteFile(DataFile(), "old data"));
    const DocumentRecord before = StoredDocument();
    {
        const FileSizeLimit limit(128 * 1024);
        EXPECT_FALSE(ApplyAll(true));
    }
    EXPECT_EQ(RequestedDocumentParts(), QList<DocumentPartFlags>({ kInfo | kData }));
    EXPECT_EQ(FileBytes(DataFile()), "old data");
    EXPECT_FALSE(QFile::exists(DataFile() + u".tmp"_s));
    EXPECT_EQ(StoredDocument(), before);
    EXPECT_TRUE(Logged(u"Failed to save document stream: Welcome"_s));
    EXPECT_TRUE(Logged(u"Failed to update object: Welcome"_s));

    server.Clear();
    ASSERT_TRUE(ApplyAll(true));
    EXPECT_EQ(RequestedDocumentParts(), QList<DocumentPartFlags>({ kInfo | kData }));
    EXPECT_EQ(FileBytes(DataFile()), ServerZip());
    EXPECT_EQ(StoredDocument().dataMD5, u"data-2"_s);
}

// Names from the server that are the index database's, its companions', or the temporary name of
// another data file are stored under a safe name of their own.
TEST_F(DocumentDataTest, ReservedNamesNeverLandOnTheDatabaseOrATemporaryFile)
{
    const QStringList guids { u"db"_s, u"journal"_s, u"a"_s, u"a-tmp"_s, u"folder"_s };
    ASSERT_TRUE(Serve({ DocumentAt(guids[0], u"/"_s, u"index.db"_s),
        DocumentAt(guids[1], u"/"_s, u"index.db-journal"_s), DocumentAt(guids[2], u"/"_s, u"a.ouz"_s),
        DocumentAt(guids[3], u"/"_s, u"a.ouz.tmp"_s), DocumentAt(guids[4], u"/index.db-wal/"_s, u"b.ouz"_s) }));

    // Twice: the second time every data file is there already and "a.ouz" is written again.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(ApplyAll(true));
        EXPECT_EQ(QueryDatabase(account + u"index.db"_s, u"PRAGMA integrity_check"_s), QStringList { u"ok"_s });
        for (const QString& guid : guids) {
            const QString path = database.GetDocumentFileNameByGuid(guid);
            EXPECT_EQ(FileBytes(path), ServerZipOf(guid)) << path.toStdString();
        }
        ASSERT_TRUE(database.ExecSQL(u"update NUO_DOCUMENT set DOCUMENT_DATA_MD5='old'"_s));
    }
    EXPECT_EQ(Tree(),
        QStringList(
            { u"account"_s, u"account/a.ouz"_s, u"account/a.ouz.tm_"_s, u"account/index.db"_s, u"account/index_db"_s,
                u"account/index_db-journal"_s, u"account/index_db-wal"_s, u"account/index_db-wal/b.ouz"_s }));

    AccountDatabase reopened;
    ASSERT_TRUE(reopened.OpenFolder(account));
    DocumentList documents;
    ASSERT_TRUE(reopened.GetDocumentsByLocation(u"/"_s, documents));
    EXPECT_EQ(documents.size(), 4);
}

// Location texts that differ may lead to one folder on disk: each document there gets a file of
// its own, whatever text led the other there.
TEST_F(DocumentDataTest, DocumentsOfLocationsThatLeadToOneFolderKeepTheirOwnFiles)
{
    const QString longName(300, u'x');
    const struct
    {
        QString first;
        QString second;
        QString folder;
    } pairs[] = {
        { u"/"_s + longName + u"a/"_s, u"/"_s + longName + u"b/"_s, longName.left(255) + u'/' },
        { u"/index.db/"_s, u"/index_db/"_s, u"index_db/"_s },
        { u"/Q/x.tmp/"_s, u"/Q/x.tm_/"_s, u"Q/x.tm_/"_s },
    };
    QJsonArray documents;
    for (qsizetype i = 0; i < qsizetype(std::size(pairs)); ++i) {
        documents.append(DocumentAt(u"first-%1"_s.arg(i), pairs[i].first, u"note.ouz"_s));
        documents.append(DocumentAt(u"second-%1"_s.arg(i), pairs[i].second, u"note.ouz"_s));
    }
    ASSERT_TRUE(Serve(documents));
    ASSERT_TRUE(ApplyAll(true));
    for (qsizetype i = 0; i < qsizetype(std::size(pairs)); ++i) {
        SCOPED_TRACE(pairs[i].second.left(20).toStdString());
        const QString first = u"first-%1"_s.arg(i);
        const QString second = u"second-%1"_s.arg(i);
        EXPECT_EQ(database.GetDocumentFileNameByGuid(first), account + pairs[i].folder + u"note.ouz"_s);
        EXPECT_EQ(database.GetDocumentFileNameByGuid(second), account + pairs[i].folder + u"note_2.ouz"_s);
        EXPECT_EQ(FileBytes(database.GetDocumentFileNameByGuid(first)), ServerZipOf(first));
        EXPECT_EQ(FileBytes(database.GetDocumentFileNameByGuid(second)), ServerZipOf(second));
    }
}

// A data file belongs to one document: a server document whose path is that of a document made here
// and not uploaded yet gets a name of its own, and the local one keeps its file and uploads it.
TEST_F(DocumentDataTest, AServerDocumentNeverTakesTheFileOfALocalOne)
{
    DocumentRecord local;
    ASSERT_TRUE(database.CreateDocumentShort(u"Mine"_s, u"Welcome.ouz"_s, u"/My Notes/"_s, {}, local));
    ASSERT_TRUE(WriteFile(DataFile(), "local content"));
    ASSERT_TRUE(database.UpdateDocumentData(local, DataFile()));
    ASSERT_TRUE(Serve({ ServerDocument() }));

    ASSERT_TRUE(ApplyAll(true));
    EXPECT_EQ(FileBytes(DataFile()), "local content");
    EXPECT_EQ(StoredDocument().name, u"Welcome_2.ouz"_s);
    EXPECT_EQ(database.GetDocumentFileNameByGuid(u"d1"_s), account + u"My Notes/Welcome_2.ouz"_s);
    EXPECT_EQ(FileBytes(account + u"My Notes/Welcome_2.ouz"_s), ServerZip());

    ASSERT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
    EXPECT_EQ(ServerZipOf(local.guid), "local content");
    EXPECT_EQ(ServerZip(), FileBytes(account + u"My Notes/Welcome_2.ouz"_s));
}

// A file belongs to the row stored under its name: what the server sends for another object, with
// or without "Download all data", is written and deleted under that object's own name.
class FileOwnerTest : public DocumentDataTest, public testing::WithParamInterface<bool>
{
protected:
    bool DownloadAll() const { return GetParam(); }

    // A document made here and not uploaded yet, with its data file.
    DocumentRecord MakeLocalDocument(const QString& location, const QString& name)
    {
        DocumentRecord local;
        EXPECT_TRUE(database.CreateDocumentShort(u"Mine"_s, name, location, {}, local));
        const QString path = database.GetDocumentFileName(local);
        EXPECT_TRUE(WriteFile(path, "local content"));
        EXPECT_TRUE(database.UpdateDocumentData(local, path));
        return local;
    }

    // The upload sends the local document with its own file.
    void ExpectUploaded(const DocumentRecord& local)
    {
        ASSERT_TRUE(SyncDocumentsToServer(events, database, *kb, u"document"_s));
        EXPECT_EQ(ServerZipOf(local.guid), "local content");
    }

    QString StoredAttachmentName(const QString& guid)
    {
        AttachmentRecord attachment;
        EXPECT_TRUE(database.AttachmentFromGuid(guid, attachment));
        return attachment.name;
    }
};

TEST_P(FileOwnerTest, AServerDocumentNeverTouchesTheFileOfALocalOne)
{
    const DocumentRecord local = MakeLocalDocument(u"/My Notes/"_s, u"Welcome.ouz"_s);
    const QString ownFile = account + u"My Notes/Welcome_2.ouz"_s;
    ASSERT_TRUE(Serve({ ServerDocument() }));
    ASSERT_TRUE(ApplyAll(DownloadAll()));
    EXPECT_EQ(StoredDocument().name, u"Welcome_2.ouz"_s);
    EXPECT_EQ(FileBytes(DataFile()), "local content");

    // Then only its data changes on the server, whose list may name the document's place as well:
    // the local document's.
    ASSERT_TRUE(Serve({ WithNewData(ServerDocument(), "changed", 2) }));
    DocumentList listed;
    ASSERT_TRUE(kb->GetDocumentList(200, 0, listed));
    ASSERT_EQ(listed.size(), 1);
    DocumentBundle changed = listed.at(0);
    changed.location = u"/My Notes/"_s;
    changed.name = u"Welcome.ouz"_s;
    ASSERT_TRUE(UpdateLocalDocument(changed, events, database, *kb, DownloadAll()));
    EXPECT_EQ(FileBytes(DataFile()), "local content");
    EXPECT_EQ(QFile::exists(ownFile), DownloadAll());
    if (DownloadAll()) {
        EXPECT_EQ(FileBytes(ownFile), ServerZip());
    }
    ExpectUploaded(local);
}

// A location may be named like a document's attachments folder.
TEST_P(FileOwnerTest, AServerAttachmentNeverTouchesTheFileOfALocalDocument)
{
    const DocumentRecord local = MakeLocalDocument(u"/My Notes/Welcome_Attachments/"_s, u"notes.txt"_s);
    ASSERT_EQ(database.GetDocumentFileName(local), AttachmentFile());
    // The server's document gets a data file whose attachments folder is no location's.
    const QString ownFile = account + u"My Notes/Welcome_2_Attachments/notes.txt"_s;
    ASSERT_TRUE(Serve({ ServerDocument() }, { AttachmentWith(u"a1"_s, "first", 2) }));
    ASSERT_TRUE(ApplyAll(DownloadAll()));
    EXPECT_EQ(StoredDocument().name, u"Welcome_2.ouz"_s);
    EXPECT_EQ(StoredAttachmentName(u"a1"_s), u"notes.txt"_s);
    EXPECT_EQ(FileBytes(AttachmentFile()), "local content");

    ASSERT_TRUE(Serve({ ServerDocument() }, { AttachmentWith(u"a1"_s, "second", 3) }));
    ASSERT_TRUE(ApplyAll(DownloadAll()));
    EXPECT_EQ(FileBytes(AttachmentFile()), "local content");
    EXPECT_EQ(FileBytes(ownFile), DownloadAll() ? QByteArray("second") : QByteArray());
    EXPECT_EQ(QFile::exists(ownFile), DownloadAll());
    ExpectUploaded(local);
}

// Two attachments of one document may share a name.
TEST_P(FileOwnerTest, AServerAttachmentNeverTouchesTheFileOfAnotherOfItsName)
{
    const QJsonObject earlier = AttachmentWith(u"a0"_s, "zero", 1);
    ASSERT_TRUE(Serve({ ServerDocument() }, { earlier }));
    ASSERT_TRUE(ApplyAll(true));
    ASSERT_EQ(FileBytes(AttachmentFile()), "zero");
    const QString ownFile = account + u"My Notes/Welcome_Attachments/notes_2.txt"_s;

    ASSERT_TRUE(Serve({ ServerDocument() }, { earlier, AttachmentWith(u"a1"_s, "first", 2) }));
    ASSERT_TRUE(ApplyAll(DownloadAll()));
    EXPECT_EQ(StoredAttachmentName(u"a0"_s), u"notes.txt"_s);
    EXPECT_EQ(StoredAttachmentName(u"a1"_s), u"notes_2.txt"_s);
    EXPECT_EQ(FileBytes(AttachmentFile()), "zero");

    ASSERT_TRUE(Serve({ ServerDocument() }, { earlier, AttachmentWith(u"a1"_s, "second", 3) }));
    ASSERT_TRUE(ApplyAll(DownloadAll()));
    EXPECT_EQ(FileBytes(AttachmentFile()), "zero");
    EXPECT_EQ(FileBytes(ownFile), DownloadAll() ? QByteArray("second") : QByteArray());
    EXPECT_EQ(StoredAttachmentName(u"a1"_s), u"notes_2.txt"_s);
}

TEST_P(FileOwnerTest, AServerDocumentNeverTouchesTheFileOfAnAttachment)
{
    StoreSample();
    const QJsonObject inside = DocumentAt(u"d2"_s, u"/My Notes/Welcome_Attachments/"_s, u"notes.txt"_s);
    const QString ownFile = account + u"My Notes/Welcome_Attachments/notes_2.txt"_s;
    ASSERT_TRUE(Serve({ ServerDocument(), inside }, { ServerAttachment() }));
    ASSERT_TRUE(ApplyAll(DownloadAll()));
    EXPECT_EQ(database.GetDocumentFileNameByGuid(u"d2"_s), ownFile);
    EXPECT_EQ(FileBytes(AttachmentFile()), "first entry");

    ASSERT_TRUE(Serve({ ServerDocument(), WithNewData(inside, "changed", 3) }, { ServerAttachment() }));
    ASSERT_TRUE(ApplyAll(DownloadAll()));
    EXPECT_EQ(FileBytes(AttachmentFile()), "first entry");
    EXPECT_EQ(QFile::exists(ownFile), DownloadAll());
}

INSTANTIATE_TEST_SUITE_P(DocumentData, FileOwnerTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "DownloadAll" : "DataOnDemand"; });

TEST_F(DocumentDataTest, AFailedDatabaseUpdateFailsTheObject)
{
    StoreSample();
    QJsonObject document = ServerDocument();
    document[u"document_title"_s] = u"Renamed"_s;
    document[u"info_md5"_s] = u"info-2"_s;
    QJsonObject attachment = ServerAttachment();
    attachment[u"info_md5"_s] = u"a-info-2"_s;
    ASSERT_TRUE(Serve({ document }, { attachment }));

    // Another program holds the write lock for longer than this connection waits.
    IndexBase other;
    ASSERT_TRUE(other.Open(account + u"index.db"_s, u"Deleted Items"_s));
    ASSERT_TRUE(other.ExecSQL(u"begin immediate"_s));
    database.SetBusyTimeout(50);
    DocumentList documents;
    AttachmentList attachments;
    ASSERT_TRUE(kb->GetDocumentList(200, 0, documents));
    ASSERT_TRUE(kb->GetAttachmentList(200, 0, attachments));
    EXPECT_FALSE(UpdateLocalDocument(documents.at(0), events, database, *kb, true));
    EXPECT_TRUE(Logged(u"Failed to update object: Renamed"_s));
    EXPECT_FALSE(UpdateLocalAttachment(attachments.at(0), events, database, *kb, true));
    EXPECT_TRUE(Logged(u"Failed to update object: notes.txt"_s));
    ASSERT_TRUE(other.ExecSQL(u"rollback"_s));

    EXPECT_TRUE(UpdateLocalDocument(documents.at(0), events, database, *kb, true));
    EXPECT_EQ(StoredDocument().title, u"Renamed"_s);
}

// Nothing of the server's object is new here but its version: the row of a document sent from here
// holds 0, and a server may move an object's version on without changing it. The row takes the
// server's version without a fetch, unless it is a local change, which keeps -1 and still goes up.
struct VersionCase
{
    const char* name;
    qint64 stored;
    qint64 expected;
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << c.name;
}

class ServerVersionTest : public DocumentDataTest, public testing::WithParamInterface<VersionCase>
{
};

TEST_P(ServerVersionTest, ARowWhosePartsAreTheServersTakesItsVersion)
{
    const VersionCase& c = GetParam();
    StoreSample();
    ASSERT_TRUE(ChangeStoredDocument([&](DocumentRecord& d) { d.version = c.stored; }));
    AttachmentRecord attachment;
    ASSERT_TRUE(database.AttachmentFromGuid(u"a1"_s, attachment));
    attachment.version = c.stored;
    ASSERT_TRUE(database.UpdateAttachment(attachment));
    QJsonObject document = ServerDocument();
    document[u"version"_s] = 14;
    QJsonObject serverAttachment = ServerAttachment();
    serverAttachment[u"version"_s] = 14;
    ASSERT_TRUE(Serve({ document }, { serverAttachment }));

    ASSERT_TRUE(ApplyAll(true));
    EXPECT_EQ(Methods(server.Requests()), (QStringList { u"document.getList"_s, u"attachment.getList"_s }));
    EXPECT_EQ(StoredDocument().version, c.expected);
    ASSERT_TRUE(database.AttachmentFromGuid(u"a1"_s, attachment));
    EXPECT_EQ(attachment.version, c.expected);
    DocumentList modified;
    ASSERT_TRUE(database.GetModifiedDocuments(modified));
    EXPECT_EQ(modified.size(), c.stored == -1 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(DocumentData, ServerVersionTest,
    testing::Values(VersionCase { "SentFromHere", 0, 14 }, VersionCase { "AnOlderVersion", 2, 14 },
        VersionCase { "ALocalChange", -1, -1 }),
    [](const testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

struct MoveCase
{
    const char* name;
    QString location;
    QString folder;
};

class MovedDocumentTest : public DocumentDataTest, public testing::WithParamInterface<MoveCase>
{
};

TEST_P(MovedDocumentTest, TheFilesFollowALocationChangedOnTheServer)
{
    StoreSample();
    // The stand-in makes its zip anew, with a new time in it, each time it is given the objects.
    const QByteArray stored = FileBytes(DataFile());
    QJsonObject document = ServerDocument();
    document[u"document_category"_s] = GetParam().location;
    document[u"info_md5"_s] = u"info-2"_s;
    ASSERT_TRUE(Serve({ document }, { ServerAttachment() }));

    ASSERT_TRUE(ApplyAll(true));
    EXPECT_EQ(RequestedDocumentParts(), QList<DocumentPartFlags>({ kInfo }));
    const QString folder = account + GetParam().folder;
    EXPECT_EQ(FileBytes(folder + u"Welcome.ouz"_s), stored);
    EXPECT_EQ(FileBytes(folder + u"Welcome_Attachments/notes.txt"_s), "first entry");
    EXPECT_FALSE(QFile::exists(DataFile()));
    EXPECT_FALSE(QFile::exists(AttachmentFile()));
    EXPECT_EQ(StoredDocument().location, GetParam().location);
}

INSTANTIATE_TEST_SUITE_P(DocumentData, MovedDocumentTest,
    testing::Values(MoveCase { "ToAnotherFolder", u"/Archive/2009/"_s, u"Archive/2009/"_s },
        MoveCase { "ToAFolderNamedInOtherLetterCase", u"/my notes/"_s, u"my notes/"_s }),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

struct HostileCase
{
    const char* name;
    QString location;
    QString fileName;
    QString attachmentName;
};

class HostileServerTextTest : public DocumentDataTest, public testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileServerTextTest, NothingIsWrittenOutsideTheAccountFolder)
{
    QJsonObject document = ServerDocument();
    document[u"document_category"_s] = GetParam().location;
    document[u"document_filename"_s] = GetParam().fileName;
    QJsonObject attachment = ServerAttachment();
    attachment[u"attachment_name"_s] = GetParam().attachmentName;
    ASSERT_TRUE(Serve({ document }, { attachment }));

    // Names are made plain and stored; a location that climbs has no folder here and fails.
    ApplyAll(true);
    EXPECT_FALSE(QFile::exists(QDir::tempPath() + u"/escape.txt"_s));
    for (const QString& entry : Tree())
        EXPECT_TRUE(entry.startsWith(u"account"_s) && !entry.contains(u"/escape"_s)) << entry.toStdString();
}

INSTANTIATE_TEST_SUITE_P(DocumentData, HostileServerTextTest,
    testing::Values(HostileCase { "LocationUpwards", u"/../../escape/"_s, u"Welcome.ouz"_s, u"notes.txt"_s },
        HostileCase { "LocationUpwardsInside", u"/My Notes/../../../escape/"_s, u"Welcome.ouz"_s, u"notes.txt"_s },
        HostileCase { "LocationWithBackslashes", u"\\..\\..\\escape\\"_s, u"Welcome.ouz"_s, u"notes.txt"_s },
        HostileCase { "FileNameUpwards", u"/My Notes/"_s, u"../../../escape.ouz"_s, u"notes.txt"_s },
        HostileCase { "FileNameWithFolders", u"/My Notes/"_s, u"sub/../../../escape.ouz"_s, u"notes.txt"_s },
        HostileCase { "AttachmentNameUpwards", u"/My Notes/"_s, u"Welcome.ouz"_s, u"../../../escape.txt"_s },
        HostileCase { "AttachmentNameAbsolute", u"/My Notes/"_s, u"Welcome.ouz"_s,
            QDir::cleanPath(QDir::tempPath()) + u"/escape.txt"_s }),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

} // namespace
