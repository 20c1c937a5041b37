#pragma once

#include "common/StringResources.h"

// True while the sync program runs: its "Syncing" flag is set and it holds its mutex. A flag left
// set by a sync program that ended without clearing it is cleared here.
bool IsSyncRunning();

// Asks the running sync program to stop: it reads "Canceled" at its next cancel point.
bool RequestSyncCancel();

// What "Sync Now" shows after one of its updates.
struct SyncNowButtonState
{
    bool enabled = false;
    // The caption to set, 0 to keep the one it has.
    StringId caption = 0;

    bool operator==(const SyncNowButtonState&) const = default;
};

// Enabled only with both credentials and no sync running. The caption changes only when the
// button's state was out of step: "Sync Process is Running" for a sync found running while the
// button could be pressed, "Sync Now" for none running while it could not.
SyncNowButtonState UpdateSyncNowButton(bool hasCredentials, bool syncRunning, bool wasEnabled);
