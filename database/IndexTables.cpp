/*
 * Describes each index table once, by name and columns in stored order. From that description it
 * derives the text pieces that statements need: column list, value slots, assignments and key
 * column. Each accessor builds its table on the first call and returns that same object
 * afterwards. InsertTemplate and UpdateTemplate hand the pieces to IndexBase's formatters, and
 * IndexTablesInOrder lists all nine tables in one fixed order.
 */
#include "database/IndexTables.h"

#include "database/IndexBase.h"

#include <QStringList>

#include <array>

using namespace Qt::StringLiterals;

// The first column becomes the key and every later one becomes an assignment. For the param table
// this gives the columns "DOCUMENT_GUID, PARAM_NAME, PARAM_VALUE", the slots "%s, %s, %s", the key
// DOCUMENT_GUID and the assignments "PARAM_NAME=%s, PARAM_VALUE=%s".
IndexTable::IndexTable(const char16_t* name, std::initializer_list<Column> columns)
    : name_(QString::fromUtf16(name))
{
    QStringList names;
    QStringList valueSlots;
    QStringList assignments;
    for (const Column& column : columns) {
        const QString columnName = QString::fromUtf16(column.name);
        // Any slot character other than 'd' gives a text slot.
        const QString slot = column.slot == 'd' ? u"%d"_s : u"%s"_s;
        // keyColumn_ starts empty, so only the first column passes this test.
        if (keyColumn_.isEmpty())
            keyColumn_ = columnName;
        else
            assignments.append(columnName + u'=' + slot);
        names.append(columnName);
        valueSlots.append(slot);
    }
    columns_ = names.join(u", "_s);
    valueSlots_ = valueSlots.join(u", "_s);
    assignments_ = assignments.join(u", "_s);
}

// The insert has one slot per column in column order, so callers bind values in that order, for
// example GUID, name and value for a param.
QString InsertTemplate(const IndexTable& table)
{
    return IndexBase::FormatInsertSQL(table.Name(), table.Columns(), table.ValueSlots());
}

// The update assigns every column but the first and matches rows on the first.
QString UpdateTemplate(const IndexTable& table)
{
    return IndexBase::FormatUpdateSQL(table.Name(), table.Assignments(), table.KeyColumn());
}

const IndexTable& TagGroupTable()
{
    static const IndexTable table(u"NUO_TAG_GROUP",
        {
            { u"TAG_GROUP_GUID", 's' },
            { u"TAG_GROUP_NAME", 's' },
            { u"TAG_GROUP_DESCRIPTION", 's' },
            { u"DT_MODIFIED", 's' },
            { u"NUO_VERSION", 's' },
        });
    return table;
}

const IndexTable& TagTable()
{
    static const IndexTable table(u"NUO_TAG",
        {
            { u"TAG_GUID", 's' },
            { u"TAG_GROUP_GUID", 's' },
            { u"TAG_NAME", 's' },
            { u"TAG_DESCRIPTION", 's' },
            { u"DT_MODIFIED", 's' },
            { u"NUO_VERSION", 's' },
        });
    return table;
}

const IndexTable& StyleTable()
{
    // The 'd' columns take %d slots. Times and versions are declared 's' throughout, so they are
    // bound as text.
    static const IndexTable table(u"NUO_STYLE",
        {
            { u"STYLE_GUID", 's' },
            { u"STYLE_NAME", 's' },
            { u"STYLE_DESCRIPTION", 's' },
            { u"STYLE_TEXT_COLOR", 's' },
            { u"STYLE_BACK_COLOR", 's' },
            { u"STYLE_TEXT_BOLD", 'd' },
            { u"STYLE_FLAG_INDEX", 'd' },
            { u"DT_MODIFIED", 's' },
            { u"NUO_VERSION", 's' },
        });
    return table;
}

const IndexTable& DocumentTable()
{
    // The order of these columns is the order of the insert's slots and of Columns(), which the
    // selects in the sync queries read.
    static const IndexTable table(u"NUO_DOCUMENT",
        {
            { u"DOCUMENT_GUID", 's' },
            { u"DOCUMENT_TITLE", 's' },
            { u"DOCUMENT_LOCATION", 's' },
            { u"DOCUMENT_NAME", 's' },
            { u"DOCUMENT_SEO", 's' },
            { u"DOCUMENT_URL", 's' },
            { u"DOCUMENT_AUTHOR", 's' },
            { u"DOCUMENT_KEYWORDS", 's' },
            { u"DOCUMENT_TYPE", 's' },
            { u"DOCUMENT_OWNER", 's' },
            { u"DOCUMENT_FILE_TYPE", 's' },
            { u"STYLE_GUID", 's' },
            { u"DT_CREATED", 's' },
            { u"DT_MODIFIED", 's' },
            { u"DT_ACCESSED", 's' },
            { u"DOCUMENT_ICON_INDEX", 'd' },
            { u"DOCUMENT_SYNC", 'd' },
            { u"DOCUMENT_PROTECT", 'd' },
            { u"DOCUMENT_READ_COUNT", 'd' },
            { u"DOCUMENT_ATTACHEMENT_COUNT", 'd' },
            { u"DOCUMENT_INDEXED", 'd' },
            { u"DT_INFO_MODIFIED", 's' },
            { u"DOCUMENT_INFO_MD5", 's' },
            { u"DT_DATA_MODIFIED", 's' },
            { u"DOCUMENT_DATA_MD5", 's' },
            { u"DT_PARAM_MODIFIED", 's' },
            { u"DOCUMENT_PARAM_MD5", 's' },
            { u"NUO_VERSION", 's' },
        });
    return table;
}

const IndexTable& AttachmentTable()
{
    static const IndexTable table(u"NUO_DOCUMENT_ATTACHMENT",
        {
            { u"ATTACHMENT_GUID", 's' },
            { u"DOCUMENT_GUID", 's' },
            { u"ATTACHMENT_NAME", 's' },
            { u"ATTACHMENT_URL", 's' },
            { u"ATTACHMENT_DESCRIPTION", 's' },
            { u"DT_INFO_MODIFIED", 's' },
            { u"ATTACHMENT_INFO_MD5", 's' },
            { u"DT_DATA_MODIFIED", 's' },
            { u"ATTACHMENT_DATA_MD5", 's' },
            { u"NUO_VERSION", 's' },
        });
    return table;
}

const IndexTable& DocumentParamTable()
{
    // For the link tables, params and document tags, the first column is the document GUID, so it
    // is also their key column.
    static const IndexTable table(u"NUO_DOCUMENT_PARAM",
        {
            { u"DOCUMENT_GUID", 's' },
            { u"PARAM_NAME", 's' },
            { u"PARAM_VALUE", 's' },
        });
    return table;
}

const IndexTable& DocumentTagTable()
{
    static const IndexTable table(u"NUO_DOCUMENT_TAG",
        {
            { u"DOCUMENT_GUID", 's' },
            { u"TAG_GUID", 's' },
        });
    return table;
}

const IndexTable& DeletedGuidTable()
{
    static const IndexTable table(u"NUO_DELETED_GUID",
        {
            { u"DELETED_GUID", 's' },
            { u"GUID_TYPE", 'd' },
            { u"DT_DELETED", 's' },
        });
    return table;
}

const IndexTable& MetaTable()
{
    static const IndexTable table(u"NUO_META",
        {
            { u"META_NAME", 's' },
            { u"META_KEY", 's' },
            { u"META_VALUE", 's' },
            { u"DT_MODIFIED", 's' },
        });
    return table;
}

std::span<const IndexTable* const> IndexTablesInOrder()
{
    // The array is built once on the first call, and the span returned refers to it for the rest
    // of the program.
    static const std::array<const IndexTable*, 9> tables = {
        &TagGroupTable(),
        &TagTable(),
        &StyleTable(),
        &DocumentTable(),
        &AttachmentTable(),
        &DocumentParamTable(),
        &DocumentTagTable(),
        &DeletedGuidTable(),
        &MetaTable(),
    };
    return tables;
}
