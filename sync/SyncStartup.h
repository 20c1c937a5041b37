#pragma once

#include "common/StringUtils.h"

#include <QString>
#include <QStringView>

class SyncEvents;

// The named mutex a running sync program holds; the explorer tests it to learn whether one runs.
inline constexpr QStringView kSyncProgramMutexName = u"Tidewell";

// The command line's name=value items: the text is split at every " /" (letter case aside), a
// leading "/" counting as one; items are kept as they are, untrimmed. A value holding " /" is cut
// there.
StringArray ParseSyncCommandLine(const QString& commandLine);

// The same items from an argument vector, whether each "/Name=value" item comes as its own
// argument or several share one: the arguments are joined with blanks, as a shell would have
// received them, and parsed as one command line.
StringArray ParseSyncArguments(const StringArray& arguments);

// "Syncing" = 0, then "Canceled" = 0.
void ResetSyncFlags();

// One run of the sync program with its arguments (the program's name not among them): a full sync
// of the account folder named by "/DatabasePath=", or with "/ObjectGUID=" and "/ObjectType=" the
// data file of one object. Reports go through the events; the result is the exit code
// (SyncExitCode). The program's mutex stays held when the run ends, until the program does.
int RunSyncProgram(const StringArray& arguments, SyncEvents& events);
