/*
 * Checks what XmlRpcRequest puts on the wire by sending requests through XmlRpcServer to a
 * StandInServer and reading back what it recorded: raw body bytes, headers, the method name and
 * the params as parsed into JSON. Send ignores the call's outcome, takes the last recorded request
 * and clears the record, so each Send sees only its own request. Tests cover the body layout and
 * line ends, text that must survive escaping, typed members, untyped string arrays, requests
 * spoiled while being built that are then never sent, and FormatIso8601.
 */
#include "common/MemoryStream.h"
#include "common/XmlDocument.h"
#include "common/XmlTree.h"
#include "common/testing/TestEnvironment.h"
#include "sync/XmlRpcConnection.h"
#include "sync/XmlRpcRequest.h"
#include "sync/tests/StandInServer.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kPath = u"/nuopad/xmlrpc"_s;

// Requests go to the stand-in, whose Python reader is the referee for what they carry. The
// methods used here are unknown to it, so every call ends in a fault; only what arrived counts.
class XmlRpcRequestTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.IsRunning());
        ASSERT_TRUE(connection.Connect());
        GetTestEnvironment().ClearLog();
    }

    RecordedRequest Send(XmlRpcRequest& request)
    {
        XmlRpcResponse response;
        // The call's own result is dropped because these methods fault anyway. When nothing
        // arrived, an empty RecordedRequest comes back so the checks fail instead of calling
        // last() on an empty list.
        CallXmlRpc(connection.GetClient(), kPath, request, nullptr, response);
        const QList<RecordedRequest> requests = server.Requests();
        // Clearing here lets the next Send see only its own request.
        server.Clear();
        return requests.isEmpty() ? RecordedRequest() : requests.last();
    }

    StandInServer server;
    XmlRpcServer connection { nullptr, u"NuoPadAccountsServer"_s, u"127.0.0.1"_s, server.Port(), kPath };
};

TEST_F(XmlRpcRequestTest, BodyIsUtf8WithDeclarationAndCrLfLineEnds)
{
    XmlRpcRequest request(u"accounts.clientLogin"_s);
    XmlNode members;
    ASSERT_TRUE(request.AddParam(u"param/value/struct"_s, members));
    ASSERT_TRUE(request.AddStringMember(members, u"email"_s, u"zoë@example.com"_s));
    ASSERT_TRUE(request.AddStringMember(members, u"password"_s, u"md5.0123"_s));
    ASSERT_TRUE(request.AddStringMember(members, u"program_type"_s, u"normal"_s));
    ASSERT_TRUE(request.AddStringMember(members, u"client_type"_s, u"WM"_s));

    const RecordedRequest sent = Send(request);
    EXPECT_EQ(sent.method, u"accounts.clientLogin"_s);
    EXPECT_TRUE(sent.body.startsWith("<?xml version=\"1.0\"?>\r\n")) << sent.body.constData();
    // Together with the next check, this means every LF has a CR before it and every CR has an LF
    // after it, so there are no bare line ends.
    EXPECT_EQ(sent.body.count('\n'), sent.body.count("\r\n"));
    EXPECT_EQ(sent.body.count('\r'), sent.body.count("\r\n"));
    EXPECT_GT(sent.body.count("\r\n"), 5) << "one element per line";
    // Content-Length counts bytes, and the ë in the email takes two of them. The header must equal
    // the body's size.
    EXPECT_EQ(sent.HeaderValues(u"Content-Length"_s), QStringList { QString::number(sent.body.size()) });
    EXPECT_EQ(sent.HeaderValues(u"Content-Type"_s), QStringList { u"text/xml"_s });
    EXPECT_EQ(sent.params.toArray().size(), 1);
    EXPECT_EQ(sent.Struct(),
        (QJsonObject { { u"email"_s, u"zoë@example.com"_s }, { u"password"_s, u"md5.0123"_s },
            { u"program_type"_s, u"normal"_s }, { u"client_type"_s, u"WM"_s } }));

    // Each member is member, name, value, string in that nesting, in the order added.
    XmlTree document;
    // The body is parsed again as XML because Struct() yields a QJsonObject, which keeps keys
    // sorted and loses the order the members were added in.
    ASSERT_TRUE(document.LoadXml(QString::fromUtf8(sent.body)));
    XmlTreeNode methodCall;
    XmlTreeNode structNode;
    ASSERT_TRUE(document.FindChild(u"methodCall"_s, methodCall));
    ASSERT_TRUE(methodCall.GetNodeByPath(u"params/param/value/struct"_s, structNode));
    QList<XmlTreeNode> children;
    ASSERT_TRUE(structNode.GetChildNodes(children));
    QStringList names;
    for (const XmlTreeNode& member : children) {
        XmlTreeNode name;
        XmlTreeNode string;
        EXPECT_EQ(member.GetName(), u"member"_s);
        ASSERT_TRUE(member.FindChild(u"name"_s, name));
        EXPECT_TRUE(member.GetNodeByPath(u"value/string"_s, string));
        QString text;
        name.GetText(text);
        names.append(text);
    }
    EXPECT_EQ(names, (QStringList { u"email"_s, u"password"_s, u"program_type"_s, u"client_type"_s }));
}

TEST_F(XmlRpcRequestTest, TextsArriveUnchanged)
{
    // XML special characters with a CDATA end marker, blanks at both ends, mixed CR and LF, a tab,
    // and characters outside the Basic Multilingual Plane. Each must come back unchanged, both as
    // a single member and inside the array.
    const QStringList texts = {
        u"& < > ' \" ]]>"_s,
        u"  leading and trailing blanks  "_s,
        u"line\nfeed, cr\rlf\r\nend"_s,
        u"\ttab"_s,
        u"中文 テキスト 😀"_s,
    };
    XmlRpcRequest request(u"test.texts"_s);
    XmlNode members;
    ASSERT_TRUE(request.AddParam(u"param/value/struct"_s, members));
    for (qsizetype i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(request.AddStringMember(members, u"text%1"_s.arg(i), texts.at(i)));
    ASSERT_TRUE(request.AddStringArrayMember(members, u"list"_s, texts));

    const QJsonObject received = Send(request).Struct();
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(received.value(u"text%1"_s.arg(i)).toString(), texts.at(i)) << i;
    EXPECT_EQ(received.value(u"list"_s).toArray().toVariantList(), QVariant(texts).toList());
}

TEST_F(XmlRpcRequestTest, TypedMembers)
{
    QByteArray data;
    // 7 and 256 share no factor, so i * 7 % 256 runs through every byte value from 0 to 255; for
    // example, i = 37 gives 3. The 20000 bytes make a base64 text many lines long.
    for (int i = 0; i < 20000; ++i)
        data.append(static_cast<char>(i * 7 % 256));
    MemoryStreamPtr stream = CreateMemoryStream();
    stream->write(data);

    XmlRpcRequest request(u"test.types"_s);
    XmlNode members;
    XmlNode document;
    ASSERT_TRUE(request.AddParam(u"param/value/struct"_s, members));
    ASSERT_TRUE(request.AddBoolMember(members, u"yes"_s, true));
    ASSERT_TRUE(request.AddBoolMember(members, u"no"_s, false));
    // The minimum int is written as -2147483647 - 1 because 2147483648 does not fit in an int
    // literal.
    ASSERT_TRUE(request.AddIntMember(members, u"count"_s, -2147483647 - 1));
    ASSERT_TRUE(request.AddTimeMember(members, u"time"_s, QDateTime(QDate(2009, 12, 5), QTime(14, 3, 9))));
    ASSERT_TRUE(request.AddStringArrayMember(members, u"none"_s, {}));
    // document is filled after AddStructMember returns, yet members added to it later still land
    // inside the struct that is sent.
    ASSERT_TRUE(request.AddStructMember(members, u"document"_s, document));
    ASSERT_TRUE(request.AddBase64Member(document, u"zip"_s, *stream));
    // Each entry gives three strings, and only the second and third arrive, as param_name and
    // param_value. An empty third string arrives as an empty string.
    ASSERT_TRUE(request.AddParamArrayMember(document, u"params"_s,
        { { u"ignored"_s, u"Calendar_Start"_s, u"2009-12-05 14:03:09"_s }, { {}, u"a"_s, {} } }));

    const RecordedRequest sent = Send(request);
    const QJsonObject received = sent.Struct();
    EXPECT_EQ(received.value(u"yes"_s), QJsonValue(true));
    EXPECT_EQ(received.value(u"no"_s), QJsonValue(false));
    EXPECT_EQ(received.value(u"count"_s), QJsonValue(-2147483647 - 1));
    EXPECT_EQ(received.value(u"time"_s).toObject().value(u"datetime"_s), u"20091205T14:03:09"_s);
    EXPECT_EQ(received.value(u"none"_s), QJsonValue(QJsonArray()));
    const QJsonObject inner = received.value(u"document"_s).toObject();
    EXPECT_EQ(QByteArray::fromBase64(inner.value(u"zip"_s).toObject().value(u"base64"_s).toString().toLatin1()), data);
    EXPECT_EQ(inner.value(u"params"_s),
        QJsonValue(QJsonArray {
            QJsonObject { { u"param_name"_s, u"Calendar_Start"_s }, { u"param_value"_s, u"2009-12-05 14:03:09"_s } },
            QJsonObject { { u"param_name"_s, u"a"_s }, { u"param_value"_s, u""_s } } }));
    // Base64 travels in lines of 76 characters.
    EXPECT_TRUE(sent.body.contains(QByteArray(data.toBase64().left(76) + "\r\n" + data.toBase64().mid(76, 76))));
}

TEST_F(XmlRpcRequestTest, StringArrayValuesCarryNoType)
{
    XmlRpcRequest request(u"document.downloadList"_s);
    XmlNode members;
    ASSERT_TRUE(request.AddParam(u"param/value/struct"_s, members));
    ASSERT_TRUE(request.AddStringArrayMember(members, u"document_guids"_s, { u"a"_s, u"b"_s }));
    const RecordedRequest sent = Send(request);
    // XML-RPC reads a value with no type element as a string. The pattern requires bare values
    // here, with no string element around them.
    const QRegularExpression untyped(u"<data>\\s*<value>a</value>\\s*<value>b</value>\\s*</data>"_s);
    EXPECT_TRUE(untyped.match(QString::fromUtf8(sent.body)).hasMatch()) << sent.body.constData();
}

TEST_F(XmlRpcRequestTest, RequestThatFailedToBuildIsNeverSent)
{
    MemoryStreamPtr unreadable = CreateMemoryStream();
    // A closed stream cannot be read, so AddBase64Member fails below.
    unreadable->close();

    XmlRpcRequest request(u"document.postData"_s);
    XmlNode members;
    ASSERT_TRUE(request.AddParam(u"param/value/struct"_s, members));
    ASSERT_TRUE(request.AddStringMember(members, u"token"_s, u"secret-token"_s));
    EXPECT_FALSE(request.AddBase64Member(members, u"document_zip_data"_s, *unreadable));
    // Callers need not test every step: the rest is added, but the request stays spoiled.
    EXPECT_TRUE(request.AddStringMember(members, u"data_md5"_s, u"x"_s));

    XmlRpcResponse response;
    // The spoiled request is refused before sending. The server records nothing, and the log names
    // the method but never the token value.
    EXPECT_FALSE(CallXmlRpc(connection.GetClient(), kPath, request, nullptr, response));
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to base64 stream!"_s));
    EXPECT_TRUE(
        GetTestEnvironment().LogContains(u"Request document.postData was not built completely; nothing is sent"_s));
    EXPECT_FALSE(GetTestEnvironment().LogContains(u"secret-token"_s));

    XmlRpcRequest badPath(u"test.path"_s);
    // A path of only "/" fails AddParam, and that request is refused in the same way.
    EXPECT_FALSE(badPath.AddParam(u"/"_s, members));
    EXPECT_FALSE(CallXmlRpc(connection.GetClient(), kPath, badPath, nullptr, response));
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST(FormatIso8601, LocalTimeWithoutZone)
{
    // The fields are written as yyyyMMdd'T'hh:mm:ss in local time, with no zone suffix.
    EXPECT_EQ(FormatIso8601(QDateTime(QDate(2009, 12, 5), QTime(14, 3, 9))), u"20091205T14:03:09"_s);
    // An unset time goes out as the start of 1970 in local time.
    EXPECT_EQ(FormatIso8601(QDateTime()), QDateTime::fromSecsSinceEpoch(0).toString(u"yyyyMMdd'T'hh:mm:ss"_s));
}

} // namespace
