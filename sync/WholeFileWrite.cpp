#include "sync/WholeFileWrite.h"

#include "common/AppEnvironment.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/StreamUtils.h"
#include "database/AccountFileNames.h"
#include "sync/FileChangeHook.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <new>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

bool WriteTempFile(const QString& tempPath, const QByteArray& data)
{
    BeforeFileChange();
    // A file or link left by an earlier run is removed, never written through.
    QFile::remove(tempPath);
    QFile file(tempPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        WriteLog(FormatMessageText(u"Failed to create file %1: %2"_s, tempPath, file.errorString()));
        return false;
    }
    const bool written = file.write(data) == data.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        WriteLog(FormatMessageText(u"Failed to write file %1: %2"_s, tempPath, file.errorString()));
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
        WriteLog(FormatMessageText(u"Failed to replace file %1: %2"_s, path, GetLastErrorText()));
        QFile::remove(tempPath);
        return false;
    }
    return true;
}
