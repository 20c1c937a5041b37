#pragma once

#include "common/StringUtils.h"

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
    // The user name stored in the account's database, normally an e-mail address.
    QString userName;

    bool operator==(const AccountInfo&) const = default;
};

// Data/ in the home, created owner-only when missing.
QString GetAccountsFolder();
// The direct subfolders of the accounts folder, by name: the order is the same on every start.
StringArray GetAccountFolders();
// The accounts folder + the user name + '/'.
QString GetAccountFolder(const QString& userName);

// The accounts whose database opens, listed when constructed.
class AccountList final
{
public:
    AccountList();

    // Appends the accounts found; a folder whose database does not open is left out. Always true.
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
