#pragma once

#include <QString>

// A disk that cannot take what is written to it: the one owner of the words both programs use for
// it, and of the run-wide note that one was met. Whatever failed (a file, the index, the log), the
// person is told the same thing and what to do about it.
enum class DiskProblem
{
    None,
    // No block or no inode left for this user (ENOSPC, EDQUOT).
    Full,
    // The file system is mounted read-only (EROFS).
    ReadOnly,
};

// The problem an errno value names; None for every other value.
DiskProblem DiskProblemOfErrno(int error);

// What the file system holding the path (or the nearest folder above it that exists) says of
// itself now: read-only, or without a block or an inode left for this user. For a failure whose
// code does not say why (SQLite's I/O errors, a write that stopped short).
DiskProblem DiskProblemAt(const QString& path);

// The errno value, else the file system at the path: which disk problem a failed write met.
DiskProblem DiskProblemOfFailure(int error, const QString& path);

// "no space left on the disk", "the disk is read-only"; empty for None. English: the explorer
// translates it.
QString DiskProblemText(DiskProblem problem);

// What the person does about it: "free some space on it", "mount it writable"; empty for None.
QString DiskProblemFix(DiskProblem problem);

// The reason to log for a failed write: the disk problem in words where there is one, else the
// system's words for the errno value, else the fallback (a library's own message).
QString WriteFailureText(int error, const QString& path, const QString& fallback);

// The run's note of the first disk problem met while writing what it keeps: from then on it fetches
// nothing it could not store. Any thread may note; the first problem stays.
void NoteDiskProblem(DiskProblem problem);
DiskProblem DiskProblemMet();
// For a program that runs again in the same process (tests).
void ForgetDiskProblem();
