// The sync program's command line: each argument is one item, whatever its value holds.
#include "sync/SyncStartup.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

struct ArgumentsCase
{
    const char* name;
    StringArray arguments;
    QString databasePath;
    QString objectGuid;
    QString objectType;
};

// Cases show by name in test lists.
void PrintTo(const ArgumentsCase& value, std::ostream* out)
{
    *out << value.name;
}

class ParseSyncArgumentsTest : public testing::TestWithParam<ArgumentsCase>
{
};

TEST_P(ParseSyncArgumentsTest, EachArgumentIsOneItem)
{
    const StringArray items = ParseSyncArguments(GetParam().arguments);
    EXPECT_EQ(GetValueByName(items, u"DatabasePath"_s), GetParam().databasePath);
    EXPECT_EQ(GetValueByName(items, u"ObjectGUID"_s), GetParam().objectGuid);
    EXPECT_EQ(GetValueByName(items, u"ObjectType"_s), GetParam().objectType);
}

INSTANTIATE_TEST_SUITE_P(Items, ParseSyncArgumentsTest,
    testing::Values(ArgumentsCase { "Empty", {}, {}, {}, {} },
        ArgumentsCase { "FullSync", { u"/DatabasePath=/home/a/Data/u/"_s }, u"/home/a/Data/u/"_s, {}, {} },
        ArgumentsCase { "SingleObject",
            { u"/DatabasePath=/home/a/Data/u/"_s, u"/ObjectGUID=g1"_s, u"/ObjectType=document"_s },
            u"/home/a/Data/u/"_s, u"g1"_s, u"document"_s },
        // A value is its whole argument: what looks like another option inside it stays in it.
        ArgumentsCase { "GuidHoldingAnOption",
            { u"/DatabasePath=/d/"_s, u"/ObjectGUID=a-route /ObjectType=attachment"_s, u"/ObjectType=document"_s },
            u"/d/"_s, u"a-route /ObjectType=attachment"_s, u"document"_s },
        ArgumentsCase { "FolderHoldingBlankSlash", { u"/DatabasePath=/home/a /b/"_s }, u"/home/a /b/"_s, {}, {} },
        ArgumentsCase { "SeveralOptionsInOneArgument", { u"/DatabasePath=/d/ /ObjectGUID=g1 /ObjectType=document"_s },
            u"/d/ /ObjectGUID=g1 /ObjectType=document"_s, {}, {} },
        // Values are kept as they come: blanks inside and at the end stay.
        ArgumentsCase {
            "Untrimmed", { u"/DatabasePath=/My Notes/u/ "_s, u"/ObjectGUID= g1"_s }, u"/My Notes/u/ "_s, u" g1"_s, {} },
        ArgumentsCase { "NamesInAnyLetterCase",
            { u"/databasepath=/d/"_s, u"/OBJECTGUID=g1"_s, u"/objecttype=Document"_s }, u"/d/"_s, u"g1"_s,
            u"Document"_s },
        // Only an argument that begins with "/" is an option.
        ArgumentsCase { "NoLeadingSlash", { u"DatabasePath=/a/"_s, u" /ObjectGUID=g1"_s }, {}, {}, {} },
        ArgumentsCase { "NotAnOptionInBetween", { u"/DatabasePath=/a/"_s, u"b/"_s, u"/ObjectType=document"_s },
            u"/a/"_s, {}, u"document"_s },
        ArgumentsCase { "FirstOccurrenceWins", { u"/DatabasePath=/a/"_s, u"/DatabasePath=/b/"_s }, u"/a/"_s, {}, {} },
        ArgumentsCase { "EmptyValue", { u"/DatabasePath="_s, u"/DatabasePath=/b/"_s }, {}, {}, {} },
        ArgumentsCase { "NameWithoutEquals", { u"/DatabasePath"_s, u"//DatabasePath=/b/"_s }, {}, {}, {} }),
    [](const testing::TestParamInfo<ArgumentsCase>& info) { return std::string(info.param.name); });

} // namespace
