// What the explorer puts on the sync program's command line is what the sync program reads, whatever
// the account folder holds; a document's GUID goes there only in its plain form.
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
        PassedCase { "FolderHoldingAnotherType", u"/home/u/My Notes /ObjectType=attachment/"_s, u"{5F2C-aa}"_s },
        PassedCase { "FolderHoldingAnotherPath", u"/home/u/Data/a /DatabasePath=/tmp/"_s, u"other_1"_s }),
    [](const testing::TestParamInfo<PassedCase>& info) { return std::string(info.param.name); });

} // namespace

TEST(SyncCommandLine, ADownloadCarriesOnlyAPlainGuid)
{
    const QString folder = u"/home/me/Data/Ann Smith/"_s;
    EXPECT_EQ(DocumentDownloadCommandLine(folder, u"{0A1B-c2_d3}"_s),
        StringArray(
            { u"/DatabasePath=/home/me/Data/Ann Smith/"_s, u"/ObjectGUID={0A1B-c2_d3}"_s, u"/ObjectType=document"_s }));
    // Each would reach the sync program as another option, another object or no GUID at all.
    for (const QString& guid : { QString(), u"a /ObjectType=folder"_s, u"a/b"_s, u"a@b"_s, u"a:b"_s, u"%61"_s,
             u"a\nb"_s, u"a\"b"_s, QString(129, u'a') })
        EXPECT_TRUE(DocumentDownloadCommandLine(folder, guid).isEmpty()) << guid.toStdString();
}
