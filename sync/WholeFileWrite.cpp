#include "sync/WholeFileWrite.h"

#include "common/AppEnvironment.h"
#include "common/DiskProblem.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/StreamUtils.h"
#include "database/AccountFileNames.h"
#include "sync/FileChangeHook.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <new>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// Logs the failure with its reason: a full or read-only disk in words, and noted for the run, which
// then fetches nothing more it could not store. Asked before the part written is removed, which
// frees space again. A write cut short leaves no error on the file, only errno.
void LogWriteFailure(const QString& pattern, const QFile& file, int error)
{
    const DiskProblem disk = DiskProblemOfFailure(error, file.fileName());
    NoteDiskProblem(disk);
    const QString reason = disk != DiskProblem::None ? DiskProblemText(disk)
        : file.error() != QFileDevice::NoError        ? file.errorString()
                                                       : WriteFailureText(error, {}, file.errorString());
    WriteLog(FormatMessageText(pattern, file.fileName(), reason));
}

bool WriteTempFile(const QString& tempPath, const QByteArray& data)
{
    BeforeFileChange();
    // A file or link left by an earlier run is removed, never written through.
    QFile::remove(tempPath);
    QFile file(tempPath);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        LogWriteFailure(u"Failed to create file %1: %2"_s, file, errno);
        return false;
    }
    errno = 0;
    const bool written = file.write(data) == data.size() && file.flush();
    const int error = errno;
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        LogWriteFailure(u"Failed to write file %1: %2"_s, file, error);
        QFile::remove(tempPath);
        return false;
    }
    return true;
}

} // namespace

bool SaveStreamToFile(QIODevice& stream, const QString& path)
{
    if (path.isEmpty()) {
        WriteLog(u"Failed to save file: the object has no file path"_s);
        return false;
    }
    QByteArray data;
    try {
        if (!ReadWholeStream(stream, data))
            return false;
    } catch (const std::bad_alloc&) {
        WriteLog(u"Out of memory!"_s);
        return false;
    }
    const QString tempPath = path + kTempFileSuffix.toString();
    if (!WriteTempFile(tempPath, data))
        return false;
    BeforeFileChange();
    // rename(2) replaces the target in one step; QFile::rename would refuse an existing one.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0) {
        NoteDiskProblem(DiskProblemOfErrno(errno));
        WriteLog(FormatMessageText(u"Failed to replace file %1: %2"_s, path, GetLastErrorText()));
        QFile::remove(tempPath);
        return false;
    }
    return true;
}
