#include "platform/NamedMutex.h"

#include "platform/AppPaths.h"

#include <QFile>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

NamedMutex::~NamedMutex()
{
    Release();
}

NamedMutex::Result NamedMutex::TryAcquire(const QString& name)
{
    const QString folder = RuntimeFolder();
    if (folder.isEmpty())
        return Result::Failed;
    // The file stays when the lock goes: removing it could let two processes lock two different
    // files of the same name. Close-on-exec keeps started programs from inheriting the lock.
    const QString path = folder + QString::fromLatin1(QUrl::toPercentEncoding(name)) + QStringLiteral(".lock");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result::Failed;
    int locked = -1;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Result::HeldElsewhere : Result::Failed;
    }
    Release();
    fd_ = fd;
    return Result::Acquired;
}

void NamedMutex::Release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}
