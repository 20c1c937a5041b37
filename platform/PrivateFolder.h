#pragma once

#include <QString>

// The one rule by which the programs trust a folder with what they keep (the home, its Data/ folder,
// the runtime folder): only this user may control it. Another user who could write to it, or put
// a link or a folder of their own in its place, could make the programs read their settings and
// write the log, the locks and the accounts' data where they choose.

// A folder that cannot be used, and why, in words a person can act on.
struct FolderProblem
{
    QString folder;
    QString reason;
};

// True for a real folder (no link in its place) of this user's own that no other user can write
// to, neither through its group nor as anyone. Otherwise false with the reason.
bool IsPrivateFolder(const QString& folder, QString& reason);

// Makes the folder with mode 0700 whatever the umask when nothing is there; true also when
// something is (which IsPrivateFolder may then judge). False with the reason when it cannot be made.
bool CreatePrivateFolder(const QString& folder, QString& reason);

// Makes each missing folder of the path, its parents included, with mode 0700 whatever the umask;
// folders already there are left as they are. False with the reason when one cannot be made.
bool MakePrivateFolderPath(const QString& folder, QString& reason);
