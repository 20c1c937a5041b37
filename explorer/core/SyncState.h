#pragma once

// True while the sync program runs: its "Syncing" flag is set and it holds its mutex. A flag left
// set by a sync program that ended without clearing it is cleared here.
bool IsSyncRunning();
