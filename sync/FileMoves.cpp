/*
 * Keeps an object's file changes undoable until its rows are stored. Each change method first adds
 * an entry to the note, then makes the change at once or defers it, and records it in a list of
 * its own. Finish then carries out the deferred deletions and folder removals, while Undo reverses
 * the moves, created files and made folders. Both end in Clear, which drops the lists and removes
 * the note. StoreWithFileMoves ties this to one database transaction: commit leads to Finish,
 * failure or an exception to Undo.
 */
#include "sync/FileMoves.h"

#include "common/AppEnvironment.h"
#include "common/FileUtils.h"
#include "common/FileNames.h"
#include "common/MessageText.h"
#include "common/PathUtils.h"
#include "database/AccountDatabase.h"
#include "sync/FileChangeHook.h"
#include "sync/WholeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// The folder and the missing ones above it, the outermost first.
QStringList MissingFolders(const QString& folder)
{
    // Walks up from the folder until a path exists, prepending each missing one, so "/a/b/c" with
    // only "/a" present gives "/a/b", "/a/b/c".
    QStringList missing;
    for (QString path = QDir::cleanPath(folder); !path.isEmpty() && !QFileInfo::exists(path);
         path = QFileInfo(path).path()) {
        missing.prepend(path);
        // A root's parent is itself, so this ends the walk when even the root is missing.
        if (QFileInfo(path).path() == path)
            break;
    }
    return missing;
}

bool MakeOneFolder(const QString& path)
{
    BeforeFileChange();
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return true;
    WriteLog(
        FormatMessageText(u"Failed to create folder %1: %2"_s, path, QString::fromLocal8Bit(std::strerror(errno))));
    return false;
}

bool IsFolder(const QString& folder)
{
    // Also catches a path that already exists as a file, which MissingFolders skips as present.
    if (QFileInfo(folder).isDir())
        return true;
    WriteLog(FormatMessageText(u"Not a folder: %1"_s, folder));
    return false;
}

void RemoveFolderWhenEmpty(const QString& folder)
{
    BeforeFileChange();
    // rmdir fails on a folder that is not empty, which is what keeps its contents; the result is
    // ignored.
    QDir().rmdir(folder);
}

} // namespace

FileMoves::FileMoves(const QString& accountFolder)
    : note_(accountFolder)
{ }

bool FileMoves::MakeFolder(const QString& folder)
{
    for (const QString& path : MissingFolders(folder)) {
        if (!note_.Add({ FileChange::MadeFolder, path, {} }) || !MakeOneFolder(path))
            return false;
        // Listed only once made, so Undo removes only the folders this object created.
        madeFolders_.append(path);
    }
    return IsFolder(folder);
}

bool FileMoves::Move(const QString& from, const QString& to)
{
    if (!note_.Add({ FileChange::Moved, from, to }) || !MakeFolder(ExtractFileFolder(to))) {
        WriteLog(FormatMessageText(u"Failed to move file from %1 to  %2"_s, from, to));
        return false;
    }
    BeforeFileChange();
    // Without replacing, a file already at the destination fails the move instead of being lost.
    if (!MoveFileNoReplace(from, to)) {
        WriteLog(FormatMessageText(u"Failed to move file from %1 to  %2"_s, from, to));
        return false;
    }
    moves_.append({ from, to });
    return true;
}

bool FileMoves::Save(const QString& path, QIODevice& stream)
{
    // Decided before writing: only a file new at the path is deleted by Undo.
    const bool created = !IsTakenPath(path);
    if (!note_.Add({ created ? FileChange::Created : FileChange::Replaced, path, {} })
        || !MakeFolder(ExtractFileFolder(path)) || !SaveStreamToFile(stream, path))
        return false;
    if (created)
        createdFiles_.append(path);
    return true;
}

bool FileMoves::DeleteWhenKept(const QString& path)
{
    if (!note_.Add({ FileChange::DeleteWhenKept, path, {} }))
        return false;
    // Deferred to Finish, so a failed transaction still finds the file.
    deletions_.append(path);
    return true;
}

bool FileMoves::RemoveWhenEmpty(const QString& folder)
{
    if (folder.isEmpty())
        return true;
    if (!note_.Add({ FileChange::RemoveWhenEmpty, folder, {} }))
        return false;
    emptiedFolders_.append(folder);
    return true;
}

void FileMoves::Finish()
{
    for (const QString& path : std::as_const(deletions_)) {
        if (IsTakenPath(path)) {
            BeforeFileChange();
            QFile::remove(path);
        }
    }
    // After the deletions, so folders they emptied can go too.
    for (const QString& folder : std::as_const(emptiedFolders_))
        RemoveFolderWhenEmpty(folder);
    Clear();
}

void FileMoves::Undo()
{
    // The last move first, so a chain such as A to B then B to C unwinds as C to B, then B to A.
    for (auto move = moves_.crbegin(); move != moves_.crend(); ++move) {
        // The folder it came from is still there: emptied folders go only when the moves are kept.
        BeforeFileChange();
        if (!MoveFileNoReplace(move->second, move->first))
            WriteLog(FormatMessageText(u"Failed to move file back from %1 to %2"_s, move->second, move->first));
    }
    for (auto file = createdFiles_.crbegin(); file != createdFiles_.crend(); ++file) {
        BeforeFileChange();
        QFile::remove(*file);
    }
    // Reversed so inner folders, made last, go before their parents.
    for (auto folder = madeFolders_.crbegin(); folder != madeFolders_.crend(); ++folder)
        RemoveFolderWhenEmpty(*folder);
    Clear();
}

void FileMoves::Clear()
{
    // Removed only once the changes are kept or taken back, so a kill before this leaves the note
    // to settle.
    note_.Remove();
    moves_.clear();
    madeFolders_.clear();
    createdFiles_.clear();
    deletions_.clear();
    emptiedFolders_.clear();
}

bool StoreWithFileMoves(AccountDatabase& database, const std::function<bool(FileMoves&)>& steps)
{
    FileMoves moves(database.GetFolder());
    bool stored = false;
    try {
        stored = database.RunInTransaction([&] {
            if (!steps(moves))
                return false;
            // The commit is what keeps the noted changes: a kill just before it is a moment of its own.
            if (moves.HasChanges())
                BeforeFileChange();
            return true;
        });
    } catch (...) {
        // Files are taken back before the exception goes on, as for a failed transaction.
        moves.Undo();
        throw;
    }
    if (stored)
        moves.Finish();
    else
        moves.Undo();
    return stored;
}
