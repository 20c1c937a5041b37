#pragma once

// True once the explorer has asked the running sync to stop. Read afresh on every call, so a
// request is seen at the next point where the sync asks.
bool IsSyncCanceled();
