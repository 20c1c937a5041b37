#pragma once

#include "common/MemoryStream.h"
#include "common/StringUtils.h"
#include "database/Records.h"
#include "sync/DocumentPartFlags.h"
#include "sync/HttpClient.h"
#include "sync/XmlRpcRequest.h"
#include "sync/XmlRpcResponse.h"

#include <QString>

#include <memory>

// The knowledge-base server of a login: every call carries the session's token and knowledge-base
// GUID. The lists come back as records in reply order, unsorted; a call that fails (transport,
// fault, a reply of the wrong shape) fails whole and leaves its out list as it was. An element of a
// list that its loader refuses is skipped, logged with its GUID after the loader's own line of what
// was wrong, and counted (GetUnreadableCount), so one object the server sends wrongly holds back
// none beside it. A fault stays in GetClient().GetLastFault().
class KbServer final
{
public:
    // sink receives every call's transfer progress; not owned, may be null. secure: https, with the
    // server's certificate checked.
    KbServer(ProgressSink* sink, const QString& host, int port, const QString& objectPath, const QString& token,
        const QString& kbGuid, bool secure = false);
    ~KbServer();
    KbServer(const KbServer&) = delete;
    KbServer& operator=(const KbServer&) = delete;

    bool Connect();
    HttpClient& GetClient() { return client_; }
    // A second connection to the same server in the same session, reporting to its own sink; once
    // either finds the server gone, neither asks it anything more. Null when it cannot be opened.
    std::unique_ptr<KbServer> OpenSibling(ProgressSink* sink) const;

    // Pages of the objects changed from the start version on; count and version go out as given.
    bool GetDeletedGuidList(qint32 count, qint64 startVersion, DeletedGuidList& list);
    bool GetTagGroupList(qint32 count, qint64 startVersion, TagGroupList& list);
    bool GetTagList(qint32 count, qint64 startVersion, TagList& list);
    bool GetStyleList(qint32 count, qint64 startVersion, StyleList& list);
    bool GetDocumentList(qint32 count, qint64 startVersion, DocumentList& list);
    bool GetAttachmentList(qint32 count, qint64 startVersion, AttachmentList& list);
    // No GUIDs: true at once, without a call.
    bool DownloadDocumentList(const StringArray& guids, DocumentList& list);
    // The elements of the last list reply that were skipped as unreadable; 0 after a failed call.
    qsizetype GetUnreadableCount() const { return unreadable_; }

    // The result is a DocumentDataResult or an AttachmentDataResult, built over the local bundle.
    bool GetDocumentData(const QString& guid, DocumentPartFlags parts, XmlRpcResult& result);
    bool GetAttachmentData(const QString& guid, DocumentPartFlags parts, XmlRpcResult& result);
    // The data file of the stored document, or the file of the stored attachment; null on failure
    // or when the reply carried no data. A reply that names no object is taken only with the data
    // whose MD5 the record holds.
    MemoryStreamPtr DownloadDocumentData(const DocumentRecord& document);
    MemoryStreamPtr DownloadAttachmentData(const AttachmentRecord& attachment);
    // After a getData call that failed by itself (not by "Stop Sync" or a server gone silent): when
    // its reply was refused for its size, says so with the object's name and GUID (the object fails
    // for good while its data is that large), then logs the failure line.
    void LogFailedDataFetch(const QString& name, const QString& guid, const QString& failure) const;

    // Uploads the parts of the bundle the flags name; true only when the server answered without
    // a fault.
    bool PostDocumentData(const DocumentBundle& bundle, DocumentPartFlags parts);

private:
    template <typename Result, typename List>
    bool GetList(const QString& method, qint32 count, qint64 startVersion, List& list);
    template <typename Result, typename List> bool CallList(XmlRpcRequest& request, bool built, List& list);
    bool CallResult(
        XmlRpcRequest& request, bool built, XmlRpcResult& result, HttpReplyKind kind = HttpReplyKind::Plain);
    static void LogOversizeData(const QString& name, const QString& guid, const HttpOversizeReply& oversize);

    HttpClient client_;
    QString objectPath_;
    QString token_;
    QString kbGuid_;
    ProgressSink* sink_ = nullptr;
    qsizetype unreadable_ = 0;
};
