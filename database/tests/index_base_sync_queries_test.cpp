/*
 * Tests the IndexBase queries used to sync with the server: which rows count as local changes,
 * which changed since a time, lookup and version setting by type name, how an upload resets a
 * document's version, the server's part digests kept while a document is a local change,
 * attachment moves, folder counts, calendar ranges and the notes of a post. A row counts as a
 * local change when its version is -1. The tests drive rows there through several writers,
 * including a second IndexBase opened on the same file. They then check what the sync readers and
 * the kept notes report, by comparing GUID lists or whole records.
 */
#include "DocumentFixtures.h"

#include "database/SqlStatement.h"

#include <functional>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Adds nothing to IndexDatabase; it only names this group of tests.
class SyncQueries : public IndexDatabase
{
};

} // namespace

TEST_F(SyncQueries, ModifiedObjectsAreExactlyTheRowsAtVersionMinusOne)
{
    // Values on both sides of -1, plus 0 and 2^62, so that only exactly -1 can count as modified.
    const qint64 versions[] = { -1, 0, 1, -2, Q_INT64_C(1) << 62 };
    for (qint64 version : versions) {
        const QString guid = u"v"_s + QString::number(version);
        // Each object kind gets one row per version, with the version in its GUID, for example
        // "v-1".
        ASSERT_TRUE(db_.InsertTagGroup({ guid, guid, {}, kStoredTime, version }));
        ASSERT_TRUE(db_.InsertTag({ guid, u"g"_s, guid, {}, kStoredTime, version }));
        ASSERT_TRUE(db_.InsertStyle({ guid, guid, {}, 0, 0, 0, 0, kStoredTime, version }));
        ASSERT_TRUE(db_.InsertDocument(StoredDocument(guid, u"/A/"_s, version)));
        AttachmentRecord attachment { guid, u"d"_s, guid, {}, {}, kStoredTime, {}, kStoredTime, {}, version };
        attachment.infoMD5 = IndexBase::CalcAttachmentInfoMD5(attachment);
        ASSERT_TRUE(db_.InsertAttachment(attachment));
    }
    // Only the row at version -1 may be reported, for every kind.
    const QStringList expected { u"v-1"_s };
    TagGroupList groups;
    ASSERT_TRUE(db_.GetModifiedTagGroups(groups));
    EXPECT_EQ(Guids(groups), expected);
    TagList tags;
    ASSERT_TRUE(db_.GetModifiedTags(tags));
    EXPECT_EQ(Guids(tags), expected);
    StyleList styles;
    ASSERT_TRUE(db_.GetModifiedStyles(styles));
    EXPECT_EQ(Guids(styles), expected);
    DocumentList documents;
    ASSERT_TRUE(db_.GetModifiedDocuments(documents));
    EXPECT_EQ(Guids(documents), expected);
    AttachmentList attachments;
    ASSERT_TRUE(db_.GetModifiedAttachments(attachments));
    EXPECT_EQ(Guids(attachments), expected);

    // An uploaded document is sent with version 0 and is no longer a local change.
    ASSERT_TRUE(db_.SetObjectVersion(u"v-1"_s, u"Document"_s, 0));
    documents.clear();
    ASSERT_TRUE(db_.GetModifiedDocuments(documents));
    EXPECT_TRUE(documents.isEmpty());
    // The document's stored version is now 0.
    EXPECT_EQ(Stored(u"v-1"_s).version, 0);
    // A missing GUID is no failure when its version is set.
    EXPECT_TRUE(db_.SetObjectVersion(u"missing"_s, u"tag"_s, 3));
}

TEST_F(SyncQueries, ModifiedSinceComparesEveryTimeOfTheKind)
{
    // One day after every stored time, which is the edge that the cases sit on.
    const QDateTime since = kStoredTime.addDays(1);
    const struct
    {
        const char16_t* guid;
        int infoDays;
        int dataDays;
        int paramDays;
    } cases[] = {
        { u"old", 0, 0, 0 },
        { u"info", 1, 0, 0 },
        { u"data", 0, 2, 0 },
        { u"param", 0, 0, 1 },
    };
    for (const auto& c : cases) {
        DocumentRecord document = StoredDocument(QString::fromUtf16(c.guid), u"/A/"_s);
        document.infoModified = kStoredTime.addDays(c.infoDays);
        document.dataModified = kStoredTime.addDays(c.dataDays);
        document.paramModified = kStoredTime.addDays(c.paramDays);
        ASSERT_TRUE(db_.InsertDocument(document));
        // An attachment carries only the info and data times of its document.
        AttachmentRecord attachment { document.guid, u"d"_s, u"a"_s, {}, {}, document.infoModified, {},
            document.dataModified, {}, 1 };
        attachment.infoMD5 = IndexBase::CalcAttachmentInfoMD5(attachment);
        ASSERT_TRUE(db_.InsertAttachment(attachment));
        // Tag groups, tags and styles carry only the info time.
        ASSERT_TRUE(db_.InsertTagGroup({ document.guid, document.guid, {}, document.infoModified, 1 }));
        ASSERT_TRUE(db_.InsertTag({ document.guid, u"g"_s, document.guid, {}, document.infoModified, 1 }));
        ASSERT_TRUE(db_.InsertStyle({ document.guid, document.guid, {}, 0, 0, 0, 0, document.infoModified, 1 }));
    }
    DocumentList documents;
    ASSERT_TRUE(db_.GetDocumentsModifiedSince(since, documents));
    // "info" and "param" lie exactly at `since` and still match, so the comparison is inclusive;
    // "old" is before it.
    EXPECT_EQ(Guids(documents), (QStringList { u"data"_s, u"info"_s, u"param"_s }));
    AttachmentList attachments;
    ASSERT_TRUE(db_.GetAttachmentsModifiedSince(since, attachments));
    // Attachments have no parameter time, so "param" is not among them.
    EXPECT_EQ(Guids(attachments), (QStringList { u"data"_s, u"info"_s }));
    TagGroupList groups;
    ASSERT_TRUE(db_.GetTagGroupsModifiedSince(since, groups));
    EXPECT_EQ(Guids(groups), QStringList { u"info"_s });
    TagList tags;
    ASSERT_TRUE(db_.GetTagsModifiedSince(since, tags));
    EXPECT_EQ(Guids(tags), QStringList { u"info"_s });
    StyleList styles;
    ASSERT_TRUE(db_.GetStylesModifiedSince(since, styles));
    // Only "info" moved its info time past `since`.
    EXPECT_EQ(Guids(styles), QStringList { u"info"_s });
    documents.clear();
    ASSERT_TRUE(db_.GetDocumentsModifiedSince(since.addSecs(1), documents));
    // One second later only "data" (at two days) is left, which shows that the info and parameter
    // times matched above by equality.
    EXPECT_EQ(Guids(documents), QStringList { u"data"_s });
}

TEST_F(SyncQueries, ObjectExistsByTypeName)
{
    ASSERT_TRUE(db_.InsertDocument(StoredDocument(u"doc"_s, u"/A/"_s)));
    // The same GUID is inserted twice, giving two tag rows, and ObjectExists then fails for it.
    ASSERT_TRUE(db_.InsertTag({ u"twice"_s, u"g"_s, u"T"_s, {}, kStoredTime, 1 }));
    ASSERT_TRUE(db_.InsertTag({ u"twice"_s, u"g"_s, u"T"_s, {}, kStoredTime, 1 }));
    const struct
    {
        const char16_t* guid;
        const char16_t* typeName;
        bool result;
        bool exists; // when the result is true
    } cases[] = {
        { u"doc", u"document", true, true },
        { u"doc", u"Document", true, true },
        { u"doc", u"ATTACHMENT", true, false },
        { u"nope", u"tag_group", true, false },
        { u"doc", u"folder", false, false },
        { u"twice", u"tag", false, false },
    };
    for (const auto& c : cases) {
        const QString typeName = QString::fromUtf16(c.typeName);
        SCOPED_TRACE(typeName.toStdString());
        GetTestEnvironment().ClearLog();
        // Starts as the opposite of the expected answer, so a value the call never wrote cannot
        // pass.
        bool exists = !c.exists;
        const bool untouched = exists;
        ASSERT_EQ(db_.ObjectExists(QString::fromUtf16(c.guid), typeName, exists), c.result);
        // On failure `exists` must be left as it was.
        EXPECT_EQ(exists, c.result ? c.exists : untouched);
    }
    EXPECT_FALSE(db_.SetObjectVersion(u"doc"_s, u"folder"_s, 0));
    // An unknown type name fails here too, and logs its name.
    EXPECT_EQ(Log(), QStringList { u"Unknown object type: folder!"_s });
}

// The explorer may change a document while it is being uploaded: that change must stay a local
// change rather than be marked as sent.
TEST_F(SyncQueries, AnUploadResetsTheVersionOnlyOfAnUnchangedDocument)
{
    const struct
    {
        const char* name;
        std::function<void(IndexBase&, DocumentRecord&)> duringUpload;
        qint64 version;
    } cases[] = {
        { "unchanged", [](IndexBase&, DocumentRecord&) {}, 0 },
        { "info", [](IndexBase& db, DocumentRecord& d) { ASSERT_TRUE(db.SetDocumentTags(d, { u"tag"_s })); }, -1 },
        { "data",
            [](IndexBase& db, DocumentRecord& d) {
                d.dataMD5 = u"other-data"_s;
                ASSERT_TRUE(db.UpdateDocument(d));
            },
            -1 },
        { "params", [](IndexBase& db, DocumentRecord& d) { ASSERT_TRUE(db.SetDocumentParam(d, u"p"_s, u"v"_s, true)); },
            -1 },
        { "replaced by the server",
            [](IndexBase& db, DocumentRecord& d) {
                d.version = 12;
                ASSERT_TRUE(db.UpdateDocument(d));
            },
            12 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a local change at version -1.
        DocumentRecord uploaded = StoredDocument(QString::fromUtf8(c.name), u"/A/"_s, -1);
        // The sent record has an empty data digest, which the "data" case then replaces.
        uploaded.dataMD5.clear();
        ASSERT_TRUE(db_.InsertDocument(uploaded));
        // Changes go through a copy, so `uploaded` keeps exactly what was sent.
        DocumentRecord meanwhile = uploaded;
        c.duringUpload(db_, meanwhile);
        // The reset to 0 only takes when the row still matches what was sent.
        ASSERT_TRUE(db_.SetUploadedDocumentVersion(uploaded, 0));
        EXPECT_EQ(Stored(uploaded.guid).version, c.version);
    }
}

// An attachment the server moved to another document follows it; an update never moves it.
// Whichever way and by whichever connection a document becomes a local change, the server's parts
// its row held are kept until it is sent or deleted; a document made here has none.
TEST_F(SyncQueries, TheServersPartsAreKeptWhileADocumentIsALocalChange)
{
    // The digests held by the stored row before any change, as the checks below expect.
    const DocumentPartDigests server { u"server-info"_s, u"server-data"_s, u"server-param"_s };
    // Gives nullopt when the document has no kept digests.
    const auto seen = [this](const QString& guid) {
        DocumentPartDigests parts;
        bool found = false;
        EXPECT_TRUE(db_.GetServerPartsSeen(guid, parts, found));
        return found ? std::optional<DocumentPartDigests>(parts) : std::nullopt;
    };
    // A second connection on the same file, so changes made through it must be seen by db_.
    IndexBase explorer;
    ASSERT_TRUE(explorer.Open(path_, u"Deleted Items"_s));
    // Two changes go through the second connection and two through db_, each of which makes the
    // document a local change.
    const std::function<bool(DocumentRecord&)> changes[] = {
        [&](DocumentRecord& d) { return explorer.UpdateDocumentInfo(d); },
        [&](DocumentRecord& d) { return explorer.UpdateDocumentData(d, path_); },
        [&](DocumentRecord& d) { return db_.SetDocumentParam(d, u"p"_s, u"v"_s, true); },
        [&](DocumentRecord& d) { return db_.SetDocumentTags(d, { u"tag"_s }); },
    };
    int n = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(++n);
        DocumentRecord document = StoredDocument(QString::number(n), u"/A/"_s);
        ASSERT_TRUE(db_.InsertDocument(document));
        // A newly inserted document keeps no server digests.
        EXPECT_EQ(seen(document.guid), std::nullopt);
        ASSERT_TRUE(change(document));
        // Every change makes the row a local change, and the server's digests are kept at that
        // moment.
        EXPECT_EQ(Stored(document.guid).version, -1);
        EXPECT_EQ(seen(document.guid), server);
        // A second change keeps what the first one saw.
        ASSERT_TRUE(explorer.UpdateDocumentInfo(document));
        EXPECT_EQ(seen(document.guid), server);
    }

    const DocumentPartDigests later { u"info-2"_s, u"data-2"_s, u"param-2"_s };
    // Setting them directly replaces what was kept.
    ASSERT_TRUE(db_.SetServerPartsSeen(u"1"_s, later));
    EXPECT_EQ(seen(u"1"_s), later);
    ASSERT_TRUE(db_.SetUploadedDocumentVersion(Stored(u"1"_s), 0));
    // Once marked as sent, the kept digests are gone.
    EXPECT_EQ(seen(u"1"_s), std::nullopt);
    ASSERT_TRUE(explorer.DeleteDocument(Stored(u"2"_s), false));
    // Deleting through the other connection clears them too.
    EXPECT_EQ(seen(u"2"_s), std::nullopt);

    DocumentRecord made;
    ASSERT_TRUE(db_.CreateDocumentShort(u"New"_s, u"New.ouz"_s, u"/A/"_s, {}, made));
    // A document made here was never on the server, so changing it keeps nothing.
    ASSERT_TRUE(db_.UpdateDocumentInfo(made));
    EXPECT_EQ(seen(made.guid), std::nullopt);
}

TEST_F(SyncQueries, AnAttachmentFollowsOnlyWhenItsDocumentIsSet)
{
    AttachmentRecord attachment { u"a"_s, u"d1"_s, u"a.bin"_s, {}, {}, kStoredTime, {}, kStoredTime, {}, 3 };
    ASSERT_TRUE(db_.InsertAttachment(attachment));
    attachment.documentGuid = u"d2"_s;
    // UpdateAttachment leaves the stored document link as it is.
    ASSERT_TRUE(db_.UpdateAttachment(attachment));
    AttachmentRecord stored;
    ASSERT_TRUE(db_.AttachmentFromGuid(u"a"_s, stored));
    EXPECT_EQ(stored.documentGuid, u"d1"_s);
    // Only SetAttachmentDocument moves the attachment, and every other field stays.
    ASSERT_TRUE(db_.SetAttachmentDocument(u"a"_s, u"d2"_s));
    ASSERT_TRUE(db_.AttachmentFromGuid(u"a"_s, stored));
    EXPECT_EQ(stored.documentGuid, u"d2"_s);
    EXPECT_EQ(stored.name, u"a.bin"_s);
}

TEST_F(SyncQueries, LocationsAreCountedEachOnItsOwn)
{
    // Every location holds as many documents as its position + 1.
    const QStringList locations = { u"/Notes/"_s, u"/notes/"_s, u"/50%/"_s, u"/50_/"_s, u"/5%/"_s, u"/O'Brien/"_s,
        u"/Über/"_s, u"/über/"_s, u"/日本/"_s, u"/a\\b/"_s };
    // Sorted by key, which gives the expected order of the counts.
    std::map<QString, int> expected;
    int n = 0;
    for (qsizetype i = 0; i < locations.size(); ++i) {
        for (qsizetype k = 0; k <= i; ++k)
            ASSERT_TRUE(db_.InsertDocument(StoredDocument(QString::number(++n), locations[i])));
        expected[locations[i]] = int(i + 1);
    }
    // A document without a location, counted in its own group.
    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_DOCUMENT (DOCUMENT_GUID) values ('nowhere')"_s));

    LocationCountList counts;
    ASSERT_TRUE(db_.GetAllLocationsWithCount(counts));
    // Code-point order (std::map's order is the same for these texts, none beyond the BMP), and
    // the documents without a location first.
    LocationCountList wanted { { QString(), 1 } };
    for (const auto& [location, count] : expected)
        wanted.append({ location, count });
    EXPECT_EQ(counts, wanted);

    LocationCountList none;
    // A fresh, empty database succeeds and lists no locations.
    IndexBase fresh;
    ASSERT_TRUE(fresh.Create(dir_.filePath(u"empty.db"_s), {}));
    EXPECT_TRUE(fresh.GetAllLocationsWithCount(none));
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(SyncQueries, CalendarDocumentsOverlappingTheRange)
{
    // The day from its first to its last whole second.
    const QDateTime dayStart(QDate(2009, 3, 10), QTime(0, 0, 0));
    const QDateTime dayEnd(QDate(2009, 3, 10), QTime(23, 59, 59));
    const struct
    {
        const char16_t* guid;
        const char16_t* start;
        const char16_t* end;
        bool found;
    } events[] = {
        { u"same-day", u"2009-03-10 09:00:00", u"2009-03-10 10:00:00", true },
        { u"from-yesterday", u"2009-03-09 22:00:00", u"2009-03-10 01:00:00", true },
        { u"into-tomorrow", u"2009-03-10 23:00:00", u"2009-03-11 01:00:00", true },
        { u"whole-week", u"2009-03-08 00:00:00", u"2009-03-15 00:00:00", true },
        { u"ended-yesterday", u"2009-03-09 08:00:00", u"2009-03-09 23:59:59", false },
        { u"tomorrow", u"2009-03-11 00:00:00", u"2009-03-11 01:00:00", false },
        { u"start-only", u"2009-03-10 12:00:00", nullptr, true },
        { u"no-params", nullptr, nullptr, false },
    };
    QStringList expected;
    for (const auto& e : events) {
        DocumentRecord document = StoredDocument(QString::fromUtf16(e.guid), u"/Calendar/"_s);
        ASSERT_TRUE(db_.InsertDocument(document));
        if (e.start) {
            ASSERT_TRUE(db_.SetDocumentParam(document, u"Calendar_Start"_s, QString::fromUtf16(e.start), false));
        }
        if (e.end) {
            ASSERT_TRUE(db_.SetDocumentParam(document, u"Calendar_End"_s, QString::fromUtf16(e.end), false));
        }
        if (e.found)
            expected.append(document.guid);
    }
    // Sorted because the results come back in GUID order.
    expected.sort();
    DocumentList documents;
    ASSERT_TRUE(db_.GetCalendarDocuments(dayStart, dayEnd, documents));
    EXPECT_EQ(Guids(documents), expected);
}

// What an upload noted before its post stays while the row is a local change or marked sent, and
// goes once the row takes another version, a later state of the server's, or is deleted. Texts of
// any form come back as noted.
TEST_F(SyncQueries, APostsNoteLastsUntilTheServersStateOrAnotherVersionReplacesIt)
{
    // The texts hold '|', '%' and a null QString, which must come back as they were noted.
    const DocumentPostNote post { 3, { u"i|1"_s, u"d%2"_s, QString() }, true, { u"si"_s, u"sd"_s, u"sp"_s } };
    // Gives nullopt when no note is stored for the GUID.
    const auto noted = [this](const QString& guid) {
        DocumentPostNote read;
        bool found = false;
        EXPECT_TRUE(db_.GetDocumentPost(guid, read, found));
        return found ? std::optional<DocumentPostNote>(read) : std::nullopt;
    };
    struct Case
    {
        const char* name;
        std::function<void(DocumentRecord&)> after;
        // Whether the note must survive the step in `after`.
        bool kept;
    };
    const Case cases[] = {
        { "marked sent", [this](DocumentRecord& d) { ASSERT_TRUE(db_.SetUploadedDocumentVersion(d, 0)); }, true },
        { "sent, then the server's version",
            [this](DocumentRecord& d) {
                ASSERT_TRUE(db_.SetUploadedDocumentVersion(d, 0));
                ASSERT_TRUE(db_.SetObjectVersion(d.guid, u"document"_s, 9));
            },
            false },
        { "sent, then changed again",
            [this](DocumentRecord& d) {
                ASSERT_TRUE(db_.SetUploadedDocumentVersion(d, 0));
                ASSERT_TRUE(db_.UpdateDocumentInfo(d));
            },
            false },
        { "a later state of the server's",
            [this](DocumentRecord& d) { ASSERT_TRUE(db_.SetServerPartsSeen(d.guid, { u"a"_s, u"b"_s, u"c"_s })); },
            false },
        { "deleted", [this](DocumentRecord& d) { ASSERT_TRUE(db_.DeleteDocument(d, false)); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a local change at version -1, with its name as GUID.
        DocumentRecord document = StoredDocument(QString::fromUtf8(c.name), u"/A/"_s, -1);
        ASSERT_TRUE(db_.InsertDocument(document));
        // Nothing is noted for a new row.
        EXPECT_EQ(noted(document.guid), std::nullopt);
        ASSERT_TRUE(db_.NoteDocumentPost(document.guid, post));
        // The note reads back whole.
        EXPECT_EQ(noted(document.guid), post);
        c.after(document);
        EXPECT_EQ(noted(document.guid), c.kept ? std::optional<DocumentPostNote>(post) : std::nullopt);
    }
}
