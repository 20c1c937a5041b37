#include "sync/SyncCancel.h"

#include "common/Registry.h"
#include "platform/TerminationRequest.h"

using namespace Qt::StringLiterals;

bool IsSyncCanceled()
{
    // A signal that ends the program stops the sync as "Stop Sync" does.
    return TerminationRequest::Signal() != 0
        || GetRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, false);
}
