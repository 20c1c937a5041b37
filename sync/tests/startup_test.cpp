// The sync program's command line: the items its options give, in one text or as an argument vector.
#include "sync/SyncStartup.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

struct ParseCase
{
    const char* name;
    QString commandLine;
    StringArray items;
};

// Cases show by name in test lists.
void PrintTo(const ParseCase& value, std::ostream* out)
{
    *out << value.name;
}

class ParseSyncCommandLineTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseSyncCommandLineTest, SplitsAtBlankSlash)
{
    EXPECT_EQ(ParseSyncCommandLine(GetParam().commandLine), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(Items, ParseSyncCommandLineTest,
    testing::Values(ParseCase { "Empty", u""_s, { u" "_s } },
        ParseCase { "FullSync", u"/DatabasePath=/home/a/Data/u/"_s, { u"DatabasePath=/home/a/Data/u/"_s } },
        ParseCase { "SingleObject", u"/DatabasePath=/home/a/Data/u/ /ObjectGUID=g1 /ObjectType=document"_s,
            { u"DatabasePath=/home/a/Data/u/"_s, u"ObjectGUID=g1"_s, u"ObjectType=document"_s } },
        // Items are kept as they come: blanks inside and at the end stay.
        ParseCase {
            "Untrimmed", u"/DatabasePath=/My Notes/u/  /X=1 "_s, { u"DatabasePath=/My Notes/u/ "_s, u"X=1 "_s } },
        // The text before the first option stays an item of its own, behind the inserted blank.
        ParseCase { "NoLeadingSlash", u"DatabasePath=/a/ /X=1"_s, { u" DatabasePath=/a/"_s, u"X=1"_s } },
        // A value holding " /" is cut there.
        ParseCase { "BlankSlashInValue", u"/DatabasePath=/a /b/"_s, { u"DatabasePath=/a"_s, u"b/"_s } }),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ParseSyncArgumentsTest, ArgumentVectorGivesTheItemsOfTheJoinedCommandLine)
{
    const StringArray items { u"DatabasePath=/home/a/Data/u/"_s, u"ObjectGUID=g1"_s, u"ObjectType=document"_s };
    const StringArray forms[] = {
        { u"/DatabasePath=/home/a/Data/u/"_s, u"/ObjectGUID=g1"_s, u"/ObjectType=document"_s },
        { u"/DatabasePath=/home/a/Data/u/ /ObjectGUID=g1 /ObjectType=document"_s },
        { u"/DatabasePath=/home/a/Data/u/"_s, u"/ObjectGUID=g1 /ObjectType=document"_s },
    };
    for (const StringArray& arguments : forms)
        EXPECT_EQ(ParseSyncArguments(arguments), items) << arguments.join(u'|').toStdString();
    EXPECT_EQ(ParseSyncArguments({}), ParseSyncCommandLine({}));
}

} // namespace
