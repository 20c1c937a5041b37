/*
 * Runs XML-RPC calls over an HttpClient. CallXmlRpc posts the request, checks the reply's content
 * type, decodes and loads it, and turns a fault into the client's last fault. The two wrappers
 * then draw a result or an array of structs from the loaded response and add a log line of their
 * own when the call failed unstopped. XmlRpcServer bundles the client, the path and the progress
 * sink these calls take.
 */
#include "sync/XmlRpcConnection.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A reply that is no XML-RPC (an error page, a proxy's answer) is logged only this far.
constexpr qsizetype kMaxLoggedReplyChars = 2048;
// No methodResponse is this short; shorter replies are refused before parsing.
constexpr qsizetype kMinReplyChars = 10;

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// Text up to 2048 characters returns unchanged. A 5000-character page logs its first 2048
// characters followed by "... (5000 characters in all)".
QString Capped(const QString& text)
{
    if (text.size() <= kMaxLoggedReplyChars)
        return text;
    return text.left(kMaxLoggedReplyChars)
        + FormatMessageText(u"... (%1 characters in all)"_s, QString::number(text.size()));
}

} // namespace

bool CallXmlRpc(HttpClient& client, const QString& objectPath, XmlRpcRequest& request, ProgressSink* sink,
    XmlRpcResponse& response, HttpReplyKind kind)
{
    // Clearing the fault first means a fault read after this call always belongs to it.
    client.SetLastFault({});
    QByteArray reply;
    QString headers;
    if (!client.Post(objectPath, request, reply, headers, sink, kind)) {
        // A stopped request was already reported where it stopped, so it adds no line here.
        if (!client.WasStopped())
            WriteLog(u"Failed to call SendRequest while calling xml-rpc"_s);
        return false;
    }
    QString mediaType;
    QString charset;
    if (!GetContentType(headers, mediaType, charset)) {
        WriteLog(u"Unknown content-type while calling xml-rpc."_s);
        return false;
    }
    if (mediaType.compare(u"text/xml"_s, Qt::CaseInsensitive) != 0) {
        WriteLog(FormatMessageText(u"Unknown content-type while calling xml-rpc: %1"_s, mediaType));
        WriteLog(Capped(headers));
        WriteLog(Capped(DecodeReplyText(reply, headers)));
        return false;
    }
    // For a data reply, the Base64 values are taken from the raw bytes before they are decoded as
    // text. A plain reply passes a null pointer.
    const QSharedPointer<const ReplyBase64Values> base64Values
        = kind == HttpReplyKind::Data ? ReplyBase64Values::TakeFrom(reply) : QSharedPointer<const ReplyBase64Values>();
    // std::exchange hands the bytes to the decoder and leaves reply empty, so the raw reply is not
    // held beside its text.
    QString text = DecodeReplyText(std::exchange(reply, {}), headers).trimmed();
    if (text.size() < kMinReplyChars) {
        WriteLog(FormatMessageText(u"Reply too short while calling xml-rpc: %1"_s, Capped(text)));
        return false;
    }
    // Some servers cut the last two characters of the closing methodResponse tag.
    if (!text.endsWith(u'>'))
        text.append(u"e>\n"_s);
    if (!response.Load(text, base64Values)) {
        WriteLog(u"Failed to load xml."_s);
        return false;
    }
    if (response.IsFault()) {
        const XmlRpcFault& fault = response.GetFault();
        WriteLog(FormatMessageText(
            u"Failed to call xml rpc: %1, %2"_s, QString::number(fault.faultCode), fault.faultString));
        // The fault stays on the client until the next call clears it.
        client.SetLastFault(fault);
        return false;
    }
    return true;
}

bool CallXmlRpcResult(HttpClient& client, const QString& objectPath, XmlRpcRequest& request, ProgressSink* sink,
    XmlRpcResult& result, HttpReplyKind kind)
{
    XmlRpcResponse response;
    // A failed call logs a second, general line only when it was not stopped.
    if (!CallXmlRpc(client, objectPath, request, sink, response, kind)) {
        if (!client.WasStopped())
            WriteLog(u"Failed to call xm-rpc."_s);
        return false;
    }
    // After a successful call, the result still depends on whether the response's value can be
    // delivered.
    return response.DeliverResult(result);
}

bool CallXmlRpcStructArray(HttpClient& client, const QString& objectPath, XmlRpcRequest& request, ProgressSink* sink,
    QList<XmlRpcStruct>& structs)
{
    XmlRpcResponse response;
    if (!CallXmlRpc(client, objectPath, request, sink, response)) {
        if (!client.WasStopped())
            WriteLog(u"Failed to call xm-rpc."_s);
        return false;
    }
    if (!response.GetStructArray(structs)) {
        WriteLog(u"Failed to get strcut"_s);
        return false;
    }
    return true;
}

XmlRpcServer::XmlRpcServer(
    ProgressSink* sink, const QString& agent, const QString& server, int port, const QString& objectPath, bool secure)
    : objectPath_(objectPath)
    , sink_(sink)
{
    client_.SetServer(agent, server, port, secure);
}

bool XmlRpcServer::Connect()
{
    // An open client is reused, so Connect may be called before every use.
    if (client_.IsOpen())
        return true;
    if (!client_.Open()) {
        WriteLog(FormatMessageText(u"Failed to connect to server: %1"_s, client_.GetServerName()));
        return false;
    }
    return true;
}
