#include "sync/SingleDownload.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "database/AccountDatabase.h"
#include "sync/DocumentData.h"
#include "sync/KbServer.h"
#include "sync/ServerSession.h"
#include "sync/SyncEvents.h"

#include <QBuffer>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// No stream: the server sent nothing, which the download has logged. The path is asked for only
// once there is something to write. An empty path means the object has no place here (no document
// row, a name or location the account's path rules refuse): nothing is created and the save fails.
template <typename Record, typename PathOf>
int SaveObjectFile(AccountDatabase& database, const Record& record, const MemoryStreamPtr& stream, PathOf pathOf)
{
    if (!stream || !MayWriteServerData(record.guid, record.version, record.dataMD5, stream->data()))
        return SyncExitFailed;
    const QString path = pathOf();
    if (path.isEmpty()) {
        WriteLog(FormatMessageText(u"Failed to save file: %1 has no file path here"_s, record.guid));
        return SyncExitFailed;
    }
    if (QFile::exists(path))
        WriteLog(FormatMessageText(u"Overwrite file: %1"_s, path));
    // Noted like the sync's own writes, so that a kill leaves no temporary file for good.
    FileMoves moves(database.GetFolder());
    const bool saved = moves.Save(path, *stream);
    moves.Finish();
    if (saved)
        return SyncExitSuccess;
    WriteLog(FormatMessageText(u"Failed to save file: %1"_s, path));
    return SyncExitFailed;
}

int DownloadAttachment(KbServer& server, AccountDatabase& database, const QString& guid)
{
    AttachmentRecord attachment;
    if (!database.AttachmentFromGuid(guid, attachment)) {
        WriteLog(FormatMessageText(u"Attachment does not exists: %1"_s, guid));
        return SyncExitFailed;
    }
    return SaveObjectFile(database, attachment, server.DownloadAttachmentData(attachment),
        [&] { return GetAttachmentFilePath(database, attachment); });
}

int DownloadDocument(KbServer& server, AccountDatabase& database, const QString& guid)
{
    DocumentRecord document;
    if (!database.DocumentFromGuid(guid, document)) {
        WriteLog(FormatMessageText(u"Document does not exists: %1"_s, guid));
        return SyncExitFailed;
    }
    return SaveObjectFile(database, document, server.DownloadDocumentData(document),
        [&] { return database.GetDocumentFileName(document); });
}

} // namespace

int DownloadOneObject(
    SyncEvents& events, KbServer& server, AccountDatabase& database, const ObjectDownloadRequest& request)
{
    events.ReportStatus(FormatMessageText(u"Downloading %1 object: %2"_s, request.type, request.guid));
    if (request.type.compare(u"attachment"_s, Qt::CaseInsensitive) == 0)
        return DownloadAttachment(server, database, request.guid);
    if (request.type.compare(u"document"_s, Qt::CaseInsensitive) == 0)
        return DownloadDocument(server, database, request.guid);
    return SyncExitSuccess;
}
