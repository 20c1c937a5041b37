#include "common/Registry.h"
#include "explorer/core/SyncState.h"
#include "platform/NamedMutex.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

bool SyncingFlag()
{
    return GetRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Syncing"_s, false);
}

TEST(SyncState, ASyncRunsOnlyWhileTheFlagIsSetAndTheProgramHoldsItsMutex)
{
    EXPECT_FALSE(IsSyncRunning());

    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Syncing"_s, true));
    {
        // The sync program's own lock, held as another process holds it.
        NamedMutex syncProgram;
        ASSERT_EQ(syncProgram.TryAcquire(u"Tidewell"_s), NamedMutex::Result::Acquired);
        EXPECT_TRUE(IsSyncRunning());
        EXPECT_TRUE(SyncingFlag());
    }
    // The program ended without clearing its flag: the flag is stale and is cleared.
    EXPECT_FALSE(IsSyncRunning());
    EXPECT_FALSE(SyncingFlag());
    NamedMutex next;
    EXPECT_EQ(next.TryAcquire(u"Tidewell"_s), NamedMutex::Result::Acquired) << "the probe let the mutex go";
}

} // namespace
