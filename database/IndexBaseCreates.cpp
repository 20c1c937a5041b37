/*
 * Adds rows for tag groups, tags, styles, documents and attachments, each by filling the table's
 * insert template with the record's values. CreateDocument builds a new record with a fresh GUID
 * and one shared timestamp. It then lets MakeUniqueTitle settle the title, computes the info MD5
 * over that title and only then calls InsertDocument. A title lookup that fails counts like a
 * taken title, so nothing is inserted when the folder cannot be read.
 */
#include "common/AppEnvironment.h"
#include "common/Guid.h"
#include "common/Md5.h"
#include "common/MessageText.h"
#include "common/NumberText.h"
#include "database/IndexBase.h"
#include "database/IndexTables.h"
#include "database/RecordMd5.h"
#include "database/RecordValues.h"
#include "database/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace {

// A folder rarely holds more than a few numbered copies of one title; beyond this many tries the
// database is more likely in trouble than the folder full.
constexpr int kMaxUniqueTitleTries = 1000;

void Log(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

} // namespace

bool IndexBase::InsertTagGroup(const TagGroupRecord& record)
{
    return ExecSQL(SqlStatement(InsertTemplate(TagGroupTable()), TagGroupValues(record)));
}

bool IndexBase::InsertTag(const TagRecord& record)
{
    return ExecSQL(SqlStatement(InsertTemplate(TagTable()), TagValues(record)));
}

bool IndexBase::InsertStyle(const StyleRecord& record)
{
    return ExecSQL(SqlStatement(InsertTemplate(StyleTable()), StyleValues(record)));
}

bool IndexBase::InsertDocument(const DocumentRecord& record)
{
    // A document without a location is refused before any SQL runs; the log line names it by title
    // instead.
    if (record.location.isEmpty()) {
        Log(FormatMessageText(u"Document Location is empty: %1"_s, record.title));
        return false;
    }
    return ExecSQL(SqlStatement(InsertTemplate(DocumentTable()), DocumentValues(record)));
}

bool IndexBase::InsertAttachment(const AttachmentRecord& record)
{
    // The hash is recomputed from the record only for a warning; on a mismatch the record is still
    // inserted as given.
    const QString infoMD5 = CalcAttachmentInfoMD5(record);
    if (infoMD5 != record.infoMD5)
        Log(FormatMessageText(u"Warning: Attachment info md5 does not match: %1, %2"_s, infoMD5, record.infoMD5));
    return ExecSQL(SqlStatement(InsertTemplate(AttachmentTable()), AttachmentValues(record)));
}

bool IndexBase::CreateDocument(const QString& title, const QString& name, const QString& location, const QString& url,
    const QString& author, const QString& keywords, const QString& type, const QString& owner, const QString& fileType,
    const QString& styleGuid, int iconIndex, int sync, int protect, DocumentRecord& record)
{
    // On an empty title the caller's record is left as it was and nothing is inserted.
    if (title.isEmpty()) {
        Log(u"NULL Pointer or Document title is empty: CreateDocument:Title!"_s);
        return false;
    }
    // Resets the out record so the fields not set below, such as the counts, the data MD5 and the
    // version, hold defaults instead of values left from the caller's earlier use.
    record = DocumentRecord();
    record.guid = GenerateGuid();
    record.title = title;
    record.name = name;
    // The SEO text is the MD5 of the new GUID, so it differs per document and does not depend on
    // the title.
    record.seo = CalcStringMD5(record.guid);
    record.location = location;
    record.url = url;
    record.author = author;
    record.keywords = keywords;
    record.type = type;
    record.owner = owner;
    record.fileType = fileType;
    record.styleGuid = styleGuid;
    // One "now" for every time of the new document.
    const QDateTime now = NowInWholeSeconds();
    record.created = now;
    record.modified = now;
    record.accessed = now;
    record.iconIndex = iconIndex;
    record.sync = sync;
    record.protect = protect;
    record.infoModified = now;
    record.dataModified = now;
    record.paramModified = now;
    if (!MakeUniqueTitle(location, record.title))
        return false;
    // After the title is settled, so the MD5 describes the title that is stored.
    record.infoMD5 = CalcDocumentInfoMD5(record);
    return InsertDocument(record);
}

bool IndexBase::CreateDocumentShort(
    const QString& title, const QString& name, const QString& location, const QString& url, DocumentRecord& record)
{
    return CreateDocument(title, name, location, url, {}, {}, {}, {}, {}, {}, 0, 0, 0, record);
}

std::optional<bool> IndexBase::QueryTitleExists(const QString& location, const QString& title)
{
    // SQLite's lower() folds only ASCII letters, so the titles are compared here with Qt's case
    // folding. Folding maps each code point to one code point, so SQLite's character count can
    // narrow the rows down first without losing a match.
    const QString sql = FillSQL(u"select DOCUMENT_TITLE from NUO_DOCUMENT where DOCUMENT_LOCATION=%s collate nocase "
                                u"and length(DOCUMENT_TITLE)=%d"_s,
        { SqlValue::Text(location), SqlValue::Int(title.toUcs4().size()) });
    bool exists = false;
    const bool read = ForEachRow(sql, [&](const CppSQLite3Query& query) {
        if (!exists && query.GetStringField(0).compare(title, Qt::CaseInsensitive) == 0)
            exists = true;
    });
    if (!read)
        return std::nullopt;
    return exists;
}

bool IndexBase::TitleExistsInLocation(const QString& location, const QString& title)
{
    // A failed lookup counts as an existing title, so a caller never takes a title it could not
    // check.
    return QueryTitleExists(location, title).value_or(true);
}

// Example: if "Note_2" is taken, its suffix is dropped and the loop asks about "Note", then
// "Note_2", "Note_3" and on until one is free. "Report_007" stays whole, because 7 prints as "7",
// so its candidates are "Report_007_2" onward.
bool IndexBase::MakeUniqueTitle(const QString& location, QString& title)
{
    std::optional<bool> taken = QueryTitleExists(location, title);
    if (taken == false)
        return true;
    if (taken) {
        // "Note_2" is tried as "Note" first, but "Report_007" keeps its "_007".
        const qsizetype underscore = title.lastIndexOf(u'_');
        if (underscore >= 0) {
            const QString suffix = title.mid(underscore + 1);
            bool isNumber = false;
            const int number = suffix.toInt(&isNumber);
            if (isNumber && IntToString(number) == suffix)
                title.truncate(underscore);
        }
        const QString base = title;
        // The first pass re-asks about the base, which differs from the caller's title when a
        // suffix was dropped; later passes ask about base_2 up to base_1000.
        for (int n = 2;; ++n) {
            taken = QueryTitleExists(location, title);
            // Stops on a free title, on a failed read, or once base_1000 has also been found
            // taken.
            if (taken != true || n > kMaxUniqueTitleTries)
                break;
            title = base + u'_' + IntToString(n);
        }
        if (taken == false)
            return true;
    }
    // Reached on a failed read or when every try was taken; the title then holds the last
    // candidate asked about.
    Log(FormatMessageText(u"Failed to make a unique title: %1"_s, title));
    return false;
}

QString IndexBase::CalcDocumentInfoMD5(const DocumentRecord& document)
{
    // The tag text is empty both for a document with no tags and when reading them fails, so both
    // give the same MD5.
    return DocumentInfoMD5(document, GetDocumentTagGuidsText(document.guid));
}

QString IndexBase::CalcDocumentParamMD5(const DocumentRecord& document)
{
    DocumentParamList params;
    if (!GetDocumentParams(document.guid, params)) {
        Log(FormatMessageText(u"Failed to get document params: %1"_s, document.title));
        // An empty string is returned on failure, not an MD5 of an empty parameter list.
        return {};
    }
    return DocumentParamMD5(params);
}

QString IndexBase::CalcAttachmentInfoMD5(const AttachmentRecord& attachment)
{
    return AttachmentInfoMD5(attachment);
}
