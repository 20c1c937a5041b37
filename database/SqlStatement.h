#pragma once

#include "database/SqlValueText.h"

#include <QDateTime>
#include <QString>

#include <initializer_list>
#include <span>

// A value on its way into a statement, already in its SQL form. The only ways to make one are the
// quoting functions of the SQL value texts and the decimal text of a number, so nothing else can
// reach a statement's slots.
class SqlValue final
{
public:
    // StringToSQL: quoted with its quotes doubled, NULL when empty.
    static SqlValue Text(const QString& text) { return SqlValue(StringToSQL(text)); }
    // TimeToSQL: the quoted time text, NULL when unset.
    static SqlValue Time(const QDateTime& time) { return SqlValue(TimeToSQL(time)); }
    static SqlValue Color(ColorRef color) { return SqlValue(ColorToSQL(color)); }
    static SqlValue Int(qint64 value) { return SqlValue(QString::number(value)); }

    const QString& Sql() const { return sql_; }

private:
    explicit SqlValue(QString sql)
        : sql_(std::move(sql))
    { }

    QString sql_;
};

// Fills the "%s" and "%d" slots of a statement template with the values in order, in one pass from
// left to right: a value that holds "%s" is never taken for a slot. The statement is built whole,
// however long the values are. The template must have exactly one slot per value.
QString FillSQL(const QString& statementTemplate, std::span<const SqlValue> values);
QString FillSQL(const QString& statementTemplate, std::initializer_list<SqlValue> values);

// The text as a LIKE pattern that matches only itself (apart from the letter case LIKE ignores):
// '\', '%' and '_' are escaped with '\', for use with "escape '\'".
QString EscapeLikePattern(const QString& text);
