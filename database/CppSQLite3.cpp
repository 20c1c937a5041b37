#include "database/CppSQLite3.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void ThrowWrapperError(const char* detail)
{
    throw CppSQLite3Exception(CPPSQLITE_ERROR, detail);
}

// The connection's message for the failure just reported; copied before anything else runs.
QByteArray ErrorText(sqlite3* db)
{
    return QByteArray(sqlite3_errmsg(db));
}

// The failure just reported on the connection, with its message and the errno under it.
CppSQLite3Exception ConnectionError(int result, sqlite3* db, QByteArrayView message)
{
    return CppSQLite3Exception(result, message, db ? sqlite3_system_errno(db) : 0);
}
CppSQLite3Exception ConnectionError(int result, sqlite3* db)
{
    return ConnectionError(result, db, ErrorText(db));
}

QDateTime StringToTimeOrThrow(const QString& text)
{
    QDateTime time;
    QString message;
    if (!StringToTime(text, time, message))
        throw CppSQLite3Exception(-1, WideToUtf8(message));
    return time;
}

struct ErrorTextFree
{
    void operator()(char* text) const noexcept { sqlite3_free(text); }
};

// Keeps the first column of the first row a statement gives.
int TakeFirstValue(void* data, int columns, char** values, char**)
{
    auto* value = static_cast<QString*>(data);
    if (value->isNull() && columns > 0 && values[0])
        *value = Utf8ToWide(values[0]);
    return SQLITE_OK;
}

// Runs every statement of the text, failing with SQLite's message; the first value the
// statements give goes to firstValue when given.
void Exec(sqlite3* db, const QString& sql, QString* firstValue)
{
    char* error = nullptr;
    const int result
        = sqlite3_exec(db, WideToUtf8(sql).constData(), firstValue ? TakeFirstValue : nullptr, firstValue, &error);
    const std::unique_ptr<char, ErrorTextFree> errorOwner(error);
    if (result != SQLITE_OK)
        throw ConnectionError(result, db, error ? QByteArrayView(error) : QByteArrayView());
}

// Binds the values to the statement's parameters in order. A text is bound as the UTF-8 its
// literal would have been in the statement's text, so both forms store the same.
void BindValues(sqlite3* db, sqlite3_stmt* statement, std::span<const SqlValue> values)
{
    if (sqlite3_bind_parameter_count(statement) != static_cast<int>(values.size()))
        ThrowWrapperError("Values do not match the statement's slots");
    int parameter = 0;
    for (const SqlValue& value : values) {
        ++parameter;
        int result = SQLITE_OK;
        switch (value.BoundType()) {
        case SqlValue::Type::Text: {
            const QByteArray utf8 = WideToUtf8(value.BoundText());
            result = sqlite3_bind_text64(statement, parameter, utf8.constData(),
                static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case SqlValue::Type::Integer:
            result = sqlite3_bind_int64(statement, parameter, value.BoundInteger());
            break;
        case SqlValue::Type::Null:
            result = sqlite3_bind_null(statement, parameter);
            break;
        }
        if (result != SQLITE_OK)
            throw ConnectionError(result, db);
    }
}

} // namespace

CppSQLite3Exception::CppSQLite3Exception(int errorCode, QByteArrayView detail, int systemError)
    : errorCode_(errorCode)
    , systemError_(systemError)
    , detail_(detail.toByteArray())
{
    errorMessage_ = QByteArray(GetErrorCodeName(errorCode)) + '[' + QByteArray::number(errorCode) + "]: ";
    errorMessage_.append(detail);
}

bool CppSQLite3Exception::IsCorrupt() const
{
    return (errorCode_ & 0xff) == SQLITE_CORRUPT;
}

bool CppSQLite3Exception::IsNotADatabase() const
{
    return (errorCode_ & 0xff) == SQLITE_NOTADB;
}

const char* CppSQLite3Exception::GetErrorCodeName(int errorCode)
{
    switch (errorCode) {
    case SQLITE_OK:
        return "SQLITE_OK";
    case SQLITE_ERROR:
        return "SQLITE_ERROR";
    case SQLITE_INTERNAL:
        return "SQLITE_INTERNAL";
    case SQLITE_PERM:
        return "SQLITE_PERM";
    case SQLITE_ABORT:
        return "SQLITE_ABORT";
    case SQLITE_BUSY:
        return "SQLITE_BUSY";
    case SQLITE_LOCKED:
        return "SQLITE_LOCKED";
    case SQLITE_NOMEM:
        return "SQLITE_NOMEM";
    case SQLITE_READONLY:
        return "SQLITE_READONLY";
    case SQLITE_INTERRUPT:
        return "SQLITE_INTERRUPT";
    case SQLITE_IOERR:
        return "SQLITE_IOERR";
    case SQLITE_CORRUPT:
        return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND:
        return "SQLITE_NOTFOUND";
    case SQLITE_FULL:
        return "SQLITE_FULL";
    case SQLITE_CANTOPEN:
        return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL:
        return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY:
        return "SQLITE_EMPTY";
    case SQLITE_SCHEMA:
        return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG:
        return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT:
        return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH:
        return "SQLITE_MISMATCH";
    case SQLITE_MISUSE:
        return "SQLITE_MISUSE";
    case SQLITE_NOLFS:
        return "SQLITE_NOLFS";
    case SQLITE_AUTH:
        return "SQLITE_AUTH";
    case SQLITE_FORMAT:
        return "SQLITE_FORMAT";
    case SQLITE_RANGE:
        return "SQLITE_RANGE";
    case SQLITE_ROW:
        return "SQLITE_ROW";
    case SQLITE_DONE:
        return "SQLITE_DONE";
    case CPPSQLITE_ERROR:
        return "CPPSQLITE_ERROR";
    default:
        return "UNKNOWN_ERROR";
    }
}

CppSQLite3Query::CppSQLite3Query(sqlite3* db, StatementHandle statement, bool eof)
    : db_(db)
    , vm_(std::move(statement))
    , eof_(eof)
    , numFields_(sqlite3_column_count(vm_.get()))
{ }

void CppSQLite3Query::CheckVM() const
{
    if (!vm_)
        ThrowWrapperError("Null Virtual Machine pointer");
}

bool CppSQLite3Query::Eof() const
{
    CheckVM();
    return eof_;
}

void CppSQLite3Query::NextRow()
{
    CheckVM();
    const int result = sqlite3_step(vm_.get());
    if (result == SQLITE_DONE) {
        eof_ = true;
    } else if (result != SQLITE_ROW) {
        const CppSQLite3Exception error = ConnectionError(result, db_);
        vm_.reset();
        throw error;
    }
}

int CppSQLite3Query::NumFields() const
{
    CheckVM();
    return numFields_;
}

int CppSQLite3Query::FieldDataType(int field) const
{
    CheckVM();
    if (field < 0 || field >= numFields_)
        ThrowWrapperError("Invalid field index requested");
    return sqlite3_column_type(vm_.get(), field);
}

int CppSQLite3Query::GetIntField(int field, int nullValue) const
{
    if (FieldDataType(field) == SQLITE_NULL)
        return nullValue;
    return sqlite3_column_int(vm_.get(), field);
}

qint64 CppSQLite3Query::GetInt64Field(int field, qint64 nullValue) const
{
    if (FieldDataType(field) == SQLITE_NULL)
        return nullValue;
    return sqlite3_column_int64(vm_.get(), field);
}

bool CppSQLite3Query::GetBoolField(int field, bool nullValue) const
{
    return GetIntField(field, nullValue ? 1 : 0) != 0;
}

QString CppSQLite3Query::GetStringField(int field, const QString& nullValue) const
{
    if (FieldDataType(field) == SQLITE_NULL)
        return nullValue;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(vm_.get(), field));
    return Utf8ToWide(QByteArrayView(text, sqlite3_column_bytes(vm_.get(), field)));
}

QDateTime CppSQLite3Query::GetTimeField(int field, const QDateTime& nullValue) const
{
    const QString text = GetStringField(field);
    if (text.isEmpty())
        return nullValue;
    return StringToTimeOrThrow(text);
}

ColorRef CppSQLite3Query::GetColorField(int field, ColorRef nullValue) const
{
    const QString text = GetStringField(field);
    if (text.isEmpty())
        return nullValue;
    return StringToColor(text);
}

void CppSQLite3DB::ConnectionCloser::operator()(sqlite3* db) const noexcept
{
    // A query still alive keeps the connection until its statement is finalised.
    sqlite3_close_v2(db);
}

CppSQLite3DB::~CppSQLite3DB()
{
    Close();
}

void CppSQLite3DB::Open(const QString& path, NewDatabase newDatabase)
{
    Close();
    sqlite3* handle = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (newDatabase == NewDatabase::Create ? SQLITE_OPEN_CREATE : 0);
    const int result = sqlite3_open_v2(WideToUtf8(path).constData(), &handle, flags, nullptr);
    db_.reset(handle);
    statements_.Reset(handle);
    if (result != SQLITE_OK) {
        const CppSQLite3Exception error
            = handle ? ConnectionError(result, handle) : CppSQLite3Exception(result, QByteArrayView());
        Close();
        throw error;
    }
    try {
        SetBusyTimeout(busyTimeoutMs_);
        // Before anything is written: an empty file is no database yet.
        if (newDatabase == NewDatabase::Refuse) {
            QString pages;
            Exec(db_.get(), u"PRAGMA page_count"_s, &pages);
            if (pages.toLongLong() == 0)
                throw CppSQLite3Exception(SQLITE_NOTADB, "the file is empty");
        }
        UseWriteAheadLog();
    } catch (const CppSQLite3Exception&) {
        Close();
        throw;
    }
}

QString CppSQLite3DB::JournalMode()
{
    CheckDB();
    QString mode;
    Exec(db_.get(), u"PRAGMA journal_mode"_s, &mode);
    return mode.toLower();
}

// The mode is kept in the file, so only the first open switches it. Switching needs the file to
// itself: while the other program has it open in the old mode it is busy, and waiting the full
// busy timeout would hold up the start for nothing, since the next open switches just as well.
void CppSQLite3DB::UseWriteAheadLog()
{
    QString mode = JournalMode();
    if (mode != u"wal"_s) {
        sqlite3_busy_timeout(db_.get(), kJournalSwitchTimeoutMs);
        try {
            mode.clear();
            Exec(db_.get(), u"PRAGMA journal_mode=WAL"_s, &mode);
            mode = mode.toLower();
        } catch (const CppSQLite3Exception& exception) {
            if (exception.ErrorCode() != SQLITE_BUSY && exception.ErrorCode() != SQLITE_LOCKED)
                throw;
        }
        sqlite3_busy_timeout(db_.get(), busyTimeoutMs_);
    }
    // NORMAL syncs the log only at checkpoints, which write-ahead logging makes safe; a rollback
    // journal keeps SQLite's full syncs.
    if (mode == u"wal"_s)
        ExecDML(u"PRAGMA synchronous=NORMAL"_s);
}

void CppSQLite3DB::Close()
{
    statements_.Reset(nullptr);
    db_.reset();
}

void CppSQLite3DB::SetBusyTimeout(int milliseconds)
{
    busyTimeoutMs_ = milliseconds;
    if (db_)
        sqlite3_busy_timeout(db_.get(), milliseconds);
}

void CppSQLite3DB::CheckDB() const
{
    if (!db_)
        ThrowWrapperError("Database not open");
}

int CppSQLite3DB::ExecDML(const SqlStatement& statement)
{
    CheckDB();
    if (!statement.IsBound()) {
        Exec(db_.get(), statement.Template(), nullptr);
        return sqlite3_changes(db_.get());
    }
    // Failures read as sqlite3_exec reports them for literal SQL.
    const StatementHandle handle = Prepare(statement, CompileFailure::WithMessage);
    int result = SQLITE_ROW;
    while (result == SQLITE_ROW)
        result = sqlite3_step(handle.get());
    if (result != SQLITE_DONE)
        throw ConnectionError(result, db_.get());
    return sqlite3_changes(db_.get());
}

sqlite3_stmt* CppSQLite3DB::Compile(const QByteArray& sql, CompileFailure failure)
{
    CheckDB();
    sqlite3_stmt* statement = nullptr;
    const int result
        = sqlite3_prepare_v2(db_.get(), sql.constData(), static_cast<int>(sql.size()) + 1, &statement, nullptr);
    if (result != SQLITE_OK)
        throw ConnectionError(
            result, db_.get(), failure == CompileFailure::WithMessage ? ErrorText(db_.get()) : QByteArray());
    // A text without a statement (empty, or only comments) compiles to nothing.
    if (!statement)
        ThrowWrapperError("Null Virtual Machine pointer");
    return statement;
}

StatementHandle CppSQLite3DB::Prepare(const SqlStatement& statement, CompileFailure failure)
{
    StatementHandle handle = statements_.Take(
        statement.Template(), [&] { return Compile(WideToUtf8(ParameterSQL(statement.Template())), failure); });
    BindValues(db_.get(), handle.get(), statement.Values());
    return handle;
}

CppSQLite3Query CppSQLite3DB::ExecQuery(const SqlStatement& statement)
{
    CheckDB();
    StatementHandle handle = statement.IsBound()
        ? Prepare(statement, CompileFailure::CodeOnly)
        : StatementHandle(Compile(WideToUtf8(statement.Template()), CompileFailure::CodeOnly));
    const int result = sqlite3_step(handle.get());
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        throw ConnectionError(result, db_.get());
    return CppSQLite3Query(db_.get(), std::move(handle), result == SQLITE_DONE);
}

int CppSQLite3DB::ExecScalar(const QString& sql)
{
    const CppSQLite3Query query = ExecQuery(sql);
    if (query.Eof() || query.NumFields() < 1)
        ThrowWrapperError("Invalid scalar query");
    return query.GetIntField(0, 0);
}

bool CppSQLite3DB::TableExists(const QString& table)
{
    return ExecScalar(u"select count(*) from sqlite_master where type='table' and name="_s + StringToSQL(table)) > 0;
}

namespace {

// Interrupts the connection's statements once the bound has passed, from a thread of its own: the
// bulk of a check is one step of its statement, which SQLite interrupts only so.
class Watchdog final
{
public:
    Watchdog(sqlite3* db, std::chrono::milliseconds bound)
        : thread_([this, db, bound] {
            std::unique_lock lock(mutex_);
            if (!ended_.wait_for(lock, bound, [this] { return done_; })) {
                fired_ = true;
                sqlite3_interrupt(db);
            }
        })
    { }
    ~Watchdog() { Stop(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Once this returns, nothing more is interrupted; true when something was.
    bool Stop()
    {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        if (thread_.joinable())
            thread_.join();
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

} // namespace

CppSQLite3DB::CheckResult CppSQLite3DB::QuickCheck(std::chrono::milliseconds bound, QString& finding)
{
    CheckDB();
    Watchdog watchdog(db_.get(), bound);
    try {
        // One finding is enough to refuse the file, and ends the check at once. Its text may begin
        // with a line that names the database it is in.
        const CppSQLite3Query result = ExecQuery(u"PRAGMA quick_check(1)"_s);
        const QStringList lines = result.Eof() ? QStringList() : result.GetStringField(0).split(u'\n');
        const auto found = std::ranges::find_if(lines, [](const QString& line) { return !line.startsWith(u"*** "_s); });
        finding = found == lines.end() ? QString() : *found;
    } catch (const CppSQLite3Exception&) {
        if (watchdog.Stop())
            return CheckResult::Unfinished;
        throw;
    }
    // A check cut short may report the pages it had no time to reach.
    if (watchdog.Stop())
        return CheckResult::Unfinished;
    if (finding.compare(u"ok"_s, Qt::CaseInsensitive) == 0)
        return CheckResult::Sound;
    if (finding.isEmpty())
        finding = u"the quick check gave no result"_s;
    return CheckResult::Damaged;
}
