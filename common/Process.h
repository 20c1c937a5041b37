#pragma once

#include "common/StringUtils.h"
#include "platform/Process.h"

#include <QString>

#include <memory>

// The caller owns the process; dropping it leaves the program running.
using ProcessHandle = std::unique_ptr<ChildProcess>;

// Starts the program with its own arguments, no shell between; folder empty = the caller's working
// folder. Null when nothing was started.
ProcessHandle ShellExecuteProcess(const QString& file, const StringArray& parameters, const QString& folder = {});

// Handles every event that is pending for the calling thread, then returns. A quit request that
// comes in meanwhile is dropped, so a wait built on this never ends the program's event loop.
void PumpMessages();
