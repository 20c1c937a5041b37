#pragma once

#include "platform/FileLock.h"

#include <QString>

// A lock that one process holds on a folder itself, not on a file in it: every path that leads to
// the folder, from any environment, meets the same lock, and nothing is added to the folder. The
// kernel drops it whenever the holder's process ends. Nobody waits on it: taking it is a test of
// whether another process has it.
class FolderLock final
{
public:
    using Result = LockResult;

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // A second attempt on the folder this object holds finds it held and keeps the lock.
    Result TryAcquire(const QString& folder);
    bool IsHeld() const { return fd_ >= 0; }
    void Release();

private:
    int fd_ = -1;
};
