/*
 * Locks a folder by taking flock on a read-only descriptor of the folder itself, which is kept in
 * fd_ only once the lock is taken.
 */
#include "platform/FolderLock.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

FolderLock::~FolderLock()
{
    Release();
}

FolderLock::Result FolderLock::TryAcquire(const QString& folder)
{
    // Close-on-exec keeps started programs from inheriting the lock.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Result::Failed;
    if (const Result locked = TryLockExclusive(fd); locked != Result::Acquired) {
        ::close(fd);
        return locked;
    }
    // An earlier lock is dropped only after the new one is taken.
    Release();
    fd_ = fd;
    return Result::Acquired;
}

void FolderLock::Release()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
}
