/*
 * Logs in to the accounts server over XML-RPC, keeps the reply, and logs out again. Login sends
 * accounts.clientLogin with one struct of e-mail, hashed password, program type and client type,
 * and loads the reply into userInfo_ through UserInfo::SetStruct. loggedIn_ gates the token, GUID
 * and knowledge-base address getters. Logout clears that state before it sends
 * accounts.clientLogout, under short timeouts and with a sink that does not relay stop requests;
 * the destructor calls it. Each request goes through Call, which sends nothing that was not built
 * whole.
 */
#include "sync/AccountsServer.h"

#include "common/AppEnvironment.h"
#include "common/Md5.h"
#include "common/MessageText.h"
#include "sync/ServerAddress.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// The longest a logout may take, in each of its timeouts.
constexpr int kLogoutSeconds = 5;

// Each default timeout is capped at kLogoutSeconds and never raised: a default of 30 seconds
// becomes 5, while one of 3 stays 3.
HttpTimeouts LogoutTimeouts()
{
    HttpTimeouts timeouts = DefaultHttpTimeouts();
    timeouts.connectSeconds = std::min(timeouts.connectSeconds, kLogoutSeconds);
    timeouts.stallSeconds = std::min(timeouts.stallSeconds, kLogoutSeconds);
    timeouts.callSeconds = std::min(timeouts.callSeconds, kLogoutSeconds);
    return timeouts;
}

// Passes the byte counts on and never asks the request to stop.
class UnstoppableSink final : public ProgressSink
{
public:
    // The wrapped sink may be null; the byte counts then go nowhere.
    explicit UnstoppableSink(ProgressSink* sink)
        : sink_(sink)
    { }
    // Only the byte counts reach the wrapped sink, and its answer is returned; without a sink the
    // answer is 0.
    int OnTransferProgress(quint32 done, quint32 total) override
    {
        return sink_ != nullptr ? sink_->OnTransferProgress(done, total) : 0;
    }

private:
    ProgressSink* sink_;
};

} // namespace

// The chain stops at the first member that cannot be added, so a false leaves the later members
// unwritten, and Call then refuses to send the request.
bool LoginParams::WriteMembers(XmlRpcRequest& request, XmlNode& structNode) const
{
    return request.AddStringMember(structNode, u"email"_s, email)
        && request.AddStringMember(structNode, u"password"_s, HashPassword(password))
        && request.AddStringMember(structNode, u"program_type"_s, programType)
        && request.AddStringMember(structNode, u"client_type"_s, clientType);
}

bool AddLoginParams(XmlRpcRequest& request, const LoginParams& params)
{
    XmlNode structNode;
    return request.AddParam(u"param/value/struct"_s, structNode) && params.WriteMembers(request, structNode);
}

// The hash is taken over the UTF-8 bytes, so the same password gives the same string under any
// locale: "abc" gives "md5.900150983cd24fb0d6963f7d28e17f72".
QString HashPassword(const QString& password)
{
    return u"md5."_s + FormatMD5Hex(password.toUtf8());
}

bool UserInfo::SetStruct(const XmlRpcStruct& value)
{
    // The fields go into a copy first, so a refused reply leaves the previous login data as it
    // was.
    UserInfo loaded;
    // Each of these may be missing: the getter logs it, and the test at the end decides.
    value.GetString(u"token"_s, loaded.token);
    value.GetTime(u"expried_time"_s, loaded.expiryTime);
    value.GetString(u"server"_s, loaded.server);
    value.GetString(u"kb_guid"_s, loaded.kbGuid);
    XmlRpcStruct user;
    // Without the nested user struct there is no e-mail address, so the reply is refused at once.
    if (!value.GetStruct(u"user"_s, user)) {
        WriteLog(u"Failed to get user struct!"_s);
        return false;
    }
    user.GetString(u"email"_s, loaded.email);
    user.GetString(u"displayname"_s, loaded.displayName);
    user.GetString(u"language"_s, loaded.language);
    if (loaded.token.isEmpty() || loaded.kbGuid.isEmpty() || loaded.email.isEmpty() || loaded.server.isEmpty())
        return false;
    *this = loaded;
    return true;
}

AccountsServer::AccountsServer(
    ProgressSink* sink, const QString& host, int port, const QString& objectPath, bool secure)
    : XmlRpcServer(sink, u"NuoPadAccountsServer"_s, host, port, objectPath, secure)
{ }

AccountsServer::~AccountsServer()
{
    // Makes a call only while still logged in; ForgetLogin beforehand avoids it.
    Logout();
}

bool AccountsServer::Login(const QString& email, const QString& password, const QString& programType)
{
    // A closed connection fails even while logged in, because this check comes first.
    if (!GetClient().IsOpen()) {
        WriteLog(u"Failed o connected to server!"_s);
        return false;
    }
    if (loggedIn_)
        return true;
    // On failure userInfo_ keeps what it held, since SetStruct assigns only a complete reply.
    loggedIn_ = ClientLogin(email, password, programType, userInfo_);
    return loggedIn_;
}

bool AccountsServer::Logout()
{
    if (!loggedIn_)
        return false;
    // Cleared before the call, so a failed logout is not tried again.
    loggedIn_ = false;
    return ClientLogout(userInfo_.token);
}

QString AccountsServer::GetToken() const
{
    return loggedIn_ ? userInfo_.token : QString();
}

QString AccountsServer::GetKbGuid() const
{
    return loggedIn_ ? userInfo_.kbGuid : QString();
}

bool AccountsServer::GetKbServerAddress(QString& host, int& port, QString& objectPath) const
{
    // The address comes from the reply's server string, reached with the same scheme (secure or
    // not) as this connection.
    return loggedIn_ && ParseKbServerUrl(userInfo_.server, GetClient().IsSecure(), host, port, objectPath);
}

bool AccountsServer::ClientLogin(
    const QString& email, const QString& password, const QString& programType, XmlRpcResult& result)
{
    LoginParams params;
    params.email = email;
    params.password = password;
    params.programType = programType;
    if (!CallLoginMethod(u"accounts.clientLogin"_s, params, result)) {
        // A request stopped through the client is no login failure, and is not logged as one.
        if (!GetClient().WasStopped())
            WriteLog(u"Login failure!"_s);
        return false;
    }
    return true;
}

bool AccountsServer::ClientLogout(const QString& token)
{
    // The logged-in state is already cleared, so the GUID goes out empty, as the server expects.
    const CommonParams params(token, GetKbGuid());
    XmlRpcRequest request(u"accounts.clientLogout"_s);
    // The last request of the client: its timeouts need not be set back.
    GetClient().SetTimeouts(LogoutTimeouts());
    // Wraps GetSink(), which may be null, so the logout still reports its byte counts.
    UnstoppableSink sink(GetSink());
    XmlRpcNoResult result;
    if (!Call(request, AddCommonParams(request, params), result, &sink)) {
        if (!GetClient().WasStopped())
            WriteLog(u"Logout failure!"_s);
        return false;
    }
    return true;
}

bool AccountsServer::CallLoginMethod(const QString& method, const LoginParams& params, XmlRpcResult& result)
{
    XmlRpcRequest request(method);
    return Call(request, AddLoginParams(request, params), result, GetSink());
}

bool AccountsServer::Call(XmlRpcRequest& request, bool built, XmlRpcResult& result, ProgressSink* sink)
{
    // A request that could not be built whole is never sent.
    if (!built || !CallXmlRpcResult(GetClient(), GetObjectPath(), request, sink, result)) {
        // A request that was never built is always logged. A sent one is logged unless the client
        // was stopped, so a stopped login writes no line at all.
        if (!(built && GetClient().WasStopped()))
            WriteLog(FormatMessageText(u"Failed to call %1"_s, request.GetMethodName()));
        return false;
    }
    return true;
}
