/*
 * Lends compiled statements out by template and takes them back. Take removes a kept statement
 * from the map, or compiles a new one, and wraps it in a handle whose deleter either returns it
 * through GiveBack or finalises it. GiveBack resets the statement and clears its bindings before
 * deciding whether to keep it.
 */
#include "database/CppSQLite3StatementCache.h"

#include <sqlite3.h>

void StatementRelease::operator()(sqlite3_stmt* statement) const noexcept
{
    if (cache)
        cache->GiveBack(key, statement);
    else
        sqlite3_finalize(statement);
}

void CppSQLite3StatementCache::Finalizer::operator()(sqlite3_stmt* statement) const noexcept
{
    sqlite3_finalize(statement);
}

CppSQLite3StatementCache::~CppSQLite3StatementCache()
{
    Reset(nullptr);
}

StatementHandle CppSQLite3StatementCache::Take(
    const QString& statementTemplate, const std::function<sqlite3_stmt*()>& compile)
{
    const auto kept = kept_.find(statementTemplate);
    sqlite3_stmt* statement = nullptr;
    if (kept != kept_.end()) {
        statement = kept->second.release();
        kept_.erase(kept);
    } else {
        statement = compile();
    }
    return StatementHandle(statement, StatementRelease { this, statementTemplate });
}

void CppSQLite3StatementCache::Reset(sqlite3* db)
{
    kept_.clear();
    db_ = db;
}

void CppSQLite3StatementCache::GiveBack(const QString& statementTemplate, sqlite3_stmt* statement) noexcept
{
    // The reset ends the statement's read of the file at once; its result repeats the failure
    // the statement's user has already been told of.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // A statement compiled on a connection that has since been closed or replaced is finalised,
    // not kept. So is a second copy of a template compiled while the first was lent out, because
    // the map holds one statement per template.
    if (sqlite3_db_handle(statement) != db_ || kept_.contains(statementTemplate)) {
        sqlite3_finalize(statement);
        return;
    }
    kept_.emplace(statementTemplate, statement);
}
