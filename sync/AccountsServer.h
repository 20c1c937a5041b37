#pragma once

#include "common/XmlDocument.h"
#include "sync/CommonParams.h"
#include "sync/XmlRpcConnection.h"
#include "sync/XmlRpcRequest.h"
#include "sync/XmlRpcResponse.h"

#include <QDateTime>
#include <QString>

// The members of accounts.clientLogin. The password is the plain one; it is hashed only as it is
// written into the request.
struct LoginParams
{
    QString clientType = QStringLiteral("WM");
    QString email;
    QString password;
    QString programType;

    // "email", "password" (hashed), "program_type", "client_type", in this order, as strings.
    bool WriteMembers(XmlRpcRequest& request, XmlNode& structNode) const;
};

bool AddLoginParams(XmlRpcRequest& request, const LoginParams& params);

// What the login sends as password: "md5." and the lower-case hex MD5 of the password's UTF-8.
QString HashPassword(const QString& password);

// The login reply. It counts only when token, knowledge-base GUID, server and e-mail address are
// all there; a failed load changes nothing.
class UserInfo final : public XmlRpcStructResult
{
public:
    bool SetStruct(const XmlRpcStruct& value) override;

    QString email;
    QString displayName;
    QString language;
    QString server; // the knowledge-base server: host, optional ":port", path
    QString token;
    QDateTime expiryTime;
    QString kbGuid;
};

// The accounts server: logs in, keeps the login result for the knowledge-base session, and logs
// out again (at the latest when it goes).
class AccountsServer final : public XmlRpcServer
{
public:
    AccountsServer(ProgressSink* sink, const QString& host, int port, const QString& objectPath, bool secure = false);
    ~AccountsServer() override;

    // A second login while logged in makes no call. After a refused login the fault code stays in
    // GetClient().GetLastFault() (301: user name or password refused).
    bool Login(const QString& email, const QString& password, const QString& programType);
    // Clears the logged-in state first, so it holds whatever the server answers. The token goes back
    // after "Stop Sync" as well: the request does not stop for it, and has a short deadline of its
    // own instead, so a server gone silent cannot hold the end of the run.
    bool Logout();
    // Clears the logged-in state without a call, so none is made when the server goes either.
    void ForgetLogin() { loggedIn_ = false; }

    bool IsLoggedIn() const { return loggedIn_; }
    // Empty unless logged in.
    QString GetToken() const;
    QString GetKbGuid() const;
    // The knowledge-base server of the login, spoken to with this server's scheme; false when not
    // logged in or when the login named no usable address.
    bool GetKbServerAddress(QString& host, int& port, QString& objectPath) const;

private:
    bool ClientLogin(const QString& email, const QString& password, const QString& programType, XmlRpcResult& result);
    bool ClientLogout(const QString& token);
    bool CallLoginMethod(const QString& method, const LoginParams& params, XmlRpcResult& result);
    bool Call(XmlRpcRequest& request, bool built, XmlRpcResult& result, ProgressSink* sink);

    bool loggedIn_ = false;
    UserInfo userInfo_;
};
