/*
 * Checks that the index database stores and reads back records exactly, refuses or flags bad input
 * on insert, computes its MD5 texts the same way as an independent Python computation, picks
 * unique titles within a folder and stamps newly created documents. Each test works through the
 * fixture's `db_`, reads the log that the database writes to through `Log()`, and cross-checks the
 * stored rows with `PythonQuery`, which reads the same file with Python's sqlite3. Records go in
 * through the typed insert and create calls or raw SQL built with `FillSQL`, and come back out
 * through the `SQLTo...List` readers.
 */
#include "DocumentFixtures.h"

#include "common/Md5.h"
#include "database/IndexTables.h"
#include "database/RecordMd5.h"
#include "database/SqlStatement.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Texts that break statements built carelessly: quotes, markers of the message and printf
// formatters, comments, separators, escapes, letters beyond ASCII and a very long text.
const QStringList kAwkwardTexts = {
    u"O'Brien's notes"_s,
    u"say \"hi\" ''"_s,
    u"%1 and %2 %3"_s,
    u"%s %d %% %"_s,
    u"x'); drop table NUO_TAG; --"_s,
    u"-- not a comment; /* nor this */"_s,
    u"back\\slash\\ \\' \\\\"_s,
    u"Über 日本語 😀"_s,
    QString(100000, u'd') + u"'end"_s,
};

// Builds a select of all of the table's columns for the one row whose key column equals `key`. The
// key is passed as a `SqlValue::Text` that `FillSQL` puts in place of `%s`, so GUIDs holding
// quotes or percent signs are never written into the format text itself.
QString SelectByKey(const IndexTable& table, const QString& key)
{
    return FillSQL(IndexBase::FormatSelectWhereSQL(table.Name(), table.Columns(), table.KeyColumn() + u"=%s"_s),
        { SqlValue::Text(key) });
}

} // namespace

TEST_F(IndexDatabase, AwkwardTextsAreStoredAndReadBackExactlyInEveryTable)
{
    // `n` keeps every GUID distinct even where two texts share their first 60 characters. For
    // example, the long last text gives 60 'd's followed by "9".
    int n = 0;
    for (const QString& text : kAwkwardTexts) {
        // The trace is cut to 40 characters so that the 100000-character text does not flood the
        // failure output.
        SCOPED_TRACE(text.left(40).toStdString());
        const QString guid = text.left(60) + QString::number(++n);

        // The awkward text goes into every text field of each record, so any column that is quoted
        // carelessly would show up.
        TagGroupRecord group { guid, text, text, kStoredTime, 7 };
        ASSERT_TRUE(db_.InsertTagGroup(group));
        TagGroupList groups;
        ASSERT_TRUE(db_.SQLToTagGroupList(SelectByKey(TagGroupTable(), guid), groups));
        EXPECT_EQ(groups, TagGroupList { group });

        TagRecord tag { guid, text, text, text, kStoredTime, -1 };
        ASSERT_TRUE(db_.InsertTag(tag));
        TagList tags;
        ASSERT_TRUE(db_.SQLToTagList(SelectByKey(TagTable(), guid), tags));
        EXPECT_EQ(tags, TagList { tag });

        // The last value, 9000000000, is beyond the 32-bit range, so it round-trips only if the
        // column is read and written as 64-bit.
        StyleRecord style { guid, text, text, 0x0080FF, 0x123456, 1, -3, kStoredTime, Q_INT64_C(9000000000) };
        ASSERT_TRUE(db_.InsertStyle(style));
        StyleList styles;
        ASSERT_TRUE(db_.SQLToStyleList(SelectByKey(StyleTable(), guid), styles));
        EXPECT_EQ(styles, StyleList { style });

        const DocumentRecord document = DistinctDocument(guid, text, kStoredTime, 1, 11);
        ASSERT_TRUE(db_.InsertDocument(document));
        DocumentList documents;
        ASSERT_TRUE(db_.SQLToDocumentList(SelectByKey(DocumentTable(), guid), documents));
        // The read-back element is cast to `DocumentRecord`, so only that part of it is compared
        // with the inserted record.
        ASSERT_EQ(documents.size(), 1);
        EXPECT_EQ(static_cast<const DocumentRecord&>(documents[0]), document);

        AttachmentRecord attachment { guid, text, text, text, text, kStoredTime, {}, kStoredTime, text, 3 };
        // The info MD5 is set to the computed value so that the insert logs no mismatch warning,
        // which keeps the log empty at the end of the test.
        attachment.infoMD5 = AttachmentInfoMD5(attachment);
        ASSERT_TRUE(db_.InsertAttachment(attachment));
        AttachmentList attachments;
        ASSERT_TRUE(db_.SQLToAttachmentList(SelectByKey(AttachmentTable(), guid), attachments));
        ASSERT_EQ(attachments.size(), 1);
        EXPECT_EQ(static_cast<const AttachmentRecord&>(attachments[0]), attachment);

        // Parameters have no typed insert here, so the row goes in as raw SQL, with the
        // upper-cased text as the name and the text itself as the value.
        ASSERT_TRUE(db_.ExecSQL(FillSQL(u"insert into NUO_DOCUMENT_PARAM values (%s, %s, %s)"_s,
            { SqlValue::Text(guid), SqlValue::Text(text.toUpper()), SqlValue::Text(text) })));
        DocumentParamList params;
        ASSERT_TRUE(db_.GetDocumentParams(guid, params));
        EXPECT_EQ(params, (DocumentParamList { { guid, text.toUpper(), text } }));
    }
    // Every insert and read across all nine texts must pass without a single warning or error.
    EXPECT_TRUE(Log().isEmpty());

    // Python's sqlite3 finds the nine tables, one row per text in each, and the texts as given.
    EXPECT_EQ(PythonQuery(u"select name from sqlite_master where type='table' order by name"_s),
        QJsonValue(QJsonArray { QJsonArray { u"NUO_DELETED_GUID"_s }, QJsonArray { u"NUO_DOCUMENT"_s },
            QJsonArray { u"NUO_DOCUMENT_ATTACHMENT"_s }, QJsonArray { u"NUO_DOCUMENT_PARAM"_s },
            QJsonArray { u"NUO_DOCUMENT_TAG"_s }, QJsonArray { u"NUO_META"_s }, QJsonArray { u"NUO_STYLE"_s },
            QJsonArray { u"NUO_TAG"_s }, QJsonArray { u"NUO_TAG_GROUP"_s } }));
    // `PythonQuery` returns an array of rows, each an array of columns, so the count sits at row
    // 0, column 0.
    const auto count = [&](const QString& table) {
        return PythonQuery(u"select count(*) from "_s + table).toArray().at(0).toArray().at(0).toInt();
    };
    // Each of these six tables got exactly one row per text. The tag-link, meta and deleted-GUID
    // tables are not counted because this test writes nothing to them.
    for (const QString& table : { u"NUO_TAG_GROUP"_s, u"NUO_TAG"_s, u"NUO_STYLE"_s, u"NUO_DOCUMENT"_s,
             u"NUO_DOCUMENT_ATTACHMENT"_s, u"NUO_DOCUMENT_PARAM"_s })
        EXPECT_EQ(count(table), kAwkwardTexts.size()) << table.toStdString();
    QJsonArray titles;
    for (const QString& text : kAwkwardTexts)
        titles.append(QJsonArray { text });
    // Ordering by rowid gives insertion order, which is the order of `kAwkwardTexts`. The test
    // expects each document's title to be its text, byte for byte, as Python reads it.
    EXPECT_EQ(PythonQuery(u"select DOCUMENT_TITLE from NUO_DOCUMENT order by rowid"_s), QJsonValue(titles));
}

// A document with no times set must store NULL in every time column and -1 as the version, and
// must still read back through the normal document reader.
TEST_F(IndexDatabase, UnsetTimesAreStoredAsNullAndTheRowStaysReadable)
{
    DocumentRecord document;
    document.guid = u"no-times"_s;
    document.title = u"T"_s;
    document.location = u"/f/"_s;
    ASSERT_TRUE(db_.InsertDocument(document));
    EXPECT_EQ(PythonQuery(u"select DT_CREATED, DT_MODIFIED, DT_ACCESSED, DT_INFO_MODIFIED, DT_DATA_MODIFIED, "
                          u"DT_PARAM_MODIFIED, DOCUMENT_NAME, NUO_VERSION from NUO_DOCUMENT"_s),
        QJsonValue(QJsonArray { QJsonArray { QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, QJsonValue::Null,
            QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, -1 } }));
    DocumentList documents;
    EXPECT_TRUE(db_.SQLToDocumentList(
        IndexBase::FormatSelectSQL(DocumentTable().Name(), DocumentTable().Columns()), documents));
    EXPECT_EQ(documents.size(), 1);
}

// An empty location makes the document insert fail with a log line and no row. An attachment whose
// info MD5 does not match is only warned about and is still stored.
TEST_F(IndexDatabase, InsertChecksBeforeStoring)
{
    DocumentRecord document;
    document.guid = u"g"_s;
    document.title = u"No folder"_s;
    EXPECT_FALSE(db_.InsertDocument(document));
    EXPECT_EQ(Log(), QStringList { u"Document Location is empty: No folder"_s });
    EXPECT_EQ(PythonQuery(u"select count(*) from NUO_DOCUMENT"_s), QJsonValue(QJsonArray { QJsonArray { 0 } }));

    // A stale attachment MD5 is reported and stored all the same.
    GetTestEnvironment().ClearLog();
    AttachmentRecord attachment;
    attachment.guid = u"a"_s;
    attachment.documentGuid = u"d"_s;
    attachment.name = u"file.txt"_s;
    attachment.infoMD5 = u"stale"_s;
    EXPECT_TRUE(db_.InsertAttachment(attachment));
    // The warning lists the computed MD5 first and the stored value second.
    EXPECT_EQ(Log(),
        QStringList {
            u"Warning: Attachment info md5 does not match: "_s + AttachmentInfoMD5(attachment) + u", stale"_s });
    EXPECT_EQ(PythonQuery(u"select ATTACHMENT_INFO_MD5 from NUO_DOCUMENT_ATTACHMENT"_s),
        QJsonValue(QJsonArray { QJsonArray { u"stale"_s } }));
}

// Computes each MD5 text through the database and compares it with `PythonMD5Texts`, which returns
// one text per list of parts given to it. Five lists go in, so five texts come back.
TEST_F(IndexDatabase, MD5TextsMatchAnIndependentComputation)
{
    DocumentRecord document;
    document.guid = u"doc-1"_s;
    // The quote, the non-ASCII letter and the `%1` in the URL check that no part is escaped or
    // treated as a format marker before hashing.
    document.title = u"Über 'title'"_s;
    document.author = u"author"_s;
    document.seo = CalcStringMD5(document.guid);
    document.keywords = u"k1;k2"_s;
    document.type = u"note"_s;
    document.owner = u"owner"_s;
    document.fileType = u".txt"_s;
    document.url = u"http://example.invalid/?q=%1"_s;
    document.location = u"/My Mobiles/"_s;
    document.attachmentCount = 2;
    document.styleGuid = u"style"_s;
    // The tags are inserted as B then A, yet the expected info parts end with "A;B". The order of
    // insertion therefore does not carry into the info MD5.
    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_DOCUMENT_TAG values ('doc-1', 'B');"
                            u"insert into NUO_DOCUMENT_TAG values ('doc-1', 'A');"
                            u"insert into NUO_DOCUMENT_PARAM values ('doc-1', 'CALENDAR_START', '2009-03-01');"
                            u"insert into NUO_DOCUMENT_PARAM values ('doc-1', 'CALENDAR_INFO', 'ü')"_s));
    AttachmentRecord attachment;
    attachment.documentGuid = u"doc-1"_s;
    attachment.name = u"photo.jpg"_s;
    attachment.url = u"u"_s;
    attachment.description = u"a photo"_s;

    // `bare` has no parameter rows, so its parameter MD5 must match the independent computation of
    // an empty list of parts.
    DocumentRecord bare;
    bare.guid = u"no-params"_s;

    // The parameters count in the order the database gives them.
    DocumentParamList params;
    ASSERT_TRUE(db_.GetDocumentParams(document.guid, params));
    ASSERT_EQ(params.size(), 2);
    const QStringList expected = PythonMD5Texts({
        { document.guid },
        { document.title, document.author, document.seo, document.keywords, document.type, document.owner,
            document.fileType, document.url, document.location, u"0"_s, u"0"_s, u"2"_s, document.styleGuid, u"A;B"_s },
        { params[0].name, params[0].value, params[1].name, params[1].value },
        { attachment.documentGuid, attachment.name, attachment.url, attachment.description },
        {},
    });
    ASSERT_EQ(expected.size(), 5);
    EXPECT_EQ(document.seo, expected[0]);
    EXPECT_EQ(db_.CalcDocumentInfoMD5(document), expected[1]);
    EXPECT_EQ(db_.CalcDocumentParamMD5(document), expected[2]);
    EXPECT_EQ(IndexBase::CalcAttachmentInfoMD5(attachment), expected[3]);
    EXPECT_EQ(db_.CalcDocumentParamMD5(bare), expected[4]);
    EXPECT_TRUE(Log().isEmpty());

    // With the parameter table gone, the parameter MD5 comes back as a null `QString`, and the
    // failure is logged under the document's title rather than its GUID.
    ASSERT_TRUE(db_.ExecSQL(u"drop table NUO_DOCUMENT_PARAM"_s));
    EXPECT_EQ(db_.CalcDocumentParamMD5(document), QString());
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to get document params: Über 'title'"_s));
}

// Each case seeds the folder with rows and asks for a unique title. Taken names get the next free
// "_N" suffix, for example Note plus Note_2 gives Note_3. A title that already ends in "_2" or
// "_-3" falls back to its base when the base is free, while "_007" is kept and extended. Titles
// compare without regard to case, including non-ASCII letters. Locations also compare without
// regard to case, but `_`, `%`, the backslash and the quote each match only themselves.
TEST_F(IndexDatabase, UniqueTitlesWithinALocation)
{
    struct Case
    {
        QStringList existing; // "location|title"
        QString location;
        QString title;
        QString expected;
    };
    const Case cases[] = {
        { { u"/f/|Note"_s, u"/f/|Note_2"_s }, u"/f/"_s, u"Note"_s, u"Note_3"_s },
        { { u"/f/|Note_2"_s }, u"/f/"_s, u"Note"_s, u"Note"_s },
        { { u"/f/|Note_2"_s }, u"/f/"_s, u"Note_2"_s, u"Note"_s },
        { { u"/f/|Report_007"_s }, u"/f/"_s, u"Report_007"_s, u"Report_007_2"_s },
        { { u"/f/|Report_-3"_s }, u"/f/"_s, u"Report_-3"_s, u"Report"_s },
        { { u"/f/|note"_s }, u"/f/"_s, u"NOTE"_s, u"NOTE_2"_s },
        { { u"/f/|über"_s }, u"/f/"_s, u"Über"_s, u"Über_2"_s },
        { { u"/f/|ÉTÉ 😀"_s }, u"/f/"_s, u"été 😀"_s, u"été 😀_2"_s },
        { { u"/g/|Über"_s }, u"/f/"_s, u"Über"_s, u"Über"_s },
        { { u"/axb/|Note"_s }, u"/a_b/"_s, u"Note"_s, u"Note"_s },
        { { u"/100 percent/|Note"_s }, u"/100%/"_s, u"Note"_s, u"Note"_s },
        { { u"/a\\b/|Note"_s }, u"/a\\b/"_s, u"Note"_s, u"Note_2"_s },
        { { u"/it's/|Note"_s }, u"/it's/"_s, u"Note"_s, u"Note_2"_s },
        { { u"/F/|Note"_s }, u"/f/"_s, u"Note"_s, u"Note_2"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.location + c.title).toStdString());
        // The table is emptied for each case so that rows from an earlier case never make a title
        // look taken.
        ASSERT_TRUE(db_.ExecSQL(u"delete from NUO_DOCUMENT"_s));
        for (const QString& row : c.existing) {
            const QStringList parts = row.split(u'|');
            // Only the location and title columns are filled, since these are all the title search
            // reads.
            ASSERT_TRUE(
                db_.ExecSQL(FillSQL(u"insert into NUO_DOCUMENT (DOCUMENT_LOCATION, DOCUMENT_TITLE) values (%s, %s)"_s,
                    { SqlValue::Text(parts[0]), SqlValue::Text(parts[1]) })));
        }
        QString title = c.title;
        EXPECT_TRUE(db_.MakeUniqueTitle(c.location, title));
        EXPECT_EQ(title, c.expected);
        // The original title must count as existing in the folder exactly when the search had to
        // change it.
        EXPECT_EQ(db_.TitleExistsInLocation(c.location, c.title), c.title != c.expected);
    }
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(IndexDatabase, UniqueTitleEndsWhenNoTitleIsFreeOrTheTestFails)
{
    // Fills the folder with T and T_2 through T_1100. The test expects the search to give up,
    // return false and log one failure before it reaches a free title.
    ASSERT_TRUE(db_.ExecSQL(u"with recursive n(i) as (select 2 union all select i + 1 from n where i < 1100) "
                            u"insert into NUO_DOCUMENT (DOCUMENT_LOCATION, DOCUMENT_TITLE) "
                            u"select '/f/', 'T_' || i from n; "
                            u"insert into NUO_DOCUMENT (DOCUMENT_LOCATION, DOCUMENT_TITLE) values ('/f/', 'T')"_s));
    QString title = u"T"_s;
    EXPECT_FALSE(db_.MakeUniqueTitle(u"/f/"_s, title));
    ASSERT_EQ(Log().size(), 1);
    EXPECT_TRUE(Log()[0].startsWith(u"Failed to make a unique title: T_"_s));

    GetTestEnvironment().ClearLog();
    // With the document table dropped, the existence check itself fails. The title must come back
    // unchanged, with the SQLite error logged first and the failure message last.
    ASSERT_TRUE(db_.ExecSQL(u"drop table NUO_DOCUMENT"_s));
    title = u"Note"_s;
    EXPECT_FALSE(db_.MakeUniqueTitle(u"/f/"_s, title));
    EXPECT_EQ(title, u"Note"_s);
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0], u"SQLITE_ERROR[1]: "_s);
    EXPECT_EQ(log[2], u"Failed to make a unique title: Note"_s);
    // A title that cannot be tested counts as taken, and no document is made with it.
    EXPECT_TRUE(db_.TitleExistsInLocation(u"/f/"_s, title));
    DocumentRecord record;
    // Creating a document fails for the same reason, because the existence check for its title
    // cannot run.
    EXPECT_FALSE(db_.CreateDocumentShort(u"Note"_s, u"note.ouz"_s, u"/f/"_s, {}, record));
}

// The second "Note" in the same folder must be renamed Note_2. It gets a new lowercase hyphenated
// UUID, an SEO text equal to the MD5 of its GUID, one shared timestamp for all six times and
// version -1.
TEST_F(IndexDatabase, NewDocumentIsStampedOnceAndDescribedByTheTitleItGets)
{
    const QString location = u"/My Mobiles/2009-03/"_s;
    DocumentRecord first;
    ASSERT_TRUE(db_.CreateDocument(u"Note"_s, u"note.ouz"_s, location, u"http://u"_s, u"me"_s, u"k"_s, u"note"_s,
        u"owner"_s, u".txt"_s, u"style"_s, 3, 1, 1, first));
    DocumentRecord second;
    // One second is subtracted because the stored times are whole seconds, so the created time may
    // fall just before the current instant.
    const QDateTime before = NowInWholeSeconds().addSecs(-1);
    ASSERT_TRUE(db_.CreateDocumentShort(u"Note"_s, u"note2.ouz"_s, location, {}, second));

    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s)
                    .match(second.guid)
                    .hasMatch());
    EXPECT_NE(second.guid, first.guid);
    EXPECT_EQ(second.title, u"Note_2"_s);
    EXPECT_EQ(second.seo, CalcStringMD5(second.guid));
    EXPECT_GE(second.created, before);
    for (const QDateTime& time :
        { second.modified, second.accessed, second.infoModified, second.dataModified, second.paramModified })
        EXPECT_EQ(time, second.created);
    EXPECT_EQ(second.version, -1);
    EXPECT_TRUE(second.dataMD5.isEmpty());
    EXPECT_TRUE(second.paramMD5.isEmpty());
    // The info MD5 is computed from the title the document ended up with, not the one it was asked
    // for.
    EXPECT_EQ(second.infoMD5, DocumentInfoMD5(second, {}));
    DocumentRecord asGiven = second;
    asGiven.title = u"Note"_s;
    EXPECT_NE(second.infoMD5, DocumentInfoMD5(asGiven, {}));

    DocumentList stored;
    ASSERT_TRUE(db_.SQLToDocumentList(SelectByKey(DocumentTable(), second.guid), stored));
    ASSERT_EQ(stored.size(), 1);
    // The record returned by the create call must equal the row that was actually stored.
    EXPECT_EQ(static_cast<const DocumentRecord&>(stored[0]), second);
    // Checks that the icon index and style GUID passed to the long form of the create call land in
    // the record.
    EXPECT_EQ(first.iconIndex, 3);
    EXPECT_EQ(first.styleGuid, u"style"_s);
    EXPECT_TRUE(Log().isEmpty());
}

// An empty title and an empty location are each refused with their own log line, and no row is
// written for either.
TEST_F(IndexDatabase, NewDocumentNeedsATitleAndALocation)
{
    DocumentRecord record;
    EXPECT_FALSE(db_.CreateDocumentShort({}, u"n"_s, u"/f/"_s, {}, record));
    EXPECT_FALSE(db_.CreateDocumentShort(u"Title"_s, u"n"_s, {}, {}, record));
    EXPECT_EQ(Log(),
        (QStringList { u"NULL Pointer or Document title is empty: CreateDocument:Title!"_s,
            u"Document Location is empty: Title"_s }));
    EXPECT_EQ(PythonQuery(u"select count(*) from NUO_DOCUMENT"_s), QJsonValue(QJsonArray { QJsonArray { 0 } }));
}
