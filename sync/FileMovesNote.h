#pragma once

#include <QList>
#include <QString>

// The note an account folder keeps of the file changes made for the one object being stored, from
// just before the first of them until its rows are committed and the changes finished, or until
// they are taken back. A run killed in between leaves it behind, and the next run settles what it
// names before anything else (UnfinishedFileMoves.h).
//
// It is the file "index.db-moves.tmp" in the account folder, which no data file, attachment file
// or folder can be named (a ".tmp" name is the writer's own). One line per change, in the order
// the changes are made, each "<kind> <path>" or "move <from> <to>", with the paths relative to the
// account folder, as UTF-8 and percent-encoded, so that no name can break a line. A line is
// written whole before its change is made; one without its newline was cut short by the end of
// the program, and its change was never made.

enum class FileChange
{
    MadeFolder, // a folder made for the object's files
    Moved, // a file moved from path to `to`
    Created, // a file written where nothing was
    Replaced, // a file written over the one at the path
    DeleteWhenKept, // a file to delete once the rows are stored
    RemoveWhenEmpty, // a folder to remove once the rows are stored, when nothing is left in it
};

struct NotedFileChange
{
    FileChange kind = FileChange::Created;
    QString path;
    QString to;
};

class FileMovesNote final
{
public:
    explicit FileMovesNote(const QString& accountFolder);
    FileMovesNote(const FileMovesNote&) = delete;
    FileMovesNote& operator=(const FileMovesNote&) = delete;

    // Adds the change, making the note with the first one. False (logged) when it cannot be
    // written, or when a path lies outside the account folder: the change must not be made then.
    bool Add(const NotedFileChange& change);
    bool HasChanges() const { return written_; }
    // The changes are settled: the note goes.
    void Remove();

    // The note's path in the account folder.
    static QString PathIn(const QString& accountFolder);
    // The changes noted in the account folder, in the order made, their paths whole again. A line
    // cut short, or one that does not read as a change within the folder, is left out. Empty when
    // there is no note.
    static QList<NotedFileChange> Read(const QString& accountFolder);

private:
    QString accountFolder_;
    bool written_ = false;
};
