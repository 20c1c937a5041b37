#include "explorer/core/Accounts.h"

#include "common/AppEnvironment.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/PathUtils.h"
#include "common/Translator.h"
#include "database/AccountDatabase.h"
#include "explorer/core/ExplorerStrings.h"
#include "platform/AppPaths.h"


#include <algorithm>

using namespace Qt::StringLiterals;

QString GetAccountsFolder()
{
    const QString folder = GetAppFolder() + kAccountsFolderName.toString();
    // Owner-only, as the home is: a folder others could write to is refused at the next start.
    QString reason;
    MakePrivateFolderPath(folder, reason);
    return folder;
}

StringArray GetAccountFolders()
{
    StringArray folders = EnumFolders(GetAccountsFolder(), 0);
    std::sort(folders.begin(), folders.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return folders;
}

QString GetAccountFolder(const QString& userName)
{
    return GetAccountsFolder() + userName + u'/';
}

AccountList::AccountList()
{
    Load();
}

bool AccountList::Load()
{
    for (QString folder : GetAccountFolders()) {
        if (IsEmptyFolder(folder))
            continue;
        AppendTrailingBackslash(folder);
        AccountDatabase database;
        if (database.OpenFolder(folder))
            accounts_.append({ folder, ExtractFolderName(folder), database.GetUserName(), {} });
        else
            accounts_.append({ folder, ExtractFolderName(folder), {}, database.Fault() });
        database.Close();
    }
    return true;
}

bool AccountList::CreateAccount(const QString& userName, const QString& password)
{
    if (!IsPlainFileName(userName)) {
        GetAppEnvironment()->WriteLog(FormatMessageText(u"Invalid account user name: %1"_s, userName));
        return false;
    }
    AccountDatabase database;
    if (!database.CreateFolder(GetAccountFolder(userName)))
        return false;
    // A password that cannot be stored would leave an account that can never sync. What was typed
    // on the Sync page of an account made again gives way to what was given here.
    const bool stored = database.SetUserName(userName) && database.SetPassword(password) && database.ClearTypedLogin();
    database.Close();
    if (!stored)
        return false;
    accounts_.clear();
    Load();
    return true;
}

namespace {

QString ProblemText(const IndexFault& fault, const QString& file)
{
    if (fault.problem == IndexProblem::None)
        return {};
    return FormatMessageText(GetTranslatedText(IndexProblemPattern(fault.problem)), file, fault.detail);
}

} // namespace

QString AccountProblemLine(const IndexFault& fault)
{
    // The account folder itself, when that is what is missing.
    return ProblemText(fault, ExtractFolderName(fault.path));
}

namespace {

// A copy from a backup, or the account made again, mends only a file that is damaged or gone; for
// a sound file either would lose the changes not yet synced.
StringId WhatToDoId(IndexProblem problem)
{
    switch (problem) {
    case IndexProblem::DiskFull:
        return IdsIndexOnFullDisk;
    case IndexProblem::ReadOnlyDisk:
        return IdsIndexOnReadOnlyDisk;
    case IndexProblem::Unreadable:
        return IdsIndexNotReadNow;
    default:
        return IdsIndexLeftAsItIs;
    }
}

} // namespace

QString AccountOpenFailureText(const QString& folder, const IndexFault& fault)
{
    QStringList paragraphs { FormatMessageText(IdsFailedToOpenDatabase, folder) };
    if (fault.problem != IndexProblem::None)
        paragraphs << ProblemText(fault, fault.path) + u'.' << FormatMessageText(WhatToDoId(fault.problem), folder);
    return paragraphs.join(u"\n\n"_s);
}
