/*
 * Tries flock's exclusive lock without waiting, and tries again when a signal interrupts it.
 */
#include "platform/FileLock.h"

#include <cerrno>
#include <sys/file.h>

LockResult TryLockExclusive(int fd)
{
    int locked = -1;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked == 0)
        return LockResult::Acquired;
    // Any errno but EWOULDBLOCK counts as Failed.
    return errno == EWOULDBLOCK ? LockResult::HeldElsewhere : LockResult::Failed;
}
