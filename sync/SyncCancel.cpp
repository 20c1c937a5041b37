#include "sync/SyncCancel.h"

#include "common/Registry.h"

using namespace Qt::StringLiterals;

bool IsSyncCanceled()
{
    return GetRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, false);
}
