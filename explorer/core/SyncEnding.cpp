/*
 * Maps the sync program's exit code to a message id in one switch. The completion test and the
 * status line are both derived from that mapping, so they cannot disagree about a code.
 */
#include "explorer/core/SyncEnding.h"

#include "common/MessageText.h"
#include "explorer/core/ExplorerStrings.h"
#include "sync/ServerSession.h"

StringId SyncEndTextId(int exitCode)
{
    switch (exitCode) {
    case SyncExitSuccess:
        return IdsSyncComplete;
    case SyncExitAlreadyRunning:
        return IdsSyncEndAlreadyRunning;
    case SyncExitNoDatabase:
        return IdsSyncEndNoDatabase;
    case SyncExitRuntimeFolderUnusable:
        return IdsSyncEndRuntimeFolderUnusable;
    case SyncExitLoginFailed:
        return IdsSyncEndLoginFailed;
    case SyncExitCredentialsRefused:
        return IdsSyncEndCredentialsRefused;
    case SyncExitNoKbServer:
        return IdsSyncEndNoKbServer;
    case SyncExitKbServerUnreachable:
        return IdsSyncEndKbServerUnreachable;
    case SyncExitOtherKnowledgeBase:
        return IdsSyncEndOtherKnowledgeBase;
    case SyncExitFailed:
        return IdsSyncEndFailed;
    case SyncExitCanceled:
        return IdsSyncEndCanceled;
    case SyncExitIndexDamaged:
        return IdsSyncEndIndexDamaged;
    case SyncExitDiskFull:
        return IdsSyncEndDiskFull;
    case SyncExitDiskReadOnly:
        return IdsSyncEndDiskReadOnly;
    // More to sync gets its own line, not "Sync Complete", so IsSyncComplete is false for it.
    case SyncExitMoreToSync:
        return IdsSyncEndMoreToSync;
    default:
        // Killed, crashed, or a program that is not the sync program.
        return IdsSyncEndUnexpected;
    }
}

bool IsSyncComplete(int exitCode)
{
    // Only SyncExitSuccess maps to IdsSyncComplete, so this holds for that code alone.
    return SyncEndTextId(exitCode) == IdsSyncComplete;
}

QString SyncEndLine(int exitCode)
{
    // The code goes in as the message's argument whatever the id: exit code 137 falls to the
    // unexpected line, which can name 137.
    return FormatMessageText(SyncEndTextId(exitCode), QString::number(exitCode));
}
