#include "explorer/core/ExplorerStrings.h"

namespace {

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
};

} // namespace

void SetExplorerStringResources()
{
    SetStringResources(kExplorerStrings);
}
