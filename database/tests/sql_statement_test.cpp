#include "database/SqlStatement.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(FillSQL, PutsEachValueIntoItsSlotOnceAndNeverRescansIt)
{
    const QDateTime time(QDate(2009, 3, 1), QTime(10, 0, 5));
    struct Case
    {
        QString made;
        QString expected;
    };
    const Case cases[] = {
        { FillSQL(u"values (%s, %d, %s, %s, %s)"_s,
              { SqlValue::Text(u"O'Brien"_s), SqlValue::Int(-7), SqlValue::Time(time), SqlValue::Color(0x0080FF),
                  SqlValue::Int(Q_INT64_C(1234567890123)) }),
            u"values ('O''Brien', -7, '2009-03-01 10:00:05', 'FF8000', 1234567890123)"_s },
        // Values that look like slots or markers stay as they are, and the later slots still get
        // their own values.
        { FillSQL(u"%s=%s"_s, { SqlValue::Text(u"%s%d%1"_s), SqlValue::Text(u"b"_s) }), u"'%s%d%1'='b'"_s },
        // Unset values are NULL, never an empty or 1970 text.
        { FillSQL(u"(%s, %s)"_s, { SqlValue::Text({}), SqlValue::Time({}) }), u"(NULL, NULL)"_s },
        // A lone percent sign is not a slot.
        { FillSQL(u"like '%' || %s || '%x'"_s, { SqlValue::Text(u"a"_s) }), u"like '%' || 'a' || '%x'"_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.made, c.expected);
}

TEST(FillSQL, BuildsLongStatementsWhole)
{
    const QString value(100000, u'x');
    const QString sql = FillSQL(u"select %s, %s"_s, { SqlValue::Text(value), SqlValue::Text(value) });
    EXPECT_EQ(sql, u"select '"_s + value + u"', '"_s + value + u'\'');
}

TEST(EscapeLikePattern, EscapesTheWildcardsAndTheEscapeCharacter)
{
    EXPECT_EQ(EscapeLikePattern(u"/100%_done\\x/"_s), u"/100\\%\\_done\\\\x/"_s);
    EXPECT_EQ(EscapeLikePattern(u"/Über/"_s), u"/Über/"_s);
}
