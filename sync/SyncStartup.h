#pragma once

#include "common/StringUtils.h"

#include <QString>
#include <QStringView>

class SyncEvents;

// The named mutex a running sync program holds; the explorer tests it to learn whether one runs.
inline constexpr QStringView kSyncProgramMutexName = u"Tidewell";

// The command line's name=value items, one per argument: an argument that begins with "/" gives
// the item after it, kept as it is (untrimmed); any other argument is no option and gives none. A
// value is the whole rest of its argument, " /" and all, so no value can add or change an option.
StringArray ParseSyncArguments(const StringArray& arguments);

// "Syncing" = 0, then "Canceled" = 0.
void ResetSyncFlags();

// One run of the sync program with its arguments (the program's name not among them): a full sync
// of the account folder named by "/DatabasePath=", or with "/ObjectGUID=" and "/ObjectType=" the
// data file of one object. Reports go through the events; the result is the exit code
// (SyncExitCode), and the log says why of every end but success. The program's mutex and its lock
// on the account folder stay held when the run ends, until the program does. A home that is not
// this user's alone (IsHomePrivate) ends the run before anything else (SyncExitNoDatabase), said on
// standard error only, since nothing in such a home is read or written; so does one that cannot be
// written, with a line to the explorer that says so. A mutex that cannot be made ends it with
// SyncExitRuntimeFolderUnusable, logged with the runtime folder and why. An index that cannot be
// opened ends it with SyncExitNoDatabase, a damaged one (when opened or met later) with
// SyncExitIndexDamaged; neither is ever replaced. A full or read-only disk, met at the index's
// opening, with the home, or by any write of the run, ends it with SyncExitDiskFull or
// SyncExitDiskReadOnly and a last line that says so and what to do (see common/DiskProblem.h).
int RunSyncProgram(const StringArray& arguments, SyncEvents& events);
