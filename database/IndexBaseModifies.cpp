#include "database/IndexBase.h"
#include "database/IndexTables.h"
#include "database/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace {

QString UpdateTemplate(const IndexTable& table)
{
    return IndexBase::FormatUpdateSQL(table.Name(), table.Assignments(), table.KeyColumn());
}

} // namespace

bool IndexBase::UpdateTagGroup(const TagGroupRecord& record)
{
    return ExecSQL(FillSQL(UpdateTemplate(TagGroupTable()),
        {
            SqlValue::Text(record.name),
            SqlValue::Text(record.description),
            SqlValue::Time(record.modified),
            SqlValue::Int(record.version),
            SqlValue::Text(record.guid),
        }));
}

bool IndexBase::UpdateTag(const TagRecord& record)
{
    return ExecSQL(FillSQL(UpdateTemplate(TagTable()),
        {
            SqlValue::Text(record.groupGuid),
            SqlValue::Text(record.name),
            SqlValue::Text(record.description),
            SqlValue::Time(record.modified),
            SqlValue::Int(record.version),
            SqlValue::Text(record.guid),
        }));
}

bool IndexBase::UpdateStyle(const StyleRecord& record)
{
    return ExecSQL(FillSQL(UpdateTemplate(StyleTable()),
        {
            SqlValue::Text(record.name),
            SqlValue::Text(record.description),
            SqlValue::Color(record.textColor),
            SqlValue::Color(record.backColor),
            SqlValue::Int(record.bold != 0 ? 1 : 0),
            SqlValue::Int(record.flagIndex),
            SqlValue::Time(record.modified),
            SqlValue::Int(record.version),
            SqlValue::Text(record.guid),
        }));
}

bool IndexBase::UpdateDocument(const DocumentRecord& record)
{
    // The table keeps the location third, right after the title.
    return ExecSQL(FillSQL(UpdateTemplate(DocumentTable()),
        {
            SqlValue::Text(record.title),
            SqlValue::Text(record.location),
            SqlValue::Text(record.name),
            SqlValue::Text(record.seo),
            SqlValue::Text(record.url),
            SqlValue::Text(record.author),
            SqlValue::Text(record.keywords),
            SqlValue::Text(record.type),
            SqlValue::Text(record.owner),
            SqlValue::Text(record.fileType),
            SqlValue::Text(record.styleGuid),
            SqlValue::Time(record.created),
            SqlValue::Time(record.modified),
            SqlValue::Time(record.accessed),
            SqlValue::Int(record.iconIndex),
            SqlValue::Int(record.sync),
            SqlValue::Int(record.protect),
            SqlValue::Int(record.readCount),
            SqlValue::Int(record.attachmentCount),
            SqlValue::Int(record.indexed),
            SqlValue::Time(record.infoModified),
            SqlValue::Text(record.infoMD5),
            SqlValue::Time(record.dataModified),
            SqlValue::Text(record.dataMD5),
            SqlValue::Time(record.paramModified),
            SqlValue::Text(record.paramMD5),
            SqlValue::Int(record.version),
            SqlValue::Text(record.guid),
        }));
}

bool IndexBase::UpdateAttachment(const AttachmentRecord& record)
{
    // An attachment never moves to another document, so its DOCUMENT_GUID is left out.
    const IndexTable& table = AttachmentTable();
    const QString statement = FormatUpdateSQL(table.Name(),
        u"ATTACHMENT_NAME=%s, ATTACHMENT_URL=%s, ATTACHMENT_DESCRIPTION=%s, DT_INFO_MODIFIED=%s, "
        u"ATTACHMENT_INFO_MD5=%s, DT_DATA_MODIFIED=%s, ATTACHMENT_DATA_MD5=%s, NUO_VERSION=%s"_s,
        table.KeyColumn());
    return ExecSQL(FillSQL(statement,
        {
            SqlValue::Text(record.name),
            SqlValue::Text(record.url),
            SqlValue::Text(record.description),
            SqlValue::Time(record.infoModified),
            SqlValue::Text(record.infoMD5),
            SqlValue::Time(record.dataModified),
            SqlValue::Text(record.dataMD5),
            SqlValue::Int(record.version),
            SqlValue::Text(record.guid),
        }));
}
