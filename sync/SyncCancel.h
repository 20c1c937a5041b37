#pragma once

// True once the explorer has asked the running sync to stop, or a signal has asked the program to
// end (TerminationRequest). Read afresh on every call, so a request is seen at the next point
// where the sync asks.
bool IsSyncCanceled();
