#pragma once

#include "database/SqlValueText.h"

#include <QDateTime>
#include <QString>

#include <initializer_list>
#include <span>
#include <vector>

// A value on its way into a statement. The only ways to make one are the functions below, which
// take it in the form its SQL literal gives: the quoting functions of the SQL value texts, and the
// decimal text of a number. So nothing else can reach a statement's slots, and a value bound in
// place of its literal stores exactly what the literal would.
class SqlValue final
{
public:
    // What SQLite makes of the literal.
    enum class Type
    {
        Null,
        Text,
        Integer,
    };

    // StringToSQL: quoted with its quotes doubled, NULL when empty.
    static SqlValue Text(const QString& text) { return SqlValue(text.isEmpty() ? Type::Null : Type::Text, text, 0); }
    // TimeToSQL: the quoted time text, NULL when unset.
    static SqlValue Time(const QDateTime& time) { return Text(TimeToString(time)); }
    static SqlValue Color(ColorRef color) { return Text(ColorToString(color)); }
    static SqlValue Int(qint64 value) { return SqlValue(Type::Integer, {}, value); }

    // The literal: NULL, the quoted text or the decimal number.
    QString Sql() const;
    Type BoundType() const { return type_; }
    const QString& BoundText() const { return text_; }
    qint64 BoundInteger() const { return integer_; }

private:
    SqlValue(Type type, const QString& text, qint64 integer)
        : type_(type)
        , text_(text)
        , integer_(integer)
    { }

    Type type_;
    QString text_;
    qint64 integer_;
};

// Fills the "%s" and "%d" slots of a statement template with the values in order, in one pass from
// left to right: a value that holds "%s" is never taken for a slot. The statement is built whole,
// however long the values are. The template must have exactly one slot per value.
QString FillSQL(const QString& statementTemplate, std::span<const SqlValue> values);
QString FillSQL(const QString& statementTemplate, std::initializer_list<SqlValue> values);
// The template with a "?" parameter in place of each slot, for the values to be bound in order.
QString ParameterSQL(const QString& statementTemplate);

// A statement as the database runs it: literal SQL, every statement of the text run as it
// stands, or one statement from a template whose slots take the values bound. A template is
// compiled once per connection and run again with new values, which never become statement text;
// its text, for the log, is the template filled with the values as literals.
class SqlStatement final
{
public:
    // Implicit, so that literal SQL goes wherever a statement does.
    SqlStatement(const QString& sql)
        : text_(sql)
    { }
    SqlStatement(const QString& statementTemplate, std::vector<SqlValue> values)
        : text_(statementTemplate)
        , values_(std::move(values))
        , bound_(true)
    { }

    bool IsBound() const { return bound_; }
    // The literal SQL, or the template.
    const QString& Template() const { return text_; }
    std::span<const SqlValue> Values() const { return values_; }
    // The statement as it reads: the literal SQL, or the template filled with the values.
    QString Text() const { return bound_ ? FillSQL(text_, values_) : text_; }

private:
    QString text_;
    std::vector<SqlValue> values_;
    bool bound_ = false;
};

// The text as a LIKE pattern that matches only itself (apart from the letter case LIKE ignores):
// '\', '%' and '_' are escaped with '\', for use with "escape '\'".
QString EscapeLikePattern(const QString& text);
