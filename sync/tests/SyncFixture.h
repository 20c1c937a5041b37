#pragma once

// A sync against the stand-in server, in the test program: an account database in the test home,
// the reporter for that account, and a knowledge-base session logged in as the sample's user.

#include "common/Md5.h"
#include "common/Registry.h"
#include "common/testing/TestEnvironment.h"
#include "database/AccountDatabase.h"
#include "platform/AppPaths.h"
#include "sync/AccountsServer.h"
#include "sync/KbServer.h"
#include "sync/SyncEvents.h"
#include "sync/tests/StandInServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class SyncFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.IsRunning());
        ASSERT_TRUE(SetCanceled(false));
        // Tests of one program share the home; each gets an account folder of its own.
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        QString name = QStringLiteral("%1.%2").arg(
            QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()));
        folder = HomeFolder() + QStringLiteral("Data/") + name.replace(u'/', u'_') + u'/';
        ASSERT_TRUE(database.OpenFolder(folder));
        events.SetDatabasePath(folder);
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(StampServerParamMD5());
        server.Clear();
        GetTestEnvironment().ClearLog();
    }

    bool Connect()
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
        kb = std::make_unique<KbServer>(&events, host, port, objectPath, accounts->GetToken(), accounts->GetKbGuid());
        return kb->Connect();
    }

    // The sample's param MD5 texts are placeholders; a real server's are those this client computes
    // over the stored params, or every downloaded document would count as changed here.
    bool StampServerParamMD5()
    {
        QJsonArray documents = server.KnowledgeBase().value(QStringLiteral("documents")).toArray();
        for (QJsonValueRef item : documents) {
            QJsonObject document = item.toObject();
            QString text;
            for (const QJsonValue& param : document.value(QStringLiteral("document_params")).toArray()) {
                text += param.toObject().value(QStringLiteral("param_name")).toString().toUpper()
                    + param.toObject().value(QStringLiteral("param_value")).toString();
            }
            document.insert(QStringLiteral("param_md5"), CalcStringMD5(text));
            item = document;
        }
        return ServerAdds(QStringLiteral("documents"), documents);
    }

    static bool SetCanceled(bool canceled)
    {
        return WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), QStringLiteral("Canceled"), canceled);
    }

    // The server changes objects of a kind ("tags", "deleted", ...; see stand_in_server.py).
    bool ServerAdds(const QString& kind, const QJsonArray& items)
    {
        return server
            .Command({ { QStringLiteral("cmd"), QStringLiteral("add") }, { QStringLiteral("kind"), kind },
                { QStringLiteral("items"), items } })
            .value(QStringLiteral("ok"))
            .toBool();
    }

    // The version kept for a kind; empty when none is kept.
    QString StoredVersion(const QString& kindName)
    {
        return database.GetMeta(QStringLiteral("NuoPadSync"), kindName + QStringLiteral("_version"));
    }

    // One column of a table, in text order.
    QStringList Column(const QString& table, const QString& column)
    {
        QStringList values;
        EXPECT_TRUE(
            database.SQLToStringList(QStringLiteral("select %1 from %2 order by %1").arg(column, table), 0, values));
        return values;
    }

    // The requests since the last Clear, one line each: the method and the start version of a list
    // page or the GUID of a data call.
    QStringList Calls()
    {
        QStringList calls;
        for (const RecordedRequest& request : server.Requests()) {
            const QJsonObject members = request.Struct();
            QString detail = members.value(QStringLiteral("version")).toString();
            for (const char* name : { "document_guid", "attachment_guid" }) {
                if (members.contains(QLatin1StringView(name)))
                    detail = members.value(QLatin1StringView(name)).toString();
            }
            calls.append((request.method + u' ' + detail).trimmed());
        }
        return calls;
    }

    // The bytes the server holds for a member of an object ("document_zip_data" and the like).
    QByteArray ServerBytes(const QString& kind, const QString& guidMember, const QString& guid, const QString& member)
    {
        for (const QJsonValue& item : server.KnowledgeBase().value(kind).toArray()) {
            if (item.toObject().value(guidMember).toString() == guid)
                return QByteArray::fromBase64(
                    item.toObject().value(member).toObject().value(QStringLiteral("base64")).toString().toLatin1());
        }
        return {};
    }

    static QByteArray FileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static bool Logged(const QString& line) { return GetTestEnvironment().LogLines().contains(line); }

    StandInServer server { QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py") };
    QString folder;
    AccountDatabase database;
    SyncEvents events;
    std::unique_ptr<AccountsServer> accounts;
    std::unique_ptr<KbServer> kb;
};
