/*
 * Turns SqlValues into SQL literals and fills statement templates, either with those literals for
 * literal SQL and the log, or with '?' parameters for binding, and escapes LIKE patterns.
 */
#include "database/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace {

// Walks the template once from left to right, putting slotText(n) in place of its n-th "%s" or
// "%d" slot; gives the number of slots.
template <typename SlotText> qsizetype ReplaceSlots(const QString& statementTemplate, QString& sql, SlotText slotText)
{
    qsizetype slots = 0;
    const qsizetype size = statementTemplate.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = statementTemplate.at(i);
        // A '%' followed by any other character, or standing last, is copied as it is, so a
        // trailing "50%" stays.
        if (c == u'%' && i + 1 < size && (statementTemplate.at(i + 1) == u's' || statementTemplate.at(i + 1) == u'd')) {
            sql += slotText(slots++);
            // Skips the slot's letter so that it does not follow the value.
            ++i;
            continue;
        }
        sql += c;
    }
    return slots;
}

} // namespace

QString SqlValue::Sql() const
{
    switch (type_) {
    case Type::Text:
        return StringToSQL(text_);
    case Type::Integer:
        return QString::number(integer_);
    case Type::Null:
        break;
    }
    // Null ends here with the same spelling that StringToSQL gives an empty text.
    return u"NULL"_s;
}

QString FillSQL(const QString& statementTemplate, std::span<const SqlValue> values)
{
    QStringList literals;
    literals.reserve(values.size());
    // The template's size plus every literal is a little more than the result needs, since each
    // slot's two characters go, so one reservation holds the statement.
    qsizetype length = statementTemplate.size();
    for (const SqlValue& value : values) {
        literals.append(value.Sql());
        length += literals.last().size();
    }
    QString sql;
    sql.reserve(length);
    [[maybe_unused]] const qsizetype slots = ReplaceSlots(statementTemplate, sql, [&](qsizetype slot) {
        Q_ASSERT_X(slot < literals.size(), "FillSQL", "more slots than values");
        return literals.value(slot);
    });
    Q_ASSERT_X(slots == literals.size(), "FillSQL", "more values than slots");
    return sql;
}

QString FillSQL(const QString& statementTemplate, std::initializer_list<SqlValue> values)
{
    return FillSQL(statementTemplate, std::span<const SqlValue>(values.begin(), values.size()));
}

QString ParameterSQL(const QString& statementTemplate)
{
    QString sql;
    sql.reserve(statementTemplate.size());
    // "B=%s, C=%d" becomes "B=?, C=?".
    ReplaceSlots(statementTemplate, sql, [](qsizetype) { return u'?'; });
    return sql;
}

QString EscapeLikePattern(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size());
    for (const QChar c : text) {
        // "50%_off" becomes "50\%\_off".
        if (c == u'\\' || c == u'%' || c == u'_')
            pattern += u'\\';
        pattern += c;
    }
    return pattern;
}
