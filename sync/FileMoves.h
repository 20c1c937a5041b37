#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The files moved for one object while it is stored: its row is written after them, in a
// transaction that may still fail, and a row that stays as it was must find its files where it
// left them. So each move is noted, and either kept once the row is stored (Finish) or taken back
// (Undo).
class FileMoves final
{
public:
    FileMoves() = default;
    FileMoves(const FileMoves&) = delete;
    FileMoves& operator=(const FileMoves&) = delete;

    // Moves the file to the path, creating the folders it needs, never replacing anything there.
    // False (logged) when it cannot.
    bool Move(const QString& from, const QString& to);
    // A folder to remove once the moves are kept, when nothing is left in it.
    void RemoveWhenEmpty(const QString& folder);

    // Keeps the moves: the folders noted go when empty.
    void Finish();
    // Moves every file back, the last first, and removes the folders the moves made when they are
    // empty again.
    void Undo();

private:
    QList<QPair<QString, QString>> moves_;
    QStringList madeFolders_;
    QStringList emptiedFolders_;
};
