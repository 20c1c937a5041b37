// The frame of every run: login, the knowledge-base server named by the login, the work inside,
// logout; and the exit code of each way it can fail, against the stand-in servers.
#include "common/Registry.h"
#include "common/SingleInstance.h"
#include "common/testing/TestEnvironment.h"
#include "database/AccountDatabase.h"
#include "platform/tests/ReceiverThread.h"
#include "sync/HttpClient.h"
#include "sync/KbServer.h"
#include "sync/ServerSession.h"
#include "sync/SyncEvents.h"
#include "sync/SyncStatusPacket.h"
#include "sync/tests/ClosedPort.h"
#include "sync/tests/StandInServer.h"
#include "sync/tests/TidewellHome.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

QJsonObject OneUser(const QString& server = {})
{
    QJsonObject user { { u"email"_s, u"demo@example.com"_s }, { u"password"_s, u"demo"_s } };
    if (!server.isEmpty())
        user.insert(u"server"_s, server);
    return QJsonObject { { u"users"_s, QJsonArray { user } },
        { u"tags"_s,
            QJsonArray { QJsonObject { { u"tag_guid"_s, u"t1"_s }, { u"tag_group_guid"_s, u""_s },
                { u"tag_name"_s, u"Home"_s }, { u"tag_description"_s, u""_s },
                { u"dt_info_modified"_s, u"2009-12-05 14:03:09"_s }, { u"version"_s, 1 } } } } };
}

// The phases reported to the test's "SyncDetails" window.
std::vector<qint32> Phases(const ReceiverThread& window)
{
    std::vector<qint32> phases;
    for (const WindowMessage& message : window.Messages()) {
        SyncStatusPacket packet;
        if (message.type == WindowMessage::Type::CopyData
            && ParseSyncStatusPacket(message.dataKind, message.data, packet) && packet.kind == SyncStatusKind::Phase)
            phases.push_back(packet.a);
    }
    return phases;
}

class ServerSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.IsRunning());
        ASSERT_NE(details_.Handle(), 0u);
        const QString folder = home_.AccountFolder();
        home_.CreateAccount(folder, u"demo@example.com"_s, u"demo"_s, false);
        ASSERT_TRUE(database_.OpenFolder(folder));
        ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, GetDatabaseRegistryKey(folder), u"SyncDetails"_s,
            QString::number(details_.Handle())));
        events_.SetDatabasePath(folder);
        GetTestEnvironment().ClearLog();
    }

    // Runs the frame with a callback that makes one list call on the server it is handed.
    int Run(const QString& password = u"demo"_s)
    {
        // The callback records whether it was handed the fixture's own events and database, and
        // the tag count (or -1 when the list call fails). It returns 7, so a result of 7 shows
        // that the callback's value passes through as the run's result.
        return RunWithAccountsServer(events_, database_, u"demo@example.com"_s, password,
            [this](SyncEvents& events, KbServer& server, AccountDatabase& database) {
                calledWithOwnObjects_ = &events == &events_ && &database == &database_;
                TagList tags;
                // listed_ starts at -2, so -2 after a run means the callback never ran, -1 means
                // it ran but the list failed, and any other value is the number of tags.
                listed_ = server.GetTagList(10, 0, tags) ? tags.size() : -1;
                return 7;
            });
    }

    // The address is given as host:port with no scheme, unlike the https form used for the TLS
    // case.
    void UseAccountsServer(int port) { home_.SetAccountsServer(u"127.0.0.1:%1"_s.arg(port)); }

    // Members are built in declaration order, so server_ already has its port when home_ below
    // builds the accounts server address from it.
    StandInServer server_ { QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py") };
    TidewellHome home_ { u"127.0.0.1:%1"_s.arg(server_.Port()) };
    ReceiverThread details_;
    SyncEvents events_;
    AccountDatabase database_;
    bool calledWithOwnObjects_ = false;
    qsizetype listed_ = -2;
};

TEST_F(ServerSessionTest, RunsTheCallbackOnTheConnectedServerThenLogsOut)
{
    EXPECT_EQ(Run(), 7);
    EXPECT_TRUE(calledWithOwnObjects_);
    EXPECT_EQ(listed_, 5);
    // The login goes to the accounts path and the list goes to the knowledge-base path with the
    // token and kb guid from the login reply. The logout returns that same token, and exactly one
    // phase (2) is reported. The sample has five tags, so listed_ is 5.
    EXPECT_EQ(Methods(server_.Requests()),
        (QStringList { u"accounts.clientLogin"_s, u"tag.getList"_s, u"accounts.clientLogout"_s }));
    const QList<RecordedRequest> requests = server_.Requests();
    EXPECT_EQ(requests.at(0).path, u"/nuopad/xmlrpc"_s);
    EXPECT_EQ(requests.at(0).Struct().value(u"program_type"_s).toString(), u"normal"_s);
    EXPECT_EQ(requests.at(1).path, u"/kb/xmlrpc"_s);
    EXPECT_EQ(requests.at(1).Struct().value(u"token"_s).toString(), u"token-demo"_s);
    EXPECT_EQ(requests.at(1).Struct().value(u"kb_guid"_s).toString(), u"kb-demo"_s);
    EXPECT_EQ(requests.at(2).Struct().value(u"token"_s).toString(), u"token-demo"_s);
    EXPECT_EQ(Phases(details_), std::vector<qint32> { 2 });
}

struct LoginRefusal
{
    const char* name;
    // 0 means the test sends a wrong password; any other code is injected as a login fault while
    // the right password is sent.
    int faultCode; // 0: the stand-in's own refusal of a wrong password
    int exitCode;
};

// Cases show by name in test lists.
void PrintTo(const LoginRefusal& value, std::ostream* out)
{
    *out << value.name;
}

class ServerSessionLoginTest : public ServerSessionTest, public testing::WithParamInterface<LoginRefusal>
{
};

TEST_P(ServerSessionLoginTest, RefusedLoginEndsBeforeTheKnowledgeBase)
{
    const LoginRefusal& refusal = GetParam();
    if (refusal.faultCode != 0) {
        ASSERT_TRUE(server_.Inject(
            u"accounts.clientLogin"_s, { { u"fault"_s, QJsonArray { refusal.faultCode, u"refused"_s } } }));
    }
    // With the table below, a wrong password and fault 301 both give SyncExitCredentialsRefused,
    // while fault 302 gives SyncExitLoginFailed.
    EXPECT_EQ(Run(refusal.faultCode == 0 ? u"wrong"_s : u"demo"_s), refusal.exitCode);
    EXPECT_EQ(listed_, -2) << "the callback ran";
    // Only the login is recorded, so no list and no logout follow a refused login, and no phase is
    // reported.
    EXPECT_EQ(Methods(server_.Requests()), QStringList { u"accounts.clientLogin"_s });
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Login failure!"_s));
    EXPECT_TRUE(Phases(details_).empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerSessionLoginTest,
    testing::Values(LoginRefusal { "WrongPassword", 0, SyncExitCredentialsRefused },
        LoginRefusal { "Fault301", 301, SyncExitCredentialsRefused },
        LoginRefusal { "Fault302", 302, SyncExitLoginFailed }),
    [](const testing::TestParamInfo<LoginRefusal>& info) { return std::string(info.param.name); });

TEST_F(ServerSessionTest, LoginReplyThatIsNoXmlRpcEndsWithMinusFour)
{
    // A 500 status with an HTML body is no XML-RPC reply at all; it ends with the same code as
    // fault 302.
    ASSERT_TRUE(server_.Inject(u"accounts.clientLogin"_s,
        { { u"status"_s, 500 }, { u"content_type"_s, u"text/html"_s }, { u"body"_s, u"<html>down</html>"_s } }));
    EXPECT_EQ(Run(), SyncExitLoginFailed);
    EXPECT_EQ(listed_, -2);
}

// A certificate for 127.0.0.1 that no authority signed, made by the openssl command; the key
// beside it.
bool MakeSelfSignedCertificate(const QString& certificate, const QString& key)
{
    // The key is written unencrypted (-nodes) and the certificate is valid for two days. Returns
    // false when openssl has not finished within 60 s, crashed, or exited nonzero.
    QProcess openssl;
    openssl.start(u"openssl"_s,
        { u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s,
            u"-keyout"_s, key, u"-out"_s, certificate, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s,
            u"subjectAltName=IP:127.0.0.1"_s });
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

struct UnusableAccountsServer
{
    const char* name;
    bool secure; // an https server whose certificate cannot be trusted; else a port nobody listens on
    QString reason; // a part of the transport's reason
};

void PrintTo(const UnusableAccountsServer& value, std::ostream* out)
{
    *out << value.name;
}

class ServerSessionUnreachableTest : public ServerSessionTest,
                                     public testing::WithParamInterface<UnusableAccountsServer>
{
};

// Tried once, refused before any request, and the log says why in the transport's words.
TEST_P(ServerSessionUnreachableTest, AccountsServerIsTriedOnceAndTheLogSaysWhy)
{
    const UnusableAccountsServer& unusable = GetParam();
    const QTemporaryDir folder;
    const QString certificate = folder.filePath(u"certificate.pem"_s);
    const QString key = folder.filePath(u"key.pem"_s);
    // A certificate is only made for the secure case; the closed-port case skips openssl entirely.
    ASSERT_TRUE(!unusable.secure || MakeSelfSignedCertificate(certificate, key));
    std::optional<StandInServer> secure;
    if (unusable.secure) {
        secure.emplace(QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py"), QStringList { u"--tls"_s, certificate, key });
        ASSERT_TRUE(secure->IsRunning());
        home_.SetAccountsServer(u"https://127.0.0.1:%1"_s.arg(secure->Port()));
    } else {
        const int port = ClosedPort();
        ASSERT_NE(port, 0);
        UseAccountsServer(port);
    }
    EXPECT_EQ(Run(), SyncExitLoginFailed);
    const QStringList lines = GetTestEnvironment().LogLines();
    // Exactly two log lines mean one attempt: first the transport's reason in parentheses, then
    // the accounts-server line. A retry would add lines.
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(u"Failed to connect to server: 127.0.0.1 ("_s)) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).contains(unusable.reason)) << lines.at(0).toStdString();
    EXPECT_EQ(lines.at(1), u"Failed to connect to accounts server: 127.0.0.1"_s);
    // Neither server records a request, so the TLS handshake and the closed port both fail before
    // anything is sent.
    EXPECT_TRUE(server_.Requests().isEmpty());
    if (secure) {
        EXPECT_TRUE(secure->Requests().isEmpty());
    }
    EXPECT_TRUE(Phases(details_).empty());
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerSessionUnreachableTest,
    testing::Values(UnusableAccountsServer { "NobodyListens", false, u"Couldn't connect to server"_s },
        UnusableAccountsServer { "SelfSignedCertificate", true, u"SSL certificate problem"_s }),
    [](const testing::TestParamInfo<UnusableAccountsServer>& info) { return std::string(info.param.name); });

TEST_F(ServerSessionTest, UnusableAccountsServerSettingEndsWithMinusFour)
{
    home_.SetAccountsServer(u"user@127.0.0.1:%1"_s.arg(server_.Port()));
    EXPECT_EQ(Run(), SyncExitLoginFailed);
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Invalid accounts server address"_s));
    EXPECT_TRUE(server_.Requests().isEmpty());
}

TEST_F(ServerSessionTest, LoginWithoutKnowledgeBaseServerEndsWithMinusSixAfterLoggingOut)
{
    ASSERT_TRUE(server_.Load(OneUser(u"127.0.0.1:{port}"_s)));
    // The login succeeds but gives no usable knowledge-base server, so the run still logs out, the
    // callback never lists, and no phase is reported.
    EXPECT_EQ(Run(), SyncExitNoKbServer);
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to get NuoPad Database server info!"_s));
    EXPECT_EQ(Methods(server_.Requests()), (QStringList { u"accounts.clientLogin"_s, u"accounts.clientLogout"_s }));
    EXPECT_TRUE(Phases(details_).empty());
}

TEST_F(ServerSessionTest, UnreachableKnowledgeBaseServerEndsWithMinusSevenAfterPhaseTwoAndLogout)
{
    const int port = ClosedPort();
    ASSERT_NE(port, 0);
    // The knowledge-base server named by the login is a closed port. Phase 2 is still reported
    // before the connection fails, and the logout still goes to the accounts server.
    ASSERT_TRUE(server_.Load(OneUser(u"127.0.0.1:%1/kb"_s.arg(port))));
    EXPECT_EQ(Run(), SyncExitKbServerUnreachable);
    EXPECT_EQ(listed_, -2);
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to connect to server: 127.0.0.1"_s));
    EXPECT_EQ(Methods(server_.Requests()), (QStringList { u"accounts.clientLogin"_s, u"accounts.clientLogout"_s }));
    EXPECT_EQ(Phases(details_), std::vector<qint32> { 2 });
}

TEST_F(ServerSessionTest, KnowledgeBaseServerOnItsOwnPortIsReachedThere)
{
    ASSERT_TRUE(server_.Load(OneUser(u"127.0.0.1:{port}/kb/"_s)));
    EXPECT_EQ(Run(), 7);
    EXPECT_EQ(listed_, 1);
}

struct LogoutReply
{
    const char* name;
    QJsonObject reply; // none: the stand-in's own
};

void PrintTo(const LogoutReply& value, std::ostream* out)
{
    *out << value.name;
}

class ServerSessionLogoutTest : public ServerSessionTest, public testing::WithParamInterface<LogoutReply>
{
};

// After "Stop Sync" the token still goes back, and a server that no longer answers holds the end
// of the run only for the logout's own short deadline.
TEST_P(ServerSessionLogoutTest, TheLogoutAfterACancelRunsWithADeadlineOfItsOwn)
{
    const bool answers = GetParam().reply.isEmpty();
    if (!answers) {
        ASSERT_TRUE(server_.Inject(u"accounts.clientLogout"_s, GetParam().reply));
    }
    QElapsedTimer timer;
    timer.start();
    const int result = RunWithAccountsServer(
        events_, database_, u"demo@example.com"_s, u"demo"_s, [](SyncEvents&, KbServer&, AccountDatabase&) {
            // The callback sets the registry's "Canceled" flag and returns SyncExitCanceled, as a
            // stopped run would.
            EXPECT_TRUE(WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, true));
            return int(SyncExitCanceled);
        });
    EXPECT_EQ(result, SyncExitCanceled);
    // The "Hangs" case stalls the logout for 30, so staying under 9 s shows that the logout waits
    // only on a deadline of its own.
    EXPECT_LT(timer.elapsed(), 9000);
    EXPECT_EQ(Methods(server_.Requests()), (QStringList { u"accounts.clientLogin"_s, u"accounts.clientLogout"_s }));
    EXPECT_FALSE(GetTestEnvironment().LogContains(u"canceled"_s));
    EXPECT_FALSE(GetTestEnvironment().LogContains(u"Logout failure!"_s));
    // When the logout answers, a cancelled run writes nothing to the log at all.
    if (answers) {
        EXPECT_TRUE(GetTestEnvironment().LogLines().isEmpty())
            << GetTestEnvironment().LogLines().join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, ServerSessionLogoutTest,
    testing::Values(LogoutReply { "Answers", {} }, LogoutReply { "Hangs", { { u"stall"_s, 30 } } }),
    [](const testing::TestParamInfo<LogoutReply>& info) { return std::string(info.param.name); });

struct SilentServer
{
    const char* name;
    QJsonObject reply;
};

void PrintTo(const SilentServer& value, std::ostream* out)
{
    *out << value.name;
}

class ServerSessionTimeoutTest : public ServerSessionTest, public testing::WithParamInterface<SilentServer>
{
protected:
    void SetUp() override
    {
        ServerSessionTest::SetUp();
        // The run's HTTP timeouts are set to these values for this suite; TearDown calls
        // SetDefaultHttpTimeouts again with an empty set.
        SetDefaultHttpTimeouts({ 5, 2, 4 });
    }
    void TearDown() override { SetDefaultHttpTimeouts({}); }
};

// A server that hangs, or trickles a few bytes a second, costs one call's deadline: the calls after
// it fail at once, and no logout waits on it again.
TEST_P(ServerSessionTimeoutTest, AServerThatStopsAnsweringCostsOneDeadline)
{
    // Only tag.getList is made to hang or trickle; the login still answers normally.
    ASSERT_TRUE(server_.Inject(u"tag.getList"_s, GetParam().reply));
    QElapsedTimer timer;
    timer.start();
    qint64 secondCallMs = -1;
    const int result = RunWithAccountsServer(
        events_, database_, u"demo@example.com"_s, u"demo"_s, [&](SyncEvents&, KbServer& server, AccountDatabase&) {
            TagList tags;
            // The first list call fails once the deadline runs out. The second must fail within
            // 500 ms, showing that it is refused without going out again.
            EXPECT_FALSE(server.GetTagList(10, 0, tags));
            QElapsedTimer second;
            second.start();
            EXPECT_FALSE(server.GetTagList(10, 0, tags));
            secondCallMs = second.elapsed();
            return 7;
        });
    EXPECT_EQ(result, 7);
    EXPECT_LT(timer.elapsed(), 8000);
    EXPECT_LT(secondCallMs, 500);
    // Only one tag.getList is recorded and no logout is recorded, so after the silent call neither
    // the second list nor the logout reached the server.
    EXPECT_EQ(Methods(server_.Requests()), (QStringList { u"accounts.clientLogin"_s, u"tag.getList"_s }));
    EXPECT_TRUE(
        GetTestEnvironment().LogContains(u"HTTP request to 127.0.0.1 not sent: the server stopped answering"_s));
}

INSTANTIATE_TEST_SUITE_P(Replies, ServerSessionTimeoutTest,
    testing::Values(SilentServer { "Hangs", { { u"stall"_s, 30 } } },
        SilentServer { "Trickles", { { u"trickle"_s, QJsonArray { 20, 0.5 } } } }),
    [](const testing::TestParamInfo<SilentServer>& info) { return std::string(info.param.name); });

} // namespace
