#include "common/AppEnvironment.h"
#include "database/IndexBase.h"
#include "database/IndexTables.h"
#include "database/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace {

SqlStatement SelectWhere(const IndexTable& table, const QString& condition, const QString& value)
{
    return SqlStatement(
        IndexBase::FormatSelectWhereSQL(table.Name(), table.Columns(), condition), { SqlValue::Text(value) });
}

// Reads the rows of the table whose key column holds the GUID and copies the first into the
// record. A missing row is no failure worth a log line: callers treat it like a failed read.
template <typename List, typename Record>
bool RecordFromGuid(const QString& guid, const IndexTable& table, bool (IndexBase::*read)(const SqlStatement&, List&),
    IndexBase& db, Record& record, const QString& emptyMessage, const QString& failedMessage)
{
    if (guid.isEmpty()) {
        GetAppEnvironment()->WriteLog(emptyMessage);
        return false;
    }
    List list;
    if (!(db.*read)(SelectWhere(table, table.KeyColumn() + u"=%s"_s, guid), list)) {
        GetAppEnvironment()->WriteLog(failedMessage);
        return false;
    }
    if (list.isEmpty())
        return false;
    record = list.first();
    return true;
}

} // namespace

bool IndexBase::GetDocumentsByLocation(const QString& location, DocumentList& documents)
{
    // NOCASE folds ASCII letters only, the letter case rule the stored folders were always matched
    // with. An equality, unlike a LIKE pattern, has no length limit: a server may send a location of
    // any depth.
    return SQLToDocumentList(
        SelectWhere(DocumentTable(), u"DOCUMENT_LOCATION=%s collate nocase"_s, location), documents);
}

bool IndexBase::GetDocumentsByTag(const QString& tagGuid, DocumentList& documents)
{
    return SQLToDocumentList(
        SelectWhere(DocumentTable(),
            u"DOCUMENT_GUID in (select DOCUMENT_GUID from NUO_DOCUMENT_TAG where TAG_GUID=%s)"_s, tagGuid),
        documents);
}

bool IndexBase::GetDocumentsByStyle(const QString& styleGuid, DocumentList& documents)
{
    return SQLToDocumentList(SelectWhere(DocumentTable(), u"STYLE_GUID=%s"_s, styleGuid), documents);
}

bool IndexBase::GetDocumentAttachments(const QString& documentGuid, AttachmentList& attachments)
{
    return SQLToAttachmentList(SelectWhere(AttachmentTable(), u"DOCUMENT_GUID=%s"_s, documentGuid), attachments);
}

bool IndexBase::TagGroupFromGuid(const QString& guid, TagGroupRecord& record)
{
    return RecordFromGuid(guid, TagGroupTable(), &IndexBase::SQLToTagGroupList, *this, record,
        u"TagGroupGUID is empty"_s, u"Failed to get tag_group by guid"_s);
}

bool IndexBase::TagFromGuid(const QString& guid, TagRecord& record)
{
    return RecordFromGuid(guid, TagTable(), &IndexBase::SQLToTagList, *this, record, u"TagGUID is empty"_s,
        u"Failed to get tag by guid"_s);
}

bool IndexBase::StyleFromGuid(const QString& guid, StyleRecord& record)
{
    return RecordFromGuid(guid, StyleTable(), &IndexBase::SQLToStyleList, *this, record, u"StyleGUID is empty"_s,
        u"Failed to get style by guid"_s);
}

bool IndexBase::DocumentFromGuid(const QString& guid, DocumentRecord& record)
{
    return RecordFromGuid(guid, DocumentTable(), &IndexBase::SQLToDocumentList, *this, record,
        u"DocumentGUID is empty"_s, u"Failed to get document by guid"_s);
}

bool IndexBase::AttachmentFromGuid(const QString& guid, AttachmentRecord& record)
{
    return RecordFromGuid(guid, AttachmentTable(), &IndexBase::SQLToAttachmentList, *this, record,
        u"AttahcmentGUID is empty"_s, u"Failed to get attachment attachment by guid"_s);
}
