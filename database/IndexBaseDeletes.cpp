#include "common/AppEnvironment.h"
#include "common/Md5.h"
#include "common/MessageText.h"
#include "database/IndexBase.h"
#include "database/IndexTables.h"
#include "database/RecordMd5.h"
#include "database/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace {

void Log(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

bool DeleteByColumn(IndexBase& db, const IndexTable& table, const QString& column, const QString& value)
{
    return db.ExecSQL(SqlStatement(IndexBase::FormatDeleteSQL(table.Name(), column), { SqlValue::Text(value) }));
}

bool DeleteByKey(IndexBase& db, const IndexTable& table, const QString& guid)
{
    return DeleteByColumn(db, table, table.KeyColumn(), guid);
}

void LogDeletedOrWarn(IndexBase& db, bool logDeleted, const QString& guid, GuidType type, const QString& warning)
{
    if (logDeleted && !db.LogDeletedGuid(guid, type))
        Log(warning);
}

// Unlike a plain loop that goes on, the first document that cannot be re-stamped ends it: the
// caller's transaction then keeps its link, so no document is left with a stale info MD5.
bool UpdateDocumentsInfo(IndexBase& db, DocumentList& documents)
{
    for (DocumentBundle& document : documents) {
        if (!db.UpdateDocumentInfo(document)) {
            Log(u"Failed to update document info!"_s);
            return false;
        }
    }
    return true;
}

// Reads the documents first, so they can be re-stamped once the links are gone; a failed read
// changes nothing.
bool UnlinkTagFromDocuments(IndexBase& db, const TagRecord& tag)
{
    const QString failed = FormatMessageText(u"Failed to delete documents of tag: %1"_s, tag.name);
    DocumentList documents;
    if (!db.GetDocumentsByTag(tag.guid, documents)
        || !DeleteByColumn(db, DocumentTagTable(), u"TAG_GUID"_s, tag.guid)) {
        Log(failed);
        return false;
    }
    return UpdateDocumentsInfo(db, documents);
}

bool UnlinkStyleFromDocuments(IndexBase& db, const StyleRecord& style)
{
    DocumentList documents;
    if (!db.GetDocumentsByStyle(style.guid, documents)
        || !db.ExecSQL(SqlStatement(
            u"update NUO_DOCUMENT set STYLE_GUID=null where STYLE_GUID=%s"_s, { SqlValue::Text(style.guid) }))) {
        Log(FormatMessageText(u"Failed to delete documents of style: %1"_s, style.name));
        return false;
    }
    // UpdateDocument writes STYLE_GUID from the record, so the records must lose it too.
    for (DocumentBundle& document : documents)
        document.styleGuid.clear();
    return UpdateDocumentsInfo(db, documents);
}

bool DeleteTagSteps(IndexBase& db, const TagRecord& tag, bool logDeleted)
{
    if (!UnlinkTagFromDocuments(db, tag)) {
        Log(FormatMessageText(u"Failed to delete documents of tag: %1"_s, tag.name));
        return false;
    }
    LogDeletedOrWarn(db, logDeleted, tag.guid, GuidType::Tag, u"Warning: Failed to log deleted tag guid!"_s);
    return DeleteByKey(db, TagTable(), tag.guid);
}

QString LocationPrefixCondition()
{
    return u"DOCUMENT_LOCATION like %s escape '\\'"_s;
}

} // namespace

bool IndexBase::UpdateDocumentInfo(DocumentRecord& document)
{
    // The tags are read here rather than through the tag text, which is empty when the read
    // fails: a re-stamp must not store an info MD5 that silently lost the document's tags.
    StringArray tagGuids;
    if (!GetDocumentTagGuids(document.guid, tagGuids))
        return false;
    tagGuids.sort(Qt::CaseSensitive);
    document.modified = NowInWholeSeconds();
    document.infoModified = NowInWholeSeconds();
    document.infoMD5 = DocumentInfoMD5(document, tagGuids.join(u';'));
    document.version = -1;
    return UpdateDocument(document);
}

bool IndexBase::UpdateDocumentData(DocumentRecord& document, const QString& dataFilePath)
{
    document.modified = NowInWholeSeconds();
    document.dataModified = NowInWholeSeconds();
    document.dataMD5 = CalcFileMD5(dataFilePath);
    document.version = -1;
    return UpdateDocument(document);
}

bool IndexBase::UpdateDocumentParamMD5(DocumentRecord& document)
{
    DocumentParamList params;
    if (!GetDocumentParams(document.guid, params)) {
        Log(FormatMessageText(u"Failed to get document params: %1"_s, document.title));
        return false;
    }
    const QString md5 = DocumentParamMD5(params);
    if (md5 == document.paramMD5)
        return true;
    document.modified = NowInWholeSeconds();
    document.paramModified = NowInWholeSeconds();
    document.paramMD5 = md5;
    // The row gets version -1; so does the record, or a later UpdateDocument of it would store the
    // old version back and the change would never be uploaded.
    document.version = -1;
    const SqlStatement sql(u"update NUO_DOCUMENT set DT_PARAM_MODIFIED=%s, DOCUMENT_PARAM_MD5=%s, NUO_VERSION=-1 "
                           u"where DOCUMENT_GUID=%s"_s,
        { SqlValue::Time(document.paramModified), SqlValue::Text(md5), SqlValue::Text(document.guid) });
    if (!ExecSQL(sql)) {
        Log(FormatMessageText(u"Faoled to update document params: %1"_s, document.title));
        return false;
    }
    return true;
}

bool IndexBase::DeleteTagGroup(const TagGroupRecord& record, bool logDeleted)
{
    return RunInTransaction([&] {
        if (logDeleted) {
            TagList tags;
            if (!GetTagGroupTags(record.guid, tags)) {
                Log(FormatMessageText(u"Failed to get tags: %1"_s, record.name));
                return false;
            }
            for (const TagRecord& tag : tags) {
                if (!DeleteTagSteps(*this, tag, true)) {
                    Log(FormatMessageText(u"Failed to delete tag: %1"_s, tag.name));
                    return false;
                }
            }
            LogDeletedOrWarn(
                *this, true, record.guid, GuidType::TagGroup, u"Warning: Failed to log deleted taggroup guid!"_s);
        }
        return DeleteByKey(*this, TagGroupTable(), record.guid);
    });
}

bool IndexBase::DeleteTag(const TagRecord& record, bool logDeleted)
{
    return RunInTransaction([&] { return DeleteTagSteps(*this, record, logDeleted); });
}

bool IndexBase::DeleteStyle(const StyleRecord& record, bool logDeleted)
{
    return RunInTransaction([&] {
        if (!UnlinkStyleFromDocuments(*this, record))
            return false;
        LogDeletedOrWarn(
            *this, logDeleted, record.guid, GuidType::Style, u"Warning: Failed to log deleted style guid!"_s);
        return DeleteByKey(*this, StyleTable(), record.guid);
    });
}

// The steps of one delete are all stored or none: a document the server deleted must never stay
// behind half removed (unlinked, re-stamped, and so taken for a local change).
bool IndexBase::DeleteDocument(const DocumentRecord& record, bool logDeleted)
{
    return RunInTransaction([&] {
        // The row goes in this same transaction, so its links are removed without re-stamping it.
        if (!DeleteByColumn(*this, DocumentTagTable(), u"DOCUMENT_GUID"_s, record.guid)) {
            Log(FormatMessageText(u"Failed to delete document tags: %1"_s, record.title));
            return false;
        }
        LogDeletedOrWarn(
            *this, logDeleted, record.guid, GuidType::Document, u"Warning: Failed to log deleted document guid!"_s);
        if (!DeleteDocumentParams(record.guid))
            Log(FormatMessageText(u"Failed to delete document params: %1"_s, record.title));
        return DeleteByKey(*this, DocumentTable(), record.guid);
    });
}

bool IndexBase::DeleteAttachment(const AttachmentRecord& record, bool logDeleted)
{
    return RunInTransaction([&] {
        LogDeletedOrWarn(
            *this, logDeleted, record.guid, GuidType::Attachment, u"Warning: Failed to log deleted attachment guid!"_s);
        return DeleteByKey(*this, AttachmentTable(), record.guid);
    });
}

bool IndexBase::DeleteDocumentsByLocation(const QString& locationPrefix)
{
    // An empty prefix would match every document.
    if (locationPrefix.isEmpty()) {
        Log(u"Failed to delete documents by location: the location is empty!"_s);
        return false;
    }
    const SqlValue pattern = SqlValue::Text(EscapeLikePattern(locationPrefix) + u'%');
    const QString underPrefix = FillSQL(LocationPrefixCondition(), { pattern });
    return RunInTransaction([&] {
        if (!ExecSQL(u"delete from NUO_DOCUMENT_TAG where DOCUMENT_GUID in (select DOCUMENT_GUID from NUO_DOCUMENT "
                     u"where "_s
                + underPrefix + u')')) {
            Log(FormatMessageText(u"Failed to delete document tags by location: %1"_s, locationPrefix));
            return false;
        }
        StringArray guids;
        if (SQLToStringList(u"select DOCUMENT_GUID from NUO_DOCUMENT where "_s + underPrefix, 0, guids))
            LogDeletedGuids(guids, GuidType::Document);
        return ExecSQL(u"delete from NUO_DOCUMENT where "_s + underPrefix);
    });
}

bool IndexBase::DeleteDocumentTags(DocumentRecord& document)
{
    return RunInTransaction([&] {
        return DeleteByColumn(*this, DocumentTagTable(), u"DOCUMENT_GUID"_s, document.guid)
            && UpdateDocumentInfo(document);
    });
}

bool IndexBase::DeleteDocumentParams(const QString& documentGuid)
{
    return DeleteByColumn(*this, DocumentParamTable(), u"DOCUMENT_GUID"_s, documentGuid);
}
