/*
 * Builds and runs the index queries that the sync uses. One set reads rows stamped as local
 * changes (version -1). Another reads rows whose modified times reach a given time. A third sets
 * versions, some only while a row's MD5 texts still match. Table shapes come from the IndexTable
 * accessors: their column lists fill the select statements and their key column names the GUID
 * column. A fixed list maps the server protocol's type names to those tables. Values other than
 * table and column names reach the statements through SqlStatement's %s slots, bound in the order
 * the slots appear.
 */
#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "database/IndexBase.h"
#include "database/IndexTables.h"
#include "database/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace {

// The table is held as an accessor function, so the list below can be built at compile time
// without constructing any IndexTable until a name is looked up.
struct ObjectKind
{
    const char16_t* typeName;
    const IndexTable& (*table)();
};

// The object type names of the server protocol and of the sync version keys.
constexpr ObjectKind kObjectKinds[] = {
    { u"tag_group", TagGroupTable },
    { u"tag", TagTable },
    { u"style", StyleTable },
    { u"document", DocumentTable },
    { u"attachment", AttachmentTable },
};

// The table of the type name, compared without regard to case; null, logged, for another name.
const IndexTable* ObjectTable(const QString& typeName)
{
    // This is a linear search over the five kinds, so "Document" and "DOCUMENT" both match
    // "document". Callers only have to return false on null, because the miss is already logged
    // here.
    for (const ObjectKind& kind : kObjectKinds) {
        if (typeName.compare(QStringView(kind.typeName), Qt::CaseInsensitive) == 0)
            return &kind.table();
    }
    GetAppEnvironment()->WriteLog(u"Unknown object type: "_s + typeName + u'!');
    return nullptr;
}

// Selects every column of each row at version -1. No time or MD5 test is applied, so a row changed
// here is returned however long ago it changed.
QString SelectModified(const IndexTable& table)
{
    return FormatMessageText(u"select %1 from %2 where NUO_VERSION = -1"_s, table.Columns(), table.Name());
}

// Time columns hold the fixed-width time text, so comparing the texts compares the times.
SqlStatement SelectSince(const IndexTable& table, const QDateTime& time, std::initializer_list<const char16_t*> columns)
{
    // Each column gets its own test, joined by "or", so a row matches when any one of its times
    // reaches the given time. For documents the condition reads "DT_INFO_MODIFIED >= %s or
    // DT_DATA_MODIFIED >= %s or DT_PARAM_MODIFIED >= %s".
    QStringList tests;
    for (const char16_t* column : columns)
        tests.append(QString::fromUtf16(column) + u" >= %s"_s);
    const QString statement = IndexBase::FormatSelectWhereSQL(table.Name(), table.Columns(), tests.join(u" or "_s));
    const SqlValue literal = SqlValue::Time(time);
    // Each slot takes the same time value. The callers in this file pass one, two or three
    // columns, and each case binds that many copies.
    switch (columns.size()) {
    case 1:
        return SqlStatement(statement, { literal });
    case 2:
        return SqlStatement(statement, { literal, literal });
    default:
        return SqlStatement(statement, { literal, literal, literal });
    }
}

} // namespace

// Each GetModified* reader sends the -1 select through its table's row reader into the list.
bool IndexBase::GetModifiedTagGroups(TagGroupList& list)
{
    return SQLToTagGroupList(SelectModified(TagGroupTable()), list);
}

bool IndexBase::GetModifiedTags(TagList& list)
{
    return SQLToTagList(SelectModified(TagTable()), list);
}

bool IndexBase::GetModifiedStyles(StyleList& list)
{
    return SQLToStyleList(SelectModified(StyleTable()), list);
}

bool IndexBase::GetModifiedDocuments(DocumentList& list)
{
    return SQLToDocumentList(SelectModified(DocumentTable()), list);
}

bool IndexBase::GetModifiedAttachments(AttachmentList& list)
{
    return SQLToAttachmentList(SelectModified(AttachmentTable()), list);
}

// Tag groups, tags and styles carry a single DT_MODIFIED. Documents and attachments instead test
// each part's own time.
bool IndexBase::GetTagGroupsModifiedSince(const QDateTime& time, TagGroupList& list)
{
    return SQLToTagGroupList(SelectSince(TagGroupTable(), time, { u"DT_MODIFIED" }), list);
}

bool IndexBase::GetTagsModifiedSince(const QDateTime& time, TagList& list)
{
    return SQLToTagList(SelectSince(TagTable(), time, { u"DT_MODIFIED" }), list);
}

bool IndexBase::GetStylesModifiedSince(const QDateTime& time, StyleList& list)
{
    return SQLToStyleList(SelectSince(StyleTable(), time, { u"DT_MODIFIED" }), list);
}

// A document is returned when any one of its info, data or param times is at or after the given
// time, even if the other two are older.
bool IndexBase::GetDocumentsModifiedSince(const QDateTime& time, DocumentList& list)
{
    return SQLToDocumentList(
        SelectSince(DocumentTable(), time, { u"DT_INFO_MODIFIED", u"DT_DATA_MODIFIED", u"DT_PARAM_MODIFIED" }), list);
}

// Attachments have no params, so only their info and data times are tested.
bool IndexBase::GetAttachmentsModifiedSince(const QDateTime& time, AttachmentList& list)
{
    return SQLToAttachmentList(
        SelectSince(AttachmentTable(), time, { u"DT_INFO_MODIFIED", u"DT_DATA_MODIFIED" }), list);
}

bool IndexBase::ObjectExists(const QString& guid, const QString& typeName, bool& exists)
{
    const IndexTable* table = ObjectTable(typeName);
    if (!table)
        return false;
    // The key column appears twice, once selected and once compared with the bound GUID, as in
    // "select DOCUMENT_GUID from NUO_DOCUMENT where DOCUMENT_GUID=%s".
    const SqlStatement sql(FormatMessageText(u"select %1 from %2 where %1=%s"_s, table->KeyColumn(), table->Name()),
        { SqlValue::Text(guid) });
    StringArray guids;
    if (!SQLToStringList(sql, 0, guids)) {
        GetAppEnvironment()->WriteLog(u"Failed to check objects!"_s);
        return false;
    }
    // A GUID stored twice cannot be told which row to update.
    if (guids.size() > 1)
        return false;
    // The result is set only after the query succeeds and finds at most one row. Zero rows means
    // absent.
    exists = guids.size() == 1;
    return true;
}

// Sets the version by key alone, whatever the row's current version or MD5 texts. An unknown type
// name returns false before any statement runs.
bool IndexBase::SetObjectVersion(const QString& guid, const QString& typeName, qint64 version)
{
    const IndexTable* table = ObjectTable(typeName);
    if (!table)
        return false;
    return ExecSQL(SqlStatement(
        FormatMessageText(u"update %1 set NUO_VERSION=%s where %2=%s"_s, table->Name(), table->KeyColumn()),
        { SqlValue::Int(version), SqlValue::Text(guid) }));
}

// The row takes the uploaded version only while it is still a local change and its three MD5 texts
// equal those that were uploaded. If the document changed again during the upload, no row matches,
// and it stays at -1 to be picked up by GetModifiedDocuments.
bool IndexBase::SetUploadedDocumentVersion(const DocumentRecord& uploaded, qint64 version)
{
    // "is" compares NULL (an empty MD5) with NULL as equal, where "=" would never match.
    return ExecSQL(
        SqlStatement(u"update NUO_DOCUMENT set NUO_VERSION=%s where DOCUMENT_GUID=%s and NUO_VERSION=-1 "
                     u"and DOCUMENT_INFO_MD5 is %s and DOCUMENT_DATA_MD5 is %s and DOCUMENT_PARAM_MD5 is %s"_s,
            {
                SqlValue::Int(version),
                SqlValue::Text(uploaded.guid),
                SqlValue::Text(uploaded.infoMD5),
                SqlValue::Text(uploaded.dataMD5),
                SqlValue::Text(uploaded.paramMD5),
            }));
}

// The server's version is taken only by a row that is not a local change, is not already at that
// version, and holds the same MD5 texts as the server. The version is bound twice, once per slot.
// Because of the "is not %s" test, a row already at the version is left untouched.
bool IndexBase::TakeServerVersion(const DocumentRecord& server)
{
    return ExecSQL(
        SqlStatement(u"update NUO_DOCUMENT set NUO_VERSION=%s where DOCUMENT_GUID=%s and NUO_VERSION is not -1 "
                     u"and NUO_VERSION is not %s and DOCUMENT_INFO_MD5 is %s and DOCUMENT_DATA_MD5 is %s "
                     u"and DOCUMENT_PARAM_MD5 is %s"_s,
            {
                SqlValue::Int(server.version),
                SqlValue::Text(server.guid),
                SqlValue::Int(server.version),
                SqlValue::Text(server.infoMD5),
                SqlValue::Text(server.dataMD5),
                SqlValue::Text(server.paramMD5),
            }));
}

// Uses the same rules as for documents, but an attachment is matched on its info and data MD5
// only.
bool IndexBase::TakeServerVersion(const AttachmentRecord& server)
{
    return ExecSQL(SqlStatement(
        u"update NUO_DOCUMENT_ATTACHMENT set NUO_VERSION=%s where ATTACHMENT_GUID=%s and NUO_VERSION is not -1 "
        u"and NUO_VERSION is not %s and ATTACHMENT_INFO_MD5 is %s and ATTACHMENT_DATA_MD5 is %s"_s,
        {
            SqlValue::Int(server.version),
            SqlValue::Text(server.guid),
            SqlValue::Int(server.version),
            SqlValue::Text(server.infoMD5),
            SqlValue::Text(server.dataMD5),
        }));
}

// Returns the GUIDs of the documents at exactly the given version. Passing -1, for instance, lists
// the local changes.
bool IndexBase::GetDocumentGuidsAtVersion(qint64 version, StringArray& guids)
{
    return SQLToStringList(
        SqlStatement(u"select DOCUMENT_GUID from NUO_DOCUMENT where NUO_VERSION=%s"_s, { SqlValue::Int(version) }), 0,
        guids);
}

// Rewrites only the attachment's DOCUMENT_GUID. No test here checks that the target document
// exists.
bool IndexBase::SetAttachmentDocument(const QString& attachmentGuid, const QString& documentGuid)
{
    return ExecSQL(SqlStatement(u"update NUO_DOCUMENT_ATTACHMENT set DOCUMENT_GUID=%s where ATTACHMENT_GUID=%s"_s,
        { SqlValue::Text(documentGuid), SqlValue::Text(attachmentGuid) }));
}

bool IndexBase::GetDocumentPlaces(const QString& location, const QString& exceptGuid, QList<DocumentPlace>& places)
{
    // A GUID that is empty reaches the statement as NULL, which "is not" still compares.
    const SqlStatement sql(u"select DOCUMENT_GUID, DOCUMENT_NAME from NUO_DOCUMENT "
                           u"where DOCUMENT_LOCATION=%s and DOCUMENT_GUID is not %s"_s,
        { SqlValue::Text(location), SqlValue::Text(exceptGuid) });
    // Each row is appended to places, so entries already in the list stay.
    return ForEachRow(sql, [&places](const CppSQLite3Query& query) {
        places.append({ query.GetStringField(0), query.GetStringField(1) });
    });
}

bool IndexBase::GetDocumentFileRows(QList<DocumentFileRow>& rows)
{
    return ForEachRow(u"select DOCUMENT_GUID, DOCUMENT_LOCATION, DOCUMENT_NAME from NUO_DOCUMENT"_s,
        [&rows](const CppSQLite3Query& query) {
            rows.append({ query.GetStringField(0), query.GetStringField(1), query.GetStringField(2) });
        });
}

bool IndexBase::GetDocumentFileRowsOf(const QString& documentGuid, QList<DocumentFileRow>& rows)
{
    // The empty GUID reaches the statement as NULL, which equals nothing.
    const SqlStatement sql(u"select DOCUMENT_LOCATION, DOCUMENT_NAME from NUO_DOCUMENT "
                           u"where DOCUMENT_GUID=coalesce(%s, '')"_s,
        { SqlValue::Text(documentGuid) });
    return ForEachRow(sql, [&](const CppSQLite3Query& query) {
        // Only location and name are selected, so the GUID passed in is stored in each row
        // appended.
        rows.append({ documentGuid, query.GetStringField(0), query.GetStringField(1) });
    });
}

// Rows are grouped by location in ascending text order, so each location appears once with its
// count. Two documents in one folder, for example, give that folder a count of 2.
bool IndexBase::GetAllLocationsWithCount(LocationCountList& list)
{
    return ForEachRow(u"select DOCUMENT_LOCATION, count(*) as DOCUMENT_COUNT from NUO_DOCUMENT "
                      u"group by DOCUMENT_LOCATION order by DOCUMENT_LOCATION"_s,
        [&list](const CppSQLite3Query& query) {
            LocationCount row;
            row.location = query.GetStringField(0);
            row.count = query.GetIntField(1);
            list.append(row);
        });
}

bool IndexBase::GetCalendarDocuments(const QDateTime& start, const QDateTime& end, DocumentList& documents)
{
    // The params hold time texts, which compare as text in time order. A document matches when
    // its start or its end lies in the range, or when it starts before and ends after it.
    const QString condition
        = u"(DOCUMENT_GUID in (select DOCUMENT_GUID from NUO_DOCUMENT_PARAM where PARAM_NAME=%s and PARAM_VALUE>=%s) "
          u"and DOCUMENT_GUID in (select DOCUMENT_GUID from NUO_DOCUMENT_PARAM where PARAM_NAME=%s and "
          u"PARAM_VALUE<=%s)) "
          u"or (DOCUMENT_GUID in (select DOCUMENT_GUID from NUO_DOCUMENT_PARAM where PARAM_NAME=%s and "
          u"PARAM_VALUE>=%s) "
          u"and DOCUMENT_GUID in (select DOCUMENT_GUID from NUO_DOCUMENT_PARAM where PARAM_NAME=%s and "
          u"PARAM_VALUE<=%s)) "
          u"or (DOCUMENT_GUID in (select DOCUMENT_GUID from NUO_DOCUMENT_PARAM where PARAM_NAME=%s and PARAM_VALUE<%s) "
          u"and DOCUMENT_GUID in (select DOCUMENT_GUID from NUO_DOCUMENT_PARAM where PARAM_NAME=%s and PARAM_VALUE>%s))"_s;
    // Param names are stored and looked up upper-cased, as in GetDocumentParam, so these names are
    // upper-cased too.
    const SqlValue startName = SqlValue::Text(u"Calendar_Start"_s.toUpper());
    const SqlValue endName = SqlValue::Text(u"Calendar_End"_s.toUpper());
    const SqlValue from = SqlValue::Time(start);
    const SqlValue to = SqlValue::Time(end);
    const IndexTable& table = DocumentTable();
    // The twelve values follow the condition's slots in order: start name with from and to (the
    // start lies in the range), end name with from and to (the end lies in the range), then start
    // before from and end after to (the document spans the range). For a range of 10:00 to 12:00,
    // a document from 09:00 to 13:00 fails the first two tests and matches the third.
    return SQLToDocumentList(
        SqlStatement(FormatSelectWhereSQL(table.Name(), table.Columns(), condition),
            { startName, from, startName, to, endName, from, endName, to, startName, from, endName, to }),
        documents);
}
