/*
 * Reads and writes the sync program's flags under the application's registry key, and works out
 * the Sync Now button from them.
 */
#include "explorer/core/SyncState.h"

#include "common/Registry.h"
#include "common/SingleInstance.h"
#include "explorer/core/ExplorerStrings.h"
#include "sync/SyncStartup.h"

using namespace Qt::StringLiterals;

bool IsSyncRunning()
{
    const QString key = kAppRegistryKey.toString();
    if (!GetRegBool(RegRoot::CurrentUser, key, u"Syncing"_s, false))
        return false;
    // The flag alone is not trusted. If this process can take the sync program's mutex, no sync
    // program holds it, so the mutex is released and the stale flag cleared.
    if (TryCreateSingleInstance(kSyncProgramMutexName.toString()) != LockResult::Acquired)
        return true;
    ReleaseSingleInstance();
    WriteRegDword(RegRoot::CurrentUser, key, u"Syncing"_s, 0);
    return false;
}

bool RequestSyncCancel()
{
    return WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, true);
}

SyncNowButtonState UpdateSyncNowButton(bool hasCredentials, bool syncRunning, bool wasEnabled)
{
    SyncNowButtonState state;
    state.enabled = hasCredentials && !syncRunning;
    // Only while enabled differs from the sync state is the caption set; otherwise 0 keeps it.
    if (syncRunning == wasEnabled)
        state.caption = syncRunning ? IdsSyncProcessIsRunning : IdsSyncNow;
    return state;
}
