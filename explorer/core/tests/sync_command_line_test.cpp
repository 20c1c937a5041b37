// What the explorer puts on the sync program's command line is what the sync program reads, whatever
// the account folder and the document's GUID hold.
#include "explorer/core/SyncCommandLine.h"
#include "sync/SyncStartup.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

struct PassedCase
{
    const char* name;
    QString folder;
    QString guid;
};

// Cases show by name in test lists.
void PrintTo(const PassedCase& value, std::ostream* out)
{
    *out << value.name;
}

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
    testing::Values(PassedCase { "Plain", u"/home/u/.local/share/NuoVault/Data/u/"_s, u"5f2c-aa"_s },
        PassedCase { "GuidHoldingAnotherType", u"/home/u/My Notes /Data/u/"_s, u"a-route /ObjectType=attachment"_s },
        PassedCase { "FolderHoldingAnotherPath", u"/home/u/Data/a /DatabasePath=/tmp/"_s, u" /ObjectGUID=other "_s }),
    [](const testing::TestParamInfo<PassedCase>& info) { return std::string(info.param.name); });

} // namespace
