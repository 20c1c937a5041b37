/*
 * Looks the GUID up in the account database and gives the path only when one is named and exists
 * on disk.
 */
#include "explorer/core/DocumentFileAnswer.h"

#include "common/FileUtils.h"
#include "database/AccountDatabase.h"

QString AnswerDocumentFileName(AccountDatabase& database, const QString& documentGuid)
{
    if (documentGuid.isEmpty())
        return {};
    const QString path = database.GetDocumentFileNameByGuid(documentGuid);
    return !path.isEmpty() && PathExists(path) ? path : QString();
}
