#pragma once

#include <QString>
#include <QStringView>

// Names of the files and folders in an account folder. Document names, attachment names and the
// folder names of locations come from the server (or from the user); below the account folder they
// must never name the index database or a companion file SQLite keeps beside it, never name a
// temporary file of the writer, and must fit the file system's 255 bytes together with whatever
// the programs add to them. The rules here are the same in both programs, so both find a file
// where the other put it.

// The account's index database; SQLite keeps its journal, write-ahead log and shared memory beside
// it, named by it and a suffix.
inline constexpr QStringView kIndexDatabaseName = u"index.db";
// A data or attachment file is written whole to its name followed by this, then renamed over it.
inline constexpr QStringView kTempFileSuffix = u".tmp";
// A document's attachments folder is named by its data file's title followed by this.
inline constexpr QStringView kAttachmentsFolderSuffix = u"_Attachments";

// The longest folder path (with its trailing '/', in UTF-8 bytes) a location may lead to: below it
// go a data file's attachments folder and an attachment's file in it, each with the temporary
// suffix, and the whole must stay within the file system's 4095 bytes of a path.
inline constexpr qsizetype kMaxLocationFolderBytes = 4095 - 2 * (255 + 1);

// True for a name that the file system reads as one entry of a folder itself: not empty, "." or
// "..", and free of '/', '\\' and the zero character (which would end the path early).
bool IsPlainFileName(const QString& name);

// What a name may become in the account folder.
enum class AccountEntry
{
    // A document's data file: room is kept for the temporary suffix and for the name of its
    // attachments folder.
    DataFile,
    // An attachment's file in its document's attachments folder; room is kept for the temporary
    // suffix.
    AttachmentFile,
    // A folder name of a location.
    Folder,
};

// The name made safe for its place: '/', '\\' and the zero character become '_'; the name is cut
// (at a character boundary, keeping a short extension) to fit the file system with the room its
// kind needs; a name ending in the temporary suffix has its last character made '_' ("a.ouz.tmp"
// gives "a.ouz.tm_"), and in the account folder itself (inAccountFolder) the database's name and
// its companions' names have their '.' made '_' ("index.db-journal" gives "index_db-journal"). A safe name is returned
// unchanged. Empty for the empty name, "." and "..", which cannot be made a file name.
QString MakeSafeAccountName(const QString& name, AccountEntry entry, bool inAccountFolder);

// The name of the attachments folder of a data file of that safe name: its title and
// kAttachmentsFolderSuffix ("Note.ouz" gives "Note_Attachments").
QString AttachmentsFolderName(const QString& dataFileName);

// The safe name with "_<number>" before its extension, its title cut so that the whole still fits
// ("Note.ouz" and 2 give "Note_2.ouz"). A title that already ends in a number added this way loses
// it first, so "Note_2.ouz" and 3 give "Note_3.ouz".
QString NumberedAccountName(const QString& safeName, int number, AccountEntry entry);
