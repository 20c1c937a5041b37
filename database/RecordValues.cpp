/*
 * Builds the SqlValue list of each record kind for the insert and update templates, one value per
 * column, and picks the value kind that makes each column's SQL literal.
 */
#include "database/RecordValues.h"

std::vector<SqlValue> TagGroupValues(const TagGroupRecord& record)
{
    // Text and Time turn an empty text or an unset time into NULL, so a blank description or an
    // unset modified time is stored as NULL, not as ''.
    return {
        SqlValue::Text(record.guid),
        SqlValue::Text(record.name),
        SqlValue::Text(record.description),
        SqlValue::Time(record.modified),
        SqlValue::Int(record.version),
    };
}

std::vector<SqlValue> TagValues(const TagRecord& record)
{
    // The group GUID goes second; a tag with no group stores NULL there.
    return {
        SqlValue::Text(record.guid),
        SqlValue::Text(record.groupGuid),
        SqlValue::Text(record.name),
        SqlValue::Text(record.description),
        SqlValue::Time(record.modified),
        SqlValue::Int(record.version),
    };
}

std::vector<SqlValue> StyleValues(const StyleRecord& record)
{
    // Both colours go as text through ColorToString, and any nonzero bold stores 1, so a record
    // holding bold 5 still writes 1 into the column.
    return {
        SqlValue::Text(record.guid),
        SqlValue::Text(record.name),
        SqlValue::Text(record.description),
        SqlValue::Color(record.textColor),
        SqlValue::Color(record.backColor),
        SqlValue::Int(record.bold != 0 ? 1 : 0),
        SqlValue::Int(record.flagIndex),
        SqlValue::Time(record.modified),
        SqlValue::Int(record.version),
    };
}

std::vector<SqlValue> DocumentValues(const DocumentRecord& record)
{
    // After the location the values keep the record's own order again (name, seo, url and on), and
    // the version goes last, so a document not yet uploaded stores -1.
    return {
        SqlValue::Text(record.guid),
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
    };
}

std::vector<SqlValue> AttachmentValues(const AttachmentRecord& record)
{
    // The MD5 texts travel as text, so an attachment whose digests were never set stores NULL in
    // both MD5 columns.
    return {
        SqlValue::Text(record.guid),
        SqlValue::Text(record.documentGuid),
        SqlValue::Text(record.name),
        SqlValue::Text(record.url),
        SqlValue::Text(record.description),
        SqlValue::Time(record.infoModified),
        SqlValue::Text(record.infoMD5),
        SqlValue::Time(record.dataModified),
        SqlValue::Text(record.dataMD5),
        SqlValue::Int(record.version),
    };
}
