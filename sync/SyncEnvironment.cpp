#include "sync/SyncEnvironment.h"

#include "common/FileUtils.h"
#include "common/LogFile.h"

#include <utility>

using namespace Qt::StringLiterals;

// Building the log path here also settles the home folder before this object is complete, so a
// program-wide environment is torn down before the home's own state, which the reporter's last
// message still needs.
SyncEnvironment::SyncEnvironment()
    : AppEnvironmentBase(u"NuoVault"_s, true)
    , logPath_(GetAppFolder() + u"NuoVault_log.txt"_s)
{ }

void SyncEnvironment::WriteLog(const QString& text)
{
    if (text.isEmpty())
        return;
    const QMutexLocker lock(&logMutex_);
    AppendLogLine(logPath_, text);
    if (std::this_thread::get_id() != mainThread_) {
        heldLines_.append(text);
        return;
    }
    for (const QString& line : std::exchange(heldLines_, {}))
        events_.ReportLog(line);
    events_.ReportLog(text);
}

QString SyncEnvironment::GetTempFolder()
{
    const QString folder = GetAppFolder() + u"temp/"_s;
    CreateFolderPath(folder);
    return folder;
}
