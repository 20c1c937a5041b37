/*
 * Tests the account list over the Data/ folder in the program's folder. Listing creates the
 * accounts folder, and creating an account stores its user name and encrypted password. An account
 * whose index cannot be used is listed with its fault and never created anew over its files. The
 * fixture wipes Data/ before each test, so every test sees only what it makes itself. The text
 * tests load the explorer's string resources and set empty ones back at the end.
 */
#include "common/FileUtils.h"
#include "database/AccountDatabase.h"
#include "database/tests/DamagedIndex.h"
#include "explorer/core/Accounts.h"
#include "explorer/core/ExplorerStrings.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every test starts with an empty Data/ folder.
class Accounts : public testing::Test
{
protected:
    // The result is not checked: a Data/ folder that is not there yet is no error here.
    void SetUp() override
    {
        QDir data(GetAppFolder() + u"Data"_s);
        data.removeRecursively();
    }

    // Names in the program folder itself, used to prove that a refused name creates nothing
    // outside the accounts folder either.
    static QStringList HomeEntries() { return QDir(GetAppFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
};

TEST_F(Accounts, NoFolderNoAccount)
{
    EXPECT_TRUE(AccountList().Accounts().isEmpty());
    EXPECT_TRUE(QFileInfo(GetAccountsFolder()).isDir()) << "the accounts folder is made when missing";
}

// An account whose index cannot be used is listed with why, never left out: left out, it would be
// offered for creation anew over its files. Neither the listing nor an attempt to create it anew
// changes anything of it. An empty folder holds no account, and one can be made there.
TEST_F(Accounts, AnAccountWhoseIndexCannotBeUsedIsListedWithWhyAndLeftAsItIs)
{
    // A sound account, expected first in every round with its user name and an empty fault.
    const QString ann = GetAccountFolder(u"ann"_s);
    {
        AccountDatabase database;
        ASSERT_TRUE(database.CreateFolder(ann));
        ASSERT_TRUE(database.SetUserName(u"ann@example.com"_s));
    }
    // A folder with no index at all: it is not listed as an account, and at the end it can still
    // be created.
    const QString empty = GetAccountFolder(u"empty"_s);
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString folder = GetAccountFolder(u"bob"_s);
    const QString index = folder + u"index.db"_s;
    // Each round rebuilds the damaged account from scratch, so one kind of damage never carries
    // over into the next.
    for (const IndexDamageCase& c : kIndexDamages) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        {
            AccountDatabase database;
            ASSERT_TRUE(database.CreateFolder(folder));
            ASSERT_TRUE(database.SetUserName(u"bob@example.com"_s));
        }
        // An empty data file beside the index, so the folder holds data as well as the index.
        ASSERT_TRUE(QDir().mkpath(folder + u"Notes"_s));
        QFile dataFile(folder + u"Notes/Note.ouz"_s);
        ASSERT_TRUE(dataFile.open(QIODevice::WriteOnly));
        dataFile.close();
        ASSERT_TRUE(DamageIndex(index, c.damage));
        // A snapshot of the damaged index, compared after the refused creation to show that
        // neither the listing nor the creation wrote to it.
        const QString before = DescribePathContent(index);

        AccountList list;
        // Two, not three: the folder without an index is left out, while the damaged one is kept.
        ASSERT_EQ(list.Accounts().size(), 2);
        EXPECT_EQ(list.Accounts()[0], (AccountInfo { ann, u"ann"_s, u"ann@example.com"_s, {} }));
        const AccountInfo& damaged = list.Accounts()[1];
        EXPECT_EQ(damaged.folder, folder);
        EXPECT_EQ(damaged.accountName, u"bob"_s);
        // The user name is stored in the unusable index, so the damaged entry has none; its fault
        // carries the problem and the index path.
        EXPECT_EQ(damaged.userName, QString());
        EXPECT_EQ(damaged.fault.problem, c.problem);
        EXPECT_EQ(damaged.fault.path, index);

        // Creating an account that is listed with a fault is refused.
        EXPECT_FALSE(list.CreateAccount(u"bob"_s, u"pw"_s));
        EXPECT_EQ(DescribePathContent(index), before);
    }
    AccountList list;
    // Creation still works in the folder without an index, and the list then holds all three.
    ASSERT_TRUE(list.CreateAccount(u"empty"_s, u"pw"_s));
    EXPECT_EQ(list.Accounts().size(), 3);
}

// The list says what is wrong in a line naming the file; choosing the account says it with the
// file's path and what to do.
TEST_F(Accounts, AnIndexThatCannotBeUsedIsNamedWithWhyAndWhatToDo)
{
    // Loads the explorer's texts so the lines below compare against its wording; empty resources
    // are set back at the end.
    SetExplorerStringResources();
    const QString folder = u"/home/ann/NuoVault/Data/ann/"_s;
    const IndexFault damaged { IndexProblem::Damaged, folder + u"index.db"_s, u"database disk image is malformed"_s };
    EXPECT_EQ(AccountProblemLine(damaged), u"index.db is damaged: database disk image is malformed"_s);
    // For a missing index the fault's path is the folder, and the line names the folder's last
    // part, not index.db.
    EXPECT_EQ(AccountProblemLine({ IndexProblem::Missing, folder, {} }), u"ann is missing"_s);
    // A default fault means no problem and gives no line.
    EXPECT_EQ(AccountProblemLine({}), QString());

    // Three paragraphs split on blank lines: the failure with the folder, then the full index path
    // with the reason and a period, then the advice that names the folder.
    const QStringList told = AccountOpenFailureText(folder, damaged).split(u"\n\n"_s);
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told[0], u"Failed to open database: "_s + folder);
    EXPECT_EQ(told[1], folder + u"index.db is damaged: database disk image is malformed."_s);
    EXPECT_TRUE(told[2].startsWith(u"NuoVault leaves the file as it is."_s)) << told[2].toStdString();
    EXPECT_TRUE(told[2].contains(folder)) << told[2].toStdString();
    SetStringResources({});
}

// A sound index that cannot be used now is named by what stops it, with what to do; only a file that
// is damaged or gone gets the advice to put back a copy or create the account again, which would
// lose what is not synced yet from a sound one.
TEST_F(Accounts, OnlyADamagedOrMissingIndexIsToldToComeFromABackup)
{
    SetExplorerStringResources();
    const QString folder = u"/home/ann/NuoVault/Data/ann/"_s;
    const QString index = folder + u"index.db"_s;
    // Each problem's expected second paragraph, the start of its third, and whether that third
    // tells of a backup.
    const struct
    {
        IndexProblem problem;
        QString why;
        QString whatToDo; // the start of it
        bool backup;
    } cases[] = {
        { IndexProblem::DiskFull, index + u" cannot be used: no space left on the disk."_s,
            u"The file is sound, and NuoVault leaves it as it is. Free some space on the disk that holds "_s + folder,
            false },
        { IndexProblem::ReadOnlyDisk, index + u" cannot be used: the disk is read-only."_s,
            u"The file is sound, and NuoVault leaves it as it is. Mount the disk that holds "_s + folder + u" writable"_s,
            false },
        { IndexProblem::Unreadable, index + u" cannot be read: locked."_s, u"NuoVault leaves the file as it is. Once"_s,
            false },
        { IndexProblem::Damaged, index + u" is damaged: locked."_s, u"NuoVault leaves the file as it is. Put back"_s,
            true },
        { IndexProblem::NotADatabase, index + u" is not a database."_s, u"NuoVault leaves the file as it is. Put back"_s,
            true },
        { IndexProblem::Missing, index + u" is missing."_s, u"NuoVault leaves the file as it is. Put back"_s, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why.toStdString());
        // Every case passes the same detail, but only the unreadable and damaged texts show it;
        // the others give the reason in their own words.
        const QStringList told = AccountOpenFailureText(folder, { c.problem, index, u"locked"_s }).split(u"\n\n"_s);
        ASSERT_EQ(told.size(), 3);
        EXPECT_EQ(told[1], c.why);
        EXPECT_TRUE(told[2].startsWith(c.whatToDo)) << told[2].toStdString();
        // Backup advice and re-creation advice come together, and only for a damaged file, one
        // that is not a database, or a missing one.
        EXPECT_EQ(told[2].contains(u"backup"_s), c.backup) << told[2].toStdString();
        EXPECT_EQ(told[2].contains(u"create the account again"_s), c.backup) << told[2].toStdString();
    }
    SetStringResources({});
}

TEST_F(Accounts, ACreatedAccountIsListedAtOnceWithItsPasswordStoredEncrypted)
{
    AccountList list;
    // The account name serves as both folder name and user name, as the second entry shows; an
    // empty password is still accepted.
    ASSERT_TRUE(list.CreateAccount(u"bob@example.com"_s, u"s3cret"_s));
    ASSERT_TRUE(list.CreateAccount(u"Al Smith"_s, u""_s));
    ASSERT_EQ(list.Accounts().size(), 2);
    // Both accounts are listed as soon as they are created, with "Al Smith" before the other.
    EXPECT_EQ(list.Accounts()[0].userName, u"Al Smith"_s);
    EXPECT_EQ(list.Accounts()[1],
        (AccountInfo { GetAccountFolder(u"bob@example.com"_s), u"bob@example.com"_s, u"bob@example.com"_s, {} }));

    AccountDatabase database;
    ASSERT_TRUE(database.OpenFolder(list.Accounts()[1].folder));
    EXPECT_EQ(database.GetPassword(), u"s3cret"_s);
    // GetPassword gives back the clear text, while the stored form differs from it.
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
        // A document and a typed Sync-page login are written straight into the index before the
        // account is created again.
        ASSERT_TRUE(database.CreateDocumentShort(u"Kept"_s, u"Kept.ouz"_s, u"/Notes/"_s, {}, document));
        ASSERT_TRUE(database.SetTypedLogin(u"bob"_s, u"his"_s));
    }
    // The second creation under the same name leaves one account: the new password is stored, the
    // typed login is gone and the document is kept.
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
    // Taken after the list was made, so the accounts folder it creates is already counted.
    const QStringList before = HomeEntries();
    // Empty, dot names, paths that climb out, either kind of slash and an embedded NUL are each
    // refused.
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
