/*
 * Checks the process-wide single-instance lock against a separate SingleInstance object in the
 * same program, both competing for one named lock. A refused Create leaves the holder's lock in
 * place, and a release lets the other side acquire it. The second half checks
 * GetDatabaseRegistryKey, which builds a registry key ending in a digest of the path.
 */
#include "common/Registry.h"
#include "common/SingleInstance.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Whether another process holds the mutex is the named mutex's own test; here the instance's
// answers within one program.
TEST(SingleInstance, SecondCreateIsRefusedWhileHeld)
{
    SingleInstance other;
    ASSERT_EQ(TryCreateSingleInstance(u"Tidewell"_s), LockResult::Acquired);
    EXPECT_EQ(other.Create(u"Tidewell"_s), LockResult::HeldElsewhere);
    // After a refused Create the object holds nothing, so Close reports failure.
    EXPECT_FALSE(other.Close());
    // The refused attempt leaves the holder's mutex in place.
    EXPECT_EQ(other.Create(u"Tidewell"_s), LockResult::HeldElsewhere);
    EXPECT_TRUE(ReleaseSingleInstance());
    // The second release fails, so ReleaseSingleInstance reports whether a lock was held.
    EXPECT_FALSE(ReleaseSingleInstance());
    EXPECT_EQ(other.Create(u"Tidewell"_s), LockResult::Acquired);
    EXPECT_TRUE(other.Close());
}

TEST(SingleInstance, ProbeByCreateAndCloseLeavesNoMutex)
{
    ASSERT_EQ(TryCreateSingleInstance(u"Probe"_s), LockResult::Acquired);
    ASSERT_TRUE(ReleaseSingleInstance());
    SingleInstance syncProgram;
    // Acquired shows that the earlier release removed the lock rather than keeping it open.
    EXPECT_EQ(syncProgram.Create(u"Probe"_s), LockResult::Acquired);
}

struct KeyCase
{
    QString path;
    QString expected;
};

class DatabaseRegistryKeyTest : public testing::TestWithParam<KeyCase>
{
};

TEST_P(DatabaseRegistryKeyTest, NamesTheKey)
{
    EXPECT_EQ(GetDatabaseRegistryKey(GetParam().path), GetParam().expected);
}

// The digests were taken with hashlib over the lower-cased path's UTF-16LE bytes.
const QString kFolderKey = u"Software\\Korvane\\NuoVault\\NuoPadDatabase_2891234fc65af5139024f38d1b152086"_s;

// Surrounding double quotes are dropped, even two at the start with one at the end, and letter
// case is ignored, so the first three paths share one key. Dropping the trailing slash changes the
// digest. An empty or quote-only path leaves nothing after the underscore.
INSTANTIATE_TEST_SUITE_P(Paths, DatabaseRegistryKeyTest,
    testing::Values(KeyCase { u"/home/u/.local/share/NuoVault/Data/alice/"_s, kFolderKey },
        KeyCase { u"\"/HOME/U/.LOCAL/SHARE/NUOVAULT/DATA/ALICE/\""_s, kFolderKey },
        KeyCase { u"\"\"/home/u/.local/share/nuovault/data/alice/\""_s, kFolderKey },
        KeyCase { u"/home/u/.local/share/nuovault/data/alice"_s,
            u"Software\\Korvane\\NuoVault\\NuoPadDatabase_6a3169559f5e261ee313356429a0521c"_s },
        KeyCase { u""_s, u"Software\\Korvane\\NuoVault\\NuoPadDatabase_"_s },
        KeyCase { u"\"\""_s, u"Software\\Korvane\\NuoVault\\NuoPadDatabase_"_s }));

TEST(DatabaseRegistryKey, InnerQuotesStay)
{
    // Only the outer quotes go. A quote inside the path stays part of it, though letter case still
    // does not count.
    EXPECT_NE(GetDatabaseRegistryKey(u"\"/a\"b/\""_s), GetDatabaseRegistryKey(u"/ab/"_s));
    EXPECT_EQ(GetDatabaseRegistryKey(u"\"/a\"b/\""_s), GetDatabaseRegistryKey(u"/A\"B/"_s));
}

} // namespace
