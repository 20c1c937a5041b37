// What logs in never shows: the password field of the login and the token it answers are hidden
// in every line the sync program logs or reports to the explorer, whatever carries them.
#include "common/FileUtils.h"
#include "common/Registry.h"
#include "common/SingleInstance.h"
#include "platform/tests/ReceiverThread.h"
#include "sync/HttpClient.h"
#include "sync/SecretMask.h"
#include "sync/ServerSession.h"
#include "sync/SyncEnvironment.h"
#include "sync/SyncStatusPacket.h"
#include "sync/tests/ClosedPort.h"
#include "sync/tests/StandInServer.h"
#include "sync/tests/TidewellHome.h"

#include <QFile>
#include <QJsonArray>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The texts of the status packets of these kinds that the window received, in order.
QStringList PacketTexts(const ReceiverThread& window, std::initializer_list<SyncStatusKind> kinds)
{
    QStringList texts;
    for (const WindowMessage& message : window.Messages()) {
        SyncStatusPacket packet;
        if (message.type == WindowMessage::Type::CopyData
            && ParseSyncStatusPacket(message.dataKind, message.data, packet)
            && std::find(kinds.begin(), kinds.end(), packet.kind) != kinds.end())
            texts.append(packet.text);
    }
    return texts;
}

// The lines that show any of the secrets, in any letter case.
QStringList Showing(const QStringList& lines, const QStringList& secrets)
{
    QStringList showing;
    for (const QString& line : lines) {
        if (std::any_of(secrets.begin(), secrets.end(),
                [&](const QString& secret) { return line.contains(secret, Qt::CaseInsensitive); }))
            showing.append(line);
    }
    return showing;
}

const QString kPasswordField = u"md5.0123456789abcdef0123456789abcdef"_s;
const QString kToken = u"tok&en-7f3a"_s;

enum class Carrier
{
    MainThreadLog,
    FetchThreadLog,
    Status,
};

struct CarriedSecret
{
    const char* name;
    Carrier carrier;
    QString text;
    // As the log file and the explorer show it.
    QString shown;
};

// A log line written on either thread reaches the file and the explorer, a status line only the
// explorer: each shows a secret, in whatever form it is carried, as "***".
TEST(LogSecretsTest, EveryLineLoggedOrReportedHidesThem)
{
    const CarriedSecret cases[] = {
        { "the password field in a log line", Carrier::MainThreadLog, u"password=%1;"_s.arg(kPasswordField),
            u"password=***;"_s },
        { "its digest alone, in capitals, from a fetch thread", Carrier::FetchThreadLog,
            u"digest %1"_s.arg(kPasswordField.mid(4).toUpper()), u"digest ***"_s },
        { "the token escaped in a page", Carrier::MainThreadLog, u"<pre>&lt;string&gt;tok&amp;en-7f3a&lt;"_s,
            u"<pre>&lt;string&gt;***&lt;"_s },
        { "the token in a status line", Carrier::Status, u"Office %1"_s.arg(kToken), u"Office ***"_s },
    };
    const QString databasePath = u"/home/someone/Data/secrets/"_s;
    const QString logPath = GetAppFolder() + u"NuoVault_log.txt"_s;
    for (const CarriedSecret& item : cases) {
        SCOPED_TRACE(item.name);
        QFile::remove(logPath);
        ReceiverThread details;
        ASSERT_NE(details.Handle(), 0u);
        ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, GetDatabaseRegistryKey(databasePath), u"SyncDetails"_s,
            QString::number(details.Handle())));
        SyncEnvironment environment;
        SyncEvents& events = environment.Events();
        events.SetDatabasePath(databasePath);
        events.SetReportInterval(0);
        events.HideSecret(kPasswordField);
        events.HideSecret(kPasswordField.mid(4));
        events.HideSecret(kToken);

        switch (item.carrier) {
        case Carrier::MainThreadLog:
            environment.WriteLog(item.text);
            break;
        case Carrier::FetchThreadLog:
            std::thread([&] { environment.WriteLog(item.text); }).join();
            environment.WriteLog(u"next"_s);
            break;
        case Carrier::Status:
            events.ReportStatus(item.text);
            break;
        }
        QFile log(logPath);
        const QString logged
            = log.open(QIODevice::ReadOnly) ? QStringDecoder(QStringDecoder::Utf16LE).decode(log.readAll()) : QString();
        const QStringList reported = PacketTexts(details, { SyncStatusKind::Log, SyncStatusKind::Status });
        const QStringList secrets { kPasswordField.mid(4), kToken, kToken.toHtmlEscaped() };
        EXPECT_EQ(Showing({ logged }, secrets), QStringList());
        EXPECT_EQ(Showing(reported, secrets), QStringList());
        EXPECT_EQ(reported.value(0), item.shown);
        EXPECT_EQ(logged.contains(item.shown), item.carrier != Carrier::Status);
    }
}

struct EchoCase
{
    const char* name;
    const char* method;
    int exitCode;
};

void PrintTo(const EchoCase& echo, std::ostream* out)
{
    *out << echo.name;
}

// A run of the program on an account whose "SyncDetails" window is the test's.
class TidewellReportsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.IsRunning());
        ASSERT_NE(details_.Handle(), 0u);
        ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, GetDatabaseRegistryKey(folder_), u"SyncDetails"_s,
            QString::number(details_.Handle())));
        home_.CreateAccount(folder_, u"demo@example.com"_s, u"demo"_s, true);
    }

    StandInServer server_ { QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py") };
    TidewellHome home_ { u"127.0.0.1:%1"_s.arg(server_.Port()) };
    const QString folder_ = home_.AccountFolder();
    ReceiverThread details_;
};

class TidewellEchoTest : public TidewellReportsTest, public testing::WithParamInterface<EchoCase>
{
};

// A proxy's error page that shows the request it could not pass on is logged as the reply it is,
// and it holds the password field of the login or the token of a later call. Neither the log file
// nor the explorer shows them.
TEST_P(TidewellEchoTest, APageThatEchoesTheRequestShowsNeitherThePasswordFieldNorTheToken)
{
    ASSERT_TRUE(server_.Inject(
        QString::fromLatin1(GetParam().method), { { u"echo"_s, true }, { u"content_type"_s, u"text/html"_s } }));

    EXPECT_EQ(home_.Run({ u"/DatabasePath="_s + folder_ }).exitCode, GetParam().exitCode);
    const QList<RecordedRequest> requests = server_.Requests();
    ASSERT_FALSE(requests.isEmpty());
    const QString passwordField = requests.first().Struct().value(u"password"_s).toString();
    ASSERT_TRUE(passwordField.startsWith(u"md5."_s));
    const QString token
        = server_.KnowledgeBase().value(u"users"_s).toArray().at(0).toObject().value(u"token"_s).toString();
    ASSERT_FALSE(token.isEmpty());
    const QStringList secrets { passwordField.mid(4), token };

    const QStringList logged = home_.LogMessages();
    const QStringList reported = PacketTexts(details_, { SyncStatusKind::Log, SyncStatusKind::Status });
    EXPECT_EQ(Showing(logged, secrets), QStringList());
    EXPECT_EQ(Showing(reported, secrets), QStringList());
    // The page itself was logged and reported, its secret hidden.
    const QString echoed = u"<pre>POST "_s;
    EXPECT_EQ(logged.filter(echoed).filter(u"***"_s).size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_EQ(reported.filter(echoed).filter(u"***"_s).size(), 1) << reported.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Calls, TidewellEchoTest,
    testing::Values(EchoCase { "Login", "accounts.clientLogin", SyncExitLoginFailed },
        EchoCase { "KnowledgeBaseCall", "tag.getList", SyncExitFailed }),
    [](const testing::TestParamInfo<EchoCase>& info) { return std::string(info.param.name); });

// libcurl quotes a proxy's URL whole when it cannot use it; whatever the user information holds,
// none of it shows, and the rest of curl's words stay.
TEST(LogSecretsTest, UrlCredentialsInCurlsWordsAreMasked)
{
    const struct
    {
        QString text;
        QString shown;
    } cases[] = {
        { u"Unsupported proxy syntax in 'http://user:secret@127.0.0.1:99999'"_s,
            u"Unsupported proxy syntax in 'http://***@127.0.0.1:99999'"_s },
        { u"Unsupported proxy syntax in 'http://user:sec ret@127.0.0.1:3128'"_s,
            u"Unsupported proxy syntax in 'http://***@127.0.0.1:3128'"_s },
        { u"Unsupported proxy syntax in 'http://user:p@ss'w \"rd@127.0.0.1:99999'"_s,
            u"Unsupported proxy syntax in 'http://***@127.0.0.1:99999'"_s },
        { u"Unsupported proxy scheme for 'htp://us%65r:se%63ret@127.0.0.1:3128'"_s,
            u"Unsupported proxy scheme for 'htp://***@127.0.0.1:3128'"_s },
        { u"Unsupported proxy syntax in 'http://user@127.0.0.1:99999'"_s,
            u"Unsupported proxy syntax in 'http://***@127.0.0.1:99999'"_s },
        { u"Unsupported proxy syntax in 'user:sec ret@127.0.0.1:3128'"_s,
            u"Unsupported proxy syntax in '***@127.0.0.1:3128'"_s },
        { u"Unsupported proxy syntax in user:secret@127.0.0.1:99999"_s,
            u"Unsupported proxy syntax in ***@127.0.0.1:99999"_s },
        { u"Failed to connect to 127.0.0.1 port 3128 after 0 ms: Couldn't connect to server"_s,
            u"Failed to connect to 127.0.0.1 port 3128 after 0 ms: Couldn't connect to server"_s },
        { u"Unsupported proxy syntax in 'http://:@127.0.0.1:99999'"_s,
            u"Unsupported proxy syntax in 'http://***@127.0.0.1:99999'"_s },
    };
    for (const auto& item : cases)
        EXPECT_EQ(MaskUrlCredentials(item.text), item.shown) << item.text.toStdString();
    EXPECT_EQ(CurlErrorText(0, "in 'http://u:p@h'"), u"in 'http://***@h'"_s);
    EXPECT_EQ(CurlErrorText(7, ""), u"Couldn't connect to server"_s);
}

struct ProxyCase
{
    const char* name;
    const char* variable;
    // "%1" stands for a port on which nothing listens.
    QString proxy;
    // What the log shows of curl's words.
    QString shown;
};

void PrintTo(const ProxyCase& proxy, std::ostream* out)
{
    *out << proxy.name;
}

class TidewellProxyTest : public TidewellReportsTest, public testing::WithParamInterface<ProxyCase>
{
};

// A proxy from the environment whose URL carries a user name and password, and that the run cannot
// use or reach: the run ends as one that cannot reach its server, and neither the log file nor the
// explorer shows the user name or the password, in any form the URL gave them.
TEST_P(TidewellProxyTest, NeitherTheUserNameNorThePasswordShows)
{
    const int closedPort = ClosedPort();
    ASSERT_NE(closedPort, 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name :
        { "http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY", "no_proxy", "NO_PROXY" })
        environment.remove(QString::fromLatin1(name));
    // A port on which nothing listens, where the case names one.
    const auto withPort = [closedPort](QString text) { return text.replace(u"%1"_s, QString::number(closedPort)); };
    environment.insert(QString::fromLatin1(GetParam().variable), withPort(GetParam().proxy));

    QProcess process;
    TidewellHome::Start(process, { u"/DatabasePath="_s + folder_ }, environment);
    EXPECT_EQ(TidewellHome::Finish(process, 60000).exitCode, SyncExitLoginFailed);
    EXPECT_TRUE(server_.Requests().isEmpty()) << "the run went round the proxy";
    const QStringList logged = home_.LogMessages();
    const QStringList reported = PacketTexts(details_, { SyncStatusKind::Log, SyncStatusKind::Status });
    const QStringList secrets { u"qzuser"_s, u"s3cr3t"_s, u"qz%75ser"_s, u"s3%63r3t"_s, u"cr3t"_s };
    EXPECT_EQ(Showing(logged, secrets), QStringList());
    EXPECT_EQ(Showing(reported, secrets), QStringList());
    const QString shown = withPort(GetParam().shown);
    EXPECT_EQ(logged.filter(shown).size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_EQ(reported.filter(shown).size(), 1) << reported.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Proxies, TidewellProxyTest,
    testing::Values(ProxyCase { "ABlankInThePassword", "http_proxy", u"http://qzuser:s3 cr3t@127.0.0.1:%1"_s,
                        u"(Unsupported proxy syntax in 'http://***@127.0.0.1:%1')"_s },
        ProxyCase { "APortPastTheLast", "all_proxy", u"http://qzuser:s3cr3t@127.0.0.1:99999"_s,
            u"(Unsupported proxy syntax in 'http://***@127.0.0.1:99999')"_s },
        ProxyCase { "AMistypedScheme", "http_proxy", u"htp://qzuser:s3cr3t@127.0.0.1:%1"_s,
            u"(Unsupported proxy scheme for 'htp://***@127.0.0.1:%1')"_s },
        ProxyCase { "PercentEncoded", "all_proxy", u"http://qz%75ser:s3%63r3t@127.0.0.1:99999"_s,
            u"(Unsupported proxy syntax in 'http://***@127.0.0.1:99999')"_s },
        ProxyCase { "AnAtInThePassword", "http_proxy", u"http://qzuser:s3@cr3t@127.0.0.1:99999"_s,
            u"(Unsupported proxy syntax in 'http://***@127.0.0.1:99999')"_s },
        ProxyCase { "WithoutAScheme", "http_proxy", u"qzuser:s3 cr3t@127.0.0.1:%1"_s,
            u"(Unsupported proxy syntax in '***@127.0.0.1:%1')"_s },
        ProxyCase { "AcceptedButUnreachable", "http_proxy", u"http://qzuser:s3cr3t@127.0.0.1:%1"_s,
            u"(Failed to connect to 127.0.0.1 port %1 after"_s }),
    [](const testing::TestParamInfo<ProxyCase>& info) { return std::string(info.param.name); });

} // namespace
