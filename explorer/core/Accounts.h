#pragma once

#include "common/StringUtils.h"
#include "database/IndexFault.h"

#include <QList>
#include <QString>

// An account is a folder below Data/ in the home, named after its user name and holding that
// account's knowledge base.

struct AccountInfo
{
    // Full path, ending in '/'.
    QString folder;
    // The folder's own name.
    QString accountName;
    // The user name stored in the account's database, normally an e-mail address; empty when its
    // index cannot be used.
    QString userName;
    // Why the account's index cannot be used; none for an account that opens.
    IndexFault fault;

    bool operator==(const AccountInfo&) const = default;
};

// Data/ in the home, created owner-only when missing.
QString GetAccountsFolder();
// The direct subfolders of the accounts folder, by name: the order is the same on every start.
StringArray GetAccountFolders();
// The accounts folder + the user name + '/'.
QString GetAccountFolder(const QString& userName);

// The accounts, listed when constructed: every folder of Data/ that holds anything, each with the
// user name its index stores or, where the index cannot be used (missing, empty, damaged, no
// database), with why. An account is never left out for its index: that would offer to create it
// anew over its files. An empty folder holds no account.
class AccountList final
{
public:
    AccountList();

    // Appends the accounts found. Always true.
    bool Load();
    // Creates the account's folder and database and stores its user name and password (encrypted),
    // then lists the accounts afresh. A user name that would not name one folder inside Data/
    // (empty, "." or "..", or holding '/', '\' or a zero character) is refused and nothing is
    // written; any other text, an e-mail address above all, is used as typed. An existing account
    // of the name keeps its knowledge base and gets the new user name and password.
    bool CreateAccount(const QString& userName, const QString& password);

    const QList<AccountInfo>& Accounts() const { return accounts_; }

private:
    QList<AccountInfo> accounts_;
};

// What is wrong with the account's index, in a person's words, the file named by its name alone:
// the account list's line. Empty for an account that opens.
QString AccountProblemLine(const IndexFault& fault);
// What a person is told when the account cannot be opened: "Failed to open database: <folder>",
// why, the file named by its path, and what to do about it.
QString AccountOpenFailureText(const QString& folder, const IndexFault& fault);
