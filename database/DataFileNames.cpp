/*
 * Keeps, for each folder on disk, the data file names and attachments folder names of the stored
 * documents. A folder is loaded when it is first asked for; after that, only the documents noted
 * by the connection's temporary triggers are updated. FilesIn runs Refresh before any lookup.
 * Refresh either drops what is known or reads the rows of each noted GUID again. Add and Forget
 * keep folders_ and placesOf_ in step, so that a document's old names can be removed by its GUID
 * alone. Attach creates the note table and triggers that Refresh queries, so it must run on each
 * new connection first.
 */
#include "database/DataFileNames.h"

#include "database/AccountFileNames.h"
#include "database/IndexBase.h"
#include "database/LocationFolders.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Every update writes the name and location columns, whether or not they changed; only a change is
// noted. A row without a GUID is noted as NULL.
const QString kNoteNamedDocuments
    = u"create temp table if not exists nuo_named_document (GUID text unique);"
      u"create temp trigger if not exists nuo_document_named after insert on NUO_DOCUMENT "
      u"begin insert or ignore into nuo_named_document values (new.DOCUMENT_GUID); end;"
      u"create temp trigger if not exists nuo_document_renamed "
      u"after update of DOCUMENT_GUID, DOCUMENT_LOCATION, DOCUMENT_NAME on NUO_DOCUMENT "
      u"when new.DOCUMENT_GUID is not old.DOCUMENT_GUID or new.DOCUMENT_LOCATION is not old.DOCUMENT_LOCATION "
      u"or new.DOCUMENT_NAME is not old.DOCUMENT_NAME "
      u"begin insert or ignore into nuo_named_document values (old.DOCUMENT_GUID); "
      u"insert or ignore into nuo_named_document values (new.DOCUMENT_GUID); end;"
      u"create temp trigger if not exists nuo_document_unnamed after delete on NUO_DOCUMENT "
      u"begin insert or ignore into nuo_named_document values (old.DOCUMENT_GUID); end;"_s;

// Run for every document placed, so kept compiled like any template.
SqlStatement Compiled(const QString& sql)
{
    return SqlStatement(sql, {});
}

// Walks every entry stored under the name. With an empty exceptGuid, any entry counts; otherwise
// only an entry with another GUID counts. Example: "a.txt" held by {A} with exceptGuid A gives
// false; held by {A, B}, it gives true.
bool HasOtherThan(const QMultiHash<QString, QString>& names, const QString& name, const QString& exceptGuid)
{
    for (auto it = names.constFind(name); it != names.cend() && it.key() == name; ++it) {
        if (exceptGuid.isEmpty() || it.value() != exceptGuid)
            return true;
    }
    return false;
}

} // namespace

bool FolderDataFiles::HasDataFile(const QString& name, const QString& exceptGuid) const
{
    return HasOtherThan(dataFiles, name, exceptGuid) || (!exceptGuid.isEmpty() && unnamedDataFiles.contains(name));
}

bool FolderDataFiles::HasAttachmentsFolder(const QString& name, const QString& exceptGuid) const
{
    return HasOtherThan(attachmentsFolders, name, exceptGuid)
        || (!exceptGuid.isEmpty() && unnamedAttachmentsFolders.contains(name));
}

DataFileNames::DataFileNames(LocationFolders& locations, std::function<QString(const QString&)> folderOf,
    std::function<QString(const QString&, const QString&)> fileNameOf)
    : locations_(locations)
    , folderOf_(std::move(folderOf))
    , fileNameOf_(std::move(fileNameOf))
{ }

bool DataFileNames::Attach(IndexBase& database)
{
    // Clear empties the version and sets the rollback count to -1, so the first Refresh on this
    // connection takes the full reset path.
    Clear();
    return database.ExecSQL(kNoteNamedDocuments);
}

bool DataFileNames::FilesIn(IndexBase& database, const QString& folder, FolderDataFiles& files)
{
    // Refresh runs first, so that a full reset cannot discard a folder that has just been loaded.
    // A folder that is already held has been brought up to date by the refresh.
    if (!Refresh(database) || (!folders_.contains(folder) && !Load(database, folder)))
        return false;
    files = folders_.value(folder);
    return true;
}

bool DataFileNames::Refresh(IndexBase& database)
{
    QString version;
    if (!database.SQLToString(Compiled(u"pragma data_version"_s), 0, version))
        return false;
    // The notes are deleted as well, since nothing known is left to update. FilesIn then loads
    // each folder again when it is asked for.
    if (version != dataVersion_ || database.RolledBackTransactions() != rollbacks_) {
        // The version is read first, so a write of the other program that the folders read next
        // miss changes it again.
        if (!database.ExecSQL(Compiled(u"delete from nuo_named_document"_s)))
            return false;
        Clear();
        dataVersion_ = version;
        rollbacks_ = database.RolledBackTransactions();
        return true;
    }
    StringArray guids;
    if (!database.SQLToStringList(Compiled(u"select GUID from nuo_named_document"_s), 0, guids))
        return false;
    if (guids.isEmpty())
        return true;
    // A row without a GUID cannot be found again by it: every folder is read again instead.
    QString unnamed;
    if (!database.SQLToString(Compiled(u"select count(*) from nuo_named_document where GUID is null"_s), 0, unnamed))
        return false;
    // The count comes back as text, so it is compared with "0".
    if (unnamed != u"0"_s) {
        if (!database.ExecSQL(Compiled(u"delete from nuo_named_document"_s)))
            return false;
        // The version and rollback count still match, so they are kept; only what was read is
        // dropped.
        folders_.clear();
        placesOf_.clear();
        return true;
    }
    // Reading a GUID's rows again is the same whenever it is done, so a failure past this point
    // leaves nothing wrong; the notes go first so that none is lost.
    if (!database.ExecSQL(Compiled(u"delete from nuo_named_document"_s)))
        return false;
    // For each noted GUID, Forget first removes all of its old names, then its current rows are
    // added back. A deleted document has no rows, so it is only forgotten. Example: a document
    // renamed from "a" to "b" in a loaded folder loses the data file of "a" and gains that of "b".
    for (const QString& guid : std::as_const(guids)) {
        Forget(guid);
        QList<DocumentFileRow> rows;
        if (!database.GetDocumentFileRowsOf(guid, rows)) {
            // The notes are already deleted, so the GUIDs not yet handled cannot be found again.
            // Clearing everything makes the next Refresh start from nothing.
            Clear();
            return false;
        }
        for (const DocumentFileRow& row : std::as_const(rows)) {
            // Rows in a folder that is not yet loaded are skipped; Load reads them when that
            // folder is first asked for.
            if (const QString folder = folderOf_(row.location); folders_.contains(folder))
                Add(folder, guid, row.name);
        }
    }
    return true;
}

bool DataFileNames::Load(IndexBase& database, const QString& folder)
{
    StringArray locations;
    if (!locations_.LocationsIn(database, folder, locations))
        return false;
    QList<DocumentPlace> places;
    StringArray unnamed;
    for (const QString& location : std::as_const(locations)) {
        // Every failure returns before folders_ is touched, so a folder is never left half loaded.
        if (!database.GetDocumentPlaces(location, {}, places)
            || !database.SQLToStringList(SqlStatement(u"select DOCUMENT_NAME from NUO_DOCUMENT "
                                                      u"where DOCUMENT_LOCATION=%s and DOCUMENT_GUID is null"_s,
                                             { SqlValue::Text(location) }),
                0, unnamed))
            return false;
    }
    // operator[] creates the entry even when no document is in the folder, so an empty folder
    // counts as loaded and is not read again.
    FolderDataFiles& files = folders_[folder];
    for (const QString& name : std::as_const(unnamed)) {
        // Rows without a GUID go only to the sets and have no entry in placesOf_. Forget cannot
        // remove them, which is why Refresh clears every folder when such a row is noted.
        const QString fileName = fileNameOf_(folder, name);
        files.unnamedDataFiles.insert(fileName);
        files.unnamedAttachmentsFolders.insert(AttachmentsFolderName(fileName));
    }
    for (const DocumentPlace& place : std::as_const(places))
        Add(folder, place.guid, place.name);
    return true;
}

void DataFileNames::Add(const QString& folder, const QString& guid, const QString& name)
{
    const QString fileName = fileNameOf_(folder, name);
    FolderDataFiles& files = folders_[folder];
    files.dataFiles.insert(fileName, guid);
    files.attachmentsFolders.insert(AttachmentsFolderName(fileName), guid);
    // A document with several rows gets one place for each row, and Forget removes exactly these
    // entries.
    placesOf_[guid].append({ folder, fileName });
}

void DataFileNames::Forget(const QString& guid)
{
    // The remove calls delete only the pairs that carry this GUID, so another document with the
    // same file name keeps its entry.
    const QList<Place> places = placesOf_.take(guid);
    for (const Place& place : places) {
        FolderDataFiles& files = folders_[place.folder];
        files.dataFiles.remove(place.fileName, guid);
        files.attachmentsFolders.remove(AttachmentsFolderName(place.fileName), guid);
    }
}

void DataFileNames::Clear()
{
    dataVersion_.clear();
    rollbacks_ = -1;
    folders_.clear();
    placesOf_.clear();
}
