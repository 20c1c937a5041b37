#pragma once

#include <chrono>

// Ends the process with the exit code once the time has passed, unless it has ended by itself
// before. For a program whose own work is done and saved, so that a library's teardown, which it
// cannot interrupt, does not keep it running however long that takes.
void EndProcessWithin(std::chrono::milliseconds time, int exitCode);
