/*
 * Builds statements from a template and a list of values through SqlStatement, and runs each
 * template many times on one connection to an index.db file in a temporary folder. The tests check
 * that bound values are stored exactly as literals store them, that a statement runs again after a
 * failed step or a rollback, that a running query keeps its statement while the same template runs
 * again, and that closing or reopening keeps nothing of the old file. The fixture creates table t
 * with an integer primary key id, and its helpers go through kInsert or kSelect, so the tests
 * share those two templates.
 */
#include "database/CppSQLite3.h"
#include "database/tests/IndexTestSupport.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Shared by Insert, Values and several tests, so every run of either template uses the same
// template text; the %d and %s slots take the values in the order they are given.
const QString kInsert = u"insert into t values (%d, %s)"_s;
const QString kSelect = u"select v from t where id >= %d order by id"_s;

class CachedStatements : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(u"index.db"_s);
        // Create lets Open make the file, which SetUp needs because the temporary folder starts
        // empty.
        db_.Open(path_, CppSQLite3DB::NewDatabase::Create);
        db_.ExecDML(u"create table t (id integer primary key, v)"_s);
    }

    void Insert(int id, const QString& value)
    {
        // Goes through SqlStatement rather than FillSQL, so the value is bound into its slot and
        // not written into the text.
        db_.ExecDML(SqlStatement(kInsert, { SqlValue::Int(id), SqlValue::Text(value) }));
    }
    QStringList Values(int fromId)
    {
        QStringList values;
        // The query stays alive for the whole loop, so its statement is held while the rows are
        // walked; the running-query test calls this from inside another walk of the same template.
        for (CppSQLite3Query query = db_.ExecQuery(SqlStatement(kSelect, { SqlValue::Int(fromId) })); !query.Eof();
             query.NextRow())
            values.append(query.GetStringField(0));
        return values;
    }

    QTemporaryDir dir_;
    QString path_;
    CppSQLite3DB db_;
};

// Runs a statement that must fail and gives its code.
template <typename Statement> int FailureCode(Statement statement)
{
    try {
        statement();
    } catch (const CppSQLite3Exception& exception) {
        return exception.ErrorCode();
    }
    // When nothing throws, this records a test failure and returns 0, so the caller's comparison
    // of codes also fails.
    ADD_FAILURE() << "no exception";
    return 0;
}

} // namespace

// Python's sqlite3 reads the file: each value bound into one template, run again and again, must
// be stored exactly as its literal stores it, type included.
TEST_F(CachedStatements, BoundValuesStoreExactlyWhatTheirLiteralsStore)
{
    // The literal table gets the same values written into the SQL text by FillSQL, so Python can
    // compare the two tables row by row.
    db_.ExecDML(u"create table literal (id integer primary key, v)"_s);
    // Covers quotes, text that would end the statement, text that looks like slots but must not be
    // read as slots, empty text and an unset time, a color, the smallest 64-bit integer,
    // multi-byte and surrogate-pair text, a long run of quotes, and digits with a leading zero
    // that must stay text.
    const SqlValue values[] = {
        SqlValue::Text(u"O'Brien's notes"_s),
        SqlValue::Text(u"''; drop table literal; --"_s),
        SqlValue::Text(u"%s %d %1 ? ?1 :a @b $c"_s),
        SqlValue::Text({}),
        SqlValue::Time({}),
        SqlValue::Time(QDateTime(QDate(2009, 3, 1), QTime(10, 0, 5))),
        SqlValue::Color(0x0080FF),
        SqlValue::Int(-1),
        SqlValue::Int(Q_INT64_C(-9223372036854775807) - 1),
        SqlValue::Text(u"\u00dcber \u4e2d\u6587 \U0001F600 line\r\nbreak"_s),
        SqlValue::Text(QString(200000, u'\'')),
        SqlValue::Text(u"007"_s),
    };
    const QString bound = u"insert into t values (%d, %s)"_s;
    const QString literal = u"insert into literal values (%d, %s)"_s;
    int id = 0;
    for (const SqlValue& value : values) {
        // ExecDML returns the count of changed rows, which is one for each insert.
        EXPECT_EQ(db_.ExecDML(SqlStatement(bound, { SqlValue::Int(id), value })), 1);
        db_.ExecDML(FillSQL(literal, { SqlValue::Int(id), value }));
        ++id;
    }
    db_.Close();

    // Runs after Close, so Python reads the finished file; for each table it prints typeof and
    // value of every row in id order, with tables[0] for t and tables[1] for literal.
    const QJsonValue tables = RunPythonJson(uR"py(
import json, sqlite3, sys
c = sqlite3.connect(sys.argv[1])
print(json.dumps([[[r[0], r[1]] for r in c.execute("select typeof(v), v from " + t + " order by id")]
                  for t in ("t", "literal")]))
)py"_s,
        { path_ });
    const QJsonArray stored = tables[0].toArray();
    ASSERT_EQ(stored.size(), std::ssize(values));
    // The bound and literal rows must agree exactly before each row is checked against the
    // expected types.
    EXPECT_EQ(stored, tables[1].toArray());
    // Empty text and an unset time both store null, and Color(0x0080FF) stores the text FF8000,
    // with its three bytes in reverse order.
    const QJsonArray expected[] = {
        { u"text"_s, u"O'Brien's notes"_s },
        { u"text"_s, u"''; drop table literal; --"_s },
        { u"text"_s, u"%s %d %1 ? ?1 :a @b $c"_s },
        { u"null"_s, QJsonValue::Null },
        { u"null"_s, QJsonValue::Null },
        { u"text"_s, u"2009-03-01 10:00:05"_s },
        { u"text"_s, u"FF8000"_s },
        { u"integer"_s, -1 },
        { u"integer"_s, QJsonValue(Q_INT64_C(-9223372036854775807) - 1) },
        { u"text"_s, u"\u00dcber \u4e2d\u6587 \U0001F600 line\r\nbreak"_s },
        { u"text"_s, QString(200000, u'\'') },
        { u"text"_s, u"007"_s },
    };
    for (qsizetype i = 0; i < stored.size(); ++i)
        EXPECT_EQ(stored[i].toArray(), expected[i]) << i;
}

TEST_F(CachedStatements, AStatementIsReadyAgainAfterAFailedStepAndARollback)
{
    Insert(1, u"a"_s);
    // The same template fails in its step and then runs with the next values.
    EXPECT_EQ(FailureCode([&] { Insert(1, u"again"_s); }), 19);
    Insert(2, u"b"_s);
    const QString overflow = u"select abs(%d)"_s;
    EXPECT_EQ(FailureCode([&] {
        // abs of the smallest 64-bit integer overflows with code 1, and the same template with -5
        // then gives 5.
        db_.ExecQuery(SqlStatement(overflow, { SqlValue::Int(Q_INT64_C(-9223372036854775807) - 1) }));
    }),
        1);
    EXPECT_EQ(db_.ExecQuery(SqlStatement(overflow, { SqlValue::Int(-5) })).GetIntField(0), 5);

    // BEGIN IMMEDIATE goes through SqlStatement with no values, and the Insert after the ROLLBACK
    // shows the template still works inside a new transaction.
    db_.ExecDML(SqlStatement(u"BEGIN IMMEDIATE"_s, {}));
    Insert(3, u"rolled back"_s);
    db_.ExecDML(u"ROLLBACK"_s);
    db_.ExecDML(SqlStatement(u"BEGIN IMMEDIATE"_s, {}));
    Insert(3, u"c"_s);
    db_.ExecDML(u"COMMIT"_s);
    EXPECT_EQ(Values(0), (QStringList { u"a"_s, u"b"_s, u"c"_s }));

    // A query that fails on a later row hands its statement back; the next run starts afresh.
    const QString shifted = u"select abs(%d - id) from t order by id"_s;
    // With id at 1, 2 and 3, the value minus 1 for the first row fits in 64 bits, and the second
    // row makes abs overflow; with 10, the first row gives abs(10 - 1) = 9.
    CppSQLite3Query query
        = db_.ExecQuery(SqlStatement(shifted, { SqlValue::Int(Q_INT64_C(-9223372036854775807) + 1) }));
    EXPECT_EQ(FailureCode([&] { query.NextRow(); }), 1);
    query = db_.ExecQuery(SqlStatement(shifted, { SqlValue::Int(10) }));
    EXPECT_EQ(query.GetIntField(0), 9);
}

TEST_F(CachedStatements, ARunningQueryKeepsItsStatementWhileTheSameTemplateRunsAgain)
{
    for (int id = 1; id <= 3; ++id)
        Insert(id, u"v%1"_s.arg(id));
    QStringList outer;
    QStringList inner;
    for (CppSQLite3Query query = db_.ExecQuery(SqlStatement(kSelect, { SqlValue::Int(1) })); !query.Eof();
         query.NextRow()) {
        outer.append(query.GetStringField(0));
        // Each outer row runs kSelect again from id 3, so the inner run must not take the
        // statement the outer query is still reading.
        inner += Values(3);
    }
    EXPECT_EQ(outer, (QStringList { u"v1"_s, u"v2"_s, u"v3"_s }));
    EXPECT_EQ(inner, (QStringList { u"v3"_s, u"v3"_s, u"v3"_s }));
    EXPECT_EQ(Values(2), (QStringList { u"v2"_s, u"v3"_s }));

    // A query left on its first row hands its statement back reset, so the connection holds no
    // old view of the file and sees what the other program writes next.
    EXPECT_FALSE(db_.ExecQuery(SqlStatement(kSelect, { SqlValue::Int(1) })).Eof());
    CppSQLite3DB other;
    other.Open(path_, CppSQLite3DB::NewDatabase::Create);
    other.ExecDML(u"insert into t values (4, 'v4')"_s);
    // The count of 4 shows that db_ sees the row that other wrote after db_'s query was dropped on
    // its first row.
    EXPECT_EQ(db_.ExecScalar(u"select count(*) from t"_s), 4);
}

TEST_F(CachedStatements, CloseAndOpenStartAfreshWithTheNewFile)
{
    Insert(1, u"first file"_s);
    // A query of the old connection still alive across the reopen is let go safely later.
    std::optional<CppSQLite3Query> leftOver = db_.ExecQuery(SqlStatement(kSelect, { SqlValue::Int(0) }));
    db_.Close();
    // Once closed, the wrapper refuses the statement with its own CPPSQLITE_ERROR code, not an
    // SQLite code.
    EXPECT_EQ(FailureCode([&] { Insert(2, u"closed"_s); }), CPPSQLITE_ERROR);

    const QString second = dir_.filePath(u"second.db"_s);
    db_.Open(second, CppSQLite3DB::NewDatabase::Create);
    db_.ExecDML(u"create table t (id integer primary key, v)"_s);
    Insert(1, u"second file"_s);
    // The query of the first connection is dropped while db_ is open on the second file, and the
    // next Values still reads only that file.
    leftOver.reset();
    EXPECT_EQ(Values(0), QStringList { u"second file"_s });

    // Reopening the first path without Close must read that file's row again.
    db_.Open(path_, CppSQLite3DB::NewDatabase::Create);
    EXPECT_EQ(Values(0), QStringList { u"first file"_s });
}

TEST_F(CachedStatements, ValuesMustMatchTheSlots)
{
    // kInsert has two slots, and one value or three values must each fail with CPPSQLITE_ERROR
    // before anything is written, as the empty table after the loop shows.
    for (const std::vector<SqlValue>& values : { std::vector<SqlValue> { SqlValue::Int(1) },
             { SqlValue::Int(1), SqlValue::Text(u"a"_s), SqlValue::Text(u"b"_s) } })
        EXPECT_EQ(FailureCode([&] { db_.ExecDML(SqlStatement(kInsert, values)); }), CPPSQLITE_ERROR);
    EXPECT_EQ(Values(0), QStringList());
}
