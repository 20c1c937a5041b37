/*
 * Keeps a line-per-change note file in the account folder and reads it back. Add turns a change
 * into a kind word plus percent-encoded relative paths and writes that line to the file: the first
 * successful write truncates the file and later ones append, each flushed before Add returns.
 * Remove deletes the file only when this object has written to it. The static Read parses each
 * complete line through ReadLine and DecodePath and silently drops any line that does not parse.
 * BeforeFileChange runs before every write or removal of the file.
 */
#include "sync/FileMovesNote.h"

#include "common/AppEnvironment.h"
#include "common/DiskProblem.h"
#include "common/MessageText.h"
#include "sync/FileChangeHook.h"

#include <QByteArray>
#include <QFile>

#include <array>
#include <cerrno>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// KindWord and KindOfWord both scan this table, so each word must be unique and free of spaces,
// because ReadLine splits lines on spaces.
constexpr std::array<std::pair<FileChange, const char*>, 6> kKindWords { {
    { FileChange::MadeFolder, "folder" },
    { FileChange::Moved, "move" },
    { FileChange::Created, "new" },
    { FileChange::Replaced, "replace" },
    { FileChange::DeleteWhenKept, "delete" },
    { FileChange::RemoveWhenEmpty, "empty" },
} };

QByteArray KindWord(FileChange kind)
{
    for (const auto& [known, word] : kKindWords) {
        if (known == kind)
            return word;
    }
    // An unlisted kind gives an empty word, which KindOfWord never matches.
    return {};
}

bool KindOfWord(const QByteArray& word, FileChange& kind)
{
    for (const auto& [known, text] : kKindWords) {
        if (word == text) {
            kind = known;
            return true;
        }
    }
    return false;
}

// A path that stays below the account folder when put after it: the note is a file like any other
// there, and settling it deletes and moves files.
bool IsBelowTheFolder(const QString& relative)
{
    // A leading "/" or a "." or ".." name is rejected: "a/../b" splits into "a", "..", "b" and
    // fails.
    if (relative.isEmpty() || relative.startsWith(u'/') || relative.contains(QChar(u'\0')))
        return false;
    for (const QString& name : relative.split(u'/')) {
        if (name == u"."_s || name == u".."_s)
            return false;
    }
    return true;
}

// The path below the account folder, encoded; empty when it is not below it.
QByteArray EncodePath(const QString& accountFolder, const QString& path)
{
    // For example, folder "/acc/" and path "/acc/x y" give the relative "x y", encoded as "x%20y";
    // slashes stay unencoded.
    if (accountFolder.isEmpty() || !path.startsWith(accountFolder))
        return {};
    const QString relative = path.mid(accountFolder.size());
    return IsBelowTheFolder(relative) ? relative.toUtf8().toPercentEncoding("/") : QByteArray();
}

bool DecodePath(const QString& accountFolder, const QByteArray& encoded, QString& path)
{
    // The decoded path is checked again, so an edited note cannot name a path that leaves the
    // folder.
    const QString relative = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
    if (!IsBelowTheFolder(relative))
        return false;
    path = accountFolder + relative;
    return true;
}

bool ReadLine(const QString& accountFolder, const QByteArray& line, NotedFileChange& change)
{
    const QList<QByteArray> words = line.split(' ');
    if (words.isEmpty() || !KindOfWord(words.first(), change.kind))
        return false;
    // "move a b" must have exactly three words and any other kind exactly two; extra words make
    // the line fail.
    const qsizetype paths = change.kind == FileChange::Moved ? 2 : 1;
    if (words.size() != 1 + paths || !DecodePath(accountFolder, words.at(1), change.path))
        return false;
    return paths == 1 || DecodePath(accountFolder, words.at(2), change.to);
}

} // namespace

FileMovesNote::FileMovesNote(const QString& accountFolder)
    : accountFolder_(accountFolder)
{ }

QString FileMovesNote::PathIn(const QString& accountFolder)
{
    return accountFolder + u"index.db-moves.tmp"_s;
}

bool FileMovesNote::Add(const NotedFileChange& change)
{
    const QByteArray path = EncodePath(accountFolder_, change.path);
    // "-" only keeps the emptiness check from failing for kinds other than a move; it is never
    // written.
    const QByteArray to = change.kind == FileChange::Moved ? EncodePath(accountFolder_, change.to) : "-";
    if (path.isEmpty() || to.isEmpty()) {
        GetAppEnvironment()->WriteLog(
            FormatMessageText(u"Not noted, as it is outside the account folder: %1 %2"_s, change.path, change.to));
        return false;
    }
    QByteArray line = KindWord(change.kind) + ' ' + path;
    if (change.kind == FileChange::Moved)
        line += ' ' + to;
    line += '\n';
    BeforeFileChange();
    QFile file(PathIn(accountFolder_));
    // The first change starts a new note: whatever an earlier run left was settled at the start.
    const QIODevice::OpenMode mode = written_ ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate;
    // errno is cleared so that DiskProblemOfFailure sees only what this open, write or flush set.
    errno = 0;
    if (!file.open(mode) || file.write(line) != line.size() || !file.flush()) {
        const DiskProblem disk = DiskProblemOfFailure(errno, file.fileName());
        NoteDiskProblem(disk);
        GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to note a file change in %1: %2"_s, file.fileName(),
            disk != DiskProblem::None ? DiskProblemText(disk) : file.errorString()));
        return false;
    }
    // This is set only after a success, so a failed first Add leaves the next Add truncating the
    // file again.
    written_ = true;
    return true;
}

void FileMovesNote::Remove()
{
    // A note this object never wrote, such as one left by an earlier run, is not removed here.
    if (!written_)
        return;
    BeforeFileChange();
    QFile::remove(PathIn(accountFolder_));
    written_ = false;
}

QList<NotedFileChange> FileMovesNote::Read(const QString& accountFolder)
{
    QFile file(PathIn(accountFolder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // After the last newline: empty, or a line cut short.
    lines.removeLast();
    QList<NotedFileChange> changes;
    for (const QByteArray& line : std::as_const(lines)) {
        NotedFileChange change;
        if (ReadLine(accountFolder, line, change))
            changes.append(change);
    }
    return changes;
}
