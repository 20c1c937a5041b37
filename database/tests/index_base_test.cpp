#include "IndexTestSupport.h"

#include "common/FileUtils.h"
#include "common/TextFile.h"
#include "database/SqlStatement.h"
#include "database/tests/DamagedIndex.h"
#include "platform/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

// The tables and their columns in the order every statement and reader depends on.
const QList<std::pair<QString, QStringList>> kSchema = {
    { u"NUO_TAG_GROUP"_s,
        { u"TAG_GROUP_GUID"_s, u"TAG_GROUP_NAME"_s, u"TAG_GROUP_DESCRIPTION"_s, u"DT_MODIFIED"_s, u"NUO_VERSION"_s } },
    { u"NUO_TAG"_s,
        { u"TAG_GUID"_s, u"TAG_GROUP_GUID"_s, u"TAG_NAME"_s, u"TAG_DESCRIPTION"_s, u"DT_MODIFIED"_s,
            u"NUO_VERSION"_s } },
    { u"NUO_STYLE"_s,
        { u"STYLE_GUID"_s, u"STYLE_NAME"_s, u"STYLE_DESCRIPTION"_s, u"STYLE_TEXT_COLOR"_s, u"STYLE_BACK_COLOR"_s,
            u"STYLE_TEXT_BOLD"_s, u"STYLE_FLAG_INDEX"_s, u"DT_MODIFIED"_s, u"NUO_VERSION"_s } },
    { u"NUO_DOCUMENT"_s,
        { u"DOCUMENT_GUID"_s, u"DOCUMENT_TITLE"_s, u"DOCUMENT_LOCATION"_s, u"DOCUMENT_NAME"_s, u"DOCUMENT_SEO"_s,
            u"DOCUMENT_URL"_s, u"DOCUMENT_AUTHOR"_s, u"DOCUMENT_KEYWORDS"_s, u"DOCUMENT_TYPE"_s, u"DOCUMENT_OWNER"_s,
            u"DOCUMENT_FILE_TYPE"_s, u"STYLE_GUID"_s, u"DT_CREATED"_s, u"DT_MODIFIED"_s, u"DT_ACCESSED"_s,
            u"DOCUMENT_ICON_INDEX"_s, u"DOCUMENT_SYNC"_s, u"DOCUMENT_PROTECT"_s, u"DOCUMENT_READ_COUNT"_s,
            u"DOCUMENT_ATTACHEMENT_COUNT"_s, u"DOCUMENT_INDEXED"_s, u"DT_INFO_MODIFIED"_s, u"DOCUMENT_INFO_MD5"_s,
            u"DT_DATA_MODIFIED"_s, u"DOCUMENT_DATA_MD5"_s, u"DT_PARAM_MODIFIED"_s, u"DOCUMENT_PARAM_MD5"_s,
            u"NUO_VERSION"_s } },
    { u"NUO_DOCUMENT_ATTACHMENT"_s,
        { u"ATTACHMENT_GUID"_s, u"DOCUMENT_GUID"_s, u"ATTACHMENT_NAME"_s, u"ATTACHMENT_URL"_s,
            u"ATTACHMENT_DESCRIPTION"_s, u"DT_INFO_MODIFIED"_s, u"ATTACHMENT_INFO_MD5"_s, u"DT_DATA_MODIFIED"_s,
            u"ATTACHMENT_DATA_MD5"_s, u"NUO_VERSION"_s } },
    { u"NUO_DOCUMENT_PARAM"_s, { u"DOCUMENT_GUID"_s, u"PARAM_NAME"_s, u"PARAM_VALUE"_s } },
    { u"NUO_DOCUMENT_TAG"_s, { u"DOCUMENT_GUID"_s, u"TAG_GUID"_s } },
    { u"NUO_DELETED_GUID"_s, { u"DELETED_GUID"_s, u"GUID_TYPE"_s, u"DT_DELETED"_s } },
    { u"NUO_META"_s, { u"META_NAME"_s, u"META_KEY"_s, u"META_VALUE"_s, u"DT_MODIFIED"_s } },
};

// Every table of the file with its columns in order, as Python's sqlite3 sees them.
QJsonValue PythonSchema(const QString& path)
{
    return RunPythonJson(uR"py(
import json, sqlite3, sys
c = sqlite3.connect(sys.argv[1])
tables = [r[0] for r in c.execute("select name from sqlite_master where type='table' order by rowid")]
print(json.dumps([[t, [r[1] for r in c.execute("pragma table_info('%s')" % t)]] for t in tables]))
)py"_s,
        { path });
}

QJsonValue ExpectedSchema(qsizetype tables)
{
    QJsonArray expected;
    for (const auto& [table, columns] : kSchema.first(tables))
        expected.append(QJsonArray { table, QJsonArray::fromStringList(columns) });
    return expected;
}

// A definition file in the home, which is looked in before the shipped files; removed again at
// the end of the test so the other tests of this program see the shipped one.
class HomeDefinition final
{
public:
    explicit HomeDefinition(const QString& table)
        : path_(HomeFolder() + u"sql/"_s + table + u".sql"_s)
    {
        QDir().mkpath(HomeFolder() + u"sql"_s);
    }
    ~HomeDefinition()
    {
        QFile::remove(path_);
        QDir().rmdir(path_);
    }
    HomeDefinition(const HomeDefinition&) = delete;
    HomeDefinition& operator=(const HomeDefinition&) = delete;

    const QString& Path() const { return path_; }

private:
    QString path_;
};

} // namespace

TEST_F(IndexDatabase, FreshFileHoldsExactlyTheNineTablesWithTheirColumnsInOrder)
{
    EXPECT_EQ(PythonSchema(path_), ExpectedSchema(kSchema.size()));

    IndexBase again;
    ASSERT_TRUE(again.Open(path_, u"Deleted Items"_s));
    EXPECT_EQ(PythonSchema(path_), ExpectedSchema(kSchema.size()));
    EXPECT_TRUE(Log().isEmpty());
}

// Opening is never creating: an index that is missing, empty, cut short, holds a damaged page, is no
// database, is a folder or lacks a table is refused, named in the log with why, and left exactly
// as it was.
TEST(IndexBaseOpen, AnIndexThatIsNotWholeIsRefusedNamedAndLeftAsItIs)
{
    struct Case
    {
        const char* name;
        std::function<bool(const QString&)> damage;
        IndexProblem problem;
        QString detail; // the start of it
    };
    std::vector<Case> cases;
    for (const IndexDamageCase& c : kIndexDamages) {
        const QString detail = c.damage == IndexDamage::CutShort ? u"database disk image is malformed"_s
            : c.damage == IndexDamage::ZeroedPage                ? u"Page "_s
                                                                 : QString();
        cases.push_back({ c.name, [damage = c.damage](const QString& path) { return DamageIndex(path, damage); },
            c.problem, detail });
    }
    cases.push_back({ "DroppedTable",
        [](const QString& path) { return RunIndexScript(u"sqlite3 -batch \"$1\" 'drop table NUO_TAG'"_s, path); },
        IndexProblem::Damaged, u"the table NUO_TAG is missing"_s });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"index.db"_s);
        {
            IndexBase made;
            ASSERT_TRUE(made.Create(path, u"Deleted Items"_s));
        }
        ASSERT_TRUE(c.damage(path));
        const QString before = DescribePathContent(path);
        GetTestEnvironment().ClearLog();

        IndexBase db;
        EXPECT_FALSE(db.Open(path, u"Deleted Items"_s));
        EXPECT_EQ(db.Fault().problem, c.problem);
        EXPECT_EQ(db.Fault().path, path);
        EXPECT_TRUE(db.Fault().detail.startsWith(c.detail)) << db.Fault().detail.toStdString();
        const QStringList log = GetTestEnvironment().LogLines();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), DescribeIndexFault(db.Fault()));
        EXPECT_EQ(log.count(log.last()), 1);
        // Nothing is read or written through a refused index.
        TagGroupList groups;
        EXPECT_FALSE(db.SQLToTagGroupList(u"select * from NUO_TAG_GROUP"_s, groups));
        db.Close();
        EXPECT_EQ(DescribePathContent(path), before);
    }
}

// Damage SQLite's quick check does not see is met by the first statement that reads through it:
// that statement fails, and the damage becomes the index's fault, named once.
TEST_F(IndexDatabase, DamageAStatementMeetsBecomesTheIndexsFault)
{
    DocumentRecord document;
    ASSERT_TRUE(db_.CreateDocumentShort(u"Note"_s, u"Note.ouz"_s, u"/Notes/"_s, {}, document));
    db_.Close();
    ASSERT_TRUE(RemoveDocumentRowsBehindTheirIndex(path_));
    ASSERT_TRUE(db_.Open(path_, u"Deleted Items"_s));
    EXPECT_EQ(db_.Fault(), IndexFault {});
    GetTestEnvironment().ClearLog();

    DocumentRecord found;
    EXPECT_FALSE(db_.DocumentFromGuid(document.guid, found));
    EXPECT_FALSE(db_.DocumentFromGuid(document.guid, found));
    const IndexFault damaged { IndexProblem::Damaged, path_, u"database disk image is malformed"_s };
    EXPECT_EQ(db_.Fault(), damaged);
    EXPECT_EQ(Log().count(DescribeIndexFault(damaged)), 1) << Log().join(u'\n').toStdString();
    // Other tables still read.
    TagGroupList groups;
    EXPECT_TRUE(db_.SQLToTagGroupList(u"select * from NUO_TAG_GROUP"_s, groups));
}

// A new index appears whole or not at all, and never over anything at its path.
TEST(IndexBaseCreate, MakesNothingWhenItFailsAndReplacesNothing)
{
    struct Case
    {
        const char* what;
        bool directory; // a folder by the file's name cannot be read as a file
        QString text;
        QStringList sqliteLog; // nothing from SQLite when the file cannot be read
    };
    const QString broken = u"create table NUO_STYLE (STYLE_GUID char(36)"_s;
    const Case cases[] = {
        { "unreadable", true, {}, {} },
        { "broken", false, broken, { u"SQLITE_ERROR[1]: incomplete input"_s, broken } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const HomeDefinition definition(u"NUO_STYLE"_s);
        if (c.directory)
            ASSERT_TRUE(QDir().mkpath(definition.Path()));
        else
            ASSERT_TRUE(SaveUnicodeTextFile(definition.Path(), c.text));
        GetTestEnvironment().ClearLog();

        IndexBase db;
        EXPECT_FALSE(db.Create(dir.filePath(u"index.db"_s), u"Deleted Items"_s));
        if (c.sqliteLog.isEmpty())
            EXPECT_FALSE(GetTestEnvironment().LogContains(u"SQLITE"_s));
        else
            EXPECT_EQ(GetTestEnvironment().LogLines(), c.sqliteLog);
        EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(u"index.db"_s);
    QFile notes(path);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("my notes");
    notes.close();
    IndexBase db;
    EXPECT_FALSE(db.Create(path, u"Deleted Items"_s));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to create database: "_s + path + u" is there already"_s));
    EXPECT_EQ(DescribePathContent(path),
        u"8 bytes, digest "_s
            + QString::fromLatin1(QCryptographicHash::hash("my notes", QCryptographicHash::Sha256).toHex()));
}

TEST(IndexBaseOpen, FailuresAreLoggedWithTheSQLiteMessageThenTheContextThenWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notADatabase = dir.filePath(u"text.db"_s);
    QFile file(notADatabase);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();

    GetTestEnvironment().ClearLog();
    IndexBase db;
    EXPECT_FALSE(db.Open(notADatabase, u"Deleted Items"_s));
    EXPECT_EQ(GetTestEnvironment().LogLines(),
        (QStringList { u"UNKNOWN_ERROR[26]: file is not a database"_s, u"open database"_s,
            notADatabase + u" is not a database"_s }));
}

TEST_F(IndexDatabase, FailedStatementWritesTheSQLiteMessageThenTheStatement)
{
    const QString sql = u"insert into NUO_MISSING values (1)"_s;
    EXPECT_FALSE(db_.ExecSQL(sql));
    EXPECT_EQ(Log(), (QStringList { u"SQLITE_ERROR[1]: no such table: NUO_MISSING"_s, sql }));

    // A statement that carries a secret is logged in the form its caller masked.
    GetTestEnvironment().ClearLog();
    const QString secret = u"update NUO_MISSING set META_VALUE='s3cret'"_s;
    EXPECT_FALSE(db_.ExecSQL(secret, u"update NUO_MISSING set META_VALUE='***'"_s));
    EXPECT_EQ(Log().size(), 2);
    EXPECT_FALSE(GetTestEnvironment().LogContains(u"s3cret"_s));

    // Success is the statement running, not a row changing.
    GetTestEnvironment().ClearLog();
    EXPECT_TRUE(db_.ExecSQL(FillSQL(u"update NUO_TAG_GROUP set TAG_GROUP_NAME=%s where TAG_GROUP_GUID=%s"_s,
        { SqlValue::Text(u"n"_s), SqlValue::Text(u"none"_s) })));
    EXPECT_TRUE(Log().isEmpty());
}

TEST(IndexBaseTemplates, FillTheirMarkersOnceAndKeepTheValueSlots)
{
    struct Case
    {
        QString made;
        QString expected;
    };
    const Case cases[] = {
        { IndexBase::FormatSelectSQL(u"NUO_TAG"_s, u"A, B"_s), u"select A, B from NUO_TAG"_s },
        { IndexBase::FormatSelectWhereSQL(u"NUO_META"_s, u"A"_s, u"META_NAME='%2%3' and META_KEY='%1'"_s),
            u"select A from NUO_META where META_NAME='%2%3' and META_KEY='%1'"_s },
        { IndexBase::FormatInsertSQL(u"NUO_TAG"_s, u"A, B"_s, u"%s, %d"_s),
            u"insert into NUO_TAG (A, B) values (%s, %d)"_s },
        { IndexBase::FormatUpdateSQL(u"NUO_TAG"_s, u"B=%s"_s, u"A"_s), u"update NUO_TAG set B=%s where A=%s"_s },
        { IndexBase::FormatDeleteSQL(u"NUO_TAG"_s, u"A"_s), u"delete from NUO_TAG where A=%s"_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.made, c.expected);
}

namespace {

// Another program holding the database: Python's sqlite3 takes an exclusive lock and commits
// after `holdSeconds`, or when a line arrives on its input when that is 0.
class ForeignLock final
{
public:
    ForeignLock(const QString& path, double holdSeconds)
    {
        process_.start(QStringLiteral(NUO_PYTHON),
            { u"-c"_s,
                u"import sqlite3, sys, time\n"
                u"c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                u"c.execute('BEGIN EXCLUSIVE')\n"
                u"print('locked', flush=True)\n"
                u"hold = float(sys.argv[2])\n"
                u"time.sleep(hold) if hold > 0 else sys.stdin.readline()\n"
                u"c.execute('COMMIT')\n"_s,
                path, QString::number(holdSeconds) });
        // Python starts slowly on a busy machine.
        locked_ = process_.waitForReadyRead(60000) && process_.readLine().trimmed() == "locked";
    }
    ~ForeignLock()
    {
        if (process_.state() == QProcess::Running)
            process_.write("\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    bool Locked() const { return locked_; }

private:
    QProcess process_;
    bool locked_ = false;
};

TagGroupRecord Group(const QString& guid)
{
    TagGroupRecord group;
    group.guid = guid;
    group.name = u"name of "_s + guid;
    return group;
}

} // namespace

TEST_F(IndexDatabase, WriteWaitsForTheOtherProgramsLockAndIsStoredAfterIt)
{
    QElapsedTimer waited;
    {
        ForeignLock lock(path_, 1.0);
        ASSERT_TRUE(lock.Locked());
        waited.start();
        EXPECT_TRUE(db_.InsertTagGroup(Group(u"after-lock"_s)));
    }
    EXPECT_GE(waited.elapsed(), 500);
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(PythonQuery(u"select TAG_GROUP_GUID from NUO_TAG_GROUP"_s),
        QJsonValue(QJsonArray { QJsonArray { u"after-lock"_s } }));
}

TEST_F(IndexDatabase, LockHeldPastTheTimeoutFailsWithTheSQLiteMessage)
{
    db_.SetBusyTimeout(300);
    ForeignLock lock(path_, 0);
    ASSERT_TRUE(lock.Locked());
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(db_.InsertTagGroup(Group(u"too-late"_s)));
    EXPECT_GE(waited.elapsed(), 250);
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], u"SQLITE_BUSY[5]: database is locked"_s);
    EXPECT_TRUE(log[1].startsWith(u"insert into NUO_TAG_GROUP "_s)) << log[1].toStdString();
    EXPECT_TRUE(log[1].contains(u"'too-late'"_s));
}

// The other program writing does not hold up an open or a read.
TEST_F(IndexDatabase, OpenAndReadsGoOnWhileTheOtherProgramWrites)
{
    ASSERT_TRUE(db_.InsertTagGroup(Group(u"before"_s)));
    db_.Close();
    IndexBase other;
    other.SetBusyTimeout(200);
    ForeignLock lock(path_, 0);
    ASSERT_TRUE(lock.Locked());
    ASSERT_TRUE(other.Open(path_, u"Deleted Items"_s));
    TagGroupRecord group;
    EXPECT_TRUE(other.TagGroupFromGuid(u"before"_s, group));
    EXPECT_TRUE(Log().isEmpty());
}

// What belongs together is stored together: a step that fails, or throws, leaves nothing of the
// transaction behind, and a transaction inside another keeps only its own steps whole.
TEST_F(IndexDatabase, TransactionsStoreTheirStepsWholeOrNotAtAll)
{
    auto groups = [&] { return PythonQuery(u"select TAG_GROUP_GUID from NUO_TAG_GROUP order by 1"_s); };
    EXPECT_FALSE(db_.RunInTransaction([&] { return db_.InsertTagGroup(Group(u"a"_s)) && false; }));
    EXPECT_THROW(db_.RunInTransaction([&]() -> bool {
        db_.InsertTagGroup(Group(u"b"_s));
        throw std::bad_alloc();
    }),
        std::bad_alloc);
    EXPECT_EQ(groups(), QJsonValue(QJsonArray {}));

    EXPECT_TRUE(db_.RunInTransaction([&] {
        const bool inner = db_.RunInTransaction([&] { return db_.InsertTagGroup(Group(u"inner"_s)) && false; });
        return !inner && db_.InsertTagGroup(Group(u"outer"_s))
            && db_.RunInTransaction([&] { return db_.InsertTagGroup(Group(u"kept"_s)); });
    }));
    EXPECT_EQ(groups(), QJsonValue(QJsonArray { QJsonArray { u"kept"_s }, QJsonArray { u"outer"_s } }));

    // Outside any transaction again: a statement stands alone and another program sees it at once.
    EXPECT_TRUE(db_.InsertTagGroup(Group(u"alone"_s)));
    EXPECT_EQ(groups().toArray().size(), 3);
}

// The write lock is taken before the first step, so a transaction that cannot have it stores none
// of its steps, and says so.
TEST_F(IndexDatabase, TransactionThatCannotTakeTheLockStoresNothing)
{
    db_.SetBusyTimeout(200);
    ForeignLock lock(path_, 0);
    ASSERT_TRUE(lock.Locked());
    bool ran = false;
    EXPECT_FALSE(db_.RunInTransaction([&] { return ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(Log(), (QStringList { u"SQLITE_BUSY[5]: database is locked"_s, u"BEGIN IMMEDIATE"_s }));
}
