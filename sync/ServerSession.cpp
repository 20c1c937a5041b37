#include "sync/ServerSession.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "sync/AccountBase.h"
#include "sync/AccountsServer.h"
#include "sync/HttpClient.h"
#include "sync/KbServer.h"
#include "sync/ServerAddress.h"
#include "sync/SyncEvents.h"

#include <QUrl>

#include <curl/curl.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kAccountsObjectPath = u"/nuopad/xmlrpc";
constexpr QStringView kProgramType = u"normal";

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// The connection objects open without contacting their server; a server that takes no connection
// would show only at the first call. The sync does not fail for a failed list page, so a server
// that cannot be reached at all would end as a sync that ran through: the connect step therefore
// makes one connection itself (through the same proxy settings the requests use), with the TLS
// handshake over https. reason: why it could not, in the transport's words (a refused connection,
// a certificate that cannot be trusted).
bool CanReachServer(const QString& host, int port, bool secure, QString& reason)
{
    QUrl url;
    url.setScheme(secure ? u"https"_s : u"http"_s);
    url.setHost(host);
    url.setPort(port);
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!url.isValid() || url.host().isEmpty() || !handle) {
        reason = u"invalid server address"_s;
        return false;
    }
    const QByteArray urlText = url.toEncoded();
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle.get(), CURLOPT_URL, urlText.constData());
    curl_easy_setopt(handle.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle.get(), CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, errorText);
    // As long as a request waits for its connection.
    curl_easy_setopt(handle.get(), CURLOPT_CONNECTTIMEOUT, long(DefaultHttpTimeouts().connectSeconds));
    const CURLcode result = curl_easy_perform(handle.get());
    if (result == CURLE_OK)
        return true;
    reason = CurlErrorText(result, errorText);
    return false;
}

// lost: the knowledge-base server stopped answering during the run.
int RunWithKbServer(
    AccountsServer& accounts, SyncEvents& events, AccountDatabase& database, const SyncCallback& callback, bool& lost)
{
    QString host;
    int port = 80;
    QString objectPath;
    if (!accounts.GetKbServerAddress(host, port, objectPath)) {
        WriteLog(u"Failed to get NuoPad Database server info!"_s);
        return SyncExitNoKbServer;
    }
    events.SetPhase(SyncPhase::ConnectServer);
    // Every request carries the login's token: it travels no less protected than the login did.
    const bool secure = accounts.GetClient().IsSecure();
    KbServer server(&events, host, port, objectPath, accounts.GetToken(), accounts.GetKbGuid(), secure);
    bool connected = server.Connect();
    QString reason;
    if (connected && !CanReachServer(host, port, secure, reason)) {
        WriteLog(FormatMessageText(u"Failed to connect to NuoPad server: %1 (%2)"_s, host, reason));
        connected = false;
    }
    if (!connected) {
        WriteLog(FormatMessageText(u"Failed to connect to server: %1"_s, host));
        return SyncExitKbServerUnreachable;
    }
    const int result = callback(events, server, database);
    lost = server.GetClient().HasLostServer();
    return result;
}

} // namespace

int RunWithAccountsServer(SyncEvents& events, AccountDatabase& database, const QString& userName,
    const QString& password, const SyncCallback& callback)
{
    ServerAddress address;
    if (!GetAccountsServerAddress(address))
        return SyncExitLoginFailed;
    AccountsServer server(&events, address.host, address.port, kAccountsObjectPath.toString(), address.secure);
    bool connected = server.Connect();
    QString reason;
    if (connected && !CanReachServer(address.host, address.port, address.secure, reason)) {
        WriteLog(FormatMessageText(u"Failed to connect to server: %1 (%2)"_s, address.host, reason));
        connected = false;
    }
    if (!connected) {
        WriteLog(FormatMessageText(u"Failed to connect to accounts server: %1"_s, address.host));
        return SyncExitLoginFailed;
    }
    // The password field logs in again when replayed, and so does its digest in that form; the
    // token stands for the login. No line logged or reported shows them, whatever reply, page or
    // name carries them.
    const QString passwordField = HashPassword(password);
    events.HideSecret(passwordField);
    events.HideSecret(passwordField.section(u'.', 1));
    if (!server.Login(userName, password, kProgramType.toString())) {
        return server.GetClient().GetLastFault().faultCode == kLoginRefusedFault ? SyncExitCredentialsRefused
                                                                                 : SyncExitLoginFailed;
    }
    events.HideSecret(server.GetToken());
    if (const int taken = TakeLoginBase(database, userName, password, server.GetKbGuid()); taken != SyncExitSuccess) {
        server.Logout();
        return taken;
    }
    // The knowledge-base server is closed before the logout. Once a server has stopped answering,
    // nothing more is asked of it, nor of the accounts server: the login is left to expire.
    bool lost = false;
    const int result = RunWithKbServer(server, events, database, callback, lost);
    if (lost || server.GetClient().HasLostServer())
        server.ForgetLogin();
    else
        server.Logout();
    return result;
}
