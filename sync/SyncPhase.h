#pragma once

#include <QtGlobal>

// The steps of a sync, in the order they run. The explorer shows a text for each, and the
// percentage of a step lies in its own share of 0..100.
enum class SyncPhase : qint32
{
    OpenDatabase = 0,
    LogOn = 1,
    ConnectServer = 2,
    DeletedGuids = 3,
    TagGroups = 4,
    Tags = 5,
    Styles = 6,
    Documents = 7,
    Attachments = 8,
};

struct SyncPhaseShare final
{
    int start = 0;
    int span = 0;
};

// (0, 0) for a value outside the phases.
SyncPhaseShare GetSyncPhaseShare(SyncPhase phase);

// The phase's start, plus its span scaled by done of total items, truncated; the start alone
// when total is 0.
int SyncProgressPercent(SyncPhase phase, qint64 done, qint64 total);
