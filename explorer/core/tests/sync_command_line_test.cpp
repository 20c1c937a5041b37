// What the explorer puts on the sync program's command line is what the sync program reads, whatever
// the account folder and the document's GUID hold.
#include "explorer/core/SyncCommandLine.h"
#include "sync/SyncStartup.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct PassedCase
{
    QString folder;
    QString guid;
};

class SyncCommandLineTest : public testing::TestWithParam<PassedCase>
{
};

TEST_P(SyncCommandLineTest, TheSyncProgramReadsWhatTheExplorerPassed)
{
    const StringArray fullSync = ParseSyncArguments(FullSyncCommandLine(GetParam().folder));
    EXPECT_EQ(GetValueByName(fullSync, u"DatabasePath"_s), GetParam().folder);
    EXPECT_TRUE(GetValueByName(fullSync, u"ObjectGUID"_s).isEmpty());

    const StringArray download = ParseSyncArguments(DocumentDownloadCommandLine(GetParam().folder, GetParam().guid));
    EXPECT_EQ(GetValueByName(download, u"DatabasePath"_s), GetParam().folder);
    EXPECT_EQ(GetValueByName(download, u"ObjectGUID"_s), GetParam().guid);
    EXPECT_EQ(GetValueByName(download, u"ObjectType"_s), u"document"_s);
}

INSTANTIATE_TEST_SUITE_P(Values, SyncCommandLineTest,
    testing::Values(PassedCase { u"/home/u/.local/share/NuoVault/Data/u/"_s, u"5f2c-aa"_s },
        PassedCase { u"/home/u/My Notes /Data/u/"_s, u"a-route /ObjectType=attachment"_s },
        PassedCase { u"/home/u/Data/a /DatabasePath=/tmp/"_s, u" /ObjectGUID=other "_s }));

} // namespace
