#include "sync/SyncStartup.h"

#include "common/AppEnvironment.h"
#include "common/DiskProblem.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/Registry.h"
#include "common/SingleInstance.h"
#include "common/Translator.h"
#include "database/AccountDatabase.h"
#include "platform/AppPaths.h"
#include "platform/FolderLock.h"
#include "platform/TerminationRequest.h"
#include "sync/ServerSession.h"
#include "sync/SingleDownload.h"
#include "sync/SyncEngine.h"
#include "sync/SyncEvents.h"
#include "sync/SyncMessageNames.h"
#include "sync/UnfinishedFileMoves.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void WriteSyncFlag(const QString& name, bool value)
{
    WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), name, value);
}

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

int DiskExitCode(DiskProblem problem)
{
    return problem == DiskProblem::ReadOnly ? SyncExitDiskReadOnly : SyncExitDiskFull;
}

// A run that met a full or read-only disk ends saying so, in its code and its last line: what it
// could not store is fetched by the next sync, once the disk takes writes again. Damage to the
// index and a stop asked for keep their own ends.
int WithDiskProblem(int result)
{
    const DiskProblem problem = DiskProblemMet();
    if (problem == DiskProblem::None || result == SyncExitIndexDamaged || result == SyncExitCanceled)
        return result;
    WriteLog(FormatMessageText(
        u"Sync stopped: %1; %2, then sync again."_s, DiskProblemText(problem), DiskProblemFix(problem)));
    return DiskExitCode(problem);
}

// The run proper, with the database open; the callback's exit code.
int RunSync(SyncEvents& events, AccountDatabase& database, const StringArray& items)
{
    ObjectDownloadRequest request;
    request.guid = GetValueByName(items, u"ObjectGUID"_s);
    request.type = GetValueByName(items, u"ObjectType"_s);
    const bool singleDownload = !request.guid.isEmpty() && !request.type.isEmpty();
    // A full sync is what the person asks for with what they typed on the Sync page; a document
    // opened asks for no login of its own, and takes the folder's.
    QString userName;
    QString password;
    if (singleDownload) {
        userName = database.GetUserName();
        password = database.GetPassword();
    } else {
        database.GetNextLogin(userName, password);
    }
    if (database.Fault().problem != IndexProblem::None)
        return SyncExitIndexDamaged;
    if (userName.isEmpty() || password.isEmpty()) {
        WriteLog(u"No user name or password is stored for this account: enter them on the Sync page"_s);
        return SyncExitCredentialsRefused;
    }

    WriteSyncFlag(u"Syncing"_s, true);
    SyncCallback callback;
    if (singleDownload) {
        callback = [&request](SyncEvents& events, KbServer& server, AccountDatabase& database) {
            return DownloadOneObject(events, server, database, request);
        };
    } else {
        const bool downloadAll = database.GetDownloadAll();
        callback = [downloadAll](SyncEvents& events, KbServer& server, AccountDatabase& database) {
            const int result = SyncAll(events, server, database, downloadAll);
            // Stopped by a signal, the run has not been through, even when it stopped in the last kind.
            const bool through = result == SyncExitSuccess || result == SyncExitMoreToSync;
            return through && TerminationRequest::Signal() != 0 ? SyncExitCanceled : result;
        };
    }
    int result = RunWithAccountsServer(events, database, userName, password, callback);
    // Damage met on the way has failed its object or kind already, and stopped the run: what is
    // left to do is put right in the file first.
    if (database.Fault().problem != IndexProblem::None)
        result = SyncExitIndexDamaged;
    if (const int signal = TerminationRequest::Signal(); signal != 0)
        WriteLog(FormatMessageText(u"Stopped by signal %1"_s, QString::number(signal)));
    else if (result == SyncExitCanceled)
        WriteLog(u"Sync canceled"_s);
    else
        result = WithDiskProblem(result);
    events.EndSync(result == SyncExitSuccess);
    ResetSyncFlags();
    return result;
}

} // namespace

StringArray ParseSyncArguments(const StringArray& arguments)
{
    StringArray items;
    for (const QString& argument : arguments) {
        if (argument.startsWith(u'/'))
            items.append(argument.mid(1));
    }
    return items;
}

void ResetSyncFlags()
{
    WriteSyncFlag(u"Syncing"_s, false);
    WriteSyncFlag(u"Canceled"_s, false);
}

int RunSyncProgram(const StringArray& arguments, SyncEvents& events)
{
    // The note of a disk problem belongs to one run.
    ForgetDiskProblem();
    const StringArray items = ParseSyncArguments(arguments);
    const QString databasePath = GetValueByName(items, u"DatabasePath"_s);
    // A home another user could have put in place, or could change, holds settings, a registry and a
    // log that are not this user's: nothing in it is read or written, not even the log, and so the
    // reason goes to standard error.
    FolderProblem refused;
    if (!IsHomePrivate(refused)) {
        std::fputs(qPrintable(FormatMessageText(u"Tidewell: the NuoVault folder %1 cannot be used: %2. %3\n"_s,
                       refused.folder, refused.reason, refused.fix)),
            stderr);
        return SyncExitNoDatabase;
    }
    // Without the home there is no log, no flag and no lock in it, and the account inside cannot be
    // written either: the explorer hears why, as the log cannot say it.
    QString reason;
    if (!CanWriteFolder(GetAppFolder(), reason)) {
        events.SetDatabasePath(databasePath);
        WriteLog(FormatMessageText(u"Cannot write to the NuoVault folder %1: %2"_s, GetAppFolder(), reason));
        return DiskProblemAt(GetAppFolder()) == DiskProblem::ReadOnly ? SyncExitDiskReadOnly : SyncExitNoDatabase;
    }
    switch (TryCreateSingleInstance(kSyncProgramMutexName.toString())) {
    case LockResult::Acquired:
        break;
    case LockResult::HeldElsewhere:
        WriteLog(u"Sync not started: another sync is running"_s);
        return SyncExitAlreadyRunning;
    case LockResult::Failed:
        return SyncExitRuntimeFolderUnusable;
    }
    // The mutex lives in the runtime folder, which the environment chooses, so a run holds the
    // account folder itself as well: a run on the account started from another environment meets
    // that lock. A folder that cannot be opened to lock does not open as an account either, which
    // the database open says.
    static FolderLock accountLock;
    if (!databasePath.isEmpty() && accountLock.TryAcquire(databasePath) == FolderLock::Result::HeldElsewhere) {
        WriteLog(FormatMessageText(u"Sync not started: another sync is running on %1"_s, databasePath));
        return SyncExitAlreadyRunning;
    }
    // A "Stop Sync" left from an earlier run must not stop this one.
    ResetSyncFlags();
    LoadTranslations(u"NuoVault"_s);

    if (databasePath.isEmpty()) {
        WriteLog(u"Sync not started: no account folder was given (/DatabasePath=)"_s);
        return SyncExitNoDatabase;
    }

    events.SetDatabasePath(databasePath);
    events.FindWindows();
    events.BroadcastSyncMessage(kSyncBeginMessage, 0, 0);

    // The account folder follows the home's rule: it may be linked elsewhere, but only to a folder
    // that is the user's alone.
    if (FolderProblem refused; !IsPrivateDataFolderWhenThere(databasePath, refused)) {
        WriteLog(FormatMessageText(u"Sync not started: the account folder %1 cannot be used: %2. %3"_s, refused.folder,
            refused.reason, refused.fix));
        return SyncExitNoDatabase;
    }
    AccountDatabase database;
    if (!database.OpenFolder(databasePath)) {
        // After the line that says why.
        WriteLog(FormatMessageText(u"Failed to open database: %1"_s, databasePath));
        database.Close();
        switch (database.Fault().problem) {
        case IndexProblem::Damaged:
            return SyncExitIndexDamaged;
        case IndexProblem::DiskFull:
            return SyncExitDiskFull;
        case IndexProblem::ReadOnlyDisk:
            return SyncExitDiskReadOnly;
        default:
            return SyncExitNoDatabase;
        }
    }
    // Before anything is fetched or written, the files of an object a killed run left half stored
    // are put where its rows say.
    if (!SettleUnfinishedFileMoves(database)) {
        database.Close();
        return WithDiskProblem(SyncExitFailed);
    }
    const int result = RunSync(events, database, items);
    database.Close();
    return result;
}
