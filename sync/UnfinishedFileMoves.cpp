/*
 * Settles the file changes noted by a run that ended early, working from the last change back. For
 * each file, the account database tells whether a row names it, which decides whether the file is
 * kept, removed or moved back. The noted folders are removed only once every file is settled. The
 * note is deleted last, so a failed lookup leaves it for a later attempt.
 */
#include "sync/UnfinishedFileMoves.h"

#include "common/AppEnvironment.h"
#include "common/FileNames.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/PathUtils.h"
#include "database/AccountDatabase.h"
#include "database/AccountFileNames.h"
#include "sync/FileMovesNote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// Removes the file, or a link in its place, when no row names it.
bool RemoveWhenNoRowsFile(AccountDatabase& database, const QString& path)
{
    // A path that nothing occupies needs no work and counts as settled.
    if (!IsTakenPath(path))
        return true;
    bool named = false;
    // Only a failed row lookup fails the settling; a removal that fails is simply not logged.
    if (!database.IsRowFile(path, named))
        return false;
    if (!named && QFile::remove(path))
        WriteLog(FormatMessageText(u"Removed %1, which no object's row names"_s, path));
    return true;
}

bool MoveBackWhenNoRowsFile(AccountDatabase& database, const QString& from, const QString& to)
{
    if (!QFileInfo(to).isFile())
        return true;
    bool named = false;
    if (!database.IsRowFile(to, named))
        return false;
    if (named)
        return true;
    // Whatever came to the old place meanwhile is never replaced; the file stays to be found.
    if (IsTakenPath(from))
        WriteLog(FormatMessageText(u"%1 cannot go back to %2: something else is there"_s, to, from));
    else if (CreateFolderPath(ExtractFileFolder(from)) && MoveFileNoReplace(to, from))
        WriteLog(FormatMessageText(u"Moved %1 back to %2, where its row names it"_s, to, from));
    return true;
}

bool SettleFile(AccountDatabase& database, const NotedFileChange& change)
{
    switch (change.kind) {
    case FileChange::Moved:
        // change.path is where the file was and change.to is where it was moved.
        return MoveBackWhenNoRowsFile(database, change.path, change.to);
    case FileChange::Created:
        // Created and Replaced both drop the writer's temporary file beside the path. A replaced
        // file itself stays as it is now.
        QFile::remove(change.path + kTempFileSuffix.toString());
        return RemoveWhenNoRowsFile(database, change.path);
    case FileChange::Replaced:
        QFile::remove(change.path + kTempFileSuffix.toString());
        return true;
    case FileChange::DeleteWhenKept:
        return RemoveWhenNoRowsFile(database, change.path);
    case FileChange::MadeFolder:
    case FileChange::RemoveWhenEmpty:
        break;
    }
    return true;
}

} // namespace

bool SettleUnfinishedFileMoves(AccountDatabase& database)
{
    const QString folder = database.GetFolder();
    if (!QFileInfo::exists(FileMovesNote::PathIn(folder)))
        return true;
    WriteLog(u"The last run ended while it changed files; their changes are finished or taken back"_s);
    const QList<NotedFileChange> changes = FileMovesNote::Read(folder);
    // The note is walked from its last change back to its first, so each change is settled before
    // the ones made earlier.
    for (auto change = changes.crbegin(); change != changes.crend(); ++change) {
        if (!SettleFile(database, *change)) {
            WriteLog(u"Failed to settle the file changes of the last run"_s);
            return false;
        }
    }
    // The folders last, once every file is where it stays.
    for (auto change = changes.crbegin(); change != changes.crend(); ++change) {
        if (change->kind == FileChange::MadeFolder || change->kind == FileChange::RemoveWhenEmpty)
            QDir().rmdir(change->path);
    }
    // This is reached only when every file was settled; any earlier failure returned and left the
    // note in place.
    QFile::remove(FileMovesNote::PathIn(folder));
    return true;
}
