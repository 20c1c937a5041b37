#include "common/Registry.h"
#include "explorer/core/ExplorerStrings.h"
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

TEST(SyncState, StopSyncAsksTheProgramToStop)
{
    ASSERT_TRUE(RequestSyncCancel());
    EXPECT_TRUE(GetRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, false));
}

TEST(SyncState, SyncNowIsEnabledWithCredentialsAndNoSyncItsCaptionChangesOnlyOutOfStep)
{
    const struct
    {
        bool credentials, running, wasEnabled;
        SyncNowButtonState expected;
    } cases[] = {
        { true, false, true, { true, 0 } },
        { true, false, false, { true, IdsSyncNow } },
        { true, true, true, { false, IdsSyncProcessIsRunning } },
        // A sync that starts while the button was already disabled leaves its caption alone.
        { true, true, false, { false, 0 } },
        { false, false, true, { false, 0 } },
        { false, false, false, { false, IdsSyncNow } },
        { false, true, true, { false, IdsSyncProcessIsRunning } },
        { false, true, false, { false, 0 } },
    };
    for (const auto& item : cases) {
        EXPECT_EQ(UpdateSyncNowButton(item.credentials, item.running, item.wasEnabled), item.expected)
            << item.credentials << item.running << item.wasEnabled;
    }
}

} // namespace
