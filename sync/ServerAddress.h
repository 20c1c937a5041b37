#pragma once

#include <QString>

// Where a server is reached: host name (or address), port, and whether https is spoken.
struct ServerAddress
{
    QString host;
    int port = 80;
    bool secure = false;
};

// An address as the settings give it: "host" or "host:port", optionally after "http://" or
// "https://". The port defaults to 80, or 443 with https. False for anything else: a path, a user
// part ('@'), blanks or control characters, a port outside 1-65535.
bool ParseServerAddress(const QString& text, ServerAddress& address);

// The accounts server named by the setting AccountsServer in the section [Servers] of
// NuoVault.ini (the home's copy first). False, with a log line, when it is no usable address.
bool GetAccountsServerAddress(ServerAddress& address);

// The knowledge-base server named by the login reply: "host[:port]/path". It is spoken to as the
// accounts server is (secure: https), since every request to it carries the login's token. The
// object path is the path without its trailing slashes followed by "/xmlrpc"; the port is 80, or
// 443 with https, when the text names none. False without a path, or for a host or port
// ParseServerAddress refuses.
bool ParseKbServerUrl(const QString& serverText, bool secure, QString& host, int& port, QString& objectPath);
