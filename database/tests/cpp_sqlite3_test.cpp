/*
 * Tests the CppSQLite3 wrapper end to end: the message format of CppSQLite3Exception, opening and
 * closing CppSQLite3DB with Create or Refuse, the quick check, and the journal mode and sync level
 * chosen at open. It also checks how failures and null columns show up through CppSQLite3Query,
 * quoting by StringToSQL and TableExists, and one file shared by two connections and a Python
 * process. Failure runs a lambda at once and returns the exception it threw. MemoryDatabase gives
 * each test a fresh in-memory database, SharedFile opens two connections on one file, and
 * ForeignLock holds that file locked from Python until it is told or its time is up.
 */
#include "database/CppSQLite3.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// Runs a statement that must fail and returns what it threw.
template <typename Statement> CppSQLite3Exception Failure(Statement statement)
{
    try {
        statement();
    } catch (const CppSQLite3Exception& exception) {
        return exception;
    }
    // Records a failure and returns an exception with code 0, so the checks that follow on code
    // and message also report a mismatch.
    ADD_FAILURE() << "no exception";
    return CppSQLite3Exception(0, "no exception");
}

class MemoryDatabase : public testing::Test
{
protected:
    // ":memory:" gives each test its own empty database, which goes away with db_.
    void SetUp() override { db_.Open(u":memory:"_s, CppSQLite3DB::NewDatabase::Create); }
    CppSQLite3DB db_;
};

} // namespace

TEST(CppSQLite3Exception, NamesTheCodeBeforeTheDetail)
{
    struct Case
    {
        int code;
        const char* detail;
        const char* message;
    };
    // The message is the code's name, its number in brackets, a colon and the detail; a code with
    // no name in the wrapper, here -1 and 26, reads UNKNOWN_ERROR, and an empty detail leaves
    // nothing after the colon.
    const Case cases[] = {
        { CPPSQLITE_ERROR, "Database not open", "CPPSQLITE_ERROR[1000]: Database not open" },
        { 5, "database is locked", "SQLITE_BUSY[5]: database is locked" },
        { 1, "", "SQLITE_ERROR[1]: " },
        { 0, "", "SQLITE_OK[0]: " },
        { 25, "x", "SQLITE_RANGE[25]: x" },
        { 101, "", "SQLITE_DONE[101]: " },
        { -1, "Invalid date time format", "UNKNOWN_ERROR[-1]: Invalid date time format" },
        { 26, "file is not a database", "UNKNOWN_ERROR[26]: file is not a database" },
    };
    for (const Case& c : cases) {
        const CppSQLite3Exception exception(c.code, c.detail);
        EXPECT_EQ(exception.ErrorCode(), c.code);
        EXPECT_EQ(exception.ErrorMessage(), QByteArray(c.message));
        // A copy must carry a message equal to the original's.
        const CppSQLite3Exception copy = exception;
        EXPECT_EQ(copy.ErrorMessage(), exception.ErrorMessage());
    }
}

TEST(CppSQLite3DB, ClosedConnectionRefusesStatements)
{
    CppSQLite3DB db;
    // Each Failure runs when the list is built, so the list holds three exceptions from a
    // connection that was never opened.
    for (const auto& failure : { Failure([&] { db.ExecDML(u"create table t (a)"_s); }),
             Failure([&] { db.ExecQuery(u"select 1"_s); }), Failure([&] { db.TableExists(u"t"_s); }) }) {
        EXPECT_EQ(failure.ErrorCode(), CPPSQLITE_ERROR);
        EXPECT_EQ(failure.ErrorMessage(), QByteArray("CPPSQLITE_ERROR[1000]: Database not open"));
    }
    // Closing a connection that was never opened, and closing it twice, must not throw.
    db.Close();
    db.Close();
}

TEST(CppSQLite3DB, FailedOpenLeavesTheConnectionClosed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CppSQLite3DB db;
    const auto missingFolder
        = Failure([&] { db.Open(dir.filePath(u"no/such/folder/index.db"_s), CppSQLite3DB::NewDatabase::Create); });
    EXPECT_EQ(missingFolder.ErrorCode(), 14);
    EXPECT_EQ(missingFolder.ErrorMessage(), QByteArray("SQLITE_CANTOPEN[14]: unable to open database file"));
    EXPECT_EQ(Failure([&] { db.ExecScalar(u"select 1"_s); }).ErrorCode(), CPPSQLITE_ERROR);

    const QString notDatabase = dir.filePath(u"not.db"_s);
    QFile file(notDatabase);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' carry no SQLite header, so the open fails with 26 even under Create.
    file.write(QByteArray(4096, 'x'));
    file.close();
    const auto garbage = Failure([&] { db.Open(notDatabase, CppSQLite3DB::NewDatabase::Create); });
    EXPECT_EQ(garbage.ErrorCode(), 26);
    EXPECT_EQ(Failure([&] { db.ExecScalar(u"select 1"_s); }).ErrorCode(), CPPSQLITE_ERROR);
}

// Where no database is yet, Refuse makes none: SQLite would create a missing file, and take an
// empty one for a new database and write a header into it.
TEST(CppSQLite3DB, RefusingANewDatabaseCreatesAndWritesNothing)
{
    QTemporaryDir dir;
    CppSQLite3DB db;
    const QString missing = dir.filePath(u"missing.db"_s);
    // Refuse fails with 14 on a missing file, and the file is still missing afterwards.
    EXPECT_EQ(Failure([&] { db.Open(missing, CppSQLite3DB::NewDatabase::Refuse); }).ErrorCode(), 14);
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString empty = dir.filePath(u"empty.db"_s);
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Under Refuse an empty file counts as not a database: its size stays 0 and no other file
    // appears in the folder.
    const auto emptyFailure = Failure([&] { db.Open(empty, CppSQLite3DB::NewDatabase::Refuse); });
    EXPECT_TRUE(emptyFailure.IsNotADatabase());
    EXPECT_EQ(emptyFailure.Detail(), QByteArray("the file is empty"));
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { u"empty.db"_s });
}

// The quick check reads every page: a page of zeros inside a table is found, named by SQLite; a
// check that runs past its bound is stopped and says so, and leaves the connection as usable.
TEST(CppSQLite3DB, QuickCheckFindsADamagedPageAndStopsAtItsBound)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"check.db"_s);
    CppSQLite3DB db;
    db.Open(path, CppSQLite3DB::NewDatabase::Create);
    // 100000 rows of 200 random bytes make a file of many pages, too long for a 1 ms bound to
    // cover the whole check.
    db.ExecDML(u"create table t (v); with recursive n(x) as (select 1 union all select x + 1 from n where x < 100000) "
               u"insert into t select randomblob(200) from n"_s);
    QString finding;
    EXPECT_EQ(db.QuickCheck(60s, finding), CppSQLite3DB::CheckResult::Sound);
    EXPECT_EQ(finding, u"ok"_s);

    // A check stopped at its bound returns Unfinished, and the row count after it shows the
    // connection still answers.
    EXPECT_EQ(db.QuickCheck(1ms, finding), CppSQLite3DB::CheckResult::Unfinished);
    EXPECT_EQ(db.ExecScalar(u"select count(*) from t"_s), 100000);

    db.Close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Rounds half the file size down to a multiple of 4096 and zeroes 4096 bytes there; the test
    // takes 4096 as the page size, so the zeroed block falls on a page inside the table.
    ASSERT_TRUE(file.seek(file.size() / 2 / 4096 * 4096));
    file.write(QByteArray(4096, '\0'));
    file.close();
    // Refuse, because the damaged file must be opened as it stands.
    db.Open(path, CppSQLite3DB::NewDatabase::Refuse);
    EXPECT_EQ(db.QuickCheck(60s, finding), CppSQLite3DB::CheckResult::Damaged);
    // The finding is SQLite's own report and names the page, so only its start is checked.
    EXPECT_TRUE(finding.startsWith(u"Page "_s)) << finding.toStdString();
}

// The journal mode is kept in the file, so another program (Python here) sees it too.
QString JournalModeSeenByPython(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral(NUO_PYTHON),
        { u"-c"_s,
            u"import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute('pragma journal_mode').fetchone()[0])"_s,
            path });
    // If Python times out or exits with an error, the returned text carries its error output, so
    // the caller's comparison fails and shows it.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return u"python failed: "_s + QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

TEST(CppSQLite3DB, OpenPutsTheFileInWriteAheadLogWithNormalSyncs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"index.db"_s);
    CppSQLite3DB db;
    // A new file opened under Create is switched to WAL at open.
    db.Open(path, CppSQLite3DB::NewDatabase::Create);
    EXPECT_EQ(db.JournalMode(), u"wal"_s);
    // 1 is NORMAL.
    EXPECT_EQ(db.ExecScalar(u"PRAGMA synchronous"_s), 1);
    db.ExecDML(u"create table t (a)"_s);
    db.Close();
    // Checked after Close from another process, to show that the mode is stored in the file and
    // not only held by this connection.
    EXPECT_EQ(JournalModeSeenByPython(path), u"wal"_s);
}

// A file in the old rollback journal that the other program is reading cannot change its mode:
// the open goes on in the old mode with full syncs, the other program's reading is undisturbed,
// and a later open switches.
TEST(CppSQLite3DB, AFileTheOtherProgramHoldsInTheOldModeIsLeftAsItIs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"index.db"_s);
    QProcess python;
    // With autocommit, Python creates t with two rows in the default rollback journal, opens a
    // read transaction and prints "reading"; on a line from stdin it reads again, commits, and
    // prints the integrity check and the count.
    python.start(QStringLiteral(NUO_PYTHON),
        { u"-c"_s,
            u"import sqlite3, sys\n"
            "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
            "c.execute('create table t (a)'); c.execute('insert into t values (1), (2)')\n"
            "c.execute('begin'); c.execute('select count(*) from t').fetchall()\n"
            "print('reading', flush=True)\n"
            "sys.stdin.readline()\n"
            "count = c.execute('select count(*) from t').fetchone()[0]\n"
            "c.execute('commit')\n"
            "print(c.execute('pragma integrity_check').fetchone()[0], count, flush=True)\n"_s,
            path });
    ASSERT_TRUE(python.waitForReadyRead(60000)) << python.readAllStandardError().toStdString();
    ASSERT_EQ(python.readLine().trimmed(), QByteArray("reading"));

    CppSQLite3DB db;
    QElapsedTimer opening;
    opening.start();
    db.Open(path, CppSQLite3DB::NewDatabase::Create);
    // Open must give up on switching modes within kJournalSwitchTimeoutMs instead of waiting for
    // Python's read to end, with 5 s of slack for a busy machine.
    EXPECT_LT(opening.elapsed(), CppSQLite3DB::kJournalSwitchTimeoutMs + 5000);
    EXPECT_EQ(db.JournalMode(), u"delete"_s);
    // 2 is FULL, SQLite's own default.
    EXPECT_EQ(db.ExecScalar(u"PRAGMA synchronous"_s), 2);
    // The rows can be read in the old mode while Python is still reading.
    EXPECT_EQ(db.ExecScalar(u"select count(*) from t"_s), 2);

    python.write("go\n");
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    // "ok 2" means Python's second read in its transaction saw the same two rows, and the file
    // passed its integrity check.
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("ok 2"));
    db.Close();
    // With no reader left, the next open switches the file to WAL.
    db.Open(path, CppSQLite3DB::NewDatabase::Create);
    EXPECT_EQ(db.JournalMode(), u"wal"_s);
}

TEST_F(MemoryDatabase, ExecDMLRunsEveryStatementAndCountsChanges)
{
    // All three statements run; the 1 returned is the change count of the last insert, not the
    // total of 2.
    EXPECT_EQ(db_.ExecDML(u"create table t (a, b); insert into t values (1, 'x'); insert into t values (2, 'y')"_s), 1);
    EXPECT_EQ(db_.ExecScalar(u"select count(*) from t"_s), 2);
    EXPECT_EQ(db_.ExecDML(u"update t set b = 'z'"_s), 2);
    // No row matches, so 0.
    EXPECT_EQ(db_.ExecDML(u"delete from t where a = 7"_s), 0);
}

TEST_F(MemoryDatabase, FailuresCarrySQLiteCodesAndLeaveTheConnectionUsable)
{
    struct Case
    {
        std::function<void(CppSQLite3DB&)> statement;
        int code;
        const char* message;
    };
    // Column a is unique, so inserting 1 a second time gives a constraint error.
    db_.ExecDML(u"create table t (a unique)"_s);
    db_.ExecDML(u"insert into t values (1)"_s);
    // ExecQuery and ExecScalar report a compile error with code 1 and no detail, while ExecDML
    // gives SQLite's text. ExecScalar with no row, and ExecQuery on text that holds no statement,
    // fail with the wrapper's own code.
    const Case cases[] = {
        // A statement that does not compile gives no detail.
        { [](CppSQLite3DB& db) { db.ExecQuery(u"selec 1"_s); }, 1, "SQLITE_ERROR[1]: " },
        { [](CppSQLite3DB& db) { db.ExecScalar(u"select * from missing"_s); }, 1, "SQLITE_ERROR[1]: " },
        { [](CppSQLite3DB& db) { db.ExecDML(u"selec 1"_s); }, 1, "SQLITE_ERROR[1]: near \"selec\": syntax error" },
        { [](CppSQLite3DB& db) { db.ExecDML(u"insert into t values (1)"_s); }, 19,
            "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.a" },
        // Fails in its first step, after it compiled.
        { [](CppSQLite3DB& db) { db.ExecQuery(u"select abs(-9223372036854775807 - 1)"_s); }, 1,
            "SQLITE_ERROR[1]: integer overflow" },
        { [](CppSQLite3DB& db) { db.ExecScalar(u"select a from t where a = 2"_s); }, CPPSQLITE_ERROR,
            "CPPSQLITE_ERROR[1000]: Invalid scalar query" },
        { [](CppSQLite3DB& db) { db.ExecQuery(u" -- nothing here"_s); }, CPPSQLITE_ERROR,
            "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer" },
    };
    for (const Case& c : cases) {
        const auto failure = Failure([&] { c.statement(db_); });
        EXPECT_EQ(failure.ErrorCode(), c.code) << c.message;
        EXPECT_EQ(failure.ErrorMessage(), QByteArray(c.message));
        // After each failure the table still holds its one row and the connection still runs
        // statements.
        EXPECT_EQ(db_.ExecScalar(u"select count(*) from t"_s), 1);
    }
}

TEST_F(MemoryDatabase, QueryWalksRowsAndIsFinalisedByAFailedStep)
{
    // The third row makes abs overflow, so the first two steps succeed and the step to the third
    // row throws.
    CppSQLite3Query query = db_.ExecQuery(u"select abs(x) from (select 1 as x union all select 2 union all "
                                          "select -9223372036854775807 - 1)"_s);
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.GetIntField(0), 1);
    query.NextRow();
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.GetIntField(0), 2);
    const auto overflow = Failure([&] { query.NextRow(); });
    EXPECT_EQ(overflow.ErrorMessage(), QByteArray("SQLITE_ERROR[1]: integer overflow"));
    // After the failed step the query holds no statement, so every further call, even Eof, throws
    // the wrapper's null-statement error.
    for (const auto& after :
        { Failure([&] { query.NextRow(); }), Failure([&] { query.Eof(); }), Failure([&] { query.GetIntField(0); }) })
        EXPECT_EQ(after.ErrorMessage(), QByteArray("CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer"));

    CppSQLite3Query empty = db_.ExecQuery(u"select 1 where 0"_s);
    // A query with no rows is at Eof right after ExecQuery.
    EXPECT_TRUE(empty.Eof());
}

TEST_F(MemoryDatabase, NullColumnsGiveTheDefaults)
{
    // Columns 0 to 5 are NULL and column 6 is empty text; every getter given a default returns it
    // for a null, and the color and time getters do the same for empty text.
    CppSQLite3Query query = db_.ExecQuery(u"select NULL, NULL, NULL, NULL, NULL, NULL, ''"_s);
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.GetIntField(0, 42), 42);
    EXPECT_EQ(query.GetInt64Field(1, -1), qint64(-1));
    EXPECT_TRUE(query.GetBoolField(2, true));
    EXPECT_FALSE(query.GetBoolField(2, false));
    EXPECT_EQ(query.GetStringField(3, u"none"_s), u"none"_s);
    EXPECT_TRUE(query.GetStringField(3).isEmpty());
    EXPECT_EQ(query.GetColorField(4, 0x123456u), 0x123456u);
    EXPECT_EQ(query.GetColorField(6, 0x123456u), 0x123456u);

    const QDateTime fallback(QDate(2001, 2, 3), QTime(4, 5, 6));
    EXPECT_EQ(query.GetTimeField(5, fallback), fallback);
    EXPECT_EQ(query.GetTimeField(6, fallback), fallback);
    // An unset time reads as unset, never as the time it was read.
    EXPECT_FALSE(query.GetTimeField(5).isValid());
    EXPECT_FALSE(query.GetTimeField(6).isValid());

    // ExecScalar reads NULL as 0.
    EXPECT_EQ(db_.ExecScalar(u"select NULL"_s), 0);
}

TEST_F(MemoryDatabase, ReadsValuesAndRefusesBadIndexes)
{
    CppSQLite3Query query = db_.ExecQuery(u"select 7, 4611686018427387904, 1, 'FF0000', '2009-03-03 10:00:05', "
                                          "'0000-01-01 00:00:00', '\u00fcber'"_s);
    EXPECT_EQ(query.GetIntField(0), 7);
    EXPECT_EQ(query.GetInt64Field(1), Q_INT64_C(4611686018427387904));
    EXPECT_TRUE(query.GetBoolField(2));
    // The text FF0000 reads as 0x0000FF, with its bytes in reverse order.
    EXPECT_EQ(query.GetColorField(3), 0x0000FFu);
    EXPECT_EQ(query.GetTimeField(4), QDateTime(QDate(2009, 3, 3), QTime(10, 0, 5)));
    EXPECT_EQ(query.GetStringField(6), u"\u00fcber"_s);

    // A zero year is refused with code -1, and the detail names the part that failed in
    // parentheses.
    const auto badTime = Failure([&] { query.GetTimeField(5); });
    EXPECT_EQ(badTime.ErrorCode(), -1);
    EXPECT_EQ(badTime.ErrorMessage(), QByteArray("UNKNOWN_ERROR[-1]: Invalid date time format (year)"));

    // -1 and 7 lie just outside the seven columns 0 to 6.
    for (int field : { -1, 7 }) {
        const auto bad = Failure([&] { query.GetStringField(field); });
        EXPECT_EQ(bad.ErrorMessage(), QByteArray("CPPSQLITE_ERROR[1000]: Invalid field index requested"));
    }
}

TEST_F(MemoryDatabase, QuotedValuesStoreAndReadBackExactly)
{
    // If any value broke out of its quotes and ran "drop table keep", the count of keep at the end
    // would fail.
    db_.ExecDML(u"create table t (id integer, v text); create table keep (a); insert into keep values (1)"_s);
    const QString values[] = {
        u"O'Brien's notes"_s,
        u"'"_s,
        u"''; drop table keep; --"_s,
        u"say \"hi\""_s,
        u"%1 %2 %s %d"_s,
        u"a -- b /* c */ ; d"_s,
        u"C:\\dir\\file \\' \\\\"_s,
        u"\u00dcber \u4e2d\u6587 \u0645\u0631\u062d\u0628\u0627 \U0001F600"_s,
        u"line\r\nbreak\ttab"_s,
        QString(100000, u'\''),
        QString(100000, u'x') + u"\u00fc"_s,
    };
    int id = 0;
    for (const QString& value : values) {
        // StringToSQL gives the whole SQL literal, quotes included, and it is written straight
        // into the text.
        db_.ExecDML(u"insert into t values (%1, "_s.arg(id) + StringToSQL(value) + u")"_s);
        ++id;
    }
    CppSQLite3Query query = db_.ExecQuery(u"select v from t order by id"_s);
    for (const QString& value : values) {
        ASSERT_FALSE(query.Eof());
        EXPECT_EQ(query.GetStringField(0), value) << value.size();
        query.NextRow();
    }
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(db_.ExecScalar(u"select count(*) from keep"_s), 1);

    // The literal evaluates to the text itself wherever it stands.
    for (const QString& value : values)
        EXPECT_EQ(db_.ExecQuery(u"select "_s + StringToSQL(value)).GetStringField(0), value);
    // A null QString becomes SQL NULL, not empty text.
    EXPECT_EQ(db_.ExecQuery(u"select "_s + StringToSQL(QString()) + u" is NULL"_s).GetIntField(0), 1);
}

TEST_F(MemoryDatabase, TableExistsQuotesTheName)
{
    // The table named it's needs quoting to exist at all. The view, the missing name, the
    // injection-shaped name and the null name must all report false, so only real tables count.
    db_.ExecDML(u"create table t (a); create table \"it's\" (a); create view v as select 1"_s);
    EXPECT_TRUE(db_.TableExists(u"t"_s));
    EXPECT_TRUE(db_.TableExists(u"it's"_s));
    EXPECT_FALSE(db_.TableExists(u"v"_s));
    EXPECT_FALSE(db_.TableExists(u"missing"_s));
    EXPECT_FALSE(db_.TableExists(u"x' or '1'='1"_s));
    EXPECT_FALSE(db_.TableExists(QString()));
}

namespace {

// Another program holding the database file locked: Python's sqlite3 takes an exclusive lock,
// adds a row, and commits after `holdSeconds`, or when a line arrives on its input when that is 0.
class ForeignLock final
{
public:
    // Blocks until Python prints "locked" or 60 s pass; Locked tells which, and each test asserts
    // it before relying on the lock.
    ForeignLock(const QString& path, double holdSeconds)
    {
        const QString script = uR"py(
import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute("BEGIN EXCLUSIVE")
c.execute("insert into t values ('python')")
print("locked", flush=True)
hold = float(sys.argv[2])
if hold > 0:
    time.sleep(hold)
else:
    sys.stdin.readline()
c.execute("COMMIT")
print("released", flush=True)
)py"_s;
        // holdSeconds goes to the script as text, and 0 makes it wait for a line on stdin instead
        // of sleeping.
        process_.start(QString::fromUtf8(NUO_PYTHON), { u"-c"_s, script, path, QString::number(holdSeconds) });
        // Python starts slowly on a busy machine.
        locked_ = process_.waitForReadyRead(60000) && process_.readLine().trimmed() == "locked";
    }
    ~ForeignLock()
    {
        // Sends the line and closes stdin, so a script waiting for input commits; then it waits up
        // to 10 s and kills the process if it is still running.
        Release();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    bool Locked() const { return locked_; }
    // Can be called more than once, as when the destructor runs after a test's own call: the line
    // is written only while the process runs.
    void Release()
    {
        if (process_.state() == QProcess::Running)
            process_.write("\n");
        process_.closeWriteChannel();
    }
    bool Finished()
    {
        // True only if Python exited normally with code 0 within 10 s, after it committed.
        return process_.waitForFinished(10000) && process_.exitStatus() == QProcess::NormalExit
            && process_.exitCode() == 0;
    }

private:
    QProcess process_;
    bool locked_ = false;
};

class SharedFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(u"index.db"_s);
        // Both connections are open before t is created, so second_ must see a table that first_
        // creates afterwards.
        first_.Open(path_, CppSQLite3DB::NewDatabase::Create);
        second_.Open(path_, CppSQLite3DB::NewDatabase::Create);
        first_.ExecDML(u"create table t (v text)"_s);
    }
    QStringList Values(CppSQLite3DB& db)
    {
        QStringList values;
        for (CppSQLite3Query query = db.ExecQuery(u"select v from t order by rowid"_s); !query.Eof(); query.NextRow())
            values.append(query.GetStringField(0));
        return values;
    }

    QTemporaryDir dir_;
    QString path_;
    CppSQLite3DB first_;
    CppSQLite3DB second_;
};

} // namespace

TEST_F(SharedFile, WritesOfOneConnectionAreSeenByTheOther)
{
    EXPECT_TRUE(second_.TableExists(u"t"_s));
    first_.ExecDML(u"insert into t values ('one')"_s);
    EXPECT_EQ(Values(second_), QStringList { u"one"_s });
    second_.ExecDML(u"insert into t values ('two')"_s);
    EXPECT_EQ(Values(first_), QStringList({ u"one"_s, u"two"_s }));
}

TEST_F(SharedFile, AWriteWaitsForAnotherProgramsLock)
{
    ForeignLock lock(path_, 0.8);
    ASSERT_TRUE(lock.Locked());
    QElapsedTimer timer;
    timer.start();
    // Default busy timeout: the insert waits until the other program commits.
    EXPECT_EQ(first_.ExecDML(u"insert into t values ('ours')"_s), 1);
    // With a 0.8 s hold, the 400 ms lower bound shows the insert waited instead of failing, and
    // the values show Python's row came first.
    EXPECT_GE(timer.elapsed(), 400);
    EXPECT_TRUE(lock.Finished());
    EXPECT_EQ(Values(second_), QStringList({ u"python"_s, u"ours"_s }));
}

TEST_F(SharedFile, ALockHeldPastTheTimeoutFailsWithBusy)
{
    ForeignLock lock(path_, 0);
    ASSERT_TRUE(lock.Locked());
    // 200 ms is shorter than the hold, which lasts until Release, so the insert gives up with
    // SQLITE_BUSY after about that long; 150 ms allows for timer slack.
    first_.SetBusyTimeout(200);
    QElapsedTimer timer;
    timer.start();
    const auto busy = Failure([&] { first_.ExecDML(u"insert into t values ('ours')"_s); });
    EXPECT_GE(timer.elapsed(), 150);
    EXPECT_EQ(busy.ErrorCode(), 5);
    EXPECT_EQ(busy.ErrorMessage(), QByteArray("SQLITE_BUSY[5]: database is locked"));
    // Reads never wait: they see the file as it was before the other program's transaction.
    EXPECT_EQ(Values(first_), QStringList {});

    lock.Release();
    ASSERT_TRUE(lock.Finished());
    // Once Python has committed, the write goes through, and second_ sees Python's row before this
    // one.
    first_.ExecDML(u"insert into t values ('after')"_s);
    EXPECT_EQ(Values(second_), QStringList({ u"python"_s, u"after"_s }));
}
