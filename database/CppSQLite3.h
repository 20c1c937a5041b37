#pragma once

#include "database/CppSQLite3StatementCache.h"
#include "database/SqlStatement.h"
#include "database/SqlValueText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The code of the wrapper's own checks, beside SQLite's result codes.
inline constexpr int CPPSQLITE_ERROR = 1000;

// Every failure of SQLite and of the wrapper's checks. Thrown only by the wrapper and caught
// inside the index database, which logs ErrorMessage().
class CppSQLite3Exception final
{
public:
    // The message reads "<code name>[<code>]: <detail>"; the detail may be empty.
    CppSQLite3Exception(int errorCode, QByteArrayView detail, int systemError = 0);

    int ErrorCode() const { return errorCode_; }
    // The errno value of the system call that failed under it, 0 when none did or none is known:
    // SQLite's own code does not tell a full disk from a read-only one.
    int SystemError() const { return systemError_; }
    // UTF-8.
    const QByteArray& ErrorMessage() const { return errorMessage_; }
    // The detail alone: SQLite's own words, or the wrapper's.
    const QByteArray& Detail() const { return detail_; }
    // SQLite found a page it cannot read as what it should be.
    bool IsCorrupt() const;
    // SQLite does not take the file for a database.
    bool IsNotADatabase() const;

    static const char* GetErrorCodeName(int errorCode);

private:
    int errorCode_ = 0;
    int systemError_ = 0;
    QByteArray detail_;
    QByteArray errorMessage_;
};

// A forward-only cursor over one statement, standing on its current row until Eof(). The
// statement is let go (finalised, or reset and handed back to the connection's cache) when the
// query is destroyed, or at once when a step fails; from then on every operation throws
// "Null Virtual Machine pointer". The connection must outlive the query.
// Column indexes count from 0; a NULL column gives the caller's default.
class CppSQLite3Query final
{
public:
    CppSQLite3Query(CppSQLite3Query&&) noexcept = default;
    CppSQLite3Query& operator=(CppSQLite3Query&&) noexcept = default;
    ~CppSQLite3Query() = default;

    bool Eof() const;
    void NextRow();

    int GetIntField(int field, int nullValue = 0) const;
    qint64 GetInt64Field(int field, qint64 nullValue = 0) const;
    bool GetBoolField(int field, bool nullValue = false) const;
    QString GetStringField(int field, const QString& nullValue = {}) const;
    // A time text, read as the clock reading it names; an empty or NULL column gives the default
    // (unset unless given), never the time it was read. A text that is not a time text throws code
    // -1 with the parse message.
    QDateTime GetTimeField(int field, const QDateTime& nullValue = {}) const;
    // An RRGGBB text; an empty or NULL column gives the default.
    ColorRef GetColorField(int field, ColorRef nullValue = 0) const;

private:
    friend class CppSQLite3DB;

    CppSQLite3Query(sqlite3* db, StatementHandle statement, bool eof);

    void CheckVM() const;
    int NumFields() const;
    // Checks the statement and the index before SQLite is asked; gives SQLite's column type.
    int FieldDataType(int field) const;

    sqlite3* db_ = nullptr;
    StatementHandle vm_;
    bool eof_ = true;
    int numFields_ = 0;
};

// One connection to an SQLite file. Every statement is UTF-16 text handed to SQLite as UTF-8;
// values enter it bound to the slots of a template, or as literals made by StringToSQL,
// TimeToSQL and ColorToSQL. A template is compiled on its first run and kept until Close.
class CppSQLite3DB final
{
public:
    // Both programs share the database file: a statement that meets the other's lock waits this
    // long before it fails with SQLITE_BUSY.
    static constexpr int kDefaultBusyTimeoutMs = 60000;

    CppSQLite3DB() = default;
    ~CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

    // How long Open waits for the other program to let go of a file kept in the old rollback
    // journal before it leaves the switch to write-ahead logging for a later open.
    static constexpr int kJournalSwitchTimeoutMs = 2000;

    // What Open does where no database is yet: no file at the path, or an empty one, which SQLite
    // takes for a new database and writes a header into.
    enum class NewDatabase
    {
        Create,
        Refuse,
    };

    // Opens the file, sets the busy timeout and puts the file in write-ahead logging with
    // "synchronous=NORMAL": the other program reads while this one writes, and a power loss may
    // lose the last commits but never corrupts the file. A file the other program holds open in the
    // old mode stays in it for this connection, with full syncs. A failure leaves the connection
    // closed.
    void Open(const QString& path, NewDatabase newDatabase);
    // "wal" when the file is in write-ahead logging, else the name of its rollback journal mode.
    QString JournalMode();
    void Close();
    // Applies now when open, and to every later Open.
    void SetBusyTimeout(int milliseconds);

    // Runs every statement of literal SQL, or the one statement of a template with its values
    // bound; returns the number of rows the last one changed.
    int ExecDML(const SqlStatement& statement);
    // Prepares the first statement of literal SQL, or the statement of a template with its values
    // bound, and steps to its first row.
    CppSQLite3Query ExecQuery(const SqlStatement& statement);
    // The integer in the first column of the first row; 0 when that column is NULL.
    int ExecScalar(const QString& sql);
    bool TableExists(const QString& table);

    enum class CheckResult
    {
        Sound,
        Damaged,
        // Stopped at the time bound: nothing was found in the part checked.
        Unfinished,
    };
    // SQLite's quick check of the whole file: every page of every table and index is read and its
    // structure checked, not the indexes' agreement with their tables. Damaged gives the first
    // finding. A check still running at the bound is stopped.
    CheckResult QuickCheck(std::chrono::milliseconds bound, QString& finding);

private:
    struct ConnectionCloser
    {
        void operator()(sqlite3* db) const noexcept;
    };

    // Whether a statement that does not compile throws with SQLite's message or with its code only.
    enum class CompileFailure
    {
        CodeOnly,
        WithMessage,
    };

    void CheckDB() const;
    sqlite3_stmt* Compile(const QByteArray& sql, CompileFailure failure);
    // The template's statement, kept or compiled, with the values bound.
    StatementHandle Prepare(const SqlStatement& statement, CompileFailure failure);
    void UseWriteAheadLog();

    std::unique_ptr<sqlite3, ConnectionCloser> db_;
    CppSQLite3StatementCache statements_;
    int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
};
