#pragma once

#include "platform/FileLock.h"
#include "platform/PrivateFolder.h"

#include <QString>

// A lock that one process of the user holds by name, kept as a lock on a file in the runtime
// folder. The kernel drops it whenever the holder's process ends, so a crashed holder never locks
// out the next program. Nobody waits on it: taking it is a test of whether another process has it.
// A lock that cannot be made (no private runtime folder, or one where no lock file can be made) is
// not held: Failed, and Problem says which folder and why.
class NamedMutex final
{
public:
    using Result = LockResult;

    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // A second attempt while this object holds the lock finds it held and keeps the first.
    Result TryAcquire(const QString& name);
    bool IsHeld() const { return fd_ >= 0; }
    void Release();
    // Why the last attempt failed; empty after any other result.
    const FolderProblem& Problem() const { return problem_; }

private:
    int fd_ = -1;
    QString path_;
    FolderProblem problem_;
};
