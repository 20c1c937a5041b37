/*
 * Writes and removes window handles in the registry for the sync program. A registration remembers
 * its folder and value name, so Unregister, also run by the destructor, deletes what Register
 * wrote.
 */
#include "explorer/core/SyncWindowRegistration.h"

#include "common/Registry.h"
#include "common/SingleInstance.h"

using namespace Qt::StringLiterals;

SyncWindowRegistration::~SyncWindowRegistration()
{
    Unregister();
}

bool SyncWindowRegistration::Register(const QString& accountFolder, WindowHandle window, const QString& valueName)
{
    accountFolder_ = accountFolder;
    valueName_ = valueName;
    const QString key = GetDatabaseRegistryKey(accountFolder);
    // The handle is cut to 32 bits and sign-extended before being written, so one with the top bit
    // set is written as negative text.
    return WriteRegString(RegRoot::CurrentUser, key, u"DatabasePath"_s, accountFolder)
        && WriteRegString(RegRoot::CurrentUser, key, valueName, QString::number(qint64(qint32(window))));
}

bool SyncWindowRegistration::Unregister()
{
    // An empty value name means Register never ran, so the destructor then does nothing.
    if (valueName_.isEmpty())
        return false;
    const QString key = GetDatabaseRegistryKey(accountFolder_);
    return RegKeyExists(RegRoot::CurrentUser, key) && DeleteRegValue(RegRoot::CurrentUser, key, valueName_);
}

bool PublishSyncUiWindow(WindowHandle window)
{
    return WriteRegQword(
        RegRoot::CurrentUser, kAppRegistryKey.toString(), u"NuoPadSyncUI_HWND"_s, quint64(qint64(qint32(window))));
}
