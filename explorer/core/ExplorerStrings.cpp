/*
 * Holds the explorer's English texts, each paired with its string id in one constant table, and
 * registers them through SetStringResources, so that code asking for an id gets that text.
 * FormatMessageText(IdsFailedToOpenDatabase, folder) in the account code is one such request. The
 * table is the only state, and SetExplorerStringResources hands it over unchanged. Several texts
 * take arguments: the folder for the failed-open text and the index texts, the folder and a reason
 * for IdsFolderRefused, the exit code for IdsSyncEndUnexpected, and a count for the "ago" texts.
 */
#include "explorer/core/ExplorerStrings.h"

namespace {

// The table is constexpr with static storage, as are its literals, so it stays valid for the whole
// run, whatever SetStringResources keeps of it. The sync phase texts take consecutive ids counted
// from IdsPhaseOpenDatabase, from 0 to 8: + 0 is "Open database" and + 3 is "Sync deleted GUID".
// WhatToDoId in the account code picks among the four index texts: one for a full disk, one for a
// read-only disk, one for a file that cannot be read now, and IdsIndexLeftAsItIs for any other
// fault.
constexpr StringResource kExplorerStrings[] = {
    { IdsAppName, u"Quillmere" },
    { IdsStartVersion, u"Start Version: %1" },
    { IdsFailedToOpenDatabase, u"Failed to open database: %1" },
    { IdsSyncProcessIsRunning, u"Sync Process is Running" },
    { IdsSyncNow, u"Sync Now" },
    { IdsDownloadFailed, u"Download Failed." },
    { IdsDownloadComplete, u"Download Complete" },
    { IdsDownloadDocument, u"Download document: %1" },
    { IdsLeftKeyDocuments, u"Documents" },
    { IdsLeftKeyOpen, u"Open" },
    { IdsLeftKeyStop, u"Stop" },
    { IdsLeftKeySync, u"Sync" },
    { IdsLeftKeyClear, u"Clear" },
    { IdsTabFolders, u"Folders" },
    { IdsTabDocuments, u"Documents" },
    { IdsTabReading, u"Reading" },
    { IdsTabSync, u"Sync" },
    { IdsTabStatus, u"Status" },
    { IdsTitle, u"Title" },
    { IdsDateModified, u"Date Modified" },
    { IdsMyPhotos, u"My Photos" },
    { IdsSyncComplete, u"Sync Complete" },
    { IdsDateCreated, u"Date Created" },
    { IdsMyNotes, u"My Notes" },
    { IdsMyDiaries, u"My Diaries" },
    { IdsMyEvents, u"My Events" },
    { IdsMyContacts, u"My Contacts" },
    { IdsDeletedItems, u"Deleted Items" },
    { IdsFailedToCreateDocument, u"Failed to create document!" },
    { IdsUntitled, u"Untitled" },
    { IdsActualSize, u"100%" },
    { IdsFitToWindow, u"Fit to\nWindow" },
    { IdsFailedToCreateAccount, u"Failed to create account!" },
    { IdsStopSync, u"Stop Sync" },
    { IdsStartSync, u"Start Sync" },
    { IdsQuickViews, u"Quick Views" },
    { IdsMyMobiles, u"My Mobiles" },
    { IdsPhaseOpenDatabase, u"Open database" },
    { IdsPhaseOpenDatabase + 1, u"Logon to server" },
    { IdsPhaseOpenDatabase + 2, u"Connect to database server" },
    { IdsPhaseOpenDatabase + 3, u"Sync deleted GUID" },
    { IdsPhaseOpenDatabase + 4, u"Sync Tag Group" },
    { IdsPhaseOpenDatabase + 5, u"Sync Tag" },
    { IdsPhaseOpenDatabase + 6, u"Sync Style" },
    { IdsPhaseOpenDatabase + 7, u"Sync Document" },
    { IdsPhaseOpenDatabase + 8, u"Sync Attachment" },
    { IdsHoursAgo, u"%1 hours ago" },
    { IdsMinutesAgo, u"%1 minutes ago" },
    { IdsSecondsAgo, u"%1 seconds ago" },
    { IdsYesterday, u"Yesterday" },
    { IdsDayBeforeYesterday, u"The day before yesterday" },
    { IdsSyncEndAlreadyRunning, u"Sync not started: another sync is running." },
    { IdsSyncEndNoDatabase,
        u"Sync failed: the account's database could not be opened, or NuoVault's folder could not be written to or "
        u"is not yours alone." },
    { IdsSyncEndLoginFailed, u"Sync failed: the server could not be reached or did not let you log in." },
    { IdsSyncEndCredentialsRefused, u"Sync failed: wrong user name or password." },
    { IdsSyncEndNoKbServer, u"Sync failed: the server named no knowledge base for this account." },
    { IdsSyncEndKbServerUnreachable, u"Sync failed: the knowledge-base server could not be reached." },
    { IdsSyncEndOtherKnowledgeBase,
        u"Sync refused: this login leads to another knowledge base than the one this account belongs to. Nothing was "
        u"sent or fetched, and your changes still wait." },
    { IdsSyncEndFailed, u"Sync incomplete: some objects could not be synced and will be tried again." },
    { IdsSyncEndCanceled, u"Sync stopped by you." },
    { IdsSyncEndUnexpected, u"Sync failed: the sync program ended unexpectedly (code %1)." },
    { IdsSyncEndRuntimeFolderUnusable,
        u"Sync not started: the sync program's runtime folder cannot be used; the log says which folder and why." },
    { IdsSyncEndIndexDamaged,
        u"Sync failed: the account's index (index.db) is damaged. The log says what was found; the file is left as "
        u"it is." },
    { IdsSyncNotStarted, u"Sync not started: the sync program could not be run." },
    { IdsReaderRefusedToRoot,
        u"Quillmere cannot start as root: the web engine of its reader does not run its sandbox for root. Start "
        u"Quillmere as an ordinary user, or, to run it as root all the same, set QTWEBENGINE_DISABLE_SANDBOX=1 in "
        u"its environment: documents from the server are then shown without the sandbox." },
    { IdsFolderRefused,
        u"Quillmere cannot start: the folder %1 cannot be used: %2. NuoVault keeps its data, settings and locks only "
        u"in folders that are yours alone, which only you can write to." },
    { IdsIndexLeftAsItIs,
        u"NuoVault leaves the file as it is. Put back a copy of it from a backup; or, to fetch the knowledge base "
        u"from the server anew, move the folder %1 out of NuoVault's Data folder and create the account again: the "
        u"moved folder keeps the notes not yet synced." },
    { IdsIndexOnFullDisk,
        u"The file is sound, and NuoVault leaves it as it is. Free some space on the disk that holds %1, then open "
        u"the account again: nothing is lost." },
    { IdsIndexOnReadOnlyDisk,
        u"The file is sound, and NuoVault leaves it as it is. Mount the disk that holds %1 writable, then open the "
        u"account again: nothing is lost." },
    { IdsSyncEndDiskFull,
        u"Sync stopped: there is no space left on the disk. Free some space on it, then sync again: nothing is "
        u"lost." },
    { IdsSyncEndDiskReadOnly,
        u"Sync stopped: the disk is read-only. Mount it writable, then sync again: nothing is lost." },
    { IdsSyncEndMoreToSync,
        u"Sync Complete for this run: it stopped at the most objects one sync brings, and the next sync goes on "
        u"from there." },
    { IdsIndexNotReadNow,
        u"NuoVault leaves the file as it is. Once what keeps it from being read is put right, open the account "
        u"again: nothing is lost." },
};

} // namespace

// Registers the texts above by their ids. A message split over several adjacent literals, as
// IdsSyncEndNoDatabase is, reaches it as one text, because the compiler joins adjacent string
// literals.
void SetExplorerStringResources()
{
    // The %1 and %2 in these texts are stored as written; filling them is up to whoever formats
    // the text.
    SetStringResources(kExplorerStrings);
}
