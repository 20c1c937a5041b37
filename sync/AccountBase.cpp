/*
 * Decides whether a login may sync into an account folder by comparing the knowledge base and user
 * name the folder records with the login's. A folder naming another base, or recording only
 * another user's name, gives SyncExitOtherKnowledgeBase; failing to read or store the record gives
 * SyncExitFailed. Only a login passing both checks is stored through KeepProvedLogin.
 */
#include "sync/AccountBase.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "database/AccountDatabase.h"
#include "sync/ServerSession.h"

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

} // namespace

int TakeLoginBase(AccountDatabase& database, const QString& userName, const QString& password, const QString& kbGuid)
{
    QString ownGuid;
    QString ownUserName;
    if (!database.GetOwnBase(ownGuid, ownUserName)) {
        WriteLog(u"Cannot read which knowledge base the account folder belongs to: nothing synced"_s);
        return SyncExitFailed;
    }
    // GUIDs match case-insensitively; an empty ownGuid skips this check.
    if (!ownGuid.isEmpty() && ownGuid.compare(kbGuid, Qt::CaseInsensitive) != 0) {
        WriteLog(FormatMessageText(u"Not synced: the login of %1 names the knowledge base %2, and this account folder "
                                   u"belongs to the knowledge base %3. Nothing was sent or fetched."_s,
            userName, kbGuid, ownGuid));
        return SyncExitOtherKnowledgeBase;
    }
    // With no recorded base only the user name can tell, also case-insensitively; a folder
    // recording neither passes.
    if (ownGuid.isEmpty() && !ownUserName.isEmpty() && ownUserName.compare(userName, Qt::CaseInsensitive) != 0) {
        WriteLog(FormatMessageText(u"Not synced: this account folder belongs to %1, and the login of %2 may name "
                                   u"another knowledge base. Nothing was sent or fetched."_s,
            ownUserName, userName));
        return SyncExitOtherKnowledgeBase;
    }
    if (!database.KeepProvedLogin(kbGuid, userName, password)) {
        WriteLog(u"Cannot store which knowledge base the account folder belongs to: nothing synced"_s);
        return SyncExitFailed;
    }
    return SyncExitSuccess;
}
