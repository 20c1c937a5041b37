/*
 * Tests HttpClient against a local StandInServer that records each request and can be told how to
 * answer. The fixture opens a client on the server's port and clears the log, so each test sees
 * only the log lines, recorded requests, reply bytes, header text and progress reports from its
 * own posts. Parameterised suites cover how reply text is decoded, per-kind reply limits, and
 * transport failures where a second client shares the first one's server state. The free header
 * helpers are checked last, without a server.
 */
#include "common/testing/TestEnvironment.h"
#include "sync/HttpClient.h"
#include "sync/tests/StandInServer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// Sent as the User-Agent header on every request, as the first test checks.
const QString kAgent = u"NuoPadServer"_s;
// Path used in every post; it shows up in the request line "POST /nuopad/xmlrpc HTTP/1.1".
const QString kPath = u"/nuopad/xmlrpc"_s;

// Sends the given bytes with the two header lines an XML-RPC request carries.
class BytesWriter final : public HttpRequestWriter
{
public:
    explicit BytesWriter(QByteArray body)
        : body_(std::move(body))
    { }

    bool WriteTo(QByteArray& headerText, HttpRequestBody& body) override
    {
        // Supplies only Content-Type and Content-length, each ending in CRLF; the client adds Host
        // and User-Agent itself, which is why exactly four header names reach the server. A
        // 3000-byte body gives "Content-length: 3000".
        headerText = "Content-Type: text/xml\r\nContent-length: " + QByteArray::number(body_.size()) + "\r\n";
        body.Append(body_);
        // Returning true lets the client go on to send the headers and body.
        return true;
    }

private:
    QByteArray body_;
};

// Returns false before writing anything, so Post must fail, log "Failed to write request" and send
// nothing to the server.
class FailingWriter final : public HttpRequestWriter
{
public:
    bool WriteTo(QByteArray&, HttpRequestBody&) override { return false; }
};

class RecordingSink final : public ProgressSink
{
public:
    // Keeps every (done, total) pair. It answers 1 once the count of reports reaches
    // cancelAtReport, so with cancelAtReport 1 the very first report cancels. While cancelAtReport
    // is 0 it always answers 0.
    int OnTransferProgress(quint32 done, quint32 total) override
    {
        reports.append({ done, total });
        return cancelAtReport > 0 && reports.size() >= cancelAtReport ? 1 : 0;
    }

    QList<QPair<quint32, quint32>> reports;
    // Zero means never cancel.
    qsizetype cancelAtReport = 0;
};

class HttpClientTest : public testing::Test
{
protected:
    // The client is pointed at the server only after the server is known to be running. The log is
    // cleared after Open so lines from opening never satisfy a later LogContains.
    void SetUp() override
    {
        ASSERT_TRUE(server.IsRunning());
        client.SetServer(kAgent, u"127.0.0.1"_s, server.Port());
        ASSERT_TRUE(client.Open());
        GetTestEnvironment().ClearLog();
    }

    // The writer lives only for this one call; reply and headers are fixture fields that Post
    // fills and tests read afterwards.
    bool Post(const QByteArray& body, ProgressSink* sink = nullptr)
    {
        BytesWriter writer(body);
        return client.Post(kPath, writer, reply, headers, sink);
    }

    // The next reply is the given body with the given content type.
    void InjectReply(const QString& contentType, const QByteArray& body, int status = 200)
    {
        // The body travels base64-encoded because the JSON instruction cannot carry raw bytes,
        // such as invalid UTF-8, unchanged.
        ASSERT_TRUE(server.Inject(u"*"_s,
            { { u"content_type"_s, contentType }, { u"body_base64"_s, QString::fromLatin1(body.toBase64()) },
                { u"status"_s, status } }));
    }

    StandInServer server;
    HttpClient client;
    QByteArray reply;
    QString headers;
};

// Byte values cycle through 0 to 250, including zero and non-ASCII bytes, so any truncation or
// text conversion on the way would change the body the server records.
QByteArray SampleBody(qsizetype size)
{
    QByteArray body;
    for (qsizetype i = 0; i < size; ++i)
        body.append(static_cast<char>(i % 251));
    return body;
}

TEST_F(HttpClientTest, SendsExactlyTheNamedHeadersAndTheBodyUnchanged)
{
    const QByteArray body = SampleBody(3000);
    ASSERT_TRUE(Post(body));

    const QList<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    const RecordedRequest& request = requests.first();
    EXPECT_EQ(request.requestLine, u"POST /nuopad/xmlrpc HTTP/1.1"_s);
    EXPECT_EQ(request.body, body);
    QStringList names;
    for (const auto& header : request.headers)
        names.append(header.first.toLower());
    names.sort();
    // Names are lowercased and sorted, so only the set of names counts; any extra or missing
    // header fails the test.
    EXPECT_EQ(names, (QStringList { u"content-length"_s, u"content-type"_s, u"host"_s, u"user-agent"_s }));
    EXPECT_EQ(request.HeaderValues(u"User-Agent"_s), QStringList { kAgent });
    EXPECT_EQ(request.HeaderValues(u"Content-Type"_s), QStringList { u"text/xml"_s });
    EXPECT_EQ(request.HeaderValues(u"Content-Length"_s), QStringList { u"3000"_s });
}

TEST_F(HttpClientTest, ReportsEachPieceOfTheBodyThenTheReply)
{
    RecordingSink sink;
    ASSERT_TRUE(Post(SampleBody(2500), &sink));

    // A 2500-byte body goes up in 1024-byte pieces, giving three upload reports at 1024, 2048 and
    // 2500, followed by at least one report for the reply.
    ASSERT_GE(sink.reports.size(), 4);
    EXPECT_EQ(
        sink.reports.mid(0, 3), (QList<QPair<quint32, quint32>> { { 1024, 2500 }, { 2048, 2500 }, { 2500, 2500 } }));
    // The reply's reports count up to its length, and the last one repeats the final count.
    const auto replyLength = static_cast<quint32>(reply.size());
    // Because the reply states its length, the total in the last report equals the reply's size.
    EXPECT_EQ(sink.reports.last(), qMakePair(replyLength, replyLength));
}

TEST_F(HttpClientTest, EmptyBodyIsSentWithoutUploadReport)
{
    RecordingSink sink;
    ASSERT_TRUE(Post({}, &sink));
    // With nothing to upload, every report must come from reading the reply and so carry a
    // non-zero total.
    for (const auto& report : sink.reports)
        EXPECT_NE(report.second, 0u) << "an upload report for an empty body";
    const QList<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().HeaderValues(u"Content-Length"_s), QStringList { u"0"_s });
}

TEST_F(HttpClientTest, NonZeroAnswerCancelsTheUpload)
{
    RecordingSink sink;
    // Cancels at the first report, which comes after the first 1024 bytes of the 5000.
    sink.cancelAtReport = 1;
    const QByteArray body = SampleBody(5000);
    EXPECT_FALSE(Post(body, &sink));
    // A single report shows the client stopped asking once the sink answered non-zero.
    EXPECT_EQ(sink.reports.size(), 1);
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"User canceled NuoHttpWriteFile"_s));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"SendRequest failed!"_s));
    // The server may have received part of the body or none of it, but never all of it.
    for (const RecordedRequest& request : server.Requests())
        EXPECT_LT(request.body.size(), body.size());
    // The client stays usable after a cancelled request.
    EXPECT_TRUE(Post(SampleBody(10)));
}

TEST_F(HttpClientTest, WriterFailureSendsNothing)
{
    FailingWriter writer;
    EXPECT_FALSE(client.Post(kPath, writer, reply, headers, nullptr));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to write request"_s));
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(HttpClientTest, ReplyWithoutLengthReportsTotalZero)
{
    // The server leaves out Content-Length, so the reply's reports can give no total.
    ASSERT_TRUE(server.Inject(u"*"_s, { { u"no_content_length"_s, true } }));
    RecordingSink sink;
    ASSERT_TRUE(Post(SampleBody(10), &sink));
    // The header text holds no Content-Length, so the lookup yields an empty string.
    EXPECT_EQ(GetHeaderValue(headers, u"Content-Length"_s), QString());
    const auto replyLength = static_cast<quint32>(reply.size());
    ASSERT_FALSE(sink.reports.isEmpty());
    EXPECT_EQ(sink.reports.last(), qMakePair(replyLength, 0u));
}

// One reply to decode: the Content-Type the server sends, the raw body bytes, and the text
// DecodeReplyText must produce.
struct DecodingCase
{
    const char* name;
    QString contentType;
    QByteArray body;
    QString expected;
};

class ReplyDecodingTest : public HttpClientTest, public testing::WithParamInterface<DecodingCase>
{
};

TEST_P(ReplyDecodingTest, DecodesByHeaderCharsetThenDeclarationThenUtf8)
{
    const DecodingCase& decoding = GetParam();
    InjectReply(decoding.contentType, decoding.body);
    ASSERT_TRUE(Post("<x/>"));
    // A charset in the header wins over an XML declaration; the HeaderCharsetAfterBlank case sends
    // utf-8 in the header and ISO-8859-1 in the declaration and expects the UTF-8 reading.
    EXPECT_EQ(DecodeReplyText(reply, headers), decoding.expected);
    // The header text keeps the Content-Type exactly as the server sent it.
    EXPECT_EQ(GetHeaderValue(headers, u"Content-Type"_s), decoding.contentType);
}

// In the Utf8Bom case the expected text has no byte order mark, although the content type says
// nothing about text.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyDecodingTest,
    testing::Values(
        DecodingCase { "XmlWithoutCharsetIsUtf8", u"text/xml"_s, "<a>\xe4\xb8\xad\xc3\xa9</a>", u"<a>中é</a>"_s },
        DecodingCase { "HeaderCharset", u"text/xml;charset=windows-1252"_s, "<a>\xe9\x80</a>", u"<a>é€</a>"_s },
        DecodingCase { "HeaderCharsetAfterBlank", u"text/xml; charset=utf-8"_s,
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xc3\xa9</a>",
            u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>é</a>"_s },
        DecodingCase { "Declaration", u"text/xml"_s, "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xe9</a>",
            u"<?xml version='1.0' encoding='ISO-8859-1'?><a>é</a>"_s },
        DecodingCase { "HtmlCharset", u"text/html; charset=iso-8859-1"_s, "<p>\xe9</p>", u"<p>é</p>"_s },
        DecodingCase { "Utf8Bom", u"application/octet-stream"_s, "\xef\xbb\xbf\xc3\xa9", u"é"_s }),
    [](const testing::TestParamInfo<DecodingCase>& info) { return info.param.name; });

TEST_F(HttpClientTest, ErrorPageIsReadLikeAnyReply)
{
    // A 500 status with an HTML body.
    InjectReply(u"text/html"_s, "<html><body>Internal error</body></html>", 500);
    ASSERT_TRUE(Post("<x/>"));
    EXPECT_EQ(DecodeReplyText(reply, headers), u"<html><body>Internal error</body></html>"_s);
    // The status does not make Post fail; the status line starts the header text and the body
    // decodes like any other reply.
    EXPECT_TRUE(headers.startsWith(u"HTTP/1.0 500"_s)) << qPrintable(headers);
}

TEST_F(HttpClientTest, ReplyIsBoundedAtFourMebibytes)
{
    // A reply of exactly HttpMaxReplyBytes is taken in full; one byte more makes Post fail. The
    // log line shows this limit is 4194304 bytes.
    ASSERT_TRUE(server.Inject(u"*"_s, { { u"oversize_chars"_s, HttpMaxReplyBytes } }));
    ASSERT_TRUE(Post("<x/>"));
    EXPECT_EQ(reply.size(), HttpMaxReplyBytes);

    ASSERT_TRUE(server.Inject(u"*"_s, { { u"oversize_chars"_s, HttpMaxReplyBytes + 1 } }));
    EXPECT_FALSE(Post("<x/>"));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Reply of 4194305 bytes is longer than 4194304 bytes"_s));
}

struct ReplyLimitCase
{
    const char* name;
    HttpReplyKind kind;
    QJsonObject reply;
    // The default-constructed value, with bytes 0, means the reply must be taken, not refused.
    HttpOversizeReply refused; // bytes 0: taken
    QString line;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const ReplyLimitCase& value, std::ostream* out)
{
    *out << value.name;
}

// Each kind of reply has its own limit, here lowered to 1000 bytes for plain replies and 5000 for
// data. A reply that states a longer length is refused before its body comes, whatever it states;
// one that states none, once its bytes pass the limit.
class ReplyLimitTest : public testing::TestWithParam<ReplyLimitCase>
{
protected:
    void SetUp() override
    {
        // Plain replies are limited to 1000 bytes and data replies to 5000. TearDown passes {} so
        // later suites see the defaults again.
        SetDefaultHttpReplyLimits({ 1000, 5000 });
        // Built with the constructor form after the limits are set; this fixture does not derive
        // from HttpClientTest.
        client = std::make_unique<HttpClient>(kAgent, u"127.0.0.1"_s, server.Port());
        ASSERT_TRUE(client->Open());
        GetTestEnvironment().ClearLog();
    }

    void TearDown() override { SetDefaultHttpReplyLimits({}); }

    StandInServer server;
    std::unique_ptr<HttpClient> client;
};

TEST_P(ReplyLimitTest, RefusesWhatPassesTheLimitOfItsKind)
{
    const ReplyLimitCase& limit = GetParam();
    ASSERT_TRUE(server.Inject(u"*"_s, limit.reply));
    BytesWriter writer("<x/>");
    QByteArray reply;
    QString headers;
    const bool taken = client->Post(kPath, writer, reply, headers, nullptr, limit.kind);
    // Post succeeds exactly when the case expects no refusal.
    EXPECT_EQ(taken, limit.refused.bytes == 0);
    const HttpOversizeReply& refused = client->GetOversizeReply();
    EXPECT_EQ(refused.bytes > 0, limit.refused.bytes > 0);
    // The byte count is compared exactly only for a stated length. Without one, only the fact that
    // some bytes were counted is checked.
    if (limit.refused.stated) {
        EXPECT_EQ(refused.bytes, limit.refused.bytes);
    }
    EXPECT_EQ(refused.stated, limit.refused.stated);
    EXPECT_EQ(refused.limit, limit.refused.limit);
    if (!limit.line.isEmpty()) {
        EXPECT_TRUE(GetTestEnvironment().LogContains(limit.line)) << qPrintable(limit.line);
    }
    // The refusal is no transport failure: the client asks again.
    EXPECT_FALSE(client->HasLostServer());
    // A refusal must not be logged as a failed request.
    EXPECT_FALSE(GetTestEnvironment().LogContains(u"failed: "_s));
}

// DataAbovePlainLimit shows a data reply of 3000 passes although it exceeds the plain limit.
// DataAtItsLimit shows 5000 bytes without a stated length is still taken.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyLimitTest,
    testing::Values(
        ReplyLimitCase { "PlainAtItsLimit", HttpReplyKind::Plain, { { u"oversize_chars"_s, 1000 } }, {}, {} },
        ReplyLimitCase { "PlainStatingMore", HttpReplyKind::Plain, { { u"oversize_chars"_s, 1001 } },
            { 1001, true, 1000 }, u"Reply of 1001 bytes is longer than 1000 bytes"_s },
        ReplyLimitCase { "PlainStatingNothing", HttpReplyKind::Plain,
            { { u"oversize_chars"_s, 1001 }, { u"no_content_length"_s, true } }, { 1001, false, 1000 },
            u"Reply is longer than 1000 bytes"_s },
        ReplyLimitCase { "DataAbovePlainLimit", HttpReplyKind::Data, { { u"oversize_chars"_s, 3000 } }, {}, {} },
        ReplyLimitCase { "DataAtItsLimit", HttpReplyKind::Data,
            { { u"oversize_chars"_s, 5000 }, { u"no_content_length"_s, true } }, {}, {} },
        ReplyLimitCase { "DataStatingMore", HttpReplyKind::Data, { { u"oversize_chars"_s, 5001 } },
            { 5001, true, 5000 }, u"Reply of 5001 bytes is longer than 5000 bytes"_s },
        ReplyLimitCase { "DataStatingNothing", HttpReplyKind::Data,
            { { u"oversize_chars"_s, 5001 }, { u"no_content_length"_s, true } }, { 5001, false, 5000 },
            u"Reply is longer than 5000 bytes"_s },
        // It says 300 MB and sends a few bytes: nothing is waited for.
        ReplyLimitCase { "DataStatingFarMore", HttpReplyKind::Data,
            { { u"no_content_length"_s, true },
                { u"headers"_s, QJsonArray { QJsonArray { u"Content-Length"_s, u"300000000"_s } } } },
            { 300000000, true, 5000 }, u"Reply of 300000000 bytes is longer than 5000 bytes"_s }),
    [](const testing::TestParamInfo<ReplyLimitCase>& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, ReplyCutShortFails)
{
    // The server closes the connection after 20 bytes of its reply.
    ASSERT_TRUE(server.Inject(u"*"_s, { { u"cut_after"_s, 20 } }));
    EXPECT_FALSE(Post("<x/>"));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"HTTP request to 127.0.0.1 failed"_s));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"SendRequest failed!"_s));
}

TEST(HttpClient, UnreachableServerFailsWithLogLine)
{
    // The server is destroyed at the end of the inner block, leaving a port on which nothing
    // listens.
    int port = 0;
    {
        StandInServer stopped;
        port = stopped.Port();
    }
    HttpClient client(kAgent, u"127.0.0.1"_s, port);
    ASSERT_TRUE(client.Open());
    BytesWriter writer("<x/>");
    QByteArray reply;
    QString headers;
    GetTestEnvironment().ClearLog();
    EXPECT_FALSE(client.Post(kPath, writer, reply, headers, nullptr));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"HTTP request to 127.0.0.1 failed"_s));
}

struct TransportFailure
{
    const char* name;
    // An empty object makes SetUp point the client at a stopped server's port instead of injecting
    // a reply.
    QJsonObject reply; // none: nothing listens on the port
    bool serverGone;
};

void PrintTo(const TransportFailure& value, std::ostream* out)
{
    *out << value.name;
}

class TransportFailureTest : public HttpClientTest, public testing::WithParamInterface<TransportFailure>
{
protected:
    void SetUp() override
    {
        HttpClientTest::SetUp();
        client.SetTimeouts({ 5, 1, 2 });
        // As in UnreachableServerFailsWithLogLine, the temporary server is gone when the block
        // ends, so connecting to its port is refused.
        if (GetParam().reply.isEmpty()) {
            StandInServer stopped;
            client.SetServer(kAgent, u"127.0.0.1"_s, stopped.Port());
        } else {
            ASSERT_TRUE(server.Inject(u"*"_s, GetParam().reply));
        }
        sibling.SetServer(kAgent, u"127.0.0.1"_s, server.Port());
        // The sibling points at the live server but shares the client's server state. When the
        // client finds the server gone, the sibling must refuse to ask even though its own server
        // answers.
        sibling.ShareServerState(client);
        ASSERT_TRUE(sibling.Open());
    }

    HttpClient sibling;
};

// A refused or reset connection and a timeout say the server is gone: said once with the cause,
// and neither this connection nor one that shares its state asks anything more. A reply cut short
// fails only its own request.
TEST_P(TransportFailureTest, OnlyAServerThatIsGoneStopsTheConnectionsThatShareIt)
{
    const bool gone = GetParam().serverGone;
    EXPECT_FALSE(Post("<x/>"));
    EXPECT_EQ(client.HasLostServer(), gone);
    EXPECT_EQ(client.WasStopped(), gone);
    const QStringList said = GetTestEnvironment().LogLines().filter(u"the server has stopped answering"_s);
    EXPECT_EQ(said.size(), gone ? 1 : 0);
    // "SendRequest failed!" appears only for the cut-short case, which is not taken as a lost
    // server.
    EXPECT_EQ(GetTestEnvironment().LogContains(u"SendRequest failed!"_s), !gone);

    // Drops the client's recorded request so Requests shows only what the sibling sent.
    server.Clear();
    BytesWriter writer("<x/>");
    EXPECT_EQ(sibling.Post(kPath, writer, reply, headers, nullptr), !gone);
    // No request from the sibling reaches the server when the shared state says the server is
    // gone.
    EXPECT_EQ(server.Requests().isEmpty(), gone);
    EXPECT_EQ(sibling.HasLostServer(), gone);
}

INSTANTIATE_TEST_SUITE_P(Failures, TransportFailureTest,
    testing::Values(TransportFailure { "Refused", {}, true },
        TransportFailure { "Reset", { { u"drop"_s, u"reset"_s } }, true },
        TransportFailure { "ClosedWithoutReply", { { u"drop"_s, u"close"_s } }, true },
        TransportFailure { "Hangs", { { u"stall"_s, 30 } }, true },
        TransportFailure { "CutShort", { { u"cut_after"_s, 20 } }, false }),
    [](const testing::TestParamInfo<TransportFailure>& info) { return std::string(info.param.name); });

TEST(HttpClient, OpenNeedsAnAgentName)
{
    // An empty agent name.
    HttpClient client({}, u"127.0.0.1"_s, 80);
    GetTestEnvironment().ClearLog();
    EXPECT_FALSE(client.Open());
    EXPECT_FALSE(client.IsOpen());
    // Open refuses without an agent name, logs "Data not initialized!" and leaves the client
    // closed.
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Data not initialized!"_s));
}

TEST(HttpHeaders, ContentTypeAndCharset)
{
    struct Case
    {
        QString headers;
        bool found;
        QString mediaType;
        QString charset;
    };
    // The cases show the header name is matched case-insensitively and only as a whole name, so
    // X-Content-Type does not count. Blanks around ";" are skipped, the charset is found after
    // other parameters, and quotes around it are removed. An empty value counts as not found.
    const Case cases[] = {
        { u"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n"_s, true, u"text/xml"_s, {} },
        { u"content-type:text/XML;charset=utf-8\r\n"_s, true, u"text/XML"_s, u"utf-8"_s },
        { u"Content-Type: text/xml; charset=utf-8\r\n"_s, true, u"text/xml"_s, u"utf-8"_s },
        { u"Content-Type: text/html ; CHARSET=\"ISO-8859-1\"\r\n"_s, true, u"text/html"_s, u"ISO-8859-1"_s },
        { u"Content-Type: text/xml; boundary=x; charset=gb2312\r\n"_s, true, u"text/xml"_s, u"gb2312"_s },
        { u"Content-Type:\r\n"_s, false, {}, {} },
        { u"X-Content-Type: text/xml\r\n"_s, false, {}, {} },
        { {}, false, {}, {} },
    };
    for (const Case& item : cases) {
        // Both outputs start as "stale" so each case also shows they are cleared when nothing is
        // found.
        QString mediaType = u"stale"_s;
        QString charset = u"stale"_s;
        EXPECT_EQ(GetContentType(item.headers, mediaType, charset), item.found) << qPrintable(item.headers);
        EXPECT_EQ(mediaType, item.mediaType) << qPrintable(item.headers);
        EXPECT_EQ(charset, item.charset) << qPrintable(item.headers);
    }
}

TEST(HttpHeaders, ValuesAndLength)
{
    // The trailing blank after 125 must still parse as a length.
    const QString headers = u"HTTP/1.1 200 OK\r\nLocation: http://a:81/b\r\nContent-Length: 125 \r\n\r\n"_s;
    EXPECT_EQ(GetHeaderValue(headers, u"location"_s), u"http://a:81/b"_s);
    // A header that is absent yields an empty string.
    EXPECT_EQ(GetHeaderValue(headers, u"Server"_s), QString());

    const struct
    {
        QString headers;
        bool found;
        quint32 length;
    } cases[] = {
        { headers, true, 125 },
        { u"Content-Length: 0\r\n"_s, false, 0 },
        { u"Content-Length: abc\r\n"_s, false, 0 },
        { u"Content-Length: -5\r\n"_s, false, 0 },
        { u"Server: x\r\n"_s, false, 0 },
    };
    for (const auto& item : cases) {
        quint32 length = 99;
        EXPECT_EQ(GetContentLength(item.headers, length), item.found) << qPrintable(item.headers);
        EXPECT_EQ(length, item.length) << qPrintable(item.headers);
    }
}

} // namespace
