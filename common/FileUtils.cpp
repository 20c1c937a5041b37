/*
 * File system helpers over Qt and POSIX: existence tests, folder creation and write checks,
 * listing files and folders, emptying a folder, and the program's own paths. Listing goes through
 * EnumFiles and EnumFolders, which prepare the base folder with AppendTrailingBackslash before
 * handing it to the recursive helpers. The helpers join folder and entry name directly and add '/'
 * themselves before going down a level. Symbolic links to folders are never entered.
 */
#include "common/FileUtils.h"

#include "common/MessageText.h"
#include "common/PathUtils.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Every entry of one folder level, hidden ones and dangling links included.
constexpr QDir::Filters AllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool IsRealFolder(const QFileInfo& entry)
{
    return entry.isDir() && !entry.isSymLink();
}

bool IsHiddenName(const QFileInfo& entry)
{
    return entry.fileName().startsWith(u'.');
}

bool MatchesFilter(const QString& name, const QString& filter)
{
    if (filter.compare(u"*.*"_s, Qt::CaseInsensitive) == 0)
        return true;
    const QString ext = ExtractFileExt(name);
    // A name without an extension matches only "*.*"; otherwise the filter text must contain "*"
    // followed by the extension, compared without regard to case.
    return !ext.isEmpty() && StrStrNoCase(filter, u'*' + ext);
}

void AppendFiles(const QString& folder, const QString& filter, unsigned flags, StringArray& files)
{
    QDirIterator entries(folder, AllEntries);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        const QString path = folder + entry.fileName();
        // Real folders are entered under Recursive whatever their names; the hidden-name test
        // applies only to files. Links to folders fall through and are matched like files.
        if (IsRealFolder(entry)) {
            if (flags & Recursive)
                AppendFiles(path + u'/', filter, flags, files);
            continue;
        }
        if (IsHiddenName(entry) && !(flags & IncludeHidden))
            continue;
        if (MatchesFilter(entry.fileName(), filter))
            files.append(path);
    }
}

void AppendFolders(const QString& folder, unsigned flags, StringArray& folders)
{
    QDirIterator entries(folder, AllEntries);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (!IsRealFolder(entry) || (IsHiddenName(entry) && !(flags & IncludeHidden)))
            continue;
        const QString path = folder + entry.fileName();
        folders.append(path);
        if (flags & Recursive)
            AppendFolders(path + u'/', flags, folders);
    }
}

} // namespace

bool PathExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool IsTakenPath(const QString& path)
{
    // QFileInfo::exists follows links, so a dangling link alone needs the isSymLink test to count
    // as taken.
    return PathExists(path) || QFileInfo(path).isSymLink();
}

bool IsEmptyFolder(const QString& folder)
{
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

qint64 GetFileLength(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reports length 0, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.size();
}

bool CreateFolderPath(const QString& path)
{
    // An empty path counts as success, with nothing created.
    return path.isEmpty() || QDir().mkpath(path);
}

bool CanWriteFolder(const QString& folder, QString& reason)
{
    // Creating entries in a folder needs both write and search permission; reason is set only when
    // the check fails.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
        return true;
    reason = GetLastErrorText();
    return false;
}

StringArray EnumFiles(const QString& folder, const QString& filter, unsigned flags)
{
    if (folder.isEmpty())
        return {};
    QString base = folder;
    AppendTrailingBackslash(base);
    StringArray files;
    AppendFiles(base, filter, flags, files);
    return files;
}

StringArray EnumFolders(const QString& folder, unsigned flags)
{
    if (folder.isEmpty())
        return {};
    QString base = folder;
    AppendTrailingBackslash(base);
    StringArray folders;
    AppendFolders(base, flags, folders);
    return folders;
}

void DeleteFolderContents(const QString& folder)
{
    // An empty path would make QDirIterator empty the current folder.
    if (folder.isEmpty())
        return;
    // Only the entries are removed; the folder itself stays, and failures to remove an entry are
    // not reported.
    QDirIterator entries(folder, AllEntries);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        // QDir::removeRecursively removes links inside the folder without entering them.
        if (IsRealFolder(entry))
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

QString GetAppFilePath()
{
    return QCoreApplication::applicationFilePath();
}

QString GetAppFolder()
{
    // The program's folder is its home folder, not the folder holding the executable.
    return HomeFolder();
}

QString GetSystemTempFolder()
{
    QString folder = QDir::tempPath();
    AppendTrailingBackslash(folder);
    return folder;
}
