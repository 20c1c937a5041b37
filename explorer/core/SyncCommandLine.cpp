/*
 * Builds the sync program's path and argument lists. The document download extends the full-sync
 * arguments with the object's GUID and type, checked before anything is built.
 */
#include "explorer/core/SyncCommandLine.h"

#include "common/Guid.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

QString GetSyncProgramPath()
{
    return QCoreApplication::applicationDirPath() + u"/Tidewell"_s;
}

StringArray FullSyncCommandLine(const QString& accountFolder)
{
    return { u"/DatabasePath="_s + accountFolder };
}

StringArray DocumentDownloadCommandLine(const QString& accountFolder, const QString& documentGuid)
{
    if (!IsPlainGuid(documentGuid))
        return {};
    return FullSyncCommandLine(accountFolder)
        + StringArray { u"/ObjectGUID="_s + documentGuid, u"/ObjectType=document"_s };
}
