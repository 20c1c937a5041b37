#include "platform/PrivateFolder.h"

#include "platform/ErrorText.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

bool IsPrivateFolder(const QString& folder, QString& reason)
{
    // lstat on the path without its trailing '/' looks at a link itself, not where it leads.
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0) {
        reason = ErrorNumberText(errno);
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        reason = u"it is a symbolic link"_s;
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reason = u"it is not a folder"_s;
        return false;
    }
    if (info.st_uid != ::getuid()) {
        reason = u"it belongs to another user (user id %1)"_s.arg(info.st_uid);
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reason = u"users other than its owner can write to it (mode %1)"_s.arg(info.st_mode & 07777, 4, 8, QChar(u'0'));
        return false;
    }
    return true;
}

bool CreatePrivateFolder(const QString& folder, QString& reason)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    if (::mkdir(path.constData(), 0700) != 0) {
        if (errno == EEXIST)
            return true;
        reason = ErrorNumberText(errno);
        return false;
    }
    // The umask may have taken bits away from the mode mkdir was given.
    if (::chmod(path.constData(), 0700) == 0)
        return true;
    reason = ErrorNumberText(errno);
    return false;
}

bool MakePrivateFolderPath(const QString& folder, QString& reason)
{
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    struct stat info = {};
    if (::stat(QFile::encodeName(target).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    // Each folder from the root down; the root itself is always there.
    qsizetype end = 0;
    while (end >= 0) {
        end = target.indexOf(u'/', end + 1);
        if (!CreatePrivateFolder(end < 0 ? target : target.left(end), reason))
            return false;
    }
    return true;
}
