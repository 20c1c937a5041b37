// The login and logout against the stand-in accounts server: the request as it reaches the wire,
// the password hash as Python computes it, refusals told apart, and replies that lack what the
// session needs.
#include "common/testing/TestEnvironment.h"
#include "sync/AccountsServer.h"
#include "sync/tests/StandInServer.h"

#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kEmail = u"zoë@example.com"_s;
const QString kPassword = u"pässwörd €"_s;
const QString kToken = u"token-7f3a"_s;

// "md5." and the MD5 of the text's UTF-8 bytes, by Python's hashlib.
QString PythonPasswordHash(const QString& password)
{
    // Passes the password as hex of its UTF-8 bytes, so Python hashes exactly those bytes whatever
    // its own argument decoding. If Python fails or takes longer than 10 s, the output is empty
    // and the comparison fails instead of passing.
    QProcess python;
    python.start(QStringLiteral(NUO_PYTHON),
        { u"-c"_s, u"import hashlib, sys; print('md5.' + hashlib.md5(bytes.fromhex(sys.argv[1])).hexdigest())"_s,
            QString::fromLatin1(password.toUtf8().toHex()) });
    python.waitForFinished(10000);
    return QString::fromLatin1(python.readAllStandardOutput()).trimmed();
}

QString LoginReply(const QString& members)
{
    return u"<?xml version=\"1.0\"?>\n<methodResponse><params><param><value><struct>"_s + members
        + u"</struct></value></param></params></methodResponse>"_s;
}

// Text goes in unescaped, so callers pass plain text without XML markup characters. The
// two-argument arg fills %1 and %2 in one pass, so a '%' in the name is not filled again.
QString Str(const QString& name, const QString& text)
{
    return u"<member><name>%1</name><value><string>%2</string></value></member>"_s.arg(name, text);
}

// A complete user struct. Tests add it to or leave it out of kSession to build each broken reply.
const QString kUser = u"<member><name>user</name><value><struct>"_s + Str(u"email"_s, u"zoe@example.com"_s)
    + Str(u"displayname"_s, u"Zoë"_s) + Str(u"language"_s, u"en"_s) + u"</struct></value></member>"_s;
// The token member comes first, so kSession.mid(Str(token, t).size()) removes exactly that member
// and keeps the rest.
const QString kSession = Str(u"token"_s, u"t"_s)
    + u"<member><name>expried_time</name><value><dateTime.iso8601>20301231T23:59:59</dateTime.iso8601></value>"
      "</member>"_s
    + Str(u"server"_s, u"kb.example/kb"_s) + Str(u"kb_guid"_s, u"k"_s);

class AccountsServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.IsRunning());
        ASSERT_TRUE(server.Load(QJsonObject { { u"users"_s,
            QJsonArray { QJsonObject { { u"email"_s, kEmail }, { u"password"_s, kPassword }, { u"token"_s, kToken },
                             { u"kb_guid"_s, u"kb-1"_s }, { u"displayname"_s, u"Zoë"_s } },
                QJsonObject { { u"email"_s, u"blank@example.com"_s }, { u"password"_s, u""_s } } } } }));
        // Connects before the log is cleared, so lines written while connecting never count for
        // the test's checks.
        ASSERT_TRUE(accounts.Connect());
        GetTestEnvironment().ClearLog();
    }

    // Each given line must appear somewhere in the log. Their order and any other lines are not
    // checked.
    void ExpectLogged(const QStringList& lines) const
    {
        for (const QString& line : lines)
            EXPECT_TRUE(GetTestEnvironment().LogContains(line)) << line.toStdString();
    }

    StandInServer server;
    // Declared after server, so server is already constructed when its Port() is read here.
    AccountsServer accounts { nullptr, u"127.0.0.1"_s, server.Port(), u"/nuopad/xmlrpc"_s };
};

TEST_F(AccountsServerTest, LoginRequestOnTheWire)
{
    ASSERT_TRUE(accounts.Login(kEmail, kPassword, u"normal"_s));
    const QList<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    const RecordedRequest& login = requests.first();
    EXPECT_EQ(login.requestLine, u"POST /nuopad/xmlrpc HTTP/1.1"_s);
    EXPECT_EQ(login.HeaderValues(u"User-Agent"_s), QStringList { u"NuoPadAccountsServer"_s });
    EXPECT_EQ(login.HeaderValues(u"Content-Type"_s), QStringList { u"text/xml"_s });
    // The header name is spelled with a lowercase 'l' and must match the body's byte count
    // exactly.
    EXPECT_EQ(login.HeaderValues(u"Content-length"_s), QStringList { QString::number(login.body.size()) });
    EXPECT_TRUE(login.HeaderValues(u"Accept"_s).isEmpty());
    EXPECT_TRUE(login.HeaderValues(u"Expect"_s).isEmpty());
    EXPECT_TRUE(login.body.startsWith("<?xml version=\"1.0\"?>\r\n<methodCall>"));
    // Every newline in the body must be part of a CRLF pair.
    EXPECT_EQ(login.body.count('\n'), login.body.count("\r\n"));
    EXPECT_EQ(login.method, u"accounts.clientLogin"_s);
    EXPECT_EQ(login.params.toArray().size(), 1);
    // Checks the order of the members, not just which ones are present.
    EXPECT_EQ(login.MemberNames(), (QStringList { u"email"_s, u"password"_s, u"program_type"_s, u"client_type"_s }));
    const QJsonObject members = login.Struct();
    EXPECT_EQ(members.value(u"email"_s), kEmail);
    // The password is sent only as the hash, never as the text itself.
    EXPECT_EQ(members.value(u"password"_s), PythonPasswordHash(kPassword));
    EXPECT_EQ(members.value(u"program_type"_s), u"normal"_s);
    EXPECT_EQ(members.value(u"client_type"_s), u"WM"_s);

    EXPECT_EQ(accounts.GetToken(), kToken);
    EXPECT_EQ(accounts.GetKbGuid(), u"kb-1"_s);
    QString host;
    int port = 80;
    QString path;
    ASSERT_TRUE(accounts.GetKbServerAddress(host, port, path));
    EXPECT_EQ(host, u"127.0.0.1"_s);
    EXPECT_EQ(port, server.Port());
    EXPECT_EQ(path, u"/kb/xmlrpc"_s);

    // Logged in already: no second call.
    EXPECT_TRUE(accounts.Login(kEmail, kPassword, u"normal"_s));
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(AccountsServerTest, EmptyPasswordIsHashedLikeAnyText)
{
    EXPECT_EQ(HashPassword({}), PythonPasswordHash({}));
    EXPECT_TRUE(accounts.Login(u"blank@example.com"_s, {}, u"normal"_s));
}

TEST_F(AccountsServerTest, LogoutSendsTheTokenAndAnEmptyGuidOnce)
{
    // With no session there is nothing to log out of, so this returns false.
    EXPECT_FALSE(accounts.Logout());
    ASSERT_TRUE(accounts.Login(kEmail, kPassword, u"normal"_s));
    // Clears the recorded requests so that only the logout's request is checked below.
    server.Clear();
    EXPECT_TRUE(accounts.Logout());
    EXPECT_FALSE(accounts.IsLoggedIn());
    EXPECT_TRUE(accounts.GetToken().isEmpty());
    QString host;
    int port = 80;
    QString path;
    EXPECT_FALSE(accounts.GetKbServerAddress(host, port, path));
    // The request count of 1 below shows that this second logout sent nothing.
    EXPECT_FALSE(accounts.Logout());

    const QList<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().method, u"accounts.clientLogout"_s);
    EXPECT_EQ(requests.first().MemberNames(), (QStringList { u"client_type"_s, u"token"_s, u"kb_guid"_s }));
    // kb_guid goes out empty even though the login reply carried "kb-1".
    EXPECT_EQ(requests.first().Struct(),
        (QJsonObject { { u"client_type"_s, u"WM"_s }, { u"token"_s, kToken }, { u"kb_guid"_s, u""_s } }));

    // A failed logout still ends the session.
    ASSERT_TRUE(accounts.Login(kEmail, kPassword, u"normal"_s));
    // Makes the next clientLogout answer with fault 500.
    ASSERT_TRUE(server.Inject(u"accounts.clientLogout"_s, { { u"fault"_s, QJsonArray { 500, u"busy"_s } } }));
    GetTestEnvironment().ClearLog();
    EXPECT_FALSE(accounts.Logout());
    EXPECT_FALSE(accounts.IsLoggedIn());
    ExpectLogged({ u"Failed to call accounts.clientLogout"_s, u"Logout failure!"_s });
}

TEST_F(AccountsServerTest, RefusalsAreToldApartByTheirCode)
{
    const struct
    {
        const char* name;
        QJsonObject injected; // empty: the server's own answer to a wrong password
        int code;
    } cases[] = {
        { "wrong password", {}, 301 },
        { "refused", { { u"fault"_s, QJsonArray { 301, u"Account locked"_s } } }, 301 },
        { "other fault", { { u"fault"_s, QJsonArray { 302, u"Try later"_s } } }, 302 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        GetTestEnvironment().ClearLog();
        const bool injected = !item.injected.isEmpty();
        if (injected) {
            ASSERT_TRUE(server.Inject(u"accounts.clientLogin"_s, item.injected));
        }
        // When a fault is injected, the right password is sent, so the refusal comes only from the
        // injection.
        EXPECT_FALSE(accounts.Login(kEmail, injected ? kPassword : u"wrong"_s, u"normal"_s));
        EXPECT_FALSE(accounts.IsLoggedIn());
        EXPECT_EQ(accounts.GetClient().GetLastFault().faultCode, item.code);
        ExpectLogged({ u"Failed to call xml rpc: %1, "_s.arg(item.code), u"Failed to call xm-rpc."_s,
            u"Failed to call accounts.clientLogin"_s, u"Login failure!"_s });
    }
    ASSERT_TRUE(accounts.Login(kEmail, kPassword, u"normal"_s));
    // A successful login resets the last fault code to 0.
    EXPECT_EQ(accounts.GetClient().GetLastFault().faultCode, 0);
}

TEST_F(AccountsServerTest, LoginRepliesThatLackWhatTheSessionNeeds)
{
    // A user struct with a display name but no e-mail address.
    const QString userWithoutEmail = u"<member><name>user</name><value><struct>"_s + Str(u"displayname"_s, u"Z"_s)
        + u"</struct></value></member>"_s;
    // Each case pairs a malformed reply with the log line it must produce. "no token" keeps every
    // kSession member except the token.
    const struct
    {
        const char* name;
        QString body;
        QString line;
    } cases[] = {
        { "no user struct", LoginReply(kSession), u"Failed to get user struct!"_s },
        { "user not a struct", LoginReply(kSession + Str(u"user"_s, u"zoe"_s)),
            u"The type of the struct member user is string, it is not an struct."_s },
        { "no token", LoginReply(kSession.mid(Str(u"token"_s, u"t"_s).size()) + kUser),
            u"Failed to find struct member token"_s },
        { "no e-mail address", LoginReply(kSession + userWithoutEmail), u"Failed to find struct member email"_s },
        { "an array",
            u"<methodResponse><params><param><value><array><data/></array></value></param></params>"
            "</methodResponse>"_s,
            u"Type is not a struct value: array"_s },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        GetTestEnvironment().ClearLog();
        ASSERT_TRUE(server.Inject(u"accounts.clientLogin"_s, { { u"body"_s, item.body } }));
        EXPECT_FALSE(accounts.Login(kEmail, kPassword, u"normal"_s));
        EXPECT_FALSE(accounts.IsLoggedIn());
        EXPECT_TRUE(accounts.GetToken().isEmpty());
        ExpectLogged({ item.line, u"Failed to call accounts.clientLogin"_s, u"Login failure!"_s });
        // These replies are not XML-RPC faults, so no fault code is recorded.
        EXPECT_EQ(accounts.GetClient().GetLastFault().faultCode, 0);
    }

    // Only the display name missing: the login holds, with one line for it.
    const QString userWithoutName = u"<member><name>user</name><value><struct>"_s
        + Str(u"email"_s, u"zoe@example.com"_s) + Str(u"language"_s, u"en"_s) + u"</struct></value></member>"_s;
    // Only the display name is missing. The login succeeds, the log holds exactly one line, and
    // the token "t" is taken from kSession.
    ASSERT_TRUE(server.Inject(u"accounts.clientLogin"_s, { { u"body"_s, LoginReply(kSession + userWithoutName) } }));
    GetTestEnvironment().ClearLog();
    EXPECT_TRUE(accounts.Login(kEmail, kPassword, u"normal"_s));
    EXPECT_EQ(GetTestEnvironment().LogLines().join(u'\n'), u"Failed to find struct member displayname"_s);
    EXPECT_EQ(accounts.GetToken(), u"t"_s);
}

TEST_F(AccountsServerTest, NoSecretReachesTheLog)
{
    ASSERT_TRUE(accounts.Login(kEmail, kPassword, u"normal"_s));
    // A reply with the wrong content type makes this logout fail. The login after it fails on the
    // injected fault, so both failure paths write log lines.
    ASSERT_TRUE(server.Inject(u"accounts.clientLogout"_s, { { u"content_type"_s, u"text/html"_s } }));
    EXPECT_FALSE(accounts.Logout());
    ASSERT_TRUE(server.Inject(u"accounts.clientLogin"_s, { { u"fault"_s, QJsonArray { 500, u"x"_s } } }));
    EXPECT_FALSE(accounts.Login(kEmail, kPassword, u"normal"_s));
    // The log must not be empty, so the checks below actually test something.
    ASSERT_FALSE(GetTestEnvironment().LogLines().isEmpty());
    for (const QString& line : GetTestEnvironment().LogLines()) {
        EXPECT_FALSE(line.contains(kPassword)) << line.toStdString();
        // The hash counts as a secret too: it is what goes over the wire in place of the password.
        EXPECT_FALSE(line.contains(HashPassword(kPassword))) << line.toStdString();
        EXPECT_FALSE(line.contains(kToken)) << line.toStdString();
    }
}

TEST(AccountsServerUnconnectedTest, LoginNeedsAConnection)
{
    // No Connect call is made, so Login must fail before anything is sent to port 9 and must log
    // the exact line checked below.
    AccountsServer accounts { nullptr, u"127.0.0.1"_s, 9, u"/nuopad/xmlrpc"_s };
    GetTestEnvironment().ClearLog();
    EXPECT_FALSE(accounts.Login(kEmail, kPassword, u"normal"_s));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed o connected to server!"_s));
}

} // namespace
