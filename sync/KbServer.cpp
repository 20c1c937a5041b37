/*
 * Wraps an HttpClient for the knowledge-base XML-RPC calls. Each public call builds its request
 * from a params record carrying the token and knowledge-base GUID, then goes through CallList, for
 * struct-array replies loaded element by element into records, or CallResult, for one reply read
 * into a result object. Both helpers send nothing when building failed, and add no log line when
 * the client reports it was stopped, so a cancel or a lost server does not show up as a call
 * failure. Data downloads build their result over the stored record and log an oversized reply
 * before the failure line.
 */
#include "sync/KbServer.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "sync/KbServerParams.h"
#include "sync/ServerResults.h"
#include "sync/XmlRpcConnection.h"

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

void LogCallFailure(const XmlRpcRequest& request)
{
    WriteLog(FormatMessageText(u"Failed to call %1"_s, request.GetMethodName()));
}

void LogMethodFailure(const XmlRpcRequest& request)
{
    WriteLog(request.GetMethodName() + u" failure!"_s);
}

} // namespace

KbServer::KbServer(ProgressSink* sink, const QString& host, int port, const QString& objectPath, const QString& token,
    const QString& kbGuid, bool secure)
    : objectPath_(objectPath)
    , token_(token)
    , kbGuid_(kbGuid)
    , sink_(sink)
{
    client_.SetServer(u"NuoPadServer"_s, host, port, secure);
}

KbServer::~KbServer()
{
    // Close is called only on an open client, so a server whose Connect failed is destroyed
    // without it.
    if (client_.IsOpen())
        client_.Close();
}

bool KbServer::Connect()
{
    if (!client_.Open()) {
        WriteLog(FormatMessageText(u"Failed to connect to NuoPad server: %1"_s, client_.GetServerName()));
        return false;
    }
    return true;
}

std::unique_ptr<KbServer> KbServer::OpenSibling(ProgressSink* sink) const
{
    auto sibling = std::make_unique<KbServer>(
        sink, client_.GetServerName(), client_.GetPort(), objectPath_, token_, kbGuid_, client_.IsSecure());
    // The state is shared before Connect, so the sibling opens on the first connection's state
    // rather than on a fresh one.
    sibling->client_.ShareServerState(client_);
    // On a failed connect the unique_ptr destroys the sibling when null is returned.
    if (!sibling->Connect())
        return nullptr;
    return sibling;
}

template <typename Result, typename List> bool KbServer::CallList(XmlRpcRequest& request, bool built, List& list)
{
    // Reset first, so a call that fails at any step reports 0 unreadable elements.
    unreadable_ = 0;
    QList<XmlRpcStruct> structs;
    // A request that could not be built whole is never sent.
    if (!built || !CallXmlRpcStructArray(client_, objectPath_, request, sink_, structs)) {
        // A stopped call returns false with no log line; callers test the same condition to skip
        // their own line as well.
        if (built && client_.WasStopped())
            return false;
        // An unbuilt request was never sent, so only the method's call-failure line is written for
        // it.
        if (built)
            WriteLog(u"Failed to call xm-rpc."_s);
        LogCallFailure(request);
        return false;
    }
    // Records are appended after the ones already in list, and only after the call has succeeded,
    // so a failed call leaves list as it was.
    list.reserve(list.size() + structs.size());
    for (const XmlRpcStruct& value : structs) {
        Result result;
        // The record is kept only when SetStruct accepts the element; otherwise the loader has
        // logged why, and the skipped element is named by whatever GUID was read.
        if (result.SetStruct(value)) {
            list.append(result.record);
            continue;
        }
        // The loaders read the GUID first, so it is there whenever the element has one.
        WriteLog(FormatMessageText(
            u"Skipped an object of %1 that cannot be read: %2"_s, request.GetMethodName(), result.record.guid));
        ++unreadable_;
    }
    return true;
}

template <typename Result, typename List>
bool KbServer::GetList(const QString& method, qint32 count, qint64 startVersion, List& list)
{
    XmlRpcRequest request(method);
    ListParams params(token_, kbGuid_);
    params.count = count;
    params.version = startVersion;
    const bool built = AddListParams(request, params);
    // CallList has already logged the call failure; the method-failure line is added unless the
    // call was stopped.
    if (!CallList<Result>(request, built, list)) {
        if (!(built && client_.WasStopped()))
            LogMethodFailure(request);
        return false;
    }
    return true;
}

bool KbServer::CallResult(XmlRpcRequest& request, bool built, XmlRpcResult& result, HttpReplyKind kind)
{
    // Unlike CallList, this logs both the call and the method failure lines itself. kind is Data
    // for the getData calls and Plain otherwise.
    if (!built || !CallXmlRpcResult(client_, objectPath_, request, sink_, result, kind)) {
        if (built && client_.WasStopped())
            return false;
        LogCallFailure(request);
        LogMethodFailure(request);
        return false;
    }
    return true;
}

bool KbServer::GetDeletedGuidList(qint32 count, qint64 startVersion, DeletedGuidList& list)
{
    return GetList<DeletedGuidResult>(u"deleted.getList"_s, count, startVersion, list);
}

bool KbServer::GetTagGroupList(qint32 count, qint64 startVersion, TagGroupList& list)
{
    return GetList<TagGroupResult>(u"tag.getGroupList"_s, count, startVersion, list);
}

bool KbServer::GetTagList(qint32 count, qint64 startVersion, TagList& list)
{
    return GetList<TagResult>(u"tag.getList"_s, count, startVersion, list);
}

bool KbServer::GetStyleList(qint32 count, qint64 startVersion, StyleList& list)
{
    return GetList<StyleResult>(u"style.getList"_s, count, startVersion, list);
}

bool KbServer::GetDocumentList(qint32 count, qint64 startVersion, DocumentList& list)
{
    return GetList<DocumentInfoResult>(u"document.getList"_s, count, startVersion, list);
}

bool KbServer::GetAttachmentList(qint32 count, qint64 startVersion, AttachmentList& list)
{
    return GetList<AttachmentInfoResult>(u"attachment.getList"_s, count, startVersion, list);
}

bool KbServer::DownloadDocumentList(const StringArray& guids, DocumentList& list)
{
    // An empty GUID list sends no request and leaves list untouched.
    if (guids.isEmpty())
        return true;
    XmlRpcRequest request(u"document.downloadList"_s);
    DownloadListParams params(token_, kbGuid_);
    params.guids = guids;
    const bool built = AddDownloadListParams(request, params);
    if (!CallList<DocumentInfoResult>(request, built, list)) {
        if (!(built && client_.WasStopped()))
            LogMethodFailure(request);
        return false;
    }
    return true;
}

bool KbServer::GetDocumentData(const QString& guid, DocumentPartFlags parts, XmlRpcResult& result)
{
    XmlRpcRequest request(u"document.getData"_s);
    GetDataParams params(token_, kbGuid_);
    params.guid = guid;
    params.parts = parts;
    return CallResult(request, AddDocumentGetDataParams(request, params), result, HttpReplyKind::Data);
}

bool KbServer::GetAttachmentData(const QString& guid, DocumentPartFlags parts, XmlRpcResult& result)
{
    XmlRpcRequest request(u"attachment.getData"_s);
    GetDataParams params(token_, kbGuid_);
    params.guid = guid;
    params.parts = parts;
    return CallResult(request, AddAttachmentGetDataParams(request, params), result, HttpReplyKind::Data);
}

MemoryStreamPtr KbServer::DownloadDocumentData(const DocumentRecord& document)
{
    // Read over the stored record, so that a reply naming another object, or naming none and
    // carrying data that is not the record's, fails.
    DocumentDataResult result { DocumentBundle(document) };
    // GetDocumentData fills result.bundle in place, so on success its dataStream is whatever the
    // reply carried, possibly null.
    if (!GetDocumentData(document.guid, DocumentPartData, result)) {
        LogFailedDataFetch(
            document.title, document.guid, FormatMessageText(u"Failed to download document data: %1"_s, document.guid));
        return {};
    }
    return result.bundle.dataStream;
}

MemoryStreamPtr KbServer::DownloadAttachmentData(const AttachmentRecord& attachment)
{
    AttachmentDataResult result { AttachmentBundle(attachment) };
    // Same path as for documents, with the attachment's name used in the log.
    if (!GetAttachmentData(attachment.guid, DocumentPartData, result)) {
        LogFailedDataFetch(attachment.name, attachment.guid,
            FormatMessageText(u"Failed to download attachment data: %1"_s, attachment.guid));
        return {};
    }
    return result.bundle.dataStream;
}

void KbServer::LogFailedDataFetch(const QString& name, const QString& guid, const QString& failure) const
{
    // "Stop Sync" or a server gone silent has said so already.
    if (client_.WasStopped())
        return;
    // A nonzero byte count marks a reply that was refused for its size; that line goes before the
    // general failure line.
    if (const HttpOversizeReply& oversize = client_.GetOversizeReply(); oversize.bytes != 0)
        LogOversizeData(name, guid, oversize);
    WriteLog(failure);
}

void KbServer::LogOversizeData(const QString& name, const QString& guid, const HttpOversizeReply& oversize)
{
    const QString limit = QString::number(oversize.limit);
    // stated picks the message: when the reply's size is known, both it and the limit are printed;
    // otherwise only the limit.
    WriteLog(oversize.stated
            ? FormatMessageText(u"The data of %1 (%2) is not downloaded: its reply holds %3 bytes, more than the %4 "
                                u"bytes this program takes"_s,
                name, guid, QString::number(oversize.bytes), limit)
            : FormatMessageText(
                u"The data of %1 (%2) is not downloaded: its reply holds more than the %3 bytes this program takes"_s,
                name, guid, limit));
}

bool KbServer::PostDocumentData(const DocumentBundle& bundle, DocumentPartFlags parts)
{
    XmlRpcRequest request(u"document.postData"_s);
    PostDataParams params(token_, kbGuid_);
    params.guid = bundle.guid;
    params.parts = parts;
    params.bundle = bundle;
    // Nothing is read back from the reply; success comes from CallResult alone, with the default
    // Plain reply kind.
    XmlRpcNoResult result;
    return CallResult(request, AddPostDataParams(request, params), result);
}
