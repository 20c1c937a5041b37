#include "database/IndexBase.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "common/TextFile.h"
#include "database/IndexTables.h"
#include "platform/AppPaths.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

IndexBase::~IndexBase()
{
    Close();
}

bool IndexBase::Open(const QString& databasePath, const QString& deletedItemsLocation)
{
    deletedItemsLocation_ = deletedItemsLocation;
    ForgetLastFailure();
    try {
        // The connection sets its journal and sync modes itself on every open.
        database_.Open(databasePath);
    } catch (const CppSQLite3Exception& exception) {
        return LogSQLException(exception, u"open database"_s);
    }
    for (const IndexTable* table : IndexTablesInOrder()) {
        if (!CheckTable(table->Name()))
            return false;
    }
    return KeepServerPartsOfLocalChanges();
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
    return ExecSQL(statement, statement);
}

bool IndexBase::ExecSQL(const SqlStatement& statement, const SqlStatement& loggedStatement)
{
    try {
        database_.ExecDML(statement);
        return true;
    } catch (const CppSQLite3Exception& exception) {
        return LogSQLException(exception, loggedStatement.Text());
    }
}

bool IndexBase::RunInTransaction(const std::function<bool()>& steps)
{
    const bool outermost = transactionDepth_ == 0;
    const QString savepoint = u"nuo_step_%1"_s.arg(transactionDepth_);
    // Run for every object, so kept compiled like any template.
    const auto run = [this](const QString& sql) { return ExecSQL(SqlStatement(sql, {})); };
    if (!run(outermost ? u"BEGIN IMMEDIATE"_s : u"SAVEPOINT "_s + savepoint))
        return false;
    const auto undo = [&] {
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
        --transactionDepth_;
        undo();
        throw;
    }
    --transactionDepth_;
    // A commit that fails (the other program still reading) leaves the transaction open.
    if (done && run(outermost ? u"COMMIT"_s : u"RELEASE "_s + savepoint))
        return true;
    undo();
    return false;
}

bool IndexBase::LogSQLException(const CppSQLite3Exception& exception, const QString& context)
{
    lastFailureCode_ = exception.ErrorCode();
    AppEnvironment* environment = GetAppEnvironment();
    environment->WriteLog(Utf8ToWide(exception.ErrorMessage()));
    environment->WriteLog(context);
    return false;
}

IndexBase::Failure IndexBase::LastFailure() const
{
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

bool IndexBase::CheckTable(const QString& table)
{
    try {
        if (database_.TableExists(table))
            return true;
    } catch (const CppSQLite3Exception& exception) {
        return LogSQLException(exception, FormatMessageText(u"check table %1"_s, table));
    }
    const QString path = ShippedFilePath(u"sql/"_s + table + u".sql"_s);
    QString sql;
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
    return FormatMessageText(u"update %1 set %2 where %3=%s"_s, table, assignments, keyColumn);
}

QString IndexBase::FormatDeleteSQL(const QString& table, const QString& keyColumn)
{
    return FormatMessageText(u"delete from %1 where %2=%s"_s, table, keyColumn);
}
