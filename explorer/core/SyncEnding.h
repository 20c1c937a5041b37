#pragma once

#include "common/StringResources.h"

#include <QString>

// How the status page ends a full sync that this explorer started, once its program has ended:
// "Sync Complete" for the exit code of success alone; for any other code, what happened in a
// person's words, after the sync program's table of exit codes.
StringId SyncEndTextId(int exitCode);

// That line, translated; a code outside the table is named in it.
QString SyncEndLine(int exitCode);

// Whether the run did all it had to: its line is "Sync Complete".
bool IsSyncComplete(int exitCode);
