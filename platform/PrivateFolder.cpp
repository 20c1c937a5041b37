#include "platform/PrivateFolder.h"

#include "platform/ErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// As many links as the system follows in one path before it gives up (SYMLOOP_MAX on Linux).
constexpr int kMaxLinks = 40;

// Whether what lstat saw is a folder of this user's that no other user can write to.
bool IsPrivate(const struct stat& info, QString& reason)
{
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

// The path as a person types it in a shell: in single quotes, each quote in it written '\''.
QString ShellQuoted(const QString& path)
{
    return u'\'' + QString(path).replace(u"'"_s, u"'\\''"_s) + u'\'';
}

// The path where the links led, as the system resolves it: the folder it lies in with its links
// and ".." resolved (which a cleaning of the text would get wrong below a link), then its name.
QString ResolvedPath(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QString name = QFile::decodeName(path.mid(slash + 1));
    const QString folder = QFileInfo(QFile::decodeName(slash <= 0 ? QByteArray("/") : path.left(slash))).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(QFile::decodeName(path)) : QDir::cleanPath(folder + u'/' + name);
}

} // namespace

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
    return IsPrivate(info, reason);
}

bool IsPrivateDataFolder(const QString& folder, FolderProblem& problem)
{
    problem = { folder, {}, {} };
    // Each link is read in turn, so that its owner is seen: another user could turn a link of
    // theirs to another folder at any time.
    QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    struct stat info = {};
    int links = 0;
    for (;; ++links) {
        if (::lstat(path.constData(), &info) != 0) {
            problem.reason = ErrorNumberText(errno);
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            IsPrivate(info, problem.reason);
            break;
        }
        if (info.st_uid != ::getuid() && info.st_uid != 0) {
            problem.reason = u"%1 is a symbolic link of another user's (user id %2)"_s.arg(
                links == 0 ? u"it"_s : QFile::decodeName(path), QString::number(info.st_uid));
            break;
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t size = links == kMaxLinks ? -1 : ::readlink(path.constData(), target.data(), target.size());
        if (size < 0) {
            problem.reason = ErrorNumberText(links == kMaxLinks ? ELOOP : errno);
            break;
        }
        target.truncate(size);
        // A relative target is relative to the link's own folder; the system resolves any ".." in it.
        path = target.startsWith('/') ? target : path.left(path.lastIndexOf('/') + 1) + target;
    }
    if (problem.reason.isEmpty())
        return true;
    if (links > 0 && !problem.reason.contains(u"symbolic link"_s))
        problem.reason = u"it is a symbolic link to %1, which cannot be used: %2"_s.arg(ResolvedPath(path), problem.reason);
    // Only the mode is the person's to mend in place; chmod follows the links to the folder.
    const bool onlyTheMode = S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH));
    problem.fix = onlyTheMode
        ? u"To make it yours alone, run: chmod go-w %1; or set NUOVAULT_HOME to a folder that is yours alone."_s.arg(
              ShellQuoted(QDir::cleanPath(folder)))
        : u"Set NUOVAULT_HOME to a folder that is yours alone, or put one in its place."_s;
    return false;
}

bool IsPrivateDataFolderWhenThere(const QString& folder, FolderProblem& problem)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(QDir::cleanPath(folder)).constData(), &info) != 0 && errno == ENOENT) {
        problem = { folder, {}, {} };
        return true;
    }
    return IsPrivateDataFolder(folder, problem);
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
