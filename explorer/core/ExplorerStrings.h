#pragma once

#include "common/StringResources.h"

// The explorer's numbered texts. Every shown text passes through the translations, looked up by
// its English text.
enum ExplorerString : StringId
{
    IdsAppName = 128,
    IdsStartVersion = 129,
    IdsFailedToOpenDatabase = 130,
    IdsSyncProcessIsRunning = 131,
    IdsSyncNow = 132,
    IdsDownloadFailed = 133,
    IdsDownloadComplete = 134,
    IdsDownloadDocument = 135,
    IdsLeftKeyDocuments = 136,
    IdsLeftKeyOpen = 137,
    IdsLeftKeyStop = 138,
    IdsLeftKeySync = 139,
    IdsLeftKeyClear = 140,
    IdsTabFolders = 141,
    IdsTabDocuments = 142,
    IdsTabReading = 143,
    IdsTabSync = 144,
    IdsTabStatus = 145,
    IdsTitle = 146,
    IdsDateModified = 147,
    IdsMyPhotos = 148,
    IdsSyncComplete = 149,
    IdsDateCreated = 150,
    IdsMyNotes = 151,
    IdsMyDiaries = 152,
    IdsMyEvents = 153,
    IdsMyContacts = 154,
    IdsDeletedItems = 155,
    IdsFailedToCreateDocument = 156,
    IdsUntitled = 157,
    IdsActualSize = 158,
    IdsFitToWindow = 159,
    IdsFailedToCreateAccount = 160,
    IdsStopSync = 161,
    IdsStartSync = 162,
    IdsQuickViews = 163,
    IdsMyMobiles = 164,
    IdsPhaseOpenDatabase = 202,
    IdsHoursAgo = 211,
    IdsMinutesAgo = 212,
    IdsSecondsAgo = 213,
    IdsYesterday = 214,
    IdsDayBeforeYesterday = 215,
    // How a sync this explorer started ended, when not with success (SyncEnding.h).
    IdsSyncEndAlreadyRunning = 230,
    IdsSyncEndNoDatabase = 231,
    IdsSyncEndLoginFailed = 232,
    IdsSyncEndCredentialsRefused = 233,
    IdsSyncEndNoKbServer = 234,
    IdsSyncEndKbServerUnreachable = 235,
    IdsSyncEndFailed = 236,
    IdsSyncEndCanceled = 237,
    IdsSyncEndUnexpected = 238,
    IdsSyncNotStarted = 239,
    IdsReaderRefusedToRoot = 240,
    IdsSyncEndIndexDamaged = 243,
    IdsIndexLeftAsItIs = 244,
};

// Hands the explorer's table to the library, once at start-up.
void SetExplorerStringResources();
