#pragma once

#include <QtGlobal>

#include <sys/types.h>

// Bounds on a helper process that runs for this program, such as one the web engine started for
// a page. Each fails, answering false or -1, when the process is gone or is not this user's.

// The memory of its own the process may write to (its data, heap and private mappings) goes no
// higher than the bytes given: the kernel refuses it more. It never leaves a core file either.
bool LimitProcessMemory(pid_t pid, qint64 dataBytes);

// The memory the process holds in RAM, shared memory it has touched included.
qint64 GetProcessResidentBytes(pid_t pid);

// Ends the process at once.
bool EndProcess(pid_t pid);
