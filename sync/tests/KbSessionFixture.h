#pragma once

// What the tests of syncing against the stand-in server share: the server, an account database,
// the reporter, and a knowledge-base session logged in as the stand-in's demo user. The fixtures
// built on it choose the account folder and the knowledge base served.

#include "common/Registry.h"
#include "common/testing/TestEnvironment.h"
#include "database/AccountDatabase.h"
#include "sync/AccountsServer.h"
#include "sync/KbServer.h"
#include "sync/SyncEvents.h"
#include "sync/tests/PrintQString.h"
#include "sync/tests/StandInServer.h"
#include "sync/tests/TestFiles.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

class KbSessionFixture : public testing::Test
{
protected:
    // dataFile: the knowledge base the server starts with; none gives the stand-in's empty one.
    explicit KbSessionFixture(const QString& dataFile = {})
        : server(dataFile)
    { }

    // Logs in to the accounts server and connects to the knowledge-base server the login names;
    // sink gets the transfer progress of every knowledge-base call and may be null.
    bool LogIn(ProgressSink* sink)
    {
        accounts = std::make_unique<AccountsServer>(
            nullptr, QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("/nuopad/xmlrpc"));
        QString host;
        int port = 80;
        QString objectPath;
        if (!accounts->Connect()
            || !accounts->Login(QStringLiteral("demo@example.com"), QStringLiteral("demo"), QStringLiteral("normal"))
            || !accounts->GetKbServerAddress(host, port, objectPath))
            return false;
        kb = std::make_unique<KbServer>(sink, host, port, objectPath, accounts->GetToken(), accounts->GetKbGuid());
        return kb->Connect();
    }

    static bool SetCanceled(bool canceled)
    {
        return WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), QStringLiteral("Canceled"), canceled);
    }

    // The bytes the server holds for a member of an object ("document_zip_data" and the like), as
    // Python has them.
    QByteArray ServerBytes(const QString& kind, const QString& guidMember, const QString& guid, const QString& member)
    {
        for (const QJsonValue& item : server.KnowledgeBase().value(kind).toArray()) {
            if (item.toObject().value(guidMember).toString() == guid)
                return QByteArray::fromBase64(
                    item.toObject().value(member).toObject().value(QStringLiteral("base64")).toString().toLatin1());
        }
        return {};
    }

    StandInServer server;
    AccountDatabase database;
    SyncEvents events;
    std::unique_ptr<AccountsServer> accounts;
    std::unique_ptr<KbServer> kb;
};
