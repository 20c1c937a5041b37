#include "platform/NamedMutex.h"

#include "platform/AppPaths.h"
#include "platform/ErrorText.h"
#include "platform/FileLock.h"

#include <QFile>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

NamedMutex::~NamedMutex()
{
    Release();
}

namespace {

// An ended holder removes its lock file while it holds the lock; one opened just before that
// locks nothing, and so the file is opened again.
constexpr int kAttempts = 8;

bool IsStillNamed(int fd, const QByteArray& path)
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

} // namespace

NamedMutex::Result NamedMutex::TryAcquire(const QString& name)
{
    problem_ = {};
    QString folder;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!MakeRuntimeFolder(folder, problem_))
            return Result::Failed;
        // Close-on-exec keeps started programs from inheriting the lock.
        const QString path = folder + QString::fromLatin1(QUrl::toPercentEncoding(name)) + QStringLiteral(".lock");
        const QByteArray encoded = QFile::encodeName(path);
        const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            // The folder went with a program that ended; it is made again.
            if (errno == ENOENT)
                continue;
            problem_ = { folder, ErrorNumberText(errno), {} };
            return Result::Failed;
        }
        if (const Result locked = TryLockExclusive(fd); locked != Result::Acquired) {
            if (locked == Result::Failed)
                problem_ = { folder, ErrorNumberText(errno), {} };
            ::close(fd);
            return locked;
        }
        if (!IsStillNamed(fd, encoded)) {
            ::close(fd);
            continue;
        }
        Release();
        fd_ = fd;
        path_ = path;
        return Result::Acquired;
    }
    problem_ = { folder, u"it keeps going away while the lock is made"_s, {} };
    return Result::Failed;
}

void NamedMutex::Release()
{
    if (fd_ < 0)
        return;
    // Removed while still held, so nobody can lock the file that is going.
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
    fd_ = -1;
    RemoveRuntimeFolderIfEmpty();
}
