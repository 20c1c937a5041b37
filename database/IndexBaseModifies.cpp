/*
 * Updates tag group, tag, style, document and attachment rows by reusing each table's value list
 * with the key moved from the front to the end. This matches update statements whose set slots
 * come before the key in the where clause. UpdateAttachment writes its own set clause without
 * DOCUMENT_GUID and drops that value before moving the key.
 */
#include "database/IndexBase.h"
#include "database/IndexTables.h"
#include "database/RecordValues.h"
#include "database/SqlStatement.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// An update's slots take the columns after the key, then the key of its where clause.
std::vector<SqlValue> KeyLast(std::vector<SqlValue> values)
{
    // Example: [guid, name, description] becomes [name, description, guid]; the list must hold at
    // least one value, since begin() + 1 is invalid on an empty vector.
    std::rotate(values.begin(), values.begin() + 1, values.end());
    return values;
}

} // namespace

bool IndexBase::UpdateTagGroup(const TagGroupRecord& record)
{
    return ExecSQL(SqlStatement(UpdateTemplate(TagGroupTable()), KeyLast(TagGroupValues(record))));
}

bool IndexBase::UpdateTag(const TagRecord& record)
{
    return ExecSQL(SqlStatement(UpdateTemplate(TagTable()), KeyLast(TagValues(record))));
}

bool IndexBase::UpdateStyle(const StyleRecord& record)
{
    return ExecSQL(SqlStatement(UpdateTemplate(StyleTable()), KeyLast(StyleValues(record))));
}

bool IndexBase::UpdateDocument(const DocumentRecord& record)
{
    return ExecSQL(SqlStatement(UpdateTemplate(DocumentTable()), KeyLast(DocumentValues(record))));
}

bool IndexBase::UpdateAttachment(const AttachmentRecord& record)
{
    // An attachment never moves to another document, so its DOCUMENT_GUID is left out.
    const IndexTable& table = AttachmentTable();
    const QString statement = FormatUpdateSQL(table.Name(),
        u"ATTACHMENT_NAME=%s, ATTACHMENT_URL=%s, ATTACHMENT_DESCRIPTION=%s, DT_INFO_MODIFIED=%s, "
        u"ATTACHMENT_INFO_MD5=%s, DT_DATA_MODIFIED=%s, ATTACHMENT_DATA_MD5=%s, NUO_VERSION=%s"_s,
        table.KeyColumn());
    std::vector<SqlValue> values = AttachmentValues(record);
    // Index 1 follows the key in the attachment column order; after KeyLast the nine values left
    // fill the eight set slots and then the key.
    values.erase(values.begin() + 1); // DOCUMENT_GUID
    return ExecSQL(SqlStatement(statement, KeyLast(std::move(values))));
}
