#pragma once

#include <QString>

// The one rule by which the programs trust a folder with what they keep (the home, its Data/ folder,
// an account folder, the runtime folder): only this user may control it. Another user who could
// write to it, or put a link or a folder of their own in its place, could make the programs read
// their settings and write the log, the locks and the accounts' data where they choose.

// A folder that cannot be used, why, and what the person can do about it (empty when there is
// nothing simple to say), in words a person can act on.
struct FolderProblem
{
    QString folder;
    QString reason;
    QString fix;
};

// True for a real folder (no link in its place) of this user's own that no other user can write
// to, neither through its group nor as anyone. Otherwise false with the reason.
bool IsPrivateFolder(const QString& folder, QString& reason);

// The same rule for a folder the person may have moved elsewhere and linked back (the home, Data/,
// an account folder): a private folder, or a symbolic link of this user's (or root's) that leads,
// through links of theirs only, to one. The checks apply to where the links lead. Otherwise false
// with the reason and the fix: the command that makes the folder private when its mode is what is
// wrong, else setting NUOVAULT_HOME to a folder that is.
bool IsPrivateDataFolder(const QString& folder, FolderProblem& problem);
// The same, but true when nothing at all is at the path (not even a link to nowhere): a folder
// not made yet is refused by none, and opening it says that it is missing.
bool IsPrivateDataFolderWhenThere(const QString& folder, FolderProblem& problem);

// Makes the folder with mode 0700 whatever the umask when nothing is there; true also when
// something is (which IsPrivateFolder may then judge). False with the reason when it cannot be made.
bool CreatePrivateFolder(const QString& folder, QString& reason);

// Makes each missing folder of the path, its parents included, with mode 0700 whatever the umask;
// folders already there are left as they are. False with the reason when one cannot be made.
bool MakePrivateFolderPath(const QString& folder, QString& reason);
