#pragma once

#include <QString>

#include <functional>

class AccountDatabase;
class KbServer;
class SyncEvents;

// The sync program's exit codes: the only result the explorer reads directly.
enum SyncExitCode : int
{
    SyncExitSuccess = 0,
    // Another sync program holds the mutex or the account folder.
    SyncExitAlreadyRunning = -1,
    // No account folder on the command line, its index cannot be opened (missing, empty, not a
    // file, not a database, unreadable), or the home cannot be written (each logged or reported) or
    // is not this user's alone (said on standard error).
    SyncExitNoDatabase = -2,
    // The mutex cannot be made: the runtime folder cannot be used (logged with the folder and why).
    SyncExitRuntimeFolderUnusable = -3,
    // The accounts server cannot be reached, or the login failed for another reason than 301.
    SyncExitLoginFailed = -4,
    // No stored user name or password, or the login refused them (fault 301).
    SyncExitCredentialsRefused = -5,
    // The login named no knowledge-base server.
    SyncExitNoKbServer = -6,
    // The knowledge-base server cannot be reached.
    SyncExitKbServerUnreachable = -7,
    // The login named another knowledge base than the account folder's own (sync/AccountBase.h):
    // nothing was listed, fetched or sent.
    SyncExitOtherKnowledgeBase = -8,
    // An object kind failed, or a single download failed.
    SyncExitFailed = -9,
    // The user stopped the sync after one of the first five kinds.
    SyncExitCanceled = -10,
    // The account's index is damaged: found when it was opened, or met by a statement during the run
    // (logged, naming the file and what was found). It outweighs any other end of the run.
    SyncExitIndexDamaged = -11,
    // A write met a full disk, at the index's opening or during the run: nothing more was fetched
    // that could not be stored, and the log's last line says so. Damage to the index outweighs it.
    // -21 also ends a run whose home is on a read-only disk.
    SyncExitDiskFull = -20,
    // The same for a disk mounted read-only.
    SyncExitDiskReadOnly = -21,
    // Every kind went through, but one stopped at the most objects a run gathers: the next sync
    // goes on from there.
    SyncExitMoreToSync = 1,
};

// The login fault by which the accounts server refuses the user name or password.
inline constexpr int kLoginRefusedFault = 301;

// The work of a run once both servers are connected (a full sync or one download); it returns
// the exit code. Its own data travels inside the callable.
using SyncCallback = std::function<int(SyncEvents& events, KbServer& server, AccountDatabase& database)>;

// Logs in to the accounts server named by the settings, connects to the knowledge-base server the
// login names, runs the callback there, and logs out again, after "Stop Sync" too; not when the
// knowledge-base server stopped answering during the run. A login that names another knowledge
// base than the account folder's goes no further than the logout (TakeLoginBase). Each failure of
// the frame has its exit code and log line; the callback's result is passed through unchanged.
// The password is the plain one, as the account database decrypts it.
int RunWithAccountsServer(SyncEvents& events, AccountDatabase& database, const QString& userName,
    const QString& password, const SyncCallback& callback);
