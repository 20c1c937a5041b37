#pragma once

#include <QHashFunctions>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class CppSQLite3StatementCache;

// Lets go of a statement: back to the cache it was lent from, or finalised when it has none.
struct StatementRelease
{
    CppSQLite3StatementCache* cache = nullptr;
    QString key;

    void operator()(sqlite3_stmt* statement) const noexcept;
};

using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementRelease>;

// The compiled statements of one connection, kept by their template so that a statement run again
// is not compiled again. A statement is lent out while it runs and comes back reset, its bindings
// cleared; a second use of a template while its statement is out (a query still being stepped)
// compiles one of its own, so no running statement is ever reset underneath its user.
class CppSQLite3StatementCache final
{
public:
    CppSQLite3StatementCache() = default;
    ~CppSQLite3StatementCache();
    CppSQLite3StatementCache(const CppSQLite3StatementCache&) = delete;
    CppSQLite3StatementCache& operator=(const CppSQLite3StatementCache&) = delete;

    // The kept statement of the template, or a new one from compile (which may throw); it comes
    // back here when the handle lets go.
    StatementHandle Take(const QString& statementTemplate, const std::function<sqlite3_stmt*()>& compile);
    // Finalises every kept statement and from now on keeps only statements of the connection
    // (none when null). Statements of another connection still lent out are finalised when they
    // come back.
    void Reset(sqlite3* db);

private:
    friend struct StatementRelease;

    struct Finalizer
    {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };

    void GiveBack(const QString& statementTemplate, sqlite3_stmt* statement) noexcept;

    sqlite3* db_ = nullptr;
    std::unordered_map<QString, std::unique_ptr<sqlite3_stmt, Finalizer>> kept_;
};
