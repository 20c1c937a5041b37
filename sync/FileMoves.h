#pragma once

#include "sync/FileMovesNote.h"

#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class AccountDatabase;

// The file changes made for one object while it is stored: files moved, written or to be deleted,
// folders made or to be removed. Its rows are written after them, in a transaction that may still
// fail, and a row that stays as it was must find its files where it left them. So each change is
// noted in memory and in the account folder's note (FileMovesNote.h) before it is made, and
// either kept once the rows are stored (Finish) or taken back (Undo); the note goes with either.
// A run killed in between leaves the note, which the next run settles by the same rule.
class FileMoves final
{
public:
    explicit FileMoves(const QString& accountFolder);
    FileMoves(const FileMoves&) = delete;
    FileMoves& operator=(const FileMoves&) = delete;

    // Moves the file to the path, creating the folders it needs, never replacing anything there.
    // False (logged) when it cannot.
    bool Move(const QString& from, const QString& to);
    // Writes the stream's bytes whole to the path (SaveStreamToFile), creating the folders it
    // needs. A file new at the path goes again when the changes are taken back; a file written
    // over keeps the new bytes. False (logged) when it cannot.
    bool Save(const QString& path, QIODevice& stream);
    // A file (or a link in its place) to delete once the changes are kept.
    bool DeleteWhenKept(const QString& path);
    // A folder to remove once the changes are kept, when nothing is left in it.
    bool RemoveWhenEmpty(const QString& folder);
    // Whether any change was noted.
    bool HasChanges() const { return note_.HasChanges(); }

    // Keeps the changes: the files noted are deleted and the folders noted go when empty.
    void Finish();
    // Moves every file back, the last first, deletes the files that were new, and removes the
    // folders the changes made when they are empty again.
    void Undo();

private:
    // Creates the folder and the missing ones above it, noting each before it is made.
    bool MakeFolder(const QString& folder);
    void Clear();

    FileMovesNote note_;
    QList<QPair<QString, QString>> moves_;
    QStringList madeFolders_;
    QStringList createdFiles_;
    QStringList deletions_;
    QStringList emptiedFolders_;
};

// Runs the steps in one transaction of the database with the object's file changes: they are kept
// when the transaction commits, and taken back when a step fails or the commit does not happen.
bool StoreWithFileMoves(AccountDatabase& database, const std::function<bool(FileMoves&)>& steps);
