/*
 * Keeps one NamedMutex in a static SingleInstance that the free functions reach. It also derives
 * the registry key that both programs share for one account folder.
 */
#include "common/SingleInstance.h"

#include "common/AppEnvironment.h"
#include "common/Md5.h"
#include "common/MessageText.h"
#include "common/Registry.h"

using namespace Qt::StringLiterals;

LockResult SingleInstance::Create(const QString& mutexName)
{
    const LockResult result = mutex_.TryAcquire(mutexName);
    if (result == LockResult::Failed) {
        // Only Failed is logged; HeldElsewhere is the normal answer when another instance runs.
        GetAppEnvironment()->WriteLog(
            FormatMessageText(u"Failed to create the named mutex %1: the runtime folder %2 cannot be used: %3"_s,
                mutexName, mutex_.Problem().folder, mutex_.Problem().reason));
    }
    return result;
}

bool SingleInstance::Close()
{
    if (!mutex_.IsHeld())
        return false;
    mutex_.Release();
    return true;
}

SingleInstance& GetSingleInstance()
{
    static SingleInstance instance;
    return instance;
}

LockResult TryCreateSingleInstance(const QString& mutexName)
{
    return GetSingleInstance().Create(mutexName);
}

bool ReleaseSingleInstance()
{
    return GetSingleInstance().Close();
}

QString GetDatabaseRegistryKey(const QString& databasePath)
{
    // Lowercasing and stripping quotes make "C:/Data" in quotes and c:/data give one key, built
    // from the MD5 of c:/data.
    QString path = databasePath.toLower();
    while (path.startsWith(u'"'))
        path.remove(0, 1);
    while (path.endsWith(u'"'))
        path.chop(1);
    return kAppRegistryKey.toString() + u"\\NuoPadDatabase_"_s + CalcStringMD5(path);
}
