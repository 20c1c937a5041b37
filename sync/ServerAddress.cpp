/*
 * Turns server addresses from the settings and from the login reply into a host, a port and an
 * https flag. ParseServerAddress and ParseKbServerUrl both end in CrackAuthority. It first refuses
 * empty or over-long text, a user part, blanks, and control or format characters. QUrl in strict
 * mode then parses the text under the chosen scheme, and anything beyond host and port is
 * rejected.
 */
#include "sync/ServerAddress.h"

#include "common/AppEnvironment.h"
#include "common/IniFile.h"
#include "common/MessageText.h"
#include "platform/AppPaths.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Nothing the servers have ever named needs more; a text beyond it is no server address.
constexpr qsizetype kMaxAuthorityChars = 260;

// The host part of an address must stay a host: a user part would move the request to another
// host than the one shown, and blanks or control characters could split the request line.
bool IsPlainAuthority(QStringView authority)
{
    if (authority.isEmpty() || authority.size() > kMaxAuthorityChars)
        return false;
    for (const QChar c : authority) {
        if (c == u'@' || c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    }
    return true;
}

bool CrackAuthority(QStringView authority, bool secure, ServerAddress& address)
{
    if (!IsPlainAuthority(authority))
        return false;
    // The scheme prefix lets QUrl apply the default port, and any path, query or fragment shows
    // there was text beyond the authority.
    const QUrl url((secure ? u"https://"_s : u"http://"_s) + authority.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return false;
    // "host" gives 443 under https or 80 under http, and "host:8080" gives 8080.
    const int port = url.port(secure ? 443 : 80);
    if (port < 1 || port > 65535)
        return false;
    address.host = url.host();
    address.port = port;
    address.secure = secure;
    return true;
}

} // namespace

bool ParseServerAddress(const QString& text, ServerAddress& address)
{
    const QString trimmed = text.trimmed();
    QStringView authority = trimmed;
    bool secure = false;
    if (authority.startsWith(u"https://"_s, Qt::CaseInsensitive)) {
        authority = authority.sliced(8);
        secure = true;
    } else if (authority.startsWith(u"http://"_s, Qt::CaseInsensitive)) {
        authority = authority.sliced(7);
    }
    return CrackAuthority(authority, secure, address);
}

bool GetAccountsServerAddress(ServerAddress& address)
{
    const QString text = GetIniString(
        u"Servers"_s, u"AccountsServer"_s, u"https://accounts.nuovault.example"_s, ShippedFilePath(u"NuoVault.ini"_s));
    if (ParseServerAddress(text, address))
        return true;
    GetAppEnvironment()->WriteLog(FormatMessageText(u"Invalid accounts server address: %1"_s, text));
    return false;
}

bool ParseKbServerUrl(const QString& serverText, bool secure, QString& host, int& port, QString& objectPath)
{
    // The first slash splits host from path: "kb.host:8443/a/b//" gives kb.host, port 8443 and
    // "/a/b/xmlrpc".
    const qsizetype slash = serverText.indexOf(u'/');
    if (slash < 0)
        return false;
    ServerAddress address;
    if (!CrackAuthority(QStringView(serverText).first(slash), secure, address))
        return false;
    QString path = serverText.mid(slash);
    // Chopping every trailing slash turns a path of "/" into "", so the object path becomes
    // "/xmlrpc".
    while (path.endsWith(u'/'))
        path.chop(1);
    host = address.host;
    port = address.port;
    objectPath = path + u"/xmlrpc"_s;
    return true;
}
