/*
 * Checks the delete paths of the index database. These cover the flag that records deleted GUIDs,
 * the cascade from tag groups to their tags, the re-stamping of documents when one of their tags
 * or their style goes away, all-or-nothing behaviour when a step fails, deletes by folder, and two
 * update calls. `IndexDeletes` adds helpers that link documents to tags with raw SQL and read back
 * tags, deleted-GUID rows and existence checks in a sorted, comparable form.
 */
#include "DocumentFixtures.h"

#include "database/SqlStatement.h"

#include <QFile>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class IndexDeletes : public IndexDatabase
{
protected:
    // Inserts the link row directly, so the tag need not exist as a record. Several tests link to
    // tag GUIDs that were never inserted.
    void Link(const QString& documentGuid, const QString& tagGuid)
    {
        ASSERT_TRUE(db_.ExecSQL(FillSQL(u"insert into NUO_DOCUMENT_TAG (DOCUMENT_GUID, TAG_GUID) values (%s, %s)"_s,
            { SqlValue::Text(documentGuid), SqlValue::Text(tagGuid) })));
    }

    // The tag GUIDs are sorted so that comparisons do not depend on the order the database returns
    // them in.
    QStringList TagsOf(const QString& documentGuid)
    {
        StringArray tags;
        EXPECT_TRUE(db_.GetDocumentTagGuids(documentGuid, tags));
        tags.sort();
        return tags;
    }

    // The deleted-GUID rows are reduced to (GUID, type) pairs and sorted, so expectations can be
    // written in any fixed order.
    QList<std::pair<QString, GuidType>> DeletedLog()
    {
        DeletedGuidList list;
        EXPECT_TRUE(db_.GetAllDeletedGuids(list));
        QList<std::pair<QString, GuidType>> rows;
        for (const DeletedGuidRecord& record : list)
            rows.append({ record.guid, record.guidType });
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // `exists` starts out true, so a failed `ObjectExists` call, which is also reported through
    // `EXPECT_TRUE`, reads as "still there".
    bool Exists(const QString& guid, const QString& typeName)
    {
        bool exists = true;
        EXPECT_TRUE(db_.ObjectExists(guid, typeName, exists));
        return exists;
    }
};

// One delete path under test. `typeName` is the name that `ObjectExists` takes for this kind of
// object, and `type` is the `GuidType` its deleted-GUID row must carry.
struct DeleteCase
{
    const char* name;
    const char16_t* typeName;
    GuidType type;
    // Stores an object with the GUID and deletes it again with the log flag.
    std::function<bool(IndexBase&, const QString&, bool)> storeAndDelete;
};

// Each entry stores one record and then deletes it. Because of `&&`, the delete runs only when the
// insert succeeded.
const DeleteCase kDeleteCases[] = {
    { "TagGroup", u"tag_group", GuidType::TagGroup,
        [](IndexBase& db, const QString& guid, bool flag) {
            const TagGroupRecord group { guid, u"Group"_s, {}, kStoredTime, 3 };
            return db.InsertTagGroup(group) && db.DeleteTagGroup(group, flag);
        } },
    { "Tag", u"tag", GuidType::Tag,
        [](IndexBase& db, const QString& guid, bool flag) {
            const TagRecord tag { guid, u"g"_s, u"Tag"_s, {}, kStoredTime, 3 };
            return db.InsertTag(tag) && db.DeleteTag(tag, flag);
        } },
    { "Style", u"style", GuidType::Style,
        [](IndexBase& db, const QString& guid, bool flag) {
            const StyleRecord style { guid, u"Style"_s, {}, 0xFF, 0, 0, 0, kStoredTime, 3 };
            return db.InsertStyle(style) && db.DeleteStyle(style, flag);
        } },
    { "Document", u"document", GuidType::Document,
        [](IndexBase& db, const QString& guid, bool flag) {
            const DocumentRecord document = StoredDocument(guid, u"/A/"_s);
            return db.InsertDocument(document) && db.DeleteDocument(document, flag);
        } },
    { "Attachment", u"attachment", GuidType::Attachment,
        [](IndexBase& db, const QString& guid, bool flag) {
            AttachmentRecord attachment { guid, u"d"_s, u"a.txt"_s, {}, {}, kStoredTime, {}, kStoredTime, {}, 3 };
            // The info MD5 is computed first so that the insert does not log a mismatch warning.
            attachment.infoMD5 = IndexBase::CalcAttachmentInfoMD5(attachment);
            return db.InsertAttachment(attachment) && db.DeleteAttachment(attachment, flag);
        } },
};

} // namespace

// For every object type, deleting with the flag must leave exactly one deleted-GUID row of that
// type, and deleting without it must leave none. Either way, the object itself must be gone.
TEST_F(IndexDeletes, TheLogFlagRecordsOneDeletedGuidRowAndNoneWithoutIt)
{
    for (const DeleteCase& c : kDeleteCases) {
        SCOPED_TRACE(c.name);
        const QString typeName = QString::fromUtf16(c.typeName);
        const QString logged = typeName + u"-logged"_s;
        const QString silent = typeName + u"-silent"_s;
        ASSERT_TRUE(c.storeAndDelete(db_, logged, true));
        ASSERT_TRUE(c.storeAndDelete(db_, silent, false));
        EXPECT_FALSE(Exists(logged, typeName));
        EXPECT_FALSE(Exists(silent, typeName));
        const auto log = DeletedLog();
        EXPECT_EQ(log.count({ logged, c.type }), 1);
        EXPECT_TRUE(std::none_of(log.begin(), log.end(), [&](const auto& row) { return row.first == silent; }));
    }
    // Five cases give exactly five rows in total, so no delete records GUIDs other than its own.
    EXPECT_EQ(DeletedLog().size(), std::size(kDeleteCases));
}

// Deleting a GUID that is not stored still reports success and leaves the other rows untouched.
TEST_F(IndexDeletes, DeletingAMissingGuidSucceedsAndChangesNothing)
{
    ASSERT_TRUE(db_.InsertDocument(StoredDocument(u"kept"_s, u"/A/"_s)));
    EXPECT_TRUE(db_.DeleteDocument(StoredDocument(u"missing"_s, u"/A/"_s), false));
    EXPECT_TRUE(db_.DeleteTag(TagRecord { u"missing"_s, {}, u"t"_s, {}, {}, 1 }, false));
    EXPECT_EQ(Stored(u"kept"_s), StoredDocument(u"kept"_s, u"/A/"_s));
}

TEST_F(IndexDeletes, TagGroupTakesItsTagsOnlyWithTheFlag)
{
    // The prefixes L and S keep the flagged and unflagged runs apart in the same database.
    for (bool flag : { false, true }) {
        SCOPED_TRACE(flag);
        const QString prefix = flag ? u"L"_s : u"S"_s;
        const TagGroupRecord group { prefix + u"group"_s, prefix + u"Group"_s, {}, kStoredTime, 3 };
        const TagRecord first { prefix + u"tag1"_s, group.guid, prefix + u"One"_s, {}, kStoredTime, 3 };
        const TagRecord second { prefix + u"tag2"_s, group.guid, prefix + u"Two"_s, {}, kStoredTime, 3 };
        ASSERT_TRUE(db_.InsertTagGroup(group) && db_.InsertTag(first) && db_.InsertTag(second));
        ASSERT_TRUE(db_.InsertDocument(StoredDocument(prefix + u"doc"_s, u"/A/"_s)));
        Link(prefix + u"doc"_s, first.guid);

        // Only with the flag do the group's tags go too. Then the document loses its link to them
        // and is re-stamped with version -1. Without the flag, the document keeps its stored
        // version, 5 here.
        ASSERT_TRUE(db_.DeleteTagGroup(group, flag));
        EXPECT_FALSE(Exists(group.guid, u"tag_group"_s));
        EXPECT_EQ(Exists(first.guid, u"tag"_s), !flag);
        EXPECT_EQ(Exists(second.guid, u"tag"_s), !flag);
        EXPECT_EQ(TagsOf(prefix + u"doc"_s).size(), flag ? 0 : 1);
        EXPECT_EQ(Stored(prefix + u"doc"_s).version, flag ? -1 : 5);
    }
    using Row = std::pair<QString, GuidType>;
    // Only the flagged run recorded rows: the group and both of its tags.
    EXPECT_EQ(DeletedLog(),
        (QList<Row> {
            { u"Lgroup"_s, GuidType::TagGroup }, { u"Ltag1"_s, GuidType::Tag }, { u"Ltag2"_s, GuidType::Tag } }));
}

// Deleting a tag removes its links, then recomputes the info MD5 of each document that carried it
// over its remaining tags, and re-stamps that document as a local change.
TEST_F(IndexDeletes, RemovingATagReStampsItsDocumentsWithoutIt)
{
    const TagRecord removed { u"tag-b"_s, u"g"_s, u"Removed"_s, {}, kStoredTime, 3 };
    ASSERT_TRUE(db_.InsertTag(removed));
    for (const QString& guid : { u"d1"_s, u"d2"_s, u"d3"_s })
        ASSERT_TRUE(db_.InsertDocument(StoredDocument(guid, u"/Notes/"_s)));
    Link(u"d1"_s, u"tag-c"_s);
    Link(u"d1"_s, removed.guid);
    Link(u"d1"_s, u"tag-a"_s);
    Link(u"d2"_s, removed.guid);
    Link(u"d3"_s, u"tag-a"_s);
    // Truncated to whole seconds to match the precision of the stored times.
    const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());

    ASSERT_TRUE(db_.DeleteTag(removed, false));

    EXPECT_FALSE(Exists(removed.guid, u"tag"_s));
    const DocumentRecord d1 = Stored(u"d1"_s);
    const DocumentRecord d2 = Stored(u"d2"_s);
    EXPECT_EQ(TagsOf(u"d1"_s), (QStringList { u"tag-a"_s, u"tag-c"_s }));
    // d1 keeps two tags and d2 is left with none. Both MD5s must match the Python computation over
    // what remains.
    EXPECT_EQ(d1.infoMD5, PythonDocumentInfoMD5(d1, { u"tag-c"_s, u"tag-a"_s }));
    EXPECT_EQ(d2.infoMD5, PythonDocumentInfoMD5(d2, {}));
    for (const DocumentRecord& document : { d1, d2 }) {
        EXPECT_EQ(document.version, -1);
        EXPECT_GE(document.infoModified, before);
        EXPECT_GE(document.modified, before);
    }
    // d3 never carried the removed tag, so it must be exactly as inserted.
    EXPECT_EQ(Stored(u"d3"_s), StoredDocument(u"d3"_s, u"/Notes/"_s));
}

// Deleting a style nulls the style GUID of every document using it, then recomputes that
// document's info MD5 and sets its version to -1. Documents with another style are left alone.
TEST_F(IndexDeletes, RemovingAStyleClearsItFromItsDocumentsAndReStampsThem)
{
    const StyleRecord style { u"style-1"_s, u"Red"_s, {}, 0xFF, 0, 1, 2, kStoredTime, 3 };
    ASSERT_TRUE(db_.InsertStyle(style));
    DocumentRecord styled = StoredDocument(u"styled"_s, u"/A/"_s);
    styled.styleGuid = style.guid;
    DocumentRecord other = StoredDocument(u"other"_s, u"/A/"_s);
    other.styleGuid = u"style-2"_s;
    ASSERT_TRUE(db_.InsertDocument(styled) && db_.InsertDocument(other));
    Link(u"styled"_s, u"tag-1"_s);

    ASSERT_TRUE(db_.DeleteStyle(style, false));

    EXPECT_FALSE(Exists(style.guid, u"style"_s));
    // Ordered by GUID, "other" comes before "styled". `Column` shows a NULL as "<null>".
    EXPECT_EQ(Column(PythonQuery(u"select STYLE_GUID from NUO_DOCUMENT order by DOCUMENT_GUID"_s)),
        (QStringList { u"style-2"_s, u"<null>"_s }));
    const DocumentRecord restamped = Stored(u"styled"_s);
    EXPECT_EQ(restamped.version, -1);
    EXPECT_TRUE(restamped.styleGuid.isEmpty());
    EXPECT_EQ(restamped.infoMD5, PythonDocumentInfoMD5(restamped, { u"tag-1"_s }));
    EXPECT_EQ(Stored(u"other"_s), other);
}

// A document whose stored time cannot be read makes the read of the tag's or style's documents
// fail part way; a trigger makes the clearing of the style fail. Either way nothing may change.
TEST_F(IndexDeletes, RemovingATagOrStyleChangesNothingWhenItsDocumentsCannotBeReadOrCleared)
{
    const TagRecord tag { u"tag-1"_s, u"g"_s, u"Topic"_s, {}, kStoredTime, 3 };
    const StyleRecord style { u"style-1"_s, u"Red"_s, {}, 0xFF, 0, 1, 2, kStoredTime, 3 };
    ASSERT_TRUE(db_.InsertTag(tag) && db_.InsertStyle(style));
    DocumentRecord good = StoredDocument(u"a-good"_s, u"/A/"_s);
    good.styleGuid = style.guid;
    ASSERT_TRUE(db_.InsertDocument(good));
    Link(good.guid, tag.guid);
    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_DOCUMENT (DOCUMENT_GUID, DOCUMENT_LOCATION, STYLE_GUID, DT_CREATED, "
                            u"NUO_VERSION) values ('b-bad', '/A/', 'style-1', 'not a time', 5)"_s));
    Link(u"b-bad"_s, tag.guid);
    // The log is cleared so that the count below sees only the delete messages.
    GetTestEnvironment().ClearLog();

    // The unreadable time in b-bad makes the tag delete fail. The expected message appears twice
    // in the log.
    EXPECT_FALSE(db_.DeleteTag(tag, true));
    EXPECT_EQ(Log().count(u"Failed to delete documents of tag: Topic"_s), 2);
    EXPECT_FALSE(db_.DeleteStyle(style, true));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to delete documents of style: Red"_s));

    ASSERT_TRUE(db_.ExecSQL(u"delete from NUO_DOCUMENT where DOCUMENT_GUID='b-bad'"_s));
    // The trigger aborts any update that nulls the style GUID, so the style delete now fails at
    // the clearing step instead of the read.
    ASSERT_TRUE(db_.ExecSQL(u"create trigger refuse_clear before update of STYLE_GUID on NUO_DOCUMENT "
                            u"when new.STYLE_GUID is null begin select raise(abort, 'refused'); end"_s));
    EXPECT_FALSE(db_.DeleteStyle(style, true));

    // After all three failures, the tag, the style, both links and the good document must be as
    // they were, and no GUIDs may be recorded even though the flag was set.
    EXPECT_TRUE(Exists(tag.guid, u"tag"_s));
    EXPECT_TRUE(Exists(style.guid, u"style"_s));
    EXPECT_EQ(TagsOf(good.guid), QStringList { tag.guid });
    EXPECT_EQ(TagsOf(u"b-bad"_s), QStringList { tag.guid });
    EXPECT_EQ(Stored(good.guid), good);
    EXPECT_TRUE(DeletedLog().isEmpty());
}

TEST_F(IndexDeletes, ADocumentIsRemovedWholeOrNotAtAll)
{
    const DocumentRecord document = StoredDocument(u"doc"_s, u"/A/"_s);
    ASSERT_TRUE(db_.InsertDocument(document));
    Link(document.guid, u"tag-1"_s);
    Link(document.guid, u"tag-2"_s);
    ASSERT_TRUE(
        db_.ExecSQL(u"insert into NUO_DOCUMENT_PARAM values ('doc', 'CALENDAR_START', '2009-03-01 10:00:00')"_s));
    AttachmentRecord attachment { u"att"_s, document.guid, u"a.txt"_s, {}, {}, kStoredTime, {}, kStoredTime, {}, 3 };
    attachment.infoMD5 = IndexBase::CalcAttachmentInfoMD5(attachment);
    ASSERT_TRUE(db_.InsertAttachment(attachment));

    // The row delete fails last: the links, the params and the logged GUID come back, and the row
    // is not left re-stamped as a local change without its tags.
    ASSERT_TRUE(db_.ExecSQL(
        u"create trigger refuse_delete before delete on NUO_DOCUMENT begin select raise(abort, 'refused'); end"_s));
    // The trigger aborts only the final row delete, yet the row, its tag links, its parameter and
    // the deleted-GUID row must all be as before the call.
    EXPECT_FALSE(db_.DeleteDocument(document, true));
    EXPECT_EQ(Stored(document.guid), document);
    EXPECT_EQ(TagsOf(document.guid), (QStringList { u"tag-1"_s, u"tag-2"_s }));
    DocumentParamList params;
    ASSERT_TRUE(db_.GetDocumentParams(document.guid, params));
    EXPECT_EQ(params.size(), 1);
    EXPECT_TRUE(DeletedLog().isEmpty());

    ASSERT_TRUE(db_.ExecSQL(u"drop trigger refuse_delete"_s));
    // Once the trigger is gone, the delete removes the row, its tag links and its parameters. The
    // attachment row stays, and only the document is recorded as deleted.
    ASSERT_TRUE(db_.DeleteDocument(document, true));
    EXPECT_FALSE(Exists(document.guid, u"document"_s));
    EXPECT_TRUE(TagsOf(document.guid).isEmpty());
    params.clear();
    ASSERT_TRUE(db_.GetDocumentParams(document.guid, params));
    EXPECT_TRUE(params.isEmpty());
    EXPECT_TRUE(Exists(attachment.guid, u"attachment"_s));
    using Row = std::pair<QString, GuidType>;
    EXPECT_EQ(DeletedLog(), (QList<Row> { { document.guid, GuidType::Document } }));
}

TEST_F(IndexDeletes, DeletesByLocationMatchOnlyTheFolderAndItsSubFolders)
{
    // An empty folder is refused outright.
    ASSERT_FALSE(db_.DeleteDocumentsByLocation({}));

    // The folder holds both `%` and `_`, so each must match only itself. The match ignores case,
    // takes in subfolders, and must start at the beginning of the location, so "/x/50%_off/" is
    // kept.
    const struct
    {
        const char16_t* guid;
        const char16_t* location;
        bool deleted;
    } documents[] = {
        { u"own", u"/50%_off/", true },
        { u"sub", u"/50%_off/it's/", true },
        { u"case", u"/50%_OFF/", true },
        { u"percent", u"/50abc_off/", false },
        { u"underscore", u"/50%xoff/", false },
        { u"elsewhere", u"/x/50%_off/", false },
    };
    for (const auto& d : documents) {
        ASSERT_TRUE(db_.InsertDocument(StoredDocument(QString::fromUtf16(d.guid), QString::fromUtf16(d.location))));
        Link(QString::fromUtf16(d.guid), u"tag"_s);
    }
    ASSERT_TRUE(db_.DeleteDocumentsByLocation(u"/50%_off/"_s));

    QStringList logged;
    for (const auto& row : DeletedLog())
        logged.append(row.first);
    for (const auto& d : documents) {
        const QString guid = QString::fromUtf16(d.guid);
        SCOPED_TRACE(guid.toStdString());
        EXPECT_EQ(Exists(guid, u"document"_s), !d.deleted);
        EXPECT_EQ(TagsOf(guid).isEmpty(), d.deleted);
        // A removed document must also lose its tag link and be recorded in the deleted-GUID log.
        EXPECT_EQ(logged.contains(guid), d.deleted);
    }
}

TEST_F(IndexDeletes, ParamMD5IsStampedOnlyWhenTheParamsChanged)
{
    DocumentRecord document = StoredDocument(u"doc"_s, u"/A/"_s);
    document.paramMD5.clear();
    ASSERT_TRUE(db_.InsertDocument(document));

    // With no parameter rows, the call succeeds and leaves the stored record exactly as inserted.
    EXPECT_TRUE(db_.UpdateDocumentParamMD5(document));
    EXPECT_EQ(Stored(document.guid), document);

    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_DOCUMENT_PARAM values ('doc', 'CALENDAR_END', '2009-03-01 11:00:00')"_s));
    // Once a parameter exists, the call writes a new parameter MD5 and time into both the passed
    // record and the row, and sets the version to -1.
    ASSERT_TRUE(db_.UpdateDocumentParamMD5(document));
    EXPECT_EQ(document.version, -1);
    EXPECT_FALSE(document.paramMD5.isEmpty());
    const DocumentRecord stored = Stored(document.guid);
    EXPECT_EQ(stored.paramMD5, document.paramMD5);
    EXPECT_EQ(stored.paramModified, document.paramModified);
    EXPECT_EQ(stored.version, -1);
    // Only the parameter columns are written.
    EXPECT_EQ(stored.modified, kStoredTime);
}

TEST_F(IndexDeletes, DataOfAMissingFileStoresNoMD5AndStillMarksTheChange)
{
    DocumentRecord document = StoredDocument(u"doc"_s, u"/A/"_s);
    ASSERT_TRUE(db_.InsertDocument(document));
    // The data file does not exist, so the data MD5 is stored as NULL, yet the document is still
    // marked as a local change with version -1.
    ASSERT_TRUE(db_.UpdateDocumentData(document, dir_.filePath(u"missing.ouz"_s)));
    EXPECT_EQ(Column(PythonQuery(u"select DOCUMENT_DATA_MD5 from NUO_DOCUMENT"_s)), QStringList { u"<null>"_s });
    EXPECT_EQ(Stored(document.guid).version, -1);
}
