// Whose knowledge base a run reaches: an account folder of demo's, with a note made here waiting
// for its upload; demo's base and bob's on stand-in servers of their own, the first also playing
// the accounts server; logins stored, typed on the Sync page, or named by a server that moved the
// base. The real sync program, its exit code, its log and the folder read back by Python's sqlite3.
#include "database/AccountDatabase.h"
#include "database/SqlStatement.h"
#include "sync/ServerSession.h"
#include "sync/tests/StandInServer.h"
#include "sync/tests/TidewellHome.h"

#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

const QString kDemo = u"demo@example.com"_s;
const QString kBob = u"bob@example.com"_s;
const QByteArray kNote = "PK note typed here";

QJsonObject Bob(int kbPort, bool signedIn)
{
    QJsonObject bob { { u"email"_s, kBob }, { u"password"_s, u"his"_s }, { u"token"_s, u"token-bob"_s },
        { u"kb_guid"_s, u"kb-bob"_s }, { u"server"_s, u"127.0.0.1:%1/kb"_s.arg(kbPort) } };
    if (signedIn)
        bob.insert(u"signed_in"_s, true);
    return bob;
}

class AccountBaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demos_.IsRunning());
        ASSERT_TRUE(bobs_.IsRunning());
        QJsonObject kb = demos_.KnowledgeBase();
        StampParamMD5(kb);
        QJsonArray users = kb.value(u"users"_s).toArray();
        users.append(Bob(bobs_.Port(), false));
        kb.insert(u"users"_s, users);
        ASSERT_TRUE(demos_.Load(kb));
        ASSERT_TRUE(bobs_.Load({ { u"users"_s, QJsonArray { Bob(bobs_.Port(), true) } } }));

        // The folder synced once with demo's base, and then a note was made in it.
        home_.CreateAccount(folder_, kDemo, u"demo"_s, false);
        ASSERT_EQ(Run(), SyncExitSuccess);
        ASSERT_EQ(Base(), u"kb-demo"_s);
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(folder_));
        DocumentRecord note;
        ASSERT_TRUE(database.CreateDocumentShort(u"Note"_s, u"Note.ouz"_s, u"/My Notes/"_s, {}, note));
        const QString noteFile = database.GetDocumentFileName(note);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(noteFile).path()));
        home_.WriteFile(QDir(home_.Path()).relativeFilePath(noteFile), kNote);
        ASSERT_TRUE(database.UpdateDocumentData(note, noteFile));
        database.Close();
        noteGuid_ = note.guid;
        ASSERT_EQ(NoteVersion(), u"-1"_s);
        demos_.Clear();
        bobs_.Clear();
    }

    int Run(const QStringList& extra = {})
    {
        const TidewellResult result = home_.Run(QStringList { u"/DatabasePath="_s + folder_ } + extra);
        EXPECT_NE(result.exitCode, 1000) << "the program did not end by itself";
        return result.exitCode;
    }

    // What the explorer's Sync Now leaves before it starts the sync.
    void Type(const QString& userName, const QString& password)
    {
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(folder_));
        ASSERT_TRUE(database.SetTypedLogin(userName, password));
        database.Close();
    }

    QString Meta(const QString& key) const
    {
        return QueryDatabase(folder_ + u"index.db"_s,
            u"SELECT META_VALUE FROM NUO_META WHERE META_NAME = 'ACCOUNT' AND META_KEY = '%1'"_s.arg(key))
            .value(0);
    }
    QString Base() const { return Meta(u"KBGUID"_s); }
    QString NoteVersion() const
    {
        return QueryDatabase(folder_ + u"index.db"_s,
            u"SELECT NUO_VERSION FROM NUO_DOCUMENT WHERE DOCUMENT_GUID = '%1'"_s.arg(noteGuid_))
            .value(0);
    }
    // The GUIDs of the documents the server was sent.
    static QStringList Posted(StandInServer& server)
    {
        QStringList guids;
        for (const RecordedRequest& request : server.Requests()) {
            if (request.method == u"document.postData"_s)
                guids.append(request.Struct().value(u"document"_s).toObject().value(u"document_guid"_s).toString());
        }
        return guids;
    }
    // The user names demo's accounts server was asked to log in.
    QStringList LoggedInAs()
    {
        QStringList names;
        for (const RecordedRequest& request : demos_.Requests()) {
            if (request.method == u"accounts.clientLogin"_s)
                names.append(request.Struct().value(u"email"_s).toString());
        }
        return names;
    }
    bool LogSaysNotSynced() const { return !home_.LogMessages().filter(u"Not synced: "_s).isEmpty(); }

    StandInServer demos_ { QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py") };
    StandInServer bobs_;
    TidewellHome home_ { u"127.0.0.1:%1"_s.arg(demos_.Port()) };
    const QString folder_ = home_.AccountFolder();
    QString noteGuid_;
};

struct LoginCase
{
    const char* name;
    bool folderFromBefore; // synced before folders kept their base: it keeps none
    bool storedForNoOne; // its stored user name is empty
    bool stalePassword; // its stored password is no longer demo's
    QString typedUserName; // with the password below, waits from the Sync page; empty: nothing typed
    QString typedPassword;
    QString movedTo; // the base the login names for demo; empty: demo's own
    int exitCode;
    QString base; // the folder's base afterwards
    QString postedTo; // "demo" or "bob"; empty: the note still waits
};

void PrintTo(const LoginCase& value, std::ostream* out)
{
    *out << value.name;
}

class AccountBaseLoginTest : public AccountBaseTest, public testing::WithParamInterface<LoginCase>
{
};

// A login reaches the folder's base, or the run ends before any list, download or upload with -8,
// the folder as it was and the note still waiting.
TEST_P(AccountBaseLoginTest, ARunGoesOnOnlyWithTheFoldersOwnKnowledgeBase)
{
    const LoginCase& login = GetParam();
    {
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(folder_));
        if (login.folderFromBefore) {
            ASSERT_TRUE(database.ExecSQL(
                SqlStatement(u"delete from NUO_META where META_NAME='ACCOUNT' and META_KEY='KBGUID'"_s)));
        }
        if (login.storedForNoOne) {
            ASSERT_TRUE(database.SetUserName({}));
        }
        if (login.stalePassword) {
            ASSERT_TRUE(database.SetPassword(u"stale"_s));
        }
        database.Close();
    }
    if (!login.typedUserName.isEmpty())
        Type(login.typedUserName, login.typedPassword);
    if (!login.movedTo.isEmpty()) {
        ASSERT_TRUE(demos_.Inject(
            u"accounts.clientLogin"_s, { { u"members"_s, QJsonObject { { u"kb_guid"_s, login.movedTo } } } }));
    }
    const QString userNameBefore = Meta(u"USERNAME"_s);
    const QString typedBefore = Meta(u"TYPEDUSERNAME"_s);

    EXPECT_EQ(Run(), login.exitCode);
    EXPECT_EQ(Base(), login.base);
    if (login.postedTo.isEmpty()) {
        EXPECT_EQ(Methods(demos_.Requests()), (QStringList { u"accounts.clientLogin"_s, u"accounts.clientLogout"_s }));
        EXPECT_TRUE(bobs_.Requests().isEmpty());
        EXPECT_EQ(NoteVersion(), u"-1"_s);
        EXPECT_EQ(Meta(u"USERNAME"_s), userNameBefore);
        EXPECT_EQ(Meta(u"TYPEDUSERNAME"_s), typedBefore) << "what was typed stays";
        EXPECT_TRUE(LogSaysNotSynced()) << home_.LogMessages().join(u'\n').toStdString();
        return;
    }
    const bool toDemo = login.postedTo == u"demo"_s;
    EXPECT_EQ(Posted(demos_), toDemo ? QStringList { noteGuid_ } : QStringList {});
    EXPECT_EQ(Posted(bobs_), toDemo ? QStringList {} : QStringList { noteGuid_ });
    EXPECT_NE(NoteVersion(), u"-1"_s);
    // The login that reached the base is the folder's own now, and nothing typed waits.
    const QString userName = login.typedUserName.isEmpty() ? Meta(u"USERNAME"_s) : login.typedUserName;
    EXPECT_EQ(Meta(u"USERNAME"_s), userName);
    EXPECT_EQ(Meta(u"TYPEDUSERNAME"_s), QString());
    EXPECT_EQ(Meta(u"TYPEDPASSWORD"_s), QString());
    AccountDatabase database;
    ASSERT_TRUE(database.OpenFolder(folder_));
    EXPECT_EQ(database.GetPassword(), login.typedPassword.isEmpty() ? u"demo"_s : login.typedPassword);
    EXPECT_FALSE(LogSaysNotSynced());
}

INSTANTIATE_TEST_SUITE_P(Logins, AccountBaseLoginTest,
    testing::Values(LoginCase { "OwnLogin", false, false, false, {}, {}, {}, SyncExitSuccess, u"kb-demo"_s, u"demo"_s },
        LoginCase { "OwnUserWithANewPasswordTyped", false, false, true, kDemo, u"demo"_s, {}, SyncExitSuccess,
            u"kb-demo"_s, u"demo"_s },
        LoginCase {
            "OtherUserTyped", false, false, false, kBob, u"his"_s, {}, SyncExitOtherKnowledgeBase, u"kb-demo"_s, {} },
        LoginCase { "BaseMovedOnTheServer", false, false, false, {}, {}, u"kb-elsewhere"_s, SyncExitOtherKnowledgeBase,
            u"kb-demo"_s, {} },
        LoginCase {
            "FolderFromBeforeOwnLogin", true, false, false, {}, {}, {}, SyncExitSuccess, u"kb-demo"_s, u"demo"_s },
        LoginCase { "FolderFromBeforeOwnUserTypedInCapitals", true, false, false, u"DEMO@Example.com"_s, u"demo"_s, {},
            SyncExitSuccess, u"kb-demo"_s, u"demo"_s },
        LoginCase { "FolderFromBeforeOtherUserTyped", true, false, false, kBob, u"his"_s, {},
            SyncExitOtherKnowledgeBase, QString(), {} },
        LoginCase { "FolderFromBeforeOfNoUserTakesTheFirstLogin", true, true, false, kBob, u"his"_s, {},
            SyncExitSuccess, u"kb-bob"_s, u"bob"_s }),
    [](const testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

// The story of a person with two accounts: bob's user name typed into demo's folder is refused, and
// demo's typed back syncs as before; the note reaches demo's base once and bob's never.
TEST_F(AccountBaseTest, TypingTheFoldersOwnUserBackSyncsAsBefore)
{
    Type(kBob, u"his"_s);
    EXPECT_EQ(Run(), SyncExitOtherKnowledgeBase);
    EXPECT_EQ(Meta(u"USERNAME"_s), kDemo);
    EXPECT_EQ(Run(), SyncExitOtherKnowledgeBase) << "what was typed is tried again, and refused again";

    Type(kDemo, u"demo"_s);
    EXPECT_EQ(Meta(u"TYPEDUSERNAME"_s), QString()) << "the folder's own login typed forgets the other";
    EXPECT_EQ(Run(), SyncExitSuccess);
    EXPECT_EQ(Run(), SyncExitSuccess);
    EXPECT_EQ(Posted(demos_), QStringList { noteGuid_ });
    EXPECT_TRUE(bobs_.Requests().isEmpty());
    EXPECT_EQ(Base(), u"kb-demo"_s);
}

// Opening a document whose data file is missing is a run too: it logs in as the folder's own user,
// whatever waits typed, and goes no further when the server moved the base.
TEST_F(AccountBaseTest, ASingleDownloadTakesTheFoldersLoginAndOnlyItsBase)
{
    const QString dataFile = folder_ + u"My Notes/Welcome.ouz"_s;
    const QStringList download { u"/ObjectGUID=d1"_s, u"/ObjectType=document"_s };
    ASSERT_FALSE(QFile::exists(dataFile)) << "the first sync fetched no data";

    ASSERT_TRUE(demos_.Inject(
        u"accounts.clientLogin"_s, { { u"members"_s, QJsonObject { { u"kb_guid"_s, u"kb-elsewhere"_s } } } }));
    EXPECT_EQ(Run(download), SyncExitOtherKnowledgeBase);
    EXPECT_EQ(Methods(demos_.Requests()), (QStringList { u"accounts.clientLogin"_s, u"accounts.clientLogout"_s }));
    EXPECT_FALSE(QFile::exists(dataFile));
    EXPECT_TRUE(LogSaysNotSynced());

    Type(kBob, u"his"_s);
    demos_.Clear();
    EXPECT_EQ(Run(download), SyncExitSuccess);
    EXPECT_TRUE(QFile::exists(dataFile));
    EXPECT_EQ(LoggedInAs(), QStringList { kDemo });
    EXPECT_TRUE(bobs_.Requests().isEmpty());
    EXPECT_EQ(Meta(u"TYPEDUSERNAME"_s), kBob) << "still waits for a sync";
}

} // namespace
