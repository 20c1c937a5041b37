#include "sync/FileMoves.h"

#include "common/AppEnvironment.h"
#include "common/FileNames.h"
#include "common/MessageText.h"
#include "common/PathUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Creates the folder and the missing ones above it; appends those it made, the outermost first.
bool MakeFolder(const QString& folder, QStringList& made)
{
    QStringList missing;
    for (QString path = QDir::cleanPath(folder); !path.isEmpty() && !QFileInfo::exists(path);
         path = QFileInfo(path).path()) {
        missing.prepend(path);
        if (QFileInfo(path).path() == path)
            break;
    }
    for (const QString& path : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
            GetAppEnvironment()->WriteLog(FormatMessageText(
                u"Failed to create folder %1: %2"_s, path, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        made.append(path);
    }
    if (!QFileInfo(folder).isDir()) {
        GetAppEnvironment()->WriteLog(FormatMessageText(u"Not a folder: %1"_s, folder));
        return false;
    }
    return true;
}

} // namespace

bool FileMoves::Move(const QString& from, const QString& to)
{
    if (!MakeFolder(ExtractFileFolder(to), madeFolders_) || !MoveFileNoReplace(from, to)) {
        GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to move file from %1 to  %2"_s, from, to));
        return false;
    }
    moves_.append({ from, to });
    return true;
}

void FileMoves::RemoveWhenEmpty(const QString& folder)
{
    if (!folder.isEmpty())
        emptiedFolders_.append(folder);
}

void FileMoves::Finish()
{
    for (const QString& folder : std::as_const(emptiedFolders_))
        QDir().rmdir(folder);
    moves_.clear();
    madeFolders_.clear();
    emptiedFolders_.clear();
}

void FileMoves::Undo()
{
    for (auto move = moves_.crbegin(); move != moves_.crend(); ++move) {
        QStringList madeAgain;
        if (!MakeFolder(ExtractFileFolder(move->first), madeAgain) || !MoveFileNoReplace(move->second, move->first))
            GetAppEnvironment()->WriteLog(
                FormatMessageText(u"Failed to move file back from %1 to %2"_s, move->second, move->first));
    }
    for (auto folder = madeFolders_.crbegin(); folder != madeFolders_.crend(); ++folder)
        QDir().rmdir(*folder);
    moves_.clear();
    madeFolders_.clear();
    emptiedFolders_.clear();
}
