#include "sync/DocumentUpload.h"

#include "common/AppEnvironment.h"
#include "common/FileUtils.h"
#include "common/Md5.h"
#include "common/MessageText.h"
#include "common/StreamUtils.h"
#include "sync/DocumentData.h"
#include "sync/DocumentParts.h"
#include "sync/HttpClient.h"
#include "sync/KbServer.h"
#include "sync/SyncCancel.h"
#include "sync/SyncEvents.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// The largest data file that this program, here or on another device, can fetch again: its
// getData reply must stay within the data reply limit. The reply holds the file as Base64, which a
// server may break into lines of 76 characters and a line end of two, and beside it no more than a
// plain reply may hold.
qint64 LargestDataFileToUpload()
{
    const HttpReplyLimits limits = DefaultHttpReplyLimits();
    const qint64 base64Characters = (qint64(limits.dataBytes) - limits.plainBytes) * 76 / 78;
    return std::max<qint64>(base64Characters / 4 * 3, 0);
}

bool FitsDataReply(const DocumentBundle& bundle, qint64 bytes)
{
    const qint64 largest = LargestDataFileToUpload();
    if (bytes <= largest)
        return true;
    WriteLog(FormatMessageText(u"%1 is not uploaded: its data file holds %2 bytes, and no more than %3 can be "
                               u"downloaded again"_s,
        bundle.title, QString::number(bytes), QString::number(largest)));
    return false;
}

// The data that goes up is the data the row says the document holds: a file that holds other bytes
// (written but not yet stamped, or changed behind the row's back) would reach the server under
// another content's MD5.
bool HoldsRowsData(const DocumentBundle& bundle, const QString& path, const QByteArray& data)
{
    const QString md5 = FormatMD5Words(data);
    if (md5.compare(bundle.dataMD5, Qt::CaseInsensitive) == 0)
        return true;
    WriteLog(FormatMessageText(u"%1 is not uploaded: its data file %2 holds data of MD5 %3, its row says %4"_s,
        bundle.title, path, md5, bundle.dataMD5));
    return false;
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
        if (!FitsDataReply(bundle, QFileInfo(path).size()))
            return false;
        MemoryStreamPtr stream = CreateMemoryStream();
        if (!LoadFileToStream(path, *stream)) {
            WriteLog(FormatMessageText(u"Failed to load file to stream: %1!"_s, path));
            return false;
        }
        if (!FitsDataReply(bundle, stream->size()) || !HoldsRowsData(bundle, path, stream->data()))
            return false;
        bundle.dataStream = stream;
    }
    return true;
}

// What the post is about to send, in the index before it goes: a post the server takes counts as
// sent from then on, even when the row cannot be marked sent afterwards. Without the note nothing
// is sent.
bool NotePost(AccountDatabase& database, const DocumentRecord& local, DocumentPartFlags parts,
    const DocumentRecord* server)
{
    DocumentPostNote post;
    post.parts = parts;
    post.posted = DigestsOf(local);
    post.serverKnown = server != nullptr;
    if (server)
        post.replaced = DigestsOf(*server);
    if (database.NoteDocumentPost(local.guid, post))
        return true;
    WriteLog(FormatMessageText(u"%1 is not uploaded: what it is about to send cannot be noted in the index"_s,
        local.title));
    return false;
}

// The post was taken: the row is marked sent, unless it changed meanwhile. When the index cannot
// say so, the run fails naming the document; the note of the post still counts it as sent.
bool RecordPost(AccountDatabase& database, const DocumentRecord& local)
{
    if (database.SetUploadedDocumentVersion(local, 0))
        return true;
    WriteLog(FormatMessageText(u"The server took %1, but the index cannot record it as sent; the next sync counts "
                               u"it as sent"_s,
        local.title));
    return false;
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
        const DocumentBundle* serverRecord = found != serverDocuments.cend() ? &*found : nullptr;
        PartsDecision decision;
        decision.toServer = DocumentPartAll;
        if (serverRecord)
            decision = DecideWithStoredDocument(database, local, *serverRecord);
        // A document that cannot be decided, read or is refused fails alone: it keeps version -1
        // and is posted again next time, and the others go on.
        DocumentBundle bundle(local);
        // The server's time that is no date (logged as listed) may be of a change made there later.
        if (serverRecord && serverRecord->timeIsNoDate) {
            allPosted = false;
        } else if (decision.undecided) {
            LogUndecidedParts(decision.undecided, local.title);
            allPosted = false;
        } else if (serverRecord && DigestsOf(local) == DigestsOf(*serverRecord)) {
            // The server holds what the row does (a post an earlier run could not record, a change
            // undone): there is nothing to post.
            allPosted = RecordPost(database, local) && allPosted;
        } else if (!FillUploadBundle(database, decision.toServer, bundle)
            || !NotePost(database, local, decision.toServer, serverRecord)) {
            allPosted = false;
        } else if (server.PostDocumentData(bundle, decision.toServer)) {
            // Version 0 marks the post; the server's version follows once its parts are seen to be
            // the row's. A change made while the post ran keeps -1, so it is posted next time. So
            // does a part changed here that lost to a later change on the server, until the
            // download takes the server's in its place.
            if (!(decision.toLocal & decision.byTime))
                allPosted = RecordPost(database, local) && allPosted;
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

bool TakeServerVersionsOfSentDocuments(
    SyncEvents& events, AccountDatabase& database, KbServer& server, int countPerPage)
{
    StringArray sent;
    if (!database.GetDocumentGuidsAtVersion(0, sent)) {
        WriteLog(u"Failed to get the documents sent"_s);
        return false;
    }
    bool allTaken = true;
    for (qsizetype first = 0; first < sent.size(); first += countPerPage) {
        ServerDocumentMap records;
        if (!GetServerDocumentMap(server, sent.mid(first, countPerPage), records)) {
            // Stopped by a cancel or a server gone silent, each of which says so itself.
            return server.GetClient().WasStopped() && !server.GetClient().HasLostServer();
        }
        // In the order of the rows, whatever the order of the reply.
        for (qsizetype i = first; i < std::min(first + countPerPage, sent.size()); ++i) {
            if (events.IsCanceled())
                return true;
            if (server.GetClient().HasLostServer())
                return false;
            // One the server does not know (deleted there) waits for its deletion in the list. One
            // whose parts are not the server's is left as it is: the server may not hold the post
            // yet (a replica behind, a write it lost), and its state then is the one the post
            // replaced. A later change there comes with the list.
            const auto record = records.constFind(sent.at(i));
            if (record != records.cend() && !database.TakeServerVersion(*record)) {
                WriteLog(FormatMessageText(u"Failed to update object: %1"_s, record->title));
                allTaken = false;
            }
        }
    }
    return allTaken;
}
