#pragma once

// A sync against the stand-in server, in the test program: an account database in the test home,
// the reporter for that account, and a knowledge-base session logged in as the sample's user.

#include "platform/AppPaths.h"
#include "sync/tests/KbSessionFixture.h"

class SyncFixture : public KbSessionFixture
{
protected:
    SyncFixture()
        : KbSessionFixture(QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py"))
    { }

    void SetUp() override
    {
        ASSERT_TRUE(server.IsRunning());
        ASSERT_TRUE(SetCanceled(false));
        // Tests of one program share the home; each gets an account folder of its own.
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        QString name = QStringLiteral("%1.%2").arg(
            QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()));
        folder = HomeFolder() + QStringLiteral("Data/") + name.replace(u'/', u'_') + u'/';
        ASSERT_TRUE(database.CreateFolder(folder));
        events.SetDatabasePath(folder);
        ASSERT_TRUE(LogIn(&events));
        ASSERT_TRUE(StampServerParamMD5());
        server.Clear();
        GetTestEnvironment().ClearLog();
    }

    // The sample's param MD5 texts are placeholders; a real server's are those this client computes
    // over the stored params, or every downloaded document would count as changed here.
    bool StampServerParamMD5()
    {
        QJsonObject knowledgeBase = server.KnowledgeBase();
        StampParamMD5(knowledgeBase);
        return ServerAdds(QStringLiteral("documents"), knowledgeBase.value(QStringLiteral("documents")).toArray());
    }

    // The server changes objects of a kind ("tags", "deleted", ...; see stand_in_server.py).
    bool ServerAdds(const QString& kind, const QJsonArray& items) { return server.Add(kind, items); }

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

    // A whole line of the log.
    static bool Logged(const QString& line) { return GetTestEnvironment().LogLines().contains(line); }

    QString folder;
};
