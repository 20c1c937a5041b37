#pragma once

#include <QString>

class AccountDatabase;

// An account folder's data goes only to, and comes only from, the knowledge base it belongs to:
// the one named by the login of its first sync. Decided right after the login, before anything is
// listed, fetched or sent, on the GUID the login names (kbGuid), which stays when the same base is
// reached again, also from another server address, and differs for another user's base:
// - a folder that keeps its base goes on only with that one (GUIDs compared without regard to
//   case);
// - a folder that keeps none (it never synced, or synced before folders kept their base) goes on
//   only when the login is as the user it is stored for (e-mail addresses compared without regard
//   to case), or when it is stored for no one; the base then becomes the folder's. A user name
//   typed on the Sync page is no evidence of whose the folder is: the stored one is.
// A login that goes on becomes the folder's own (AccountDatabase::KeepProvedLogin). The result is
// SyncExitSuccess; SyncExitOtherKnowledgeBase, logged with whose base the folder is, the folder
// left as it was; or SyncExitFailed when the folder's entries cannot be read or written (logged).
int TakeLoginBase(AccountDatabase& database, const QString& userName, const QString& password, const QString& kbGuid);
