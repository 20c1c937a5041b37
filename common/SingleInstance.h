#pragma once

#include "platform/NamedMutex.h"

#include <QString>

// The named mutex by which the sync program runs once at a time and the explorer learns whether
// it runs.
class SingleInstance final
{
public:
    // Acquired when the mutex is held now; HeldElsewhere when another process holds it; Failed when
    // it cannot be made at all, as when the runtime folder cannot be used (logged with the folder
    // and why): counting that as no other instance running would let two sync programs write one
    // account at once.
    LockResult Create(const QString& mutexName);
    // False when no mutex was held.
    bool Close();

private:
    NamedMutex mutex_;
};

// The program's one instance, released at exit.
SingleInstance& GetSingleInstance();
LockResult TryCreateSingleInstance(const QString& mutexName);
bool ReleaseSingleInstance();

// The registry key under which both programs meet for one account folder. Letter case and
// surrounding double quotes of the path do not change it; a trailing '/' does.
QString GetDatabaseRegistryKey(const QString& databasePath);
