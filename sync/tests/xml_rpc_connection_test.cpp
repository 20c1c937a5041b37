/*
 * Runs XmlRpcServer and the CallXmlRpc helpers against a StandInServer on the loopback address.
 * SetUp loads it with one user whose token and kb guid a good login returns. Each test builds a
 * request with XmlRpcRequest and sends it through connection.GetClient(). It then checks the
 * parsed result, the fault the client keeps, the requests the server recorded and the log lines.
 * Bad replies are set up beforehand with server.Inject, keyed by method name or "*", and
 * BadReplyTest walks a table of them: one failed login each, then a good one on the same
 * connection.
 */
#include "common/Md5.h"
#include "common/testing/TestEnvironment.h"
#include "sync/XmlRpcConnection.h"
#include "sync/tests/StandInServer.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every call posts to this path, and the fixture's XmlRpcServer is built with the same one.
const QString kPath = u"/nuopad/xmlrpc"_s;
// Its non-ASCII letters go through toUtf8 in HashedPassword, so the stored password matches only
// if both sides hash the same UTF-8 bytes.
const QString kPassword = u"pässwörd"_s;
const QString kToken = u"token-7f3a"_s;

// Gives the password form the login sends: "md5." followed by the hex MD5 of the UTF-8 bytes.
// SetUp loads the plain password, yet a login with this form succeeds.
QString HashedPassword(const QString& password)
{
    return u"md5."_s + FormatMD5Hex(password.toUtf8());
}

// Accepts the login struct only if it has string members token and kb_guid and a nested struct
// user with a string email. The && chain stops at the first missing member, so the fields after it
// keep their old values.
class LoginResult final : public XmlRpcStructResult
{
public:
    bool SetStruct(const XmlRpcStruct& value) override
    {
        XmlRpcStruct user;
        return value.GetString(u"token"_s, token) && value.GetString(u"kb_guid"_s, kbGuid)
            && value.GetStruct(u"user"_s, user) && user.GetString(u"email"_s, email);
    }

    QString token;
    QString kbGuid;
    QString email;
};

class XmlRpcConnectionTest : public testing::Test
{
protected:
    // Order matters here. The server must be up and loaded before Connect, and the log is cleared
    // last so each test sees only lines from its own calls.
    void SetUp() override
    {
        ASSERT_TRUE(server.IsRunning());
        ASSERT_TRUE(server.Load(QJsonObject { { u"users"_s,
            QJsonArray { QJsonObject { { u"email"_s, u"zoë@example.com"_s }, { u"password"_s, kPassword },
                { u"token"_s, kToken }, { u"kb_guid"_s, u"kb-1"_s } } } } }));
        ASSERT_TRUE(connection.Connect());
        GetTestEnvironment().ClearLog();
    }

    // Sends accounts.clientLogin with one struct parameter of four string members. A failed Add
    // short-circuits the chain, so the call is made only when every member went in.
    bool Login(const QString& password, LoginResult& result)
    {
        XmlRpcRequest request(u"accounts.clientLogin"_s);
        XmlNode members;
        return request.AddParam(u"param/value/struct"_s, members)
            && request.AddStringMember(members, u"email"_s, u"zoë@example.com"_s)
            && request.AddStringMember(members, u"password"_s, HashedPassword(password))
            && request.AddStringMember(members, u"program_type"_s, u"normal"_s)
            && request.AddStringMember(members, u"client_type"_s, u"WM"_s)
            && CallXmlRpcResult(connection.GetClient(), kPath, request, nullptr, result);
    }

    // Asks tag.getList for up to 10 tags with the fixed token, and the reply must be an array of
    // structs. Callers log in first, as StructArrays does.
    bool GetTags(QList<XmlRpcStruct>& tags)
    {
        XmlRpcRequest request(u"tag.getList"_s);
        XmlNode members;
        return request.AddParam(u"param/value/struct"_s, members)
            && request.AddStringMember(members, u"client_type"_s, u"WM"_s)
            && request.AddStringMember(members, u"token"_s, kToken)
            && request.AddStringMember(members, u"kb_guid"_s, u"kb-1"_s)
            && request.AddIntMember(members, u"count"_s, 10) && request.AddStringMember(members, u"version"_s, u"0"_s)
            && CallXmlRpcStructArray(connection.GetClient(), kPath, request, nullptr, tags);
    }

    // No log line may carry the password, its hash or the session token.
    void ExpectNoSecretLogged()
    {
        for (const QString& line : GetTestEnvironment().LogLines()) {
            EXPECT_FALSE(line.contains(kPassword)) << qPrintable(line);
            // The hash is searched for on its own because it is what the request actually carries,
            // and it holds no trace of the plain password.
            EXPECT_FALSE(line.contains(HashedPassword(kPassword))) << qPrintable(line);
            EXPECT_FALSE(line.contains(kToken)) << qPrintable(line);
        }
    }

    // Declared before connection so it is constructed first, because connection's initializer
    // reads server.Port().
    StandInServer server;
    // The second argument is the agent name, which CallDeliversTheStruct finds as the request's
    // only User-Agent value.
    XmlRpcServer connection { nullptr, u"NuoPadAccountsServer"_s, u"127.0.0.1"_s, server.Port(), kPath };
};

TEST_F(XmlRpcConnectionTest, CallDeliversTheStruct)
{
    LoginResult result;
    ASSERT_TRUE(Login(kPassword, result));
    EXPECT_EQ(result.token, kToken);
    EXPECT_EQ(result.kbGuid, u"kb-1"_s);
    EXPECT_EQ(result.email, u"zoë@example.com"_s);
    // A call that succeeds leaves fault code 0.
    EXPECT_EQ(connection.GetClient().GetLastFault().faultCode, 0);

    const QList<RecordedRequest> requests = server.Requests();
    // Exactly one request arrived: the login went out once, with no extra call.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().HeaderValues(u"User-Agent"_s), QStringList { u"NuoPadAccountsServer"_s });
    // A second Connect finds the connection open.
    EXPECT_TRUE(connection.Connect());
}

TEST_F(XmlRpcConnectionTest, FaultIsLoggedAndKeptUntilTheNextCall)
{
    // The client keeps one fault, replaced by each call. It holds 301 after the wrong password and
    // 500 after the injected fault. After the good login it holds code 0 and an empty string.
    LoginResult result;
    EXPECT_FALSE(Login(u"wrong"_s, result));
    EXPECT_TRUE(result.token.isEmpty());
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to call xml rpc: 301, Invalid user name or password"_s));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to call xm-rpc."_s));
    EXPECT_EQ(connection.GetClient().GetLastFault().faultCode, 301);
    EXPECT_EQ(connection.GetClient().GetLastFault().faultString, u"Invalid user name or password"_s);

    // The "*" key injects for any method, and the good login right after shows the injected fault
    // hits one call only.
    ASSERT_TRUE(server.Inject(u"*"_s, { { u"fault"_s, QJsonArray { 500, u"Server busy"_s } } }));
    EXPECT_FALSE(Login(kPassword, result));
    EXPECT_EQ(connection.GetClient().GetLastFault().faultCode, 500);

    EXPECT_TRUE(Login(kPassword, result));
    EXPECT_EQ(connection.GetClient().GetLastFault().faultCode, 0);
    EXPECT_TRUE(connection.GetClient().GetLastFault().faultString.isEmpty());
    ExpectNoSecretLogged();
}

// One row of the table. name becomes the test's suffix through the lambda at the end of
// INSTANTIATE_TEST_SUITE_P, reply goes to server.Inject, and logLine must appear in the log.
struct BadReply
{
    const char* name;
    QJsonObject reply;
    QString logLine;
};

class BadReplyTest : public XmlRpcConnectionTest, public testing::WithParamInterface<BadReply>
{
};

// Entity b expands to ten copies of a. The reply is expected to fail at load, so no expanded text
// reaches the token.
const QString kDoctypeReply = u"<?xml version=\"1.0\"?>\n<!DOCTYPE methodResponse [<!ENTITY a \"aaaaaaaaaa\">"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n<methodResponse><params><param>"
                              "<value><struct><member><name>token</name><value><string>&b;</string></value></member>"
                              "</struct></value></param></params></methodResponse>"_s;
// Declares an external entity that names a local file. Loading must fail, so that file's content
// never reaches the result.
const QString kExternalEntityReply = u"<?xml version=\"1.0\"?>\n<!DOCTYPE methodResponse [<!ENTITY x SYSTEM "
                                     "\"file:///etc/passwd\">]>\n<methodResponse><params><param><value><string>&x;"
                                     "</string></value></param></params></methodResponse>"_s;

TEST_P(BadReplyTest, FailsTheCallWithItsLogLine)
{
    ASSERT_TRUE(server.Inject(u"accounts.clientLogin"_s, GetParam().reply));
    LoginResult result;
    EXPECT_FALSE(Login(kPassword, result));
    EXPECT_TRUE(result.token.isEmpty());
    EXPECT_TRUE(GetTestEnvironment().LogContains(GetParam().logLine))
        << GetTestEnvironment().LogLines().join(u'\n').toStdString();
    // No fault struct was read, so the fault code stays 0 even though the call failed.
    EXPECT_EQ(connection.GetClient().GetLastFault().faultCode, 0);
    ExpectNoSecretLogged();
    // The connection stays usable.
    EXPECT_TRUE(Login(kPassword, result));
}

// NineCharacters and TenCharacters mark the length limit. "  <a>1234/>\r\n" has 13 characters yet
// is too short, so the whitespace on both ends is not counted and 9 remain. The 10-character
// "<a>12345/>" passes that check and fails only as XML. Oversized is one character more than the
// 1048576 that AcceptedReplyForms shows is still read. CutOffTransfer fails in SendRequest,
// Truncated in the parse.
INSTANTIATE_TEST_SUITE_P(Replies, BadReplyTest,
    testing::Values(BadReply { "Html",
                        { { u"status"_s, 500 }, { u"content_type"_s, u"text/html"_s },
                            { u"body"_s, u"<html>Internal error</html>"_s } },
                        u"Unknown content-type while calling xml-rpc: text/html"_s },
        BadReply { "NoContentType", { { u"content_type"_s, QJsonValue::Null } },
            u"Unknown content-type while calling xml-rpc."_s },
        BadReply {
            "NineCharacters", { { u"body"_s, u"  <a>1234/>\r\n"_s } }, u"Reply too short while calling xml-rpc"_s },
        BadReply { "TenCharacters", { { u"body"_s, u"<a>12345/>"_s } }, u"Failed to load xml."_s },
        BadReply { "Oversized", { { u"oversize_chars"_s, 1048577 } }, u"Failed to load xml."_s },
        BadReply {
            "CutOffTransfer", { { u"cut_after"_s, 100 } }, u"Failed to call SendRequest while calling xml-rpc"_s },
        BadReply { "Truncated", { { u"truncate_to"_s, 150 } }, u"Failed to load xml."_s },
        BadReply { "Malformed", { { u"body"_s, u"<methodResponse><params></param></methodResponse>"_s } },
            u"Failed to load xml."_s },
        BadReply { "DoctypeWithEntities", { { u"body"_s, kDoctypeReply } }, u"Failed to load xml."_s },
        BadReply { "ExternalEntity", { { u"body"_s, kExternalEntityReply } }, u"Failed to load xml."_s },
        BadReply { "NotAStruct",
            { { u"body"_s,
                u"<methodResponse><params><param><value><int>1</int></value></param></params></methodResponse>"_s } },
            u"Failed to get struct value!"_s },
        BadReply { "FaultWithoutText",
            { { u"body"_s,
                u"<methodResponse><fault><value><struct><member><name>faultCode</name><value><int>4</int>"
                "</value></member></struct></value></fault></methodResponse>"_s } },
            u"Failed to load fault struct!"_s }),
    [](const testing::TestParamInfo<BadReply>& info) { return info.param.name; });

// The page is 6 + 100000 + 7 = 100013 characters. The log reports that total while every logged
// line stays under 4096.
TEST_F(XmlRpcConnectionTest, WhatIsLoggedOfAnErrorPageIsCapped)
{
    const QString page = u"<html>"_s + QString(100000, u'x') + u"</html>"_s;
    ASSERT_TRUE(server.Inject(u"*"_s, { { u"content_type"_s, u"text/html"_s }, { u"body"_s, page } }));
    LoginResult result;
    EXPECT_FALSE(Login(kPassword, result));
    for (const QString& line : GetTestEnvironment().LogLines())
        EXPECT_LT(line.size(), 4096);
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"(100013 characters in all)"_s));
}

TEST_F(XmlRpcConnectionTest, AcceptedReplyForms)
{
    LoginResult result;
    // Media type without regard to case, with a charset parameter.
    ASSERT_TRUE(server.Inject(u"*"_s, { { u"content_type"_s, u"text/XML; charset=utf-8"_s } }));
    EXPECT_TRUE(Login(kPassword, result));
    // A reply cut two characters before the end of its closing tag is completed (the stand-in's
    // replies end in LF, so "e>\n" goes); a reply cut elsewhere is not.
    ASSERT_TRUE(server.Inject(u"*"_s, { { u"drop_tail"_s, 3 } }));
    EXPECT_TRUE(Login(kPassword, result));
    ASSERT_TRUE(server.Inject(u"*"_s, { { u"drop_tail"_s, 4 } }));
    EXPECT_FALSE(Login(kPassword, result));

    // The longest reply the reader takes.
    ASSERT_TRUE(server.Inject(u"*"_s, { { u"oversize_chars"_s, 1048576 } }));
    // XmlRpcNoResult asks nothing of the reply, so success shows that a reply of exactly 1048576
    // characters is read and parsed.
    XmlRpcRequest request(u"accounts.clientLogout"_s);
    XmlNode members;
    ASSERT_TRUE(request.AddParam(u"param/value/struct"_s, members));
    XmlRpcNoResult none;
    EXPECT_TRUE(CallXmlRpcResult(connection.GetClient(), kPath, request, nullptr, none));
}

TEST_F(XmlRpcConnectionTest, StructArrays)
{
    ASSERT_TRUE(
        server.Load(QJsonObject { { u"users"_s,
                                      QJsonArray { QJsonObject { { u"email"_s, u"a"_s }, { u"password"_s, u"p"_s },
                                          { u"token"_s, kToken }, { u"kb_guid"_s, u"kb-1"_s } } } },
            { u"tags"_s,
                QJsonArray { QJsonObject { { u"tag_guid"_s, u"t2"_s }, { u"version"_s, 7 } },
                    QJsonObject { { u"tag_guid"_s, u"t1"_s }, { u"version"_s, 3 } } } } }));
    // The stand-in accepts the token only after a login.
    LoginResult result;
    // The loaded user's password is p, so this login is built by hand rather than through Login(),
    // which sends kPassword.
    XmlRpcRequest login(u"accounts.clientLogin"_s);
    XmlNode members;
    ASSERT_TRUE(login.AddParam(u"param/value/struct"_s, members));
    for (const auto& [name, value] : { std::pair { u"email"_s, u"a"_s }, { u"password"_s, HashedPassword(u"p"_s) },
             { u"program_type"_s, u"normal"_s }, { u"client_type"_s, u"WM"_s } })
        ASSERT_TRUE(login.AddStringMember(members, name, value));
    ASSERT_TRUE(CallXmlRpcResult(connection.GetClient(), kPath, login, nullptr, result));

    QList<XmlRpcStruct> tags;
    ASSERT_TRUE(GetTags(tags));
    ASSERT_EQ(tags.size(), 2);
    QString guid;
    qint64 version = 0;
    // t2 is loaded first yet comes back second, so the index order checked here is the reply's
    // order, not the load order.
    EXPECT_TRUE(tags.at(0).GetString(u"tag_guid"_s, guid));
    EXPECT_EQ(guid, u"t1"_s);
    EXPECT_TRUE(tags.at(1).GetInt64(u"version"_s, version));
    EXPECT_EQ(version, 7);

    // An empty struct where an array of structs belongs makes GetTags fail.
    ASSERT_TRUE(server.Inject(u"*"_s,
        { { u"body"_s,
            u"<methodResponse><params><param><value><struct/></value></param></params></methodResponse>"_s } }));
    tags.clear();
    EXPECT_FALSE(GetTags(tags));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to get strcut"_s));
}

TEST(XmlRpcServer, ConnectNeedsAnAgentName)
{
    // Built without an agent name, the connection refuses to connect and logs the host it was for.
    XmlRpcServer connection(nullptr, {}, u"127.0.0.1"_s, 80, kPath);
    GetTestEnvironment().ClearLog();
    EXPECT_FALSE(connection.Connect());
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to connect to server: 127.0.0.1"_s));
}

} // namespace
