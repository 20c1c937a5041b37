#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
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

// Without its trailing '/', so that lstat looks at a link itself instead of where it points.
QByteArray FolderPathForStat(const QString& folder)
{
    return QFile::encodeName(QDir::cleanPath(folder));
}

// A real folder (no symbolic link) of this user, which a shared place such as /tmp makes
// necessary.
bool IsOwnFolder(const QByteArray& path, struct stat& info)
{
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

bool IsOwnFolder(const QString& folder)
{
    struct stat info = {};
    return IsOwnFolder(FolderPathForStat(folder), info);
}

// Creates the folder owner-only when missing. An existing folder counts only when it is this
// user's own; then it is narrowed to owner-only.
bool MakePrivateFolder(const QString& folder)
{
    const QByteArray path = FolderPathForStat(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info = {};
    if (!IsOwnFolder(path, info))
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

// Socket and lock file names the programs put in the runtime folder are at most this long.
constexpr qsizetype kMaxRuntimeEntryBytes = 40;
// The size of sun_path, less its terminating zero.
constexpr qsizetype kMaxSocketPathBytes = 107;

// The folders that make up the runtime folder of the home, outermost first; the last one is the
// runtime folder. Only these are made and removed: the folders around them are not the programs'.
QStringList RuntimeFolders(const QString& home)
{
    // A hash of the home keeps the path short and separates the folders of two homes.
    const QString homeKey
        = QString::fromLatin1(QCryptographicHash::hash(home.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QDir::isAbsolutePath(runtimeDir) && QFileInfo(runtimeDir).isDir())
        return { AsFolder(runtimeDir) + u"nuovault-"_s + homeKey + u'/' };
    const QString inHome = home + u"run/"_s;
    if (QFile::encodeName(inHome).size() + kMaxRuntimeEntryBytes <= kMaxSocketPathBytes)
        return { inHome };
    const QString userFolder = AsFolder(QDir::tempPath()) + u"nuovault-"_s + QString::number(::getuid()) + u'/';
    return { userFolder, userFolder + homeKey + u'/' };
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

// Checked on every call: a cleaner of /tmp, or another program of the home that ends, may remove
// the folder while a program runs.
QString RuntimeFolder()
{
    const QStringList folders = RuntimeFolders(HomeFolder());
    return std::all_of(folders.cbegin(), folders.cend(), MakePrivateFolder) ? folders.last() : QString();
}

QString ExistingRuntimeFolder()
{
    const QStringList folders = RuntimeFolders(HomeFolder());
    return std::all_of(folders.cbegin(), folders.cend(), [](const QString& folder) { return IsOwnFolder(folder); })
        ? folders.last()
        : QString();
}

void RemoveRuntimeFolderIfEmpty()
{
    const QStringList folders = RuntimeFolders(HomeFolder());
    // rmdir takes only an empty folder, and never follows a link.
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
        if (::rmdir(QFile::encodeName(*folder).constData()) != 0)
            return;
    }
}
