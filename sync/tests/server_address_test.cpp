// Server addresses from the settings and from the login reply: only a host and a port get through.
#include "common/testing/TestEnvironment.h"
#include "platform/AppPaths.h"
#include "sync/ServerAddress.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each row goes through the parser on its own, and host, port and secure are compared only for
// rows that are accepted. The passing rows show the defaults: with no scheme or with http the port
// is 80 and the address is not secure, with https it is 443 and secure. The scheme matches
// regardless of case, surrounding spaces are trimmed, and the brackets come off an IPv6 host.
TEST(ServerAddressTest, SettingForms)
{
    const struct
    {
        QString text;
        bool ok;
        QString host;
        int port;
        bool secure;
    } cases[] = {
        { u"accounts.nuovault.example"_s, true, u"accounts.nuovault.example"_s, 80, false },
        { u" accounts.example:8080 "_s, true, u"accounts.example"_s, 8080, false },
        { u"http://accounts.example"_s, true, u"accounts.example"_s, 80, false },
        { u"https://accounts.example"_s, true, u"accounts.example"_s, 443, true },
        { u"HTTPS://accounts.example:8443"_s, true, u"accounts.example"_s, 8443, true },
        { u"127.0.0.1:65535"_s, true, u"127.0.0.1"_s, 65535, false },
        { u"[::1]:81"_s, true, u"::1"_s, 81, false },
        { QString(), false, {}, 0, false },
        { u"https://"_s, false, {}, 0, false },
        { u"accounts.example/nuopad"_s, false, {}, 0, false },
        { u"user@accounts.example"_s, false, {}, 0, false },
        { u"accounts.example:8080@other.example"_s, false, {}, 0, false },
        { u"accounts example"_s, false, {}, 0, false },
        { u"accounts\u0001.example"_s, false, {}, 0, false },
        { u"accounts.example\r\nHost: other"_s, false, {}, 0, false },
        { u"accounts.example:0"_s, false, {}, 0, false },
        { u"accounts.example:65536"_s, false, {}, 0, false },
        { u"accounts.example:-1"_s, false, {}, 0, false },
        { u"accounts.example:80x"_s, false, {}, 0, false },
        { u"accounts.example?x=1"_s, false, {}, 0, false },
        { u"ftp://accounts.example"_s, false, {}, 0, false },
    };
    // The refused rows cover paths, user info, queries, spaces, control and line-break characters,
    // ports outside 1..65535, trailing non-digits after the port, and schemes other than http and
    // https.
    for (const auto& item : cases) {
        // Any failure message names the input text, so a broken row can be found without counting
        // through the table.
        SCOPED_TRACE(item.text.toStdString());
        ServerAddress address;
        // ASSERT_EQ returns from the whole test, so the first row that is wrongly accepted or
        // refused stops the table there.
        ASSERT_EQ(ParseServerAddress(item.text, address), item.ok);
        if (item.ok) {
            EXPECT_EQ(address.host, item.host);
            EXPECT_EQ(address.port, item.port);
            EXPECT_EQ(address.secure, item.secure);
        }
    }
}

// The login reply gives host, optional port and path with no scheme, and "/xmlrpc" is appended to
// the path: "kb.example:81/a/b/" gives "/a/b/xmlrpc". The accounts server's scheme only picks the
// default port, 80 or 443, and an explicit port wins: 8080 stays 8080 even when secure. The host
// is lowercased, repeated slashes collapse to one, and an empty port after the colon falls back to
// the default. A reply with no slash, no host, user info, a bad port or whitespace is refused.
TEST(ServerAddressTest, KnowledgeBaseServerFromTheLogin)
{
    const struct
    {
        QString text;
        bool ok;
        QString host;
        int port;
        QString path;
        // Rows that give only five values take this default, so they run as if the accounts server
        // spoke plain http.
        bool secure = false; // the accounts server's scheme
    } cases[] = {
        { u"kb.example/"_s, true, u"kb.example"_s, 80, u"/xmlrpc"_s },
        { u"kb.example/"_s, true, u"kb.example"_s, 443, u"/xmlrpc"_s, true },
        { u"kb.example:8080/kb"_s, true, u"kb.example"_s, 8080, u"/kb/xmlrpc"_s, true },
        { u"kb.example:81/a/b/"_s, true, u"kb.example"_s, 81, u"/a/b/xmlrpc"_s },
        { u"127.0.0.1:8080/kb"_s, true, u"127.0.0.1"_s, 8080, u"/kb/xmlrpc"_s },
        { u"Kb.Example//"_s, true, u"kb.example"_s, 80, u"/xmlrpc"_s },
        { u"kb.example:/x"_s, true, u"kb.example"_s, 80, u"/x/xmlrpc"_s },
        { u"kb.example"_s, false, {}, 0, {} },
        { u"/kb"_s, false, {}, 0, {} },
        { u"token@kb.example/kb"_s, false, {}, 0, {} },
        { u"kb.example:0/kb"_s, false, {}, 0, {} },
        { u"kb.example:70000/kb"_s, false, {}, 0, {} },
        { u"kb .example/kb"_s, false, {}, 0, {} },
        { u"\tkb.example/kb"_s, false, {}, 0, {} },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text.toStdString());
        QString host;
        // The port starts at 80 before each call; outputs are compared only when the parse
        // succeeds.
        int port = 80;
        QString path;
        ASSERT_EQ(ParseKbServerUrl(item.text, item.secure, host, port, path), item.ok);
        if (item.ok) {
            EXPECT_EQ(host, item.host);
            EXPECT_EQ(port, item.port);
            EXPECT_EQ(path, item.path);
        }
    }
}

// The shipped settings give the address first, and a settings file in the home folder then
// overrides it. An invalid home address makes the lookup fail and log the text; it does not fall
// back to the shipped address. The home file is removed at the end so later tests see only the
// shipped setting.
TEST(ServerAddressTest, AccountsServerSetting)
{
    const QString homeSettings = HomeFolder() + u"NuoVault.ini"_s;
    ServerAddress shipped;
    ASSERT_TRUE(GetAccountsServerAddress(shipped));
    // The shipped address is spoken to over https, so the login and its token never go in the clear.
    EXPECT_EQ(shipped.host, u"accounts.nuovault.example"_s);
    EXPECT_EQ(shipped.port, 443);
    EXPECT_TRUE(shipped.secure);

    // The file is truncated on each write, so each call replaces the previous home settings rather
    // than adding a second section.
    const auto writeHome = [&](const QByteArray& text) {
        QFile file(homeSettings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    writeHome("[Servers]\nAccountsServer=https://127.0.0.1:8443\n");
    ServerAddress fromHome;
    EXPECT_TRUE(GetAccountsServerAddress(fromHome));
    EXPECT_EQ(fromHome.host, u"127.0.0.1"_s);
    EXPECT_EQ(fromHome.port, 8443);
    EXPECT_TRUE(fromHome.secure);

    writeHome("[Servers]\nAccountsServer=me@accounts.example\n");
    // The log is cleared first, so the line checked below can only come from this lookup.
    GetTestEnvironment().ClearLog();
    ServerAddress refused;
    EXPECT_FALSE(GetAccountsServerAddress(refused));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Invalid accounts server address: me@accounts.example"_s));
    QFile::remove(homeSettings);
}

} // namespace
