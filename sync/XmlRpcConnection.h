#pragma once

#include "sync/HttpClient.h"
#include "sync/XmlRpcRequest.h"
#include "sync/XmlRpcResponse.h"

#include <QList>
#include <QString>

// One remote call: POSTs the request and accepts the reply only when it is a loaded, non-fault
// methodResponse. A fault is logged and kept as the client's last fault, where the caller can
// read its code; it is cleared at the start of every call. A request that "Stop Sync" or a server
// that stopped answering ended (the client's WasStopped) adds no lines to the one that said so.
// A data reply may be as long as the client's limit for data, and its Base64 texts are read apart
// from its XML, which is bounded as any other reply's (ReplyBase64Values).
bool CallXmlRpc(HttpClient& client, const QString& objectPath, XmlRpcRequest& request, ProgressSink* sink,
    XmlRpcResponse& response, HttpReplyKind kind = HttpReplyKind::Plain);
// CallXmlRpc, then the reply's value handed to the result.
bool CallXmlRpcResult(HttpClient& client, const QString& objectPath, XmlRpcRequest& request, ProgressSink* sink,
    XmlRpcResult& result, HttpReplyKind kind = HttpReplyKind::Plain);
// CallXmlRpc, then the reply's value read as an array of structs.
bool CallXmlRpcStructArray(HttpClient& client, const QString& objectPath, XmlRpcRequest& request, ProgressSink* sink,
    QList<XmlRpcStruct>& structs);

// One XML-RPC endpoint: its connection, the path every call is posted to, and where the calls
// report their transfer progress (not owned; may be null).
class XmlRpcServer
{
public:
    XmlRpcServer(ProgressSink* sink, const QString& agent, const QString& server, int port, const QString& objectPath,
        bool secure = false);
    virtual ~XmlRpcServer() = default;
    XmlRpcServer(const XmlRpcServer&) = delete;
    XmlRpcServer& operator=(const XmlRpcServer&) = delete;

    // Opens the connection once; later calls find it open.
    bool Connect();

    HttpClient& GetClient() { return client_; }
    const HttpClient& GetClient() const { return client_; }
    const QString& GetObjectPath() const { return objectPath_; }
    ProgressSink* GetSink() const { return sink_; }

private:
    HttpClient client_;
    QString objectPath_;
    ProgressSink* sink_ = nullptr;
};
