#include "database/SqlStatement.h"

QString FillSQL(const QString& statementTemplate, std::span<const SqlValue> values)
{
    QString sql;
    qsizetype length = statementTemplate.size();
    for (const SqlValue& value : values)
        length += value.Sql().size();
    sql.reserve(length);

    auto next = values.begin();
    const qsizetype size = statementTemplate.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = statementTemplate.at(i);
        if (c == u'%' && i + 1 < size && (statementTemplate.at(i + 1) == u's' || statementTemplate.at(i + 1) == u'd')) {
            Q_ASSERT_X(next != values.end(), "FillSQL", "more slots than values");
            if (next != values.end()) {
                sql += next->Sql();
                ++next;
                ++i;
                continue;
            }
        }
        sql += c;
    }
    Q_ASSERT_X(next == values.end(), "FillSQL", "more values than slots");
    return sql;
}

QString FillSQL(const QString& statementTemplate, std::initializer_list<SqlValue> values)
{
    return FillSQL(statementTemplate, std::span<const SqlValue>(values.begin(), values.size()));
}

QString EscapeLikePattern(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            pattern += u'\\';
        pattern += c;
    }
    return pattern;
}
