#pragma once

#include "sync/HttpRequestBody.h"
#include "sync/ProgressSink.h"
#include "sync/XmlRpcFault.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

// What a reply may hold. Plain replies (lists, logins) are bounded by the longest reply the XML
// reader accepts; data replies carry a document's or an attachment's data file as Base64 besides.
enum class HttpReplyKind
{
    Plain,
    Data,
};
inline constexpr qsizetype HttpMaxReplyBytes = 4 * 1024 * 1024;
inline constexpr qsizetype HttpMaxDataReplyBytes = 256 * 1024 * 1024;

struct HttpReplyLimits
{
    qsizetype plainBytes = HttpMaxReplyBytes;
    qsizetype dataBytes = HttpMaxDataReplyBytes;
};

// The reply limits of the clients made from then on (tests lower them).
HttpReplyLimits DefaultHttpReplyLimits();
void SetDefaultHttpReplyLimits(const HttpReplyLimits& limits);

// A reply refused for its size: the length it stated, else what had come when it passed the limit.
struct HttpOversizeReply
{
    qint64 bytes = 0; // 0: the last reply was not refused for its size
    bool stated = false;
    qsizetype limit = 0;
};

// How long a request may take: to connect, without a byte moving, and in all. Large enough for the
// largest reply over a slow line; a server that trickles or hangs fails the request instead of
// holding the run.
struct HttpTimeouts
{
    int connectSeconds = 60;
    int stallSeconds = 60;
    int callSeconds = 600;
};

// The timeouts of the clients made from then on (tests shorten them).
HttpTimeouts DefaultHttpTimeouts();
void SetDefaultHttpTimeouts(const HttpTimeouts& timeouts);

// Produces one request: the header lines that describe it and its body. An XML-RPC request is one.
class HttpRequestWriter
{
public:
    virtual ~HttpRequestWriter() = default;

    // Fills the extra header lines (each "Name: value" ended by CR LF) and the body. False when
    // the request could not be made; nothing is sent then.
    virtual bool WriteTo(QByteArray& headerText, HttpRequestBody& body) = 0;
};

// One connection to one server (host and port): a curl handle reused for every request, so
// keep-alive connections carry over between calls. Requests run one at a time and block. Once a
// request finds the server gone (a refused or reset connection, a failed name lookup, a timeout),
// the server is taken to have stopped answering, on this connection and on every one that shares
// its state: their requests under way stop, and later ones fail at once instead of waiting as long
// again. Proxies come from the environment (http_proxy, https_proxy, no_proxy), as curl reads them.
class HttpClient final
{
public:
    HttpClient() = default;
    HttpClient(const QString& agent, const QString& server, int port);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // secure selects https, with the server's certificate checked.
    void SetServer(const QString& agent, const QString& server, int port, bool secure = false);
    bool Open();
    bool Close();
    bool IsOpen() const { return handle_ != nullptr; }
    // The server stopped answering this connection or one that shares its state.
    bool HasLostServer() const { return *serverLost_; }
    // This connection goes to the same server as the other, in the same run: once either finds the
    // server gone, neither asks it anything more. Before the first request.
    void ShareServerState(const HttpClient& other) { serverLost_ = other.serverLost_; }
    // The last request did not fail by itself: "Stop Sync" or a server that stopped answering ended
    // it, and one log line has said so, or its reply was no longer wanted, which says nothing. Its
    // callers add no failure lines of their own.
    bool WasStopped() const { return stopped_; }
    // The timeouts of the requests from now on.
    void SetTimeouts(const HttpTimeouts& timeouts) { timeouts_ = timeouts; }
    bool IsSecure() const { return secure_; }
    QString GetServerName() const { return server_; }
    int GetPort() const { return port_; }

    // POSTs the writer's request to the path and reads the whole reply body, at most the limit of
    // its kind; rawHeaders receives the reply's header block. A reply that states a longer length
    // is refused before its body is read. The HTTP status is not judged here: an error page comes
    // back like any reply. sink may be null.
    bool Post(const QString& objectPath, HttpRequestWriter& writer, QByteArray& reply, QString& rawHeaders,
        ProgressSink* sink, HttpReplyKind kind = HttpReplyKind::Plain);
    // Set when the last request failed because its reply was too large.
    const HttpOversizeReply& GetOversizeReply() const { return oversize_; }

    // The fault of the last XML-RPC call made through this client (cleared at each call).
    const XmlRpcFault& GetLastFault() const { return lastFault_; }
    void SetLastFault(const XmlRpcFault& fault) { lastFault_ = fault; }

private:
    bool SendRequest(const QString& objectPath, HttpRequestWriter& writer, QByteArray& replyBody, QString& rawHeaders,
        ProgressSink* sink, qsizetype maxReplyBytes);

    struct CurlDeleter
    {
        void operator()(void* handle) const;
    };

    QString agent_;
    QString server_;
    int port_ = 0;
    bool secure_ = false;
    HttpTimeouts timeouts_ = DefaultHttpTimeouts();
    HttpReplyLimits replyLimits_ = DefaultHttpReplyLimits();
    HttpOversizeReply oversize_;
    // Read by the progress checks of the requests under way on the other connections' threads.
    std::shared_ptr<std::atomic<bool>> serverLost_ = std::make_shared<std::atomic<bool>>(false);
    bool stopped_ = false;
    std::unique_ptr<void, CurlDeleter> handle_;
    XmlRpcFault lastFault_;
};

// The reply as text. A page or an XML reply is read in the charset its header names, else the one
// it names itself (an XML reply without one is UTF-8); anything else by its byte-order mark or,
// without one, by its bytes.
QString DecodeReplyText(const QByteArray& reply, const QString& rawHeaders);

// libcurl's words for a failed transfer (result: its CURLcode): its error buffer, else the text of
// the code. They may quote a proxy's URL whole, user name and password included, so these are
// masked (MaskUrlCredentials): the one way curl's words reach a log line.
QString CurlErrorText(int result, const char* errorBuffer);

// The value of the named header in a raw header block (names compared without regard to case),
// trimmed; empty when the header is missing.
QString GetHeaderValue(const QString& rawHeaders, const QString& name);
// The media type of the Content-Type header and its charset parameter (empty when none). False
// when there is no Content-Type header.
bool GetContentType(const QString& rawHeaders, QString& mediaType, QString& charset);
// True when a Content-Length header gives a length above 0.
bool GetContentLength(const QString& rawHeaders, quint32& length);
