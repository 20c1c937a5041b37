#include "sync/HttpClient.h"

#include "common/AppEnvironment.h"
#include "common/Charset.h"
#include "common/MessageText.h"
#include "common/StringUtils.h"
#include "common/TextFile.h"
#include "sync/SecretMask.h"

#include <QUrl>

#include <algorithm>
#include <curl/curl.h>
#include <new>

using namespace Qt::StringLiterals;

namespace {

// Request bodies go out in pieces of this size, each followed by a progress report.
constexpr qsizetype kWriteChunk = 1024;
// The header lines a request adds; anything longer is a fault of the writer.
constexpr qsizetype kMaxRequestHeaderText = 1024;
// A reply whose header block is longer than this counts as having no headers.
constexpr qsizetype kMaxReplyHeaderBlock = 10240;
HttpTimeouts& DefaultTimeouts()
{
    static HttpTimeouts timeouts;
    return timeouts;
}

HttpReplyLimits& DefaultReplyLimits()
{
    static HttpReplyLimits limits;
    return limits;
}

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// What the curl callbacks of one request share.
struct Transfer
{
    const HttpRequestBody* body = nullptr;
    qsizetype sent = 0;
    ProgressSink* sink = nullptr;
    // Set when another connection of the run finds the server gone.
    const std::atomic<bool>* serverLost = nullptr;
    // The sink's answer to a progress report stopped the upload.
    bool canceled = false;
    // The sink asked for the request to stop: the user canceled the sync.
    bool stopped = false;
    // The sink no longer wants the reply.
    bool dropped = false;
    // Another connection found the server gone while this request was under way.
    bool serverGone = false;

    QByteArray headerBlock;
    bool headerBlockTooLong = false;
    quint32 expectedLength = 0;

    QByteArray* reply = nullptr;
    qsizetype maxReplyBytes = 0;
    HttpOversizeReply oversize;
};

size_t ReadBody(char* buffer, size_t size, size_t count, void* data)
{
    auto* transfer = static_cast<Transfer*>(data);
    const qsizetype wanted = std::min(kWriteChunk, static_cast<qsizetype>(size * count));
    const qsizetype chunk = transfer->body->Read(transfer->sent, buffer, wanted);
    if (chunk <= 0)
        return 0;
    transfer->sent += chunk;
    if (transfer->sink != nullptr
        && transfer->sink->OnTransferProgress(
               static_cast<quint32>(transfer->sent), static_cast<quint32>(transfer->body->Size()))
            != 0) {
        WriteLog(u"User canceled NuoHttpWriteFile"_s);
        transfer->canceled = true;
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(chunk);
}

// curl rewinds the body when it must send the request again, for example when a kept-alive
// connection turned out to be closed by the server.
int SeekBody(void* data, curl_off_t offset, int origin)
{
    auto* transfer = static_cast<Transfer*>(data);
    if (origin != SEEK_SET || offset < 0 || offset > transfer->body->Size())
        return CURL_SEEKFUNC_CANTSEEK;
    transfer->sent = static_cast<qsizetype>(offset);
    return CURL_SEEKFUNC_OK;
}

size_t ReadHeaderLine(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const QByteArrayView line(data, static_cast<qsizetype>(size * count));
    // Each status line starts a new block (after "100 Continue" or a proxy's answer to CONNECT):
    // only the last block describes the reply.
    if (line.startsWith("HTTP/")) {
        transfer->headerBlock.clear();
        transfer->headerBlockTooLong = false;
        transfer->expectedLength = 0;
    }
    if (!transfer->headerBlockTooLong) {
        if (transfer->headerBlock.size() + line.size() > kMaxReplyHeaderBlock) {
            transfer->headerBlockTooLong = true;
            transfer->headerBlock.clear();
        } else {
            transfer->headerBlock.append(line);
        }
    }
    if (line == "\r\n" || line == "\n") {
        const QString headers = QString::fromLatin1(transfer->headerBlock);
        if (!GetContentLength(headers, transfer->expectedLength))
            transfer->expectedLength = 0;
        // A reply that says it is too long is refused before any of it is read, whatever its size.
        bool stated = false;
        const qint64 length = GetHeaderValue(headers, u"Content-Length"_s).toLongLong(&stated);
        if (stated && length > transfer->maxReplyBytes) {
            transfer->oversize = { length, true, transfer->maxReplyBytes };
            WriteLog(FormatMessageText(u"Reply of %1 bytes is longer than %2 bytes"_s, QString::number(length),
                QString::number(transfer->maxReplyBytes)));
            return 0;
        }
        // The body then grows into one buffer instead of being moved at every doubling.
        if (stated && length > 0)
            transfer->reply->reserve(length);
    }
    return line.size();
}

int CheckCanceled(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Transfer*>(data);
    // The reply would not come here either.
    if (*transfer->serverLost) {
        transfer->serverGone = true;
        return 1;
    }
    if (transfer->sink == nullptr)
        return 0;
    if (transfer->sink->IsTransferDropped()) {
        transfer->dropped = true;
        return 1;
    }
    if (!transfer->sink->IsTransferCanceled())
        return 0;
    transfer->stopped = true;
    return 1;
}

size_t WriteReply(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const auto length = static_cast<qsizetype>(size * count);
    if (transfer->reply->size() + length > transfer->maxReplyBytes) {
        WriteLog(FormatMessageText(u"Reply is longer than %1 bytes"_s, QString::number(transfer->maxReplyBytes)));
        transfer->oversize = { transfer->reply->size() + length, false, transfer->maxReplyBytes };
        return 0;
    }
    transfer->reply->append(data, length);
    if (transfer->sink != nullptr)
        transfer->sink->OnTransferProgress(static_cast<quint32>(transfer->reply->size()), transfer->expectedLength);
    return static_cast<size_t>(length);
}

// The writer's header text as curl's list, with curl's own defaults that the servers never
// expect taken out: no "Expect: 100-continue" pause, no "Accept: */*".
curl_slist* MakeHeaderList(const QByteArray& headerText)
{
    curl_slist* list = nullptr;
    const QList<QByteArray> lines = headerText.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            list = curl_slist_append(list, line.constData());
    }
    list = curl_slist_append(list, "Expect:");
    list = curl_slist_append(list, "Accept:");
    return list;
}

} // namespace

QString DecodeReplyText(const QByteArray& bytes, const QString& rawHeaders)
{
    QString mediaType;
    QString charset;
    GetContentType(rawHeaders, mediaType, charset);
    const bool html = mediaType.compare(u"text/html"_s, Qt::CaseInsensitive) == 0;
    const bool xml = mediaType.compare(u"text/xml"_s, Qt::CaseInsensitive) == 0;
    if (charset.compare(u"unicode"_s, Qt::CaseInsensitive) == 0 || (!html && !xml))
        return LoadTextFromMemory(bytes);
    if (!charset.isEmpty())
        return CharsetToUnicode(charset, bytes);
    return html ? HtmlToUnicode(bytes) : XmlToUnicode(bytes);
}

namespace {

// Failures that say the server is gone, not that something went wrong with this one request: the
// next request would meet the same.
bool IsServerGone(CURLcode result)
{
    switch (result) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return true;
    default:
        return false;
    }
}

} // namespace

QString CurlErrorText(int result, const char* errorBuffer)
{
    return MaskUrlCredentials(errorBuffer != nullptr && errorBuffer[0] != '\0'
            ? QString::fromUtf8(errorBuffer)
            : QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(result))));
}

HttpTimeouts DefaultHttpTimeouts()
{
    return DefaultTimeouts();
}

void SetDefaultHttpTimeouts(const HttpTimeouts& timeouts)
{
    DefaultTimeouts() = timeouts;
}

HttpReplyLimits DefaultHttpReplyLimits()
{
    return DefaultReplyLimits();
}

void SetDefaultHttpReplyLimits(const HttpReplyLimits& limits)
{
    DefaultReplyLimits() = limits;
}

void HttpClient::CurlDeleter::operator()(void* handle) const
{
    curl_easy_cleanup(handle);
}

HttpClient::HttpClient(const QString& agent, const QString& server, int port)
{
    SetServer(agent, server, port);
}

HttpClient::~HttpClient()
{
    Close();
}

void HttpClient::SetServer(const QString& agent, const QString& server, int port, bool secure)
{
    agent_ = agent;
    server_ = server;
    port_ = port;
    secure_ = secure;
}

bool HttpClient::Open()
{
    if (agent_.isEmpty()) {
        WriteLog(u"Data not initialized!"_s);
        return false;
    }
    // The callers log their own line when the connection cannot be made.
    handle_.reset(curl_easy_init());
    return IsOpen();
}

bool HttpClient::Close()
{
    handle_.reset();
    return true;
}

bool HttpClient::Post(const QString& objectPath, HttpRequestWriter& writer, QByteArray& reply, QString& rawHeaders,
    ProgressSink* sink, HttpReplyKind kind)
{
    try {
        const qsizetype limit = kind == HttpReplyKind::Data ? replyLimits_.dataBytes : replyLimits_.plainBytes;
        if (!SendRequest(objectPath, writer, reply, rawHeaders, sink, limit)) {
            if (!stopped_)
                WriteLog(u"SendRequest failed!"_s);
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        WriteLog(u"Out of memory!"_s);
        return false;
    }
}

bool HttpClient::SendRequest(const QString& objectPath, HttpRequestWriter& writer, QByteArray& replyBody,
    QString& rawHeaders, ProgressSink* sink, qsizetype maxReplyBytes)
{
    rawHeaders.clear();
    replyBody.clear();
    stopped_ = false;
    oversize_ = {};
    if (!IsOpen()) {
        WriteLog(u"HttpOpenRequest failed"_s);
        return false;
    }
    if (*serverLost_) {
        WriteLog(FormatMessageText(u"HTTP request to %1 not sent: the server stopped answering"_s, server_));
        stopped_ = true;
        return false;
    }
    QUrl url;
    url.setScheme(secure_ ? u"https"_s : u"http"_s);
    url.setHost(server_);
    if (port_ > 0)
        url.setPort(port_);
    url.setPath(objectPath);
    if (!url.isValid() || url.host().isEmpty()) {
        WriteLog(FormatMessageText(u"Invalid server address: %1"_s, server_));
        return false;
    }

    QByteArray headerText;
    HttpRequestBody body;
    if (!writer.WriteTo(headerText, body)) {
        WriteLog(u"Failed to write request"_s);
        return false;
    }
    if (headerText.size() >= kMaxRequestHeaderText) {
        WriteLog(u"Request header text is too long"_s);
        return false;
    }

    Transfer transfer;
    transfer.body = &body;
    transfer.sink = sink;
    transfer.serverLost = serverLost_.get();
    transfer.reply = &replyBody;
    transfer.maxReplyBytes = maxReplyBytes;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        MakeHeaderList(headerText), curl_slist_free_all);
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray urlText = url.toEncoded();
    const QByteArray agentText = agent_.toUtf8();

    CURL* handle = handle_.get();
    // Options are set afresh for every request; the reset keeps the open connections.
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, agentText.constData());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.Size()));
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadBody);
    curl_easy_setopt(handle, CURLOPT_READDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_SEEKFUNCTION, SeekBody);
    curl_easy_setopt(handle, CURLOPT_SEEKDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, ReadHeaderLine);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteReply);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, CheckCanceled);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, long(timeouts_.connectSeconds));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long(timeouts_.stallSeconds));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, long(timeouts_.callSeconds));

    const CURLcode result = curl_easy_perform(handle);
    // The buffers above die with this call; the handle must not keep pointers to them.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);

    if (result != CURLE_OK) {
        oversize_ = transfer.oversize;
        // Another connection may have found the server gone while this request waited: it has said so.
        const bool lostBefore = transfer.serverGone || *serverLost_;
        const bool gone = IsServerGone(result);
        stopped_ = transfer.stopped || transfer.dropped || lostBefore || gone;
        const QString reason = CurlErrorText(result, errorText);
        if (transfer.stopped) {
            WriteLog(FormatMessageText(u"HTTP request to %1 canceled"_s, server_));
        } else if (gone && !lostBefore) {
            // Said once for all the connections that share the state, by the first to find it, and
            // kept in the log whatever the rest of the run writes.
            if (!serverLost_->exchange(true)) {
                GetAppEnvironment()->WriteLogToKeep(FormatMessageText(
                    u"HTTP request to %1 failed: %2; the server has stopped answering, so no more requests go to it"_s,
                    server_, reason));
            }
        } else if (!lostBefore && !transfer.canceled && transfer.oversize.bytes == 0 && !transfer.dropped) {
            WriteLog(FormatMessageText(u"HTTP request to %1 failed: %2"_s, server_, reason));
        }
        return false;
    }
    // The last report repeats the final count, so a reply always ends with one.
    if (sink != nullptr)
        sink->OnTransferProgress(static_cast<quint32>(replyBody.size()), transfer.expectedLength);
    if (!transfer.headerBlockTooLong)
        rawHeaders = QString::fromLatin1(transfer.headerBlock);
    return true;
}

QString GetHeaderValue(const QString& rawHeaders, const QString& name)
{
    const StringArray lines = SplitString(rawHeaders, u'\n');
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

bool GetContentType(const QString& rawHeaders, QString& mediaType, QString& charset)
{
    mediaType.clear();
    charset.clear();
    const QString value = GetHeaderValue(rawHeaders, u"Content-Type"_s);
    if (value.isEmpty())
        return false;
    StringArray parts = SplitString(value, u';');
    if (parts.isEmpty())
        return false;
    for (QString& part : parts)
        part = part.trimmed();
    mediaType = parts.first();
    charset = GetValueByName(parts.mid(1), u"charset"_s).trimmed();
    if (charset.size() >= 2 && charset.startsWith(u'"') && charset.endsWith(u'"'))
        charset = charset.mid(1, charset.size() - 2);
    return true;
}

bool GetContentLength(const QString& rawHeaders, quint32& length)
{
    bool ok = false;
    const quint32 number = GetHeaderValue(rawHeaders, u"Content-Length"_s).toUInt(&ok);
    length = ok ? number : 0;
    return length != 0;
}
