// A new note goes to the server: the real sync program uploads it to the stand-in server.
#include "database/AccountDatabase.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/NewDocument.h"
#include "sync/tests/StandInServer.h"
#include "sync/tests/TestFiles.h"
#include "sync/tests/TidewellHome.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(NewNoteSyncTest, TheNextSyncUploadsTheNewNoteAndTheServerHoldsIt)
{
    // Loads the sample knowledge base into StandInServer after stamping its MD5 values, then
    // points a new account at the server's port.
    StandInServer server(QStringLiteral(NUO_SOURCE_DIR "/sync/tests/data/sample_kb.py"));
    ASSERT_TRUE(server.IsRunning());
    QJsonObject kb = server.KnowledgeBase();
    StampParamMD5(kb);
    ASSERT_TRUE(server.Load(kb));
    TidewellHome home(u"127.0.0.1:%1"_s.arg(server.Port()));
    const QString folder = home.AccountFolder();
    home.CreateAccount(folder, u"demo@example.com"_s, u"demo"_s, true);

    // The explorer's strings are set only while the note is filed, then cleared again.
    SetExplorerStringResources();
    DocumentRecord note;
    FilingFailure failure;
    QString path;
    {
        // The inner scope closes the database before the sync program runs on the same folder.
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(folder));
        ASSERT_TRUE(CreateNoteDocument(
            database, u"My Mobiles"_s, u"Harbour walk\nat six"_s, QDateTime::currentDateTime(), note, failure));
        path = database.GetDocumentFileName(note);
        database.Close();
    }
    SetStringResources({});
    const QByteArray data = FileBytes(path);
    ASSERT_FALSE(data.isEmpty());

    // Runs the sync program on the account folder and expects it to exit with 0.
    EXPECT_EQ(home.Run({ u"/DatabasePath="_s + folder }).exitCode, 0);
    QJsonObject held;
    // Finds the uploaded document by its GUID. The server's category is the note's location, and
    // its zip data, once decoded from base64, equals the file's bytes.
    for (const QJsonValue& item : server.KnowledgeBase().value(u"documents"_s).toArray()) {
        if (item.toObject().value(u"document_guid"_s).toString() == note.guid)
            held = item.toObject();
    }
    ASSERT_FALSE(held.isEmpty()) << "the server has no document " << note.guid.toStdString();
    EXPECT_EQ(held.value(u"document_title"_s).toString(), note.title);
    EXPECT_EQ(held.value(u"document_category"_s).toString(), note.location);
    EXPECT_EQ(held.value(u"document_filename"_s).toString(), note.name);
    EXPECT_EQ(
        QByteArray::fromBase64(held.value(u"document_zip_data"_s).toObject().value(u"base64"_s).toString().toLatin1()),
        data);
    // The local row's NUO_VERSION is the version the server now gives the document.
    EXPECT_EQ(QueryDatabase(folder + u"index.db"_s,
                  u"SELECT NUO_VERSION FROM NUO_DOCUMENT WHERE DOCUMENT_GUID = '%1'"_s.arg(note.guid)),
        QStringList { ServerDocumentVersion(server, note.guid) })
        << "uploaded, with the server's version";
}

} // namespace
