#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString AsFolder(const QString& path)
{
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString ConfiguredHome()
{
    const QString home = qEnvironmentVariable("NUOVAULT_HOME");
    if (!home.isEmpty())
        return AsFolder(home);
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + u"/.local/share"_s;
    return AsFolder(dataHome + u"/NuoVault"_s);
}

// Creates the folder owner-only when missing. An existing folder counts only when it is a real
// folder (no symbolic link) of this user, which a shared place such as /tmp makes necessary;
// then it is narrowed to owner-only.
bool MakePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
}

bool MakeHomeFolder(const QString& home)
{
    if (QFileInfo(home).isDir())
        return true;
    const QString parent = QFileInfo(QDir::cleanPath(home)).path();
    return QDir().mkpath(parent) && QDir().mkdir(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString MakeRuntimeFolder(const QString& home)
{
    // A hash of the home keeps the path short and separates the lock files of two homes.
    const QString homeKey
        = QString::fromLatin1(QCryptographicHash::hash(home.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QDir::isAbsolutePath(runtimeDir) && QFileInfo(runtimeDir).isDir()) {
        const QString folder = AsFolder(runtimeDir) + u"nuovault-"_s + homeKey + u'/';
        return MakePrivateFolder(folder) ? folder : QString();
    }
    const QString userFolder = u"/tmp/nuovault-"_s + QString::number(::getuid()) + u'/';
    const QString folder = userFolder + homeKey + u'/';
    return MakePrivateFolder(userFolder) && MakePrivateFolder(folder) ? folder : QString();
}

} // namespace

QString HomeFolder()
{
    static QMutex mutex;
    static QString made;
    const QString home = ConfiguredHome();
    QMutexLocker lock(&mutex);
    if (home != made && MakeHomeFolder(home))
        made = home;
    return home;
}

QString ShippedFilePath(const QString& relativePath)
{
    const QString inHome = HomeFolder() + relativePath;
    if (QFileInfo::exists(inHome))
        return inHome;
    const QString shipped
        = QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../share/nuovault"_s) + u'/' + relativePath;
    if (QFileInfo::exists(shipped))
        return shipped;
    return {};
}

// Checked on every call: a cleaner of /tmp may remove the folder while a program runs.
QString RuntimeFolder()
{
    return MakeRuntimeFolder(HomeFolder());
}
