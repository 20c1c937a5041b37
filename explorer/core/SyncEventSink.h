#pragma once

#include "platform/WindowMessages.h"

#include <QString>

// Where the sync program's packets end up: the main window fills its log and progress bars
// through these. Each call comes while the sync program waits for the answer, so an
// implementation only appends or sets a value and returns.
class SyncEventSink
{
public:
    virtual ~SyncEventSink() = default;

    virtual void OnSyncLog(const QString& text) = 0;
    virtual void OnSyncStatus(const QString& text) = 0;
    virtual void OnTransferProgress(int position, int maximum) = 0;
    virtual void OnItemProgress(int position, int maximum) = 0;
    virtual void OnSyncPhase(int phase) = 0;
};

// Hands one packet of copied data to the sink by its kind: log and status lines with their text,
// item and byte counts with (done, total), the phase with its number. False, and nothing called,
// for an unknown kind and for a packet too short for its kind or whose text has no terminating
// zero inside it: the sync program never sends such a packet.
bool DispatchSyncEvent(const WindowMessage& packet, SyncEventSink& sink);
