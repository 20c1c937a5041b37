/*
 * Maps each sync phase to its share of the 0..100 progress bar and scales a phase's item count
 * into that share, for the percentage broadcast to the explorer's windows.
 */
#include "sync/SyncPhase.h"

// The shares adjoin in phase order, each starting where the one before ends, so Attachments ends
// at 100.
SyncPhaseShare GetSyncPhaseShare(SyncPhase phase)
{
    switch (phase) {
    case SyncPhase::OpenDatabase:
        return { 0, 1 };
    case SyncPhase::LogOn:
        return { 1, 2 };
    case SyncPhase::ConnectServer:
        return { 3, 2 };
    case SyncPhase::DeletedGuids:
        return { 5, 5 };
    case SyncPhase::TagGroups:
        return { 10, 2 };
    case SyncPhase::Tags:
        return { 12, 2 };
    case SyncPhase::Styles:
        return { 14, 2 };
    case SyncPhase::Documents:
        return { 16, 64 };
    case SyncPhase::Attachments:
        return { 80, 20 };
    }
    return {};
}

int SyncProgressPercent(SyncPhase phase, qint64 done, qint64 total)
{
    // For example, Documents with 32 of 64 items done gives 16 + 64 * 32 / 64 = 48.
    const SyncPhaseShare share = GetSyncPhaseShare(phase);
    if (total == 0)
        return share.start;
    // The product is taken in 64 bits, so large item counts cannot overflow it.
    return share.start + int(double(done * share.span) / double(total));
}
