/*
 * Opens, creates and guards the SQLite index file, and runs statements and transactions on its
 * single connection. Open checks the path before SQLite sees it, then the tables, then a
 * time-bounded quick check, then KeepServerPartsOfLocalChanges. Every refusal goes through Refuse,
 * which closes the connection and keeps the fault. Create builds the file under a temporary name
 * beside the target, moves it into place without replacing anything, and then calls Open.
 * Statement failures pass through LogSQLException, which stores the code and disk problem that
 * LastFailure maps and can set the fault. RunInTransaction nests by depth: BEGIN IMMEDIATE for the
 * outermost call, a named savepoint inside.
 */
#include "database/IndexBase.h"

#include "common/AppEnvironment.h"
#include "common/FileNames.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/TextFile.h"
#include "database/IndexTables.h"
#include "platform/AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// What is at the path, before SQLite sees it: SQLite takes an empty file, or no file at all, for a
// new database and writes one there.
IndexProblem ProblemBeforeOpening(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return IndexProblem::Missing;
    // A folder at the path is NotAFile here, before its size is ever read.
    if (!file.isFile())
        return IndexProblem::NotAFile;
    if (file.size() == 0)
        return IndexProblem::Empty;
    return IndexProblem::None;
}

DiskProblem DiskProblemOf(const CppSQLite3Exception& exception, const QString& path)
{
    return DiskProblemOfSqliteError(exception.ErrorCode(), exception.SystemError(), path);
}

// A sound file on a full or read-only disk fails as an unreadable one would: the disk tells them apart.
IndexProblem ProblemOf(const CppSQLite3Exception& exception, const QString& path)
{
    // SQLite's own verdicts on the file come first; only then is the disk asked, and Unreadable is
    // whatever is left.
    if (exception.IsNotADatabase())
        return IndexProblem::NotADatabase;
    if (exception.IsCorrupt())
        return IndexProblem::Damaged;
    if (const IndexProblem disk = IndexProblemOfDisk(DiskProblemOf(exception, path)); disk != IndexProblem::None)
        return disk;
    return IndexProblem::Unreadable;
}

} // namespace

IndexBase::~IndexBase()
{
    Close();
}

bool IndexBase::Open(const QString& databasePath, const QString& deletedItemsLocation)
{
    // The fault and failure fields are reset along with the connection, so Refuse sees any fault
    // as new and logs it again on every Open.
    Close();
    databasePath_ = databasePath;
    deletedItemsLocation_ = deletedItemsLocation;
    ForgetLastFailure();
    fault_ = {};
    // A zero-byte file stops here as Empty, before SQLite could take it for a new database and
    // write into it.
    if (const IndexProblem problem = ProblemBeforeOpening(databasePath); problem != IndexProblem::None)
        return Refuse({ problem, databasePath, {} });
    try {
        // The connection sets its journal and sync modes itself on every open.
        database_.Open(databasePath, CppSQLite3DB::NewDatabase::Refuse);
        // A table made afresh here would hide what the missing one held, and the sync would never
        // bring it again: the versions kept in META say it is here.
        for (const IndexTable* table : IndexTablesInOrder()) {
            if (!database_.TableExists(table->Name())) {
                return Refuse({ IndexProblem::Damaged, databasePath,
                    FormatMessageText(u"the table %1 is missing"_s, table->Name()) });
            }
        }
        QString finding;
        // An Unfinished check is only logged and the open goes on; only damage it found refuses
        // the index.
        switch (database_.QuickCheck(kOpenCheckBound, finding)) {
        case CppSQLite3DB::CheckResult::Sound:
            break;
        case CppSQLite3DB::CheckResult::Damaged:
            return Refuse({ IndexProblem::Damaged, databasePath, finding });
        case CppSQLite3DB::CheckResult::Unfinished:
            GetAppEnvironment()->WriteLog(
                FormatMessageText(u"The check of %1 stopped after %2 ms: the rest of it is not checked"_s, databasePath,
                    QString::number(kOpenCheckBound.count())));
            break;
        }
    } catch (const CppSQLite3Exception& exception) {
        LogSQLException(exception, u"open database"_s);
        return Refuse({ ProblemOf(exception, databasePath), databasePath, Utf8ToWide(exception.Detail()) });
    }
    // fault_ was cleared at the start of this Open, so a fault here came from
    // KeepServerPartsOfLocalChanges. A disk problem it met comes next, and only then are the
    // tables blamed.
    if (!KeepServerPartsOfLocalChanges()) {
        if (fault_.problem != IndexProblem::None)
            return Refuse(fault_);
        if (const IndexProblem disk = IndexProblemOfDisk(lastDiskProblem_); disk != IndexProblem::None)
            return Refuse({ disk, databasePath, {} });
        return Refuse({ IndexProblem::Damaged, databasePath, u"its tables are not those of an index"_s });
    }
    return true;
}

bool IndexBase::Create(const QString& databasePath, const QString& deletedItemsLocation)
{
    Close();
    databasePath_ = databasePath;
    // deletedItemsLocation_ is set by the Open at the end, not here.
    fault_ = {};
    AppEnvironment* environment = GetAppEnvironment();
    // Anything already at the path fails the create, so nothing there is ever replaced.
    if (IsTakenPath(databasePath)) {
        environment->WriteLog(FormatMessageText(u"Failed to create database: %1 is there already"_s, databasePath));
        return false;
    }
    QString madePath;
    {
        // Owner-only, as SQLite then makes its journal too. Its own descriptor is closed before
        // SQLite opens the file: closing it later would drop the locks SQLite holds on the file.
        QTemporaryFile file(databasePath + u".new-XXXXXX"_s);
        // The XXXXXX in the template becomes a unique suffix, so two creates beside the same path
        // do not collide.
        if (!file.open()) {
            environment->WriteLog(
                FormatMessageText(u"Failed to create database: %1: %2"_s, file.fileTemplate(), file.errorString()));
            return false;
        }
        // Keeps the file after the block ends; leaving the block closes Qt's descriptor before
        // SQLite opens the file.
        file.setAutoRemove(false);
        madePath = file.fileName();
    }
    bool made = false;
    try {
        database_.Open(madePath, CppSQLite3DB::NewDatabase::Create);
        // all_of stops at the first table that fails, so later tables are not tried and made stays
        // false.
        made = std::ranges::all_of(
            IndexTablesInOrder(), [this](const IndexTable* table) { return CreateTable(table->Name()); });
    } catch (const CppSQLite3Exception& exception) {
        WriteExceptionLines(exception, u"create database"_s);
    }
    // The last connection to go takes the write-ahead log into the file; one left behind would
    // hold part of the new index.
    database_.Close();
    // If the tables failed, a -wal file outlived the close, or the move failed, the temporary file
    // and its side files are removed. For a temporary x.db.new-ab12cd, that also removes
    // x.db.new-ab12cd-wal, -shm and -journal.
    if (!made || IsTakenPath(madePath + u"-wal"_s) || !MoveFileNoReplace(madePath, databasePath)) {
        for (const QString& suffix : { u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s })
            QFile::remove(madePath + suffix);
        return false;
    }
    return Open(databasePath, deletedItemsLocation);
}

bool IndexBase::Refuse(const IndexFault& fault)
{
    database_.Close();
    // Only a fault that differs from the kept one is logged, so repeated refusals for one cause
    // write one line.
    if (fault_ != fault) {
        fault_ = fault;
        GetAppEnvironment()->WriteLog(DescribeIndexFault(fault));
    }
    return false;
}

void IndexBase::Close()
{
    database_.Close();
}

void IndexBase::SetBusyTimeout(int milliseconds)
{
    database_.SetBusyTimeout(milliseconds);
}

bool IndexBase::ExecSQL(const SqlStatement& statement)
{
    // The statement itself is what gets logged on failure.
    return ExecSQL(statement, statement);
}

bool IndexBase::ExecSQL(const SqlStatement& statement, const SqlStatement& loggedStatement)
{
    try {
        database_.ExecDML(statement);
        return true;
    } catch (const CppSQLite3Exception& exception) {
        // LogSQLException always returns false, so every failure here yields false.
        return LogSQLException(exception, loggedStatement.Text());
    }
}

bool IndexBase::RunInTransaction(const std::function<bool()>& steps)
{
    const bool outermost = transactionDepth_ == 0;
    // The name comes from the depth before it rises: a call nested once uses nuo_step_1, a call
    // nested twice uses nuo_step_2. Each level therefore rolls back only its own savepoint.
    const QString savepoint = u"nuo_step_%1"_s.arg(transactionDepth_);
    // Run for every object, so kept compiled like any template.
    const auto run = [this](const QString& sql) { return ExecSQL(SqlStatement(sql, {})); };
    if (!run(outermost ? u"BEGIN IMMEDIATE"_s : u"SAVEPOINT "_s + savepoint))
        return false;
    // ROLLBACK TO leaves the savepoint on SQLite's stack, so RELEASE follows to drop it, but only
    // once the rollback has worked.
    const auto undo = [&] {
        ++rollbacks_;
        if (outermost)
            run(u"ROLLBACK"_s);
        else if (run(u"ROLLBACK TO "_s + savepoint))
            run(u"RELEASE "_s + savepoint);
    };
    ++transactionDepth_;
    bool done = false;
    try {
        done = steps();
    } catch (...) {
        // The depth is restored and the steps undone before the exception goes on, so the caller's
        // level still matches what SQLite holds.
        --transactionDepth_;
        undo();
        throw;
    }
    --transactionDepth_;
    // A commit that fails (the other program still reading) leaves the transaction open.
    if (done && run(outermost ? u"COMMIT"_s : u"RELEASE "_s + savepoint))
        return true;
    // Undo also ends a transaction whose commit failed, rather than leaving it open.
    undo();
    return false;
}

bool IndexBase::LogSQLException(const CppSQLite3Exception& exception, const QString& context)
{
    // Kept for LastFailure until ForgetLastFailure or the next failure overwrites them.
    lastFailureCode_ = exception.ErrorCode();
    lastDiskProblem_ = DiskProblemOf(exception, databasePath_);
    WriteExceptionLines(exception, context);
    // Not the file's fault: nothing stops the index being used once the disk takes writes again.
    if (lastDiskProblem_ != DiskProblem::None) {
        NoteDiskProblem(lastDiskProblem_);
        GetAppEnvironment()->WriteLog(
            FormatMessageText(u"%1 cannot be written: %2"_s, databasePath_, DiskProblemText(lastDiskProblem_)));
        return false;
    }
    // Only the first damage is kept, and Unreadable (a failure with no verdict on the file) never
    // becomes a fault.
    if (const IndexProblem problem = ProblemOf(exception, databasePath_);
        fault_.problem == IndexProblem::None && problem != IndexProblem::Unreadable) {
        fault_ = { problem, databasePath_, Utf8ToWide(exception.Detail()) };
        GetAppEnvironment()->WriteLog(DescribeIndexFault(fault_));
    }
    return false;
}

void IndexBase::WriteExceptionLines(const CppSQLite3Exception& exception, const QString& context)
{
    AppEnvironment* environment = GetAppEnvironment();
    environment->WriteLog(Utf8ToWide(exception.ErrorMessage()));
    environment->WriteLog(context);
}

IndexBase::Failure IndexBase::LastFailure() const
{
    // The disk problem wins over the code: a full disk reported under another SQLite code still
    // reads DiskFull. The code decides otherwise; for example, SQLITE_LOCKED gives Busy and
    // SQLITE_CANTOPEN gives ReadOnly.
    switch (lastDiskProblem_) {
    case DiskProblem::None:
        break;
    case DiskProblem::Full:
        return Failure::DiskFull;
    case DiskProblem::ReadOnly:
        return Failure::ReadOnlyDisk;
    }
    switch (lastFailureCode_) {
    case 0:
        return Failure::None;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Failure::Busy;
    case SQLITE_FULL:
        return Failure::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return Failure::ReadOnly;
    default:
        return Failure::Other;
    }
}

bool IndexBase::CreateTable(const QString& table)
{
    const QString path = ShippedFilePath(u"sql/"_s + table + u".sql"_s);
    QString sql;
    // A definition file that cannot be found or read fails the table without a log line, unlike a
    // failing statement.
    if (path.isEmpty() || !LoadTextFile(path, sql))
        return false;
    return ExecSQL(sql);
}

QString IndexBase::FormatSelectSQL(const QString& table, const QString& columns)
{
    return FormatMessageText(u"select %1 from %2"_s, columns, table);
}

QString IndexBase::FormatSelectWhereSQL(const QString& table, const QString& columns, const QString& condition)
{
    return FormatMessageText(u"select %1 from %2 where %3"_s, columns, table, condition);
}

QString IndexBase::FormatInsertSQL(const QString& table, const QString& columns, const QString& valueSlots)
{
    return FormatMessageText(u"insert into %1 (%2) values (%3)"_s, table, columns, valueSlots);
}

QString IndexBase::FormatUpdateSQL(const QString& table, const QString& assignments, const QString& keyColumn)
{
    // Only the %1–%3 markers are filled; the trailing %s stays for FillSQL. With table t,
    // assignments a=%s and key k, the result is "update t set a=%s where k=%s".
    return FormatMessageText(u"update %1 set %2 where %3=%s"_s, table, assignments, keyColumn);
}

QString IndexBase::FormatDeleteSQL(const QString& table, const QString& keyColumn)
{
    return FormatMessageText(u"delete from %1 where %2=%s"_s, table, keyColumn);
}
