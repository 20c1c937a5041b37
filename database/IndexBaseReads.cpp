/*
 * Turns SQLite query results into records and lists. Each row reader copies columns by index into
 * one record, and AppendTo wraps a reader as a row handler that appends to a list. ForEachRow runs
 * a statement, feeds every row to the handler and turns a CppSQLite3Exception into a logged
 * result. The SQLTo...List methods join these pieces; tag group, tag, style and attachment lists
 * are then sorted, while the rest keep row order. The getters below build select statements from a
 * table's name and columns and pass them to these readers, and LogDeletedGuid adds rows to the
 * deleted-GUID table.
 */
#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "database/IndexBase.h"
#include "database/IndexTables.h"
#include "database/SqlStatement.h"

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Each row reader takes the fields by column index, in the table's column order.

TagGroupRecord TagGroupFromRow(const CppSQLite3Query& query)
{
    TagGroupRecord record;
    record.guid = query.GetStringField(0);
    record.name = query.GetStringField(1);
    record.description = query.GetStringField(2);
    record.modified = query.GetTimeField(3);
    record.version = query.GetInt64Field(4);
    return record;
}

TagRecord TagFromRow(const CppSQLite3Query& query)
{
    TagRecord record;
    record.guid = query.GetStringField(0);
    record.groupGuid = query.GetStringField(1);
    record.name = query.GetStringField(2);
    record.description = query.GetStringField(3);
    record.modified = query.GetTimeField(4);
    record.version = query.GetInt64Field(5);
    return record;
}

StyleRecord StyleFromRow(const CppSQLite3Query& query)
{
    StyleRecord record;
    record.guid = query.GetStringField(0);
    record.name = query.GetStringField(1);
    record.description = query.GetStringField(2);
    record.textColor = query.GetColorField(3);
    record.backColor = query.GetColorField(4);
    // The field is read as a bool and stored as 0 or 1.
    record.bold = query.GetBoolField(5) ? 1 : 0;
    record.flagIndex = query.GetIntField(6);
    record.modified = query.GetTimeField(7);
    record.version = query.GetInt64Field(8);
    return record;
}

AttachmentRecord AttachmentFromRow(const CppSQLite3Query& query)
{
    AttachmentRecord record;
    record.guid = query.GetStringField(0);
    record.documentGuid = query.GetStringField(1);
    record.name = query.GetStringField(2);
    record.url = query.GetStringField(3);
    record.description = query.GetStringField(4);
    record.infoModified = query.GetTimeField(5);
    record.infoMD5 = query.GetStringField(6);
    record.dataModified = query.GetTimeField(7);
    record.dataMD5 = query.GetStringField(8);
    record.version = query.GetInt64Field(9);
    return record;
}

MetaRecord MetaFromRow(const CppSQLite3Query& query)
{
    MetaRecord record;
    record.name = query.GetStringField(0);
    record.key = query.GetStringField(1);
    record.value = query.GetStringField(2);
    record.modified = query.GetTimeField(3);
    return record;
}

DocumentRecord DocumentFromRow(const CppSQLite3Query& query)
{
    // The table keeps the location third; the record keeps it fifth.
    DocumentRecord record;
    record.guid = query.GetStringField(0);
    record.title = query.GetStringField(1);
    record.location = query.GetStringField(2);
    record.name = query.GetStringField(3);
    record.seo = query.GetStringField(4);
    record.url = query.GetStringField(5);
    record.author = query.GetStringField(6);
    record.keywords = query.GetStringField(7);
    record.type = query.GetStringField(8);
    record.owner = query.GetStringField(9);
    record.fileType = query.GetStringField(10);
    record.styleGuid = query.GetStringField(11);
    record.created = query.GetTimeField(12);
    record.modified = query.GetTimeField(13);
    record.accessed = query.GetTimeField(14);
    record.iconIndex = query.GetIntField(15);
    record.sync = query.GetIntField(16);
    record.protect = query.GetIntField(17);
    record.readCount = query.GetIntField(18);
    record.attachmentCount = query.GetIntField(19);
    record.indexed = query.GetIntField(20);
    record.infoModified = query.GetTimeField(21);
    record.infoMD5 = query.GetStringField(22);
    record.dataModified = query.GetTimeField(23);
    record.dataMD5 = query.GetStringField(24);
    record.paramModified = query.GetTimeField(25);
    record.paramMD5 = query.GetStringField(26);
    record.version = query.GetInt64Field(27);
    return record;
}

DeletedGuidRecord DeletedGuidFromRow(const CppSQLite3Query& query)
{
    DeletedGuidRecord record;
    record.guid = query.GetStringField(0);
    // The type is stored as an integer; LogDeletedGuid writes it with static_cast and
    // GuidTypeFromInt turns it back.
    record.guidType = GuidTypeFromInt(query.GetIntField(1));
    record.deleted = query.GetTimeField(2);
    return record;
}

DocumentParamRecord DocumentParamFromRow(const CppSQLite3Query& query)
{
    DocumentParamRecord record;
    record.documentGuid = query.GetStringField(0);
    record.name = query.GetStringField(1);
    record.value = query.GetStringField(2);
    return record;
}

// A row handler that appends the record read from each row, as the list's own element type.
template <typename List, typename Record>
std::function<void(const CppSQLite3Query&)> AppendTo(List& list, Record (*fromRow)(const CppSQLite3Query&))
{
    // The lambda keeps a reference to the list, so the list must outlive the handler; each
    // SQLTo...List passes it to ForEachRow only for that call. Building value_type from the record
    // lets lists such as DocumentList, whose elements are DocumentBundle, take a plain record.
    return [&list, fromRow](const CppSQLite3Query& query) { list.append(typename List::value_type(fromRow(query))); };
}

// The name-ordered lists are sorted whole once every row is read; a failed read leaves them as read.
template <typename List> bool SortedByName(bool read, List& list)
{
    // std::sort uses the element type's operator< and is not stable, so rows that compare equal
    // may change places.
    if (read)
        std::sort(list.begin(), list.end());
    return read;
}

} // namespace

// An empty result never calls readRow and returns true. If SQLite throws midway, the rows already
// handed over stay in the caller's list and the outcome comes from LogSQLException.
bool IndexBase::ForEachRow(const SqlStatement& sql, const std::function<void(const CppSQLite3Query&)>& readRow)
{
    try {
        for (CppSQLite3Query query = database_.ExecQuery(sql); !query.Eof(); query.NextRow())
            readRow(query);
        return true;
    } catch (const CppSQLite3Exception& exception) {
        return LogSQLException(exception, sql.Text());
    }
}

// Rows are appended to whatever the list already holds, and the old elements are sorted together
// with the new.
bool IndexBase::SQLToTagGroupList(const SqlStatement& sql, TagGroupList& list)
{
    return SortedByName(ForEachRow(sql, AppendTo(list, TagGroupFromRow)), list);
}

bool IndexBase::SQLToTagList(const SqlStatement& sql, TagList& list)
{
    return SortedByName(ForEachRow(sql, AppendTo(list, TagFromRow)), list);
}

bool IndexBase::SQLToStyleList(const SqlStatement& sql, StyleList& list)
{
    return SortedByName(ForEachRow(sql, AppendTo(list, StyleFromRow)), list);
}

bool IndexBase::SQLToAttachmentList(const SqlStatement& sql, AttachmentList& list)
{
    return SortedByName(ForEachRow(sql, AppendTo(list, AttachmentFromRow)), list);
}

bool IndexBase::SQLToMetaList(const SqlStatement& sql, MetaList& list)
{
    // Meta, document, deleted-GUID and parameter lists are not sorted and keep the order SQLite
    // returned.
    return ForEachRow(sql, AppendTo(list, MetaFromRow));
}

bool IndexBase::SQLToDocumentList(const SqlStatement& sql, DocumentList& list)
{
    return ForEachRow(sql, AppendTo(list, DocumentFromRow));
}

bool IndexBase::SQLToDeletedGuidList(const SqlStatement& sql, DeletedGuidList& list)
{
    return ForEachRow(sql, AppendTo(list, DeletedGuidFromRow));
}

bool IndexBase::SQLToDocumentParamList(const SqlStatement& sql, DocumentParamList& list)
{
    return ForEachRow(sql, AppendTo(list, DocumentParamFromRow));
}

// The caller picks the column; each row adds one string, and the list is not cleared first.
bool IndexBase::SQLToStringList(const SqlStatement& sql, int column, StringArray& list)
{
    return ForEachRow(
        sql, [&list, column](const CppSQLite3Query& query) { list.append(query.GetStringField(column)); });
}

bool IndexBase::GetTagGroupTags(const QString& tagGroupGuid, TagList& tags)
{
    const IndexTable& table = TagTable();
    const SqlStatement sql(
        FormatSelectWhereSQL(table.Name(), table.Columns(), u"TAG_GROUP_GUID=%s"_s), { SqlValue::Text(tagGroupGuid) });
    // Goes through the same reader as any tag list, so the group's tags come back sorted.
    return SQLToTagList(sql, tags);
}

bool IndexBase::GetAllDeletedGuids(DeletedGuidList& list)
{
    const IndexTable& table = DeletedGuidTable();
    // No where clause: every deleted-GUID row is read.
    return SQLToDeletedGuidList(FormatSelectSQL(table.Name(), table.Columns()), list);
}

bool IndexBase::GetAllAttachments(AttachmentList& list)
{
    const IndexTable& table = AttachmentTable();
    return SQLToAttachmentList(FormatSelectSQL(table.Name(), table.Columns()), list);
}

bool IndexBase::HasRecord(const SqlStatement& sql)
{
    try {
        // True as soon as the query yields at least one row; the rows themselves are not read.
        return !database_.ExecQuery(sql).Eof();
    } catch (const CppSQLite3Exception& exception) {
        return LogSQLException(exception, sql.Text());
    }
}

bool IndexBase::SQLToString(const SqlStatement& sql, int column, QString& text)
{
    try {
        // Only the first row is read; any further rows are ignored.
        const CppSQLite3Query query = database_.ExecQuery(sql);
        // No row gives false without a log line and leaves text unchanged, unlike a query error,
        // which is logged.
        if (query.Eof())
            return false;
        text = query.GetStringField(column);
        return true;
    } catch (const CppSQLite3Exception& exception) {
        return LogSQLException(exception, sql.Text());
    }
}

bool IndexBase::GetDocumentTagGuids(const QString& documentGuid, StringArray& tagGuids)
{
    const SqlStatement sql(
        FormatSelectWhereSQL(DocumentTagTable().Name(), DocumentTagTable().Columns(), u"DOCUMENT_GUID=%s"_s),
        { SqlValue::Text(documentGuid) });
    // Column 1 of each document-tag row is taken as the tag GUID, so that table must keep the tag
    // GUID second in its column list.
    return SQLToStringList(sql, 1, tagGuids);
}

QString IndexBase::GetDocumentTagGuidsText(const QString& documentGuid)
{
    StringArray tagGuids;
    // A failed read yields the same empty text as a document with no tags.
    if (!GetDocumentTagGuids(documentGuid, tagGuids))
        return {};
    // Code-unit order, so the text (and the MD5 over it) does not depend on the row order.
    tagGuids.sort(Qt::CaseSensitive);
    // Example: tags "b" and "A" sort as "A", "b", because 'A' is below 'b' in code units, giving
    // the text "A;b".
    return tagGuids.join(u';');
}

bool IndexBase::GetDocumentParams(const QString& documentGuid, DocumentParamList& params)
{
    const IndexTable& table = DocumentParamTable();
    const SqlStatement sql(
        FormatSelectWhereSQL(table.Name(), table.Columns(), u"DOCUMENT_GUID=%s"_s), { SqlValue::Text(documentGuid) });
    return SQLToDocumentParamList(sql, params);
}

bool IndexBase::LogDeletedGuid(const QString& guid, GuidType type)
{
    const IndexTable& table = DeletedGuidTable();
    // The values go in the order guid, type, time, the same column order DeletedGuidFromRow reads
    // back.
    const SqlStatement sql(InsertTemplate(table),
        { SqlValue::Text(guid), SqlValue::Int(static_cast<int>(type)), SqlValue::Time(NowInWholeSeconds()) });
    return ExecSQL(sql);
}

bool IndexBase::LogDeletedGuids(const StringArray& guids, GuidType type)
{
    // A failed insert only writes a warning and the loop goes on with the next GUID, so this
    // method always returns true.
    for (const QString& guid : guids) {
        if (!LogDeletedGuid(guid, type))
            GetAppEnvironment()->WriteLog(FormatMessageText(u"Warning: Failed to log deleted guid %1"_s, guid));
    }
    return true;
}
