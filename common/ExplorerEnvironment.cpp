/*
 * Log lines and temporary files both live under GetAppFolder; GetTempFolder creates temp/ on each
 * call and returns the path whether or not creation succeeded.
 */
#include "common/ExplorerEnvironment.h"

#include "common/FileUtils.h"
#include "common/LogFile.h"

using namespace Qt::StringLiterals;

ExplorerEnvironment::ExplorerEnvironment()
    : AppEnvironmentBase(u"NuoVault"_s, true)
{ }

void ExplorerEnvironment::WriteLog(const QString& text)
{
    AppendLogLine(GetAppFolder() + u"NuoVault_log.txt"_s, text);
}

QString ExplorerEnvironment::GetTempFolder()
{
    const QString folder = GetAppFolder() + u"temp/"_s;
    CreateFolderPath(folder);
    return folder;
}
