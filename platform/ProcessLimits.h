#pragma once

#include <QtGlobal>

#include <sys/types.h>

// Bounds on a helper process that runs for this program, such as one the web engine started for
// a page. Each fails, answering false or -1, when the process is gone or is not this user's.

// The memory of its own the process may write to (its data, heap and private mappings) grows no
// more than the bytes given beyond what it has now: the kernel refuses it more. What it has may be
// far more than it uses (a sanitizer's runtime maps terabytes it never touches). It never leaves
// a core file either.
bool LimitProcessMemoryGrowth(pid_t pid, qint64 bytes);

// The memory the process holds in RAM, shared memory it has touched included.
qint64 GetProcessResidentBytes(pid_t pid);

// Ends the process at once.
bool EndProcess(pid_t pid);
