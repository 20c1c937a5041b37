/*
 * Turns index failures into problems and text. SQLite result codes narrow to disk problems, disk
 * problems to index problems, and each problem to an English pattern that DescribeIndexFault fills
 * with the fault's path and detail. IsIndexFileDamaged separates the file's own faults from those
 * of its surroundings.
 */
#include "database/IndexFault.h"

#include "common/MessageText.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

QString IndexProblemPattern(IndexProblem problem)
{
    // None breaks out of the switch to the empty pattern. The two disk cases take their tail from
    // DiskProblemText, so their words match the disk messages.
    switch (problem) {
    case IndexProblem::None:
        break;
    case IndexProblem::Missing:
        return u"%1 is missing"_s;
    case IndexProblem::Empty:
        return u"%1 is empty (0 bytes)"_s;
    case IndexProblem::NotAFile:
        return u"%1 is not a file"_s;
    case IndexProblem::NotADatabase:
        return u"%1 is not a database"_s;
    case IndexProblem::Damaged:
        return u"%1 is damaged: %2"_s;
    case IndexProblem::Unreadable:
        return u"%1 cannot be read: %2"_s;
    case IndexProblem::DiskFull:
        return u"%1 cannot be used: "_s + DiskProblemText(DiskProblem::Full);
    case IndexProblem::ReadOnlyDisk:
        return u"%1 cannot be used: "_s + DiskProblemText(DiskProblem::ReadOnly);
    }
    return {};
}

bool IsIndexFileDamaged(IndexProblem problem)
{
    // Missing counts as undamaged because there is no file to mend. Unreadable and the disk cases
    // pass once their cause is gone.
    switch (problem) {
    case IndexProblem::Empty:
    case IndexProblem::NotAFile:
    case IndexProblem::NotADatabase:
    case IndexProblem::Damaged:
        return true;
    case IndexProblem::None:
    case IndexProblem::Missing:
    case IndexProblem::Unreadable:
    case IndexProblem::DiskFull:
    case IndexProblem::ReadOnlyDisk:
        break;
    }
    return false;
}

DiskProblem DiskProblemOfSqliteError(int sqliteCode, int systemError, const QString& path)
{
    // The low byte is SQLite's primary result code, so an extended code such as a specific I/O
    // error falls into its primary case here.
    switch (sqliteCode & 0xff) {
    // SQLite says full for a file past its own page limit too: the errno or the disk tells which.
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
        return DiskProblemOfFailure(systemError, path);
    default:
        return DiskProblem::None;
    }
}

// None breaks out of the switch and reaches the final return, which also gives None.
IndexProblem IndexProblemOfDisk(DiskProblem problem)
{
    switch (problem) {
    case DiskProblem::None:
        break;
    case DiskProblem::Full:
        return IndexProblem::DiskFull;
    case DiskProblem::ReadOnly:
        return IndexProblem::ReadOnlyDisk;
    }
    return IndexProblem::None;
}

QString DescribeIndexFault(const IndexFault& fault)
{
    return FormatMessageText(IndexProblemPattern(fault.problem), fault.path, fault.detail);
}
