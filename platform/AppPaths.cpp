#include "platform/AppPaths.h"

#include "platform/ErrorText.h"
#include "platform/PrivateFolder.h"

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

// One folder of the runtime folder's path, created owner-only when missing. An existing one counts
// only when it is private (IsPrivateFolder); then it is narrowed to owner-only.
bool MakeRuntimeFolderPart(const QString& folder, FolderProblem& problem)
{
    problem.folder = folder;
    if (!CreatePrivateFolder(folder, problem.reason) || !IsPrivateFolder(folder, problem.reason))
        return false;
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    struct stat info = {};
    if (::lstat(path.constData(), &info) == 0 && (info.st_mode & 077) == 0)
        return true;
    if (::chmod(path.constData(), 0700) == 0)
        return true;
    problem.reason = ErrorNumberText(errno);
    return false;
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
    QString reason;
    if (home != made && MakePrivateFolderPath(home, reason))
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

bool IsHomePrivate(FolderProblem& problem)
{
    const QString home = HomeFolder();
    if (!IsPrivateDataFolder(home, problem))
        return false;
    // Made with the first account; a link to nowhere in its place is no folder either.
    if (!IsPrivateDataFolderWhenThere(home + kAccountsFolderName.toString(), problem))
        return false;
    problem = {};
    return true;
}

// Checked on every call: a cleaner of /tmp, or another program of the home that ends, may remove
// the folder while a program runs.
bool MakeRuntimeFolder(QString& folder, FolderProblem& problem)
{
    const QStringList folders = RuntimeFolders(HomeFolder());
    for (const QString& each : folders) {
        if (!MakeRuntimeFolderPart(each, problem))
            return false;
    }
    folder = folders.last();
    problem = {};
    return true;
}

QString RuntimeFolder()
{
    QString folder;
    FolderProblem problem;
    return MakeRuntimeFolder(folder, problem) ? folder : QString();
}

QString ExistingRuntimeFolder()
{
    const QStringList folders = RuntimeFolders(HomeFolder());
    QString reason;
    return std::all_of(folders.cbegin(), folders.cend(),
               [&reason](const QString& folder) { return IsPrivateFolder(folder, reason); })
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
