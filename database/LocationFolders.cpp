#include "database/LocationFolders.h"

#include "database/IndexBase.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Every update writes the location column, whether or not it changed; only a new text is noted.
const QString kNoteStoredLocations
    = u"create temp table if not exists nuo_stored_location (LOCATION text primary key);"
      u"create temp trigger if not exists nuo_location_inserted after insert on NUO_DOCUMENT "
      u"begin insert or ignore into nuo_stored_location values (new.DOCUMENT_LOCATION); end;"
      u"create temp trigger if not exists nuo_location_moved after update of DOCUMENT_LOCATION on NUO_DOCUMENT "
      u"when new.DOCUMENT_LOCATION is not old.DOCUMENT_LOCATION "
      u"begin insert or ignore into nuo_stored_location values (new.DOCUMENT_LOCATION); end;"_s;

// Run for every document placed, so kept compiled like any template.
SqlStatement Compiled(const QString& sql)
{
    return SqlStatement(sql, {});
}

} // namespace

LocationFolders::LocationFolders(std::function<QString(const QString&)> folderOf)
    : folderOf_(std::move(folderOf))
{ }

bool LocationFolders::Attach(IndexBase& database)
{
    dataVersion_.clear();
    known_.clear();
    byFolder_.clear();
    subfolders_.clear();
    return database.ExecSQL(kNoteStoredLocations);
}

bool LocationFolders::LocationsIn(IndexBase& database, const QString& folder, StringArray& locations)
{
    if (!Refresh(database))
        return false;
    locations += byFolder_.value(folder);
    return true;
}

bool LocationFolders::SubfolderNames(IndexBase& database, const QString& folder, QSet<QString>& names)
{
    if (!Refresh(database))
        return false;
    names = subfolders_.value(folder);
    return true;
}

bool LocationFolders::Refresh(IndexBase& database)
{
    QString version;
    if (!database.SQLToString(Compiled(u"pragma data_version"_s), 0, version))
        return false;
    // A text this connection stored and then took back (a transaction rolled back) may stay
    // known: it only costs a lookup that finds no row.
    StringArray locations;
    if (version != dataVersion_) {
        // The stored texts are among all of them; the version is read first, so a write of the
        // other program that this read misses changes it again.
        if (!database.ExecSQL(Compiled(u"delete from nuo_stored_location"_s))
            || !database.SQLToStringList(u"select distinct DOCUMENT_LOCATION from NUO_DOCUMENT"_s, 0, locations))
            return false;
        known_.clear();
        byFolder_.clear();
        subfolders_.clear();
        dataVersion_ = version;
    } else if (!database.SQLToStringList(Compiled(u"select LOCATION from nuo_stored_location"_s), 0, locations)
        || (!locations.isEmpty() && !database.ExecSQL(Compiled(u"delete from nuo_stored_location"_s)))) {
        return false;
    }
    for (const QString& location : std::as_const(locations))
        Add(location);
    return true;
}

void LocationFolders::Add(const QString& location)
{
    if (known_.contains(location))
        return;
    known_.insert(location);
    const QString folder = folderOf_(location);
    if (folder.isEmpty())
        return;
    StringArray& locations = byFolder_[folder];
    locations.append(location);
    if (locations.size() > 1)
        return;
    // A new folder: each folder above it has the next name on the way down below it.
    for (qsizetype slash = folder.indexOf(u'/'); slash >= 0 && slash + 1 < folder.size();
         slash = folder.indexOf(u'/', slash + 1))
        subfolders_[folder.first(slash + 1)].insert(folder.sliced(slash + 1).section(u'/', 0, 0));
}
