#pragma once

#include <QString>

#include <initializer_list>
#include <span>

// One table of the index database: its name and the texts that every statement over it is built
// from, all taken from its columns in schema order. The readers take fields by column index and
// the writers fill slots in this order, so this order is the stored format.
class IndexTable final
{
public:
    struct Column
    {
        const char16_t* name;
        // 's' for texts, times, colours and versions; 'd' for 32-bit integers.
        char slot;
    };

    IndexTable(const char16_t* name, std::initializer_list<Column> columns);

    const QString& Name() const { return name_; }
    // "A, B, C"
    const QString& Columns() const { return columns_; }
    // The value template of an insert: "%s, %s, %d"
    const QString& ValueSlots() const { return valueSlots_; }
    // Every column but the key paired with its slot: "B=%s, C=%d"
    const QString& Assignments() const { return assignments_; }
    // The first column, which identifies a row.
    const QString& KeyColumn() const { return keyColumn_; }

private:
    QString name_;
    QString columns_;
    QString valueSlots_;
    QString assignments_;
    QString keyColumn_;
};

const IndexTable& TagGroupTable();
const IndexTable& TagTable();
const IndexTable& StyleTable();
const IndexTable& DocumentTable();
const IndexTable& AttachmentTable();
const IndexTable& DocumentParamTable();
const IndexTable& DocumentTagTable();
const IndexTable& DeletedGuidTable();
const IndexTable& MetaTable();

// "insert into <table> (<columns>) values (<value slots>)": every column, the key first.
QString InsertTemplate(const IndexTable& table);
// "update <table> set <assignments> where <key>=%s": every column but the key, then the key.
QString UpdateTemplate(const IndexTable& table);

// The nine tables in the order in which opening a database makes sure of them.
std::span<const IndexTable* const> IndexTablesInOrder();
