#pragma once

// A real small file system for a test: a tmpfs of the given size (and inode count), mounted on a
// temporary folder, or over a folder given, while the object lives; it can be filled to the last
// block, made larger, or remounted read-only. Mounting needs the right to; a test skips where
// IsMounted() is false.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class SmallFileSystem final
{
public:
    explicit SmallFileSystem(qint64 bytes, qint64 inodes = 0, const QString& over = {})
        : over_(over)
    {
        if (over_.isEmpty() && !folder_.isValid())
            return;
        QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (inodes > 0)
            options += ",nr_inodes=" + QByteArray::number(inodes);
        mounted_ = ::mount("tmpfs", Path(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(Path(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool IsMounted() const { return mounted_; }
    // The mount point, with a trailing slash.
    QString Folder() const { return MountPoint() + u'/'; }

    // Takes every block left with one file, so the next write fails with ENOSPC.
    bool Fill() const
    {
        const int fd = ::open(QFile::encodeName(Folder() + QStringLiteral("filler")).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(64 * 1024, 'x');
        qsizetype chunk = block.size();
        while (chunk > 0) {
            if (::write(fd, block.constData(), size_t(chunk)) < 0) {
                if (errno != ENOSPC)
                    break;
                chunk /= 2;
            }
        }
        ::close(fd);
        return true;
    }
    // Frees what Fill took.
    bool Empty() const { return QFile::remove(Folder() + QStringLiteral("filler")); }

    bool RemountReadOnly(bool readOnly) const
    {
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", Path(), "tmpfs", flags, nullptr) == 0;
    }
    // Space freed, as a person frees it: the same files on a larger disk.
    bool Resize(qint64 bytes) const
    {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        return ::mount("tmpfs", Path(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }

private:
    QString MountPoint() const
    {
        if (!over_.isEmpty())
            return over_.endsWith(u'/') ? over_.chopped(1) : over_;
        return folder_.path();
    }
    const char* Path() const
    {
        path_ = QFile::encodeName(MountPoint());
        return path_.constData();
    }

    QString over_;
    QTemporaryDir folder_;
    mutable QByteArray path_;
    bool mounted_ = false;
};
