/*
 * Sorts failed writes into disk problems, first by the errno value and then by asking the file
 * system at the path with statvfs, and gives the words shown for each problem.
 * DiskProblemOfFailure and WriteFailureText build on the two tests, and both text functions return
 * empty for None. The process-wide note kept in problemMet is set by NoteDiskProblem, read by
 * DiskProblemMet and cleared by ForgetDiskProblem.
 */
#include "common/DiskProblem.h"

#include "common/MessageText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <sys/statvfs.h>

using namespace Qt::StringLiterals;

namespace {

// Holds None until the first real problem is noted; after that only ForgetDiskProblem changes it.
std::atomic<DiskProblem> problemMet { DiskProblem::None };

} // namespace

DiskProblem DiskProblemOfErrno(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return DiskProblem::Full;
    case EROFS:
        return DiskProblem::ReadOnly;
    default:
        return DiskProblem::None;
    }
}

DiskProblem DiskProblemAt(const QString& path)
{
    if (path.isEmpty())
        return DiskProblem::None;
    // The file may be the one that could not be made: its folder tells of the same disk.
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Walks up to the nearest path that exists; the root is its own parent, so a path with no
    // existing ancestor stops there with None.
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return DiskProblem::None;
        existing = parent;
    }
    struct statvfs disk {};
    // A failed statvfs says nothing about the disk, so it counts as no problem rather than a
    // guess.
    if (::statvfs(QFile::encodeName(existing).constData(), &disk) != 0)
        return DiskProblem::None;
    if (disk.f_flag & ST_RDONLY)
        return DiskProblem::ReadOnly;
    // A file system that counts no inodes at all (f_files 0) is not out of them.
    if (disk.f_bavail == 0 || (disk.f_files != 0 && disk.f_favail == 0))
        return DiskProblem::Full;
    return DiskProblem::None;
}

DiskProblem DiskProblemOfFailure(int error, const QString& path)
{
    const DiskProblem named = DiskProblemOfErrno(error);
    // The errno value wins because it names the actual failure; the statvfs probe is used only
    // when the code says nothing.
    return named != DiskProblem::None ? named : DiskProblemAt(path);
}

QString DiskProblemText(DiskProblem problem)
{
    switch (problem) {
    case DiskProblem::None:
        break;
    case DiskProblem::Full:
        return u"no space left on the disk"_s;
    case DiskProblem::ReadOnly:
        return u"the disk is read-only"_s;
    }
    return {};
}

QString DiskProblemFix(DiskProblem problem)
{
    switch (problem) {
    case DiskProblem::None:
        break;
    case DiskProblem::Full:
        return u"free some space on it"_s;
    case DiskProblem::ReadOnly:
        return u"mount it writable"_s;
    }
    return {};
}

QString WriteFailureText(int error, const QString& path, const QString& fallback)
{
    if (const DiskProblem problem = DiskProblemOfFailure(error, path); problem != DiskProblem::None)
        return DiskProblemText(problem);
    // An errno of 0 skips the system text, so the fallback is used.
    if (const QString system = error != 0 ? GetSystemErrorText(error) : QString(); !system.isEmpty())
        return system;
    return fallback;
}

void NoteDiskProblem(DiskProblem problem)
{
    if (problem == DiskProblem::None)
        return;
    DiskProblem none = DiskProblem::None;
    // The exchange succeeds only while the note is still None, so a later or concurrent problem
    // never replaces the first one.
    problemMet.compare_exchange_strong(none, problem);
}

DiskProblem DiskProblemMet()
{
    return problemMet.load();
}

void ForgetDiskProblem()
{
    problemMet.store(DiskProblem::None);
}
