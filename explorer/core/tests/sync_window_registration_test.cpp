/*
 * Checks the registry values that tie the sync window to an account, and the handle published for
 * the sync UI. A SyncWindowRegistration writes the account folder and the named handle value under
 * the account's key. Its destructor removes the handle value but leaves the folder. The published
 * UI handle is written as an 8-byte little-endian number under the app key.
 */
#include "common/Registry.h"
#include "common/SingleInstance.h"
#include "explorer/core/SyncWindowRegistration.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kFolder = u"/home/ann/.local/share/NuoVault/Data/ann@example.com/"_s;

QString AccountValue(const QString& name)
{
    // "(none)" is returned for a missing value, telling it apart from an empty one.
    return GetRegString(RegRoot::CurrentUser, GetDatabaseRegistryKey(kFolder), name, u"(none)"_s);
}

TEST(SyncWindowRegistration, TheHandleStaysRegisteredWhileTheObjectLivesAndTheFolderAfterwards)
{
    {
        SyncWindowRegistration registration;
        EXPECT_FALSE(registration.Unregister()) << "nothing registered yet";
        // The largest 32-bit signed value, stored as decimal text.
        ASSERT_TRUE(registration.Register(kFolder, 2147483647u, u"SyncDetails"_s));
        EXPECT_EQ(AccountValue(u"DatabasePath"_s), kFolder);
        EXPECT_EQ(AccountValue(u"SyncDetails"_s), u"2147483647"_s);
    }
    // Ending the object's scope removed the handle value; the DatabasePath written with it stays.
    EXPECT_EQ(AccountValue(u"SyncDetails"_s), u"(none)"_s);
    EXPECT_EQ(AccountValue(u"DatabasePath"_s), kFolder);

    SyncWindowRegistration registration;
    ASSERT_TRUE(registration.Register(kFolder, 42, u"SyncDetails"_s));
    ASSERT_TRUE(registration.Unregister());
    // Unregister returns true only when there was a value to remove.
    EXPECT_FALSE(registration.Unregister()) << "the value is gone already";
}

TEST(PublishSyncUiWindow, WritesTheHandleAsA64BitNumber)
{
    ASSERT_TRUE(PublishSyncUiWindow(123456));
    QByteArray data;
    // Allows up to 16 bytes, so a wider value would show up in the size check below.
    ASSERT_TRUE(ReadRegValue(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"NuoPadSyncUI_HWND"_s, data, 16));
    ASSERT_EQ(data.size(), 8);
    EXPECT_EQ(qFromLittleEndian<qint64>(data.constData()), 123456);
}

} // namespace
