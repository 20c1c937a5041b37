#include "common/FileUtils.h"
#include "database/AccountDatabase.h"
#include "explorer/core/Accounts.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every test starts with an empty Data/ folder.
class Accounts : public testing::Test
{
protected:
    void SetUp() override
    {
        QDir data(GetAppFolder() + u"Data"_s);
        data.removeRecursively();
    }

    static QStringList HomeEntries() { return QDir(GetAppFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
};

TEST_F(Accounts, NoFolderNoAccount)
{
    EXPECT_TRUE(AccountList().Accounts().isEmpty());
    EXPECT_TRUE(QFileInfo(GetAccountsFolder()).isDir()) << "the accounts folder is made when missing";
}

TEST_F(Accounts, AFolderIsListedWithItsStoredUserNameAndOneWhoseDatabaseFailsIsNot)
{
    const QString folder = GetAccountFolder(u"ann"_s);
    {
        AccountDatabase database;
        ASSERT_TRUE(database.CreateFolder(folder));
        ASSERT_TRUE(database.SetUserName(u"ann@example.com"_s));
    }
    // A folder whose "index.db" is a folder cannot be opened.
    ASSERT_TRUE(QDir().mkpath(GetAccountFolder(u"broken"_s) + u"index.db"_s));

    const AccountList list;
    ASSERT_EQ(list.Accounts().size(), 1);
    EXPECT_EQ(list.Accounts()[0], (AccountInfo { folder, u"ann"_s, u"ann@example.com"_s }));
}

TEST_F(Accounts, ACreatedAccountIsListedAtOnceWithItsPasswordStoredEncrypted)
{
    AccountList list;
    ASSERT_TRUE(list.CreateAccount(u"bob@example.com"_s, u"s3cret"_s));
    ASSERT_TRUE(list.CreateAccount(u"Al Smith"_s, u""_s));
    ASSERT_EQ(list.Accounts().size(), 2);
    EXPECT_EQ(list.Accounts()[0].userName, u"Al Smith"_s);
    EXPECT_EQ(list.Accounts()[1],
        (AccountInfo { GetAccountFolder(u"bob@example.com"_s), u"bob@example.com"_s, u"bob@example.com"_s }));

    AccountDatabase database;
    ASSERT_TRUE(database.OpenFolder(list.Accounts()[1].folder));
    EXPECT_EQ(database.GetPassword(), u"s3cret"_s);
    EXPECT_NE(database.GetEncryptedPassword(), u"s3cret"_s);
}

TEST_F(Accounts, CreatingAnExistingAccountKeepsItsDocumentsAndReplacesTheCredentials)
{
    AccountList list;
    ASSERT_TRUE(list.CreateAccount(u"ann"_s, u"old"_s));
    DocumentRecord document;
    {
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(GetAccountFolder(u"ann"_s)));
        ASSERT_TRUE(database.CreateDocumentShort(u"Kept"_s, u"Kept.ouz"_s, u"/Notes/"_s, {}, document));
        ASSERT_TRUE(database.SetTypedLogin(u"bob"_s, u"his"_s));
    }
    ASSERT_TRUE(list.CreateAccount(u"ann"_s, u"new"_s));
    ASSERT_EQ(list.Accounts().size(), 1);
    AccountDatabase database;
    ASSERT_TRUE(database.OpenFolder(GetAccountFolder(u"ann"_s)));
    EXPECT_EQ(database.GetPassword(), u"new"_s);
    QString userName;
    QString password;
    EXPECT_FALSE(database.GetTypedLogin(userName, password)) << "what was typed on the Sync page gives way";
    DocumentRecord found;
    EXPECT_TRUE(database.DocumentFromGuid(document.guid, found));
}

TEST_F(Accounts, AUserNameThatWouldLeaveDataIsRefusedAndWritesNothing)
{
    AccountList list;
    const QStringList before = HomeEntries();
    const QStringList names
        = { u""_s, u"."_s, u".."_s, u"../escaped"_s, u"a/b"_s, u"a\\b"_s, u"zero"_s + QChar(0) + u"x"_s };
    for (const QString& name : names) {
        EXPECT_FALSE(list.CreateAccount(name, u"pw"_s)) << qPrintable(name);
        EXPECT_TRUE(QDir(GetAccountsFolder()).isEmpty()) << qPrintable(name);
    }
    EXPECT_EQ(HomeEntries(), before);
    EXPECT_TRUE(list.Accounts().isEmpty());
}

} // namespace
