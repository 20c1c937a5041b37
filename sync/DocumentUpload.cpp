#include "sync/DocumentUpload.h"

#include "common/AppEnvironment.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/StreamUtils.h"
#include "sync/DocumentParts.h"
#include "sync/KbServer.h"
#include "sync/SyncCancel.h"
#include "sync/SyncEvents.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// The parts of one local document that the post carries. A part that cannot be read fails the
// document: posting an empty tag or param list in its place would erase the server's.
bool FillUploadBundle(AccountDatabase& database, DocumentPartFlags parts, DocumentBundle& bundle)
{
    if ((parts & DocumentPartInfo) && !database.GetDocumentTagGuids(bundle.guid, bundle.tagGuids)) {
        WriteLog(FormatMessageText(u"Failed to get document tags: %1"_s, bundle.title));
        return false;
    }
    if ((parts & DocumentPartParams) && !database.GetDocumentParams(bundle.guid, bundle.params)) {
        WriteLog(FormatMessageText(u"Failed to get document params: %1"_s, bundle.title));
        return false;
    }
    if (parts & DocumentPartData) {
        const QString path = database.GetDocumentFileName(bundle);
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            WriteLog(FormatMessageText(u"File %1 does not exists!"_s, path));
            return false;
        }
        MemoryStreamPtr stream = CreateMemoryStream();
        if (!LoadFileToStream(path, *stream)) {
            WriteLog(FormatMessageText(u"Failed to load file to stream: %1!"_s, path));
            return false;
        }
        bundle.dataStream = stream;
    }
    return true;
}

// The upload after a request that "Stop Sync" ended: it stops as at a cancel seen before the next
// document. After one that found the server gone it fails. Either was logged once already.
bool StoppedUpload(KbServer& server)
{
    return !server.GetClient().HasLostServer();
}

} // namespace

bool GetServerDocumentMap(KbServer& server, const StringArray& guids, ServerDocumentMap& map)
{
    DocumentList list;
    if (!server.DownloadDocumentList(guids, list)) {
        if (!server.GetClient().WasStopped())
            WriteLog(u"Failed to download object list"_s);
        return false;
    }
    for (const DocumentBundle& record : std::as_const(list))
        map.insert(record.guid, record);
    return true;
}

bool GetServerDocumentInfos(KbServer& server, const DocumentList& documents, ServerDocumentMap& map)
{
    StringArray guids;
    guids.reserve(documents.size());
    for (const DocumentBundle& document : documents)
        guids.append(document.guid);
    return GetServerDocumentMap(server, guids, map);
}

bool UploadDocuments(SyncEvents& events, AccountDatabase& database, KbServer& server, const DocumentList& documents)
{
    ServerDocumentMap serverDocuments;
    if (!GetServerDocumentInfos(server, documents, serverDocuments)) {
        if (server.GetClient().WasStopped())
            return StoppedUpload(server);
        WriteLog(u"Failed to download document list!"_s);
        return false;
    }
    const int count = int(documents.size());
    events.SetItemProgress(0, count);
    bool allPosted = true;
    for (int i = 0; i < count; ++i) {
        if (IsSyncCanceled())
            return allPosted;
        const DocumentRecord& local = documents.at(i);
        events.ReportStatus(
            FormatMessageText(kUploadDocumentStringId, local.title, QString::number(i + 1), QString::number(count)));

        const auto found = serverDocuments.constFind(local.guid);
        const DocumentPartFlags parts = found == serverDocuments.cend() ? DocumentPartFlags(DocumentPartAll)
                                                                        : CompareDocumentParts(local, *found);
        // A document that cannot be read or is refused fails alone: it keeps version -1 and is
        // posted again next time, and the others go on.
        DocumentBundle bundle(local);
        if (!FillUploadBundle(database, parts, bundle)) {
            allPosted = false;
        } else if (server.PostDocumentData(bundle, parts)) {
            // Version 0 marks the post; the next download brings the server's version. A change
            // made while the post ran keeps -1, so it is posted next time.
            database.SetUploadedDocumentVersion(local, 0);
        } else if (server.GetClient().WasStopped()) {
            return StoppedUpload(server) && allPosted;
        } else {
            WriteLog(FormatMessageText(u"Failed to post document data: %1"_s, local.title));
            allPosted = false;
        }
        events.SetItemProgress(i + 1, count);
    }
    return allPosted;
}

bool SyncDocumentsToServer(SyncEvents& events, AccountDatabase& database, KbServer& server, const QString& kindName)
{
    DocumentList documents;
    if (!database.GetModifiedDocuments(documents)) {
        WriteLog(FormatMessageText(u"Failed to get modified objects: %1"_s, kindName));
        return false;
    }
    if (documents.isEmpty())
        return true;
    return UploadDocuments(events, database, server, documents);
}
