#pragma once

// What taking a lock without waiting came to.
enum class LockResult
{
    Acquired,
    HeldElsewhere,
    // The lock cannot be made: no file or folder to lock, no access, or a file system that keeps no
    // such locks.
    Failed,
};

// Takes the exclusive lock of an open file or folder at once, again when a signal interrupted the
// call. The kernel drops it when the open file's last descriptor closes, also when its process
// dies. The descriptor stays open whatever the result.
LockResult TryLockExclusive(int fd);
