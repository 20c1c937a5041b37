#pragma once

#include "common/DiskProblem.h"

#include <QString>

// Why an index database cannot be used. An index that is not there, or cannot be read as one, is
// named with its reason and left exactly as it is: nothing is created in its place, so a person can
// still put back a copy or take the account's files elsewhere.
enum class IndexProblem
{
    None,
    // No file at the path (a link to nothing included).
    Missing,
    // A file of 0 bytes.
    Empty,
    // Something other than a file, a folder above all.
    NotAFile,
    // A file SQLite does not take for a database.
    NotADatabase,
    // A database with a damaged page, a missing table, or a finding of SQLite's quick check.
    Damaged,
    // The file cannot be opened or read (permissions, the file system, a lock held too long).
    Unreadable,
    // The file is sound, but its disk has no space left for what opening it writes (its
    // write-ahead log and shared memory file).
    DiskFull,
    // The file is sound, but its disk is mounted read-only.
    ReadOnlyDisk,
};

// The problems of the file itself, which only a copy from a backup or the server mends; the others
// go away once their cause does (space freed, the disk mounted writable, the other program gone).
bool IsIndexFileDamaged(IndexProblem problem);

// The disk problem under an SQLite failure of the index at the path: the errno of the call that
// failed where SQLite says it is a disk's (full, I/O, read-only, cannot open), else what the disk
// holding the file says of itself. None for every other failure.
DiskProblem DiskProblemOfSqliteError(int sqliteCode, int systemError, const QString& path);

// The index problem a disk problem makes; None for none.
IndexProblem IndexProblemOfDisk(DiskProblem problem);

struct IndexFault
{
    IndexProblem problem = IndexProblem::None;
    // The file at fault (or the account folder, when that is missing).
    QString path;
    // SQLite's words or the check's first finding; empty where the problem says it all.
    QString detail;

    bool operator==(const IndexFault&) const = default;
};

// The English pattern of the problem, "%1 is empty (0 bytes)" and the like: %1 names the file, %2
// holds the detail. Callers that show it to a person translate the pattern. Empty for None.
QString IndexProblemPattern(IndexProblem problem);

// The fault in the pattern's words, the file named by its path: the line the log gets.
QString DescribeIndexFault(const IndexFault& fault);
