/*
 * Tests reading a reminder's document GUID from a command line, joining arguments into one line,
 * and saving, loading and deleting a command line that is handed over.
 */
#include "explorer/core/CommandLine.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct GuidCase
{
    QString commandLine;
    QString guid;
};

class ReminderGuid : public testing::TestWithParam<GuidCase>
{
};

TEST_P(ReminderGuid, IsTakenFromTheFirstMatchingItemAsItStands)
{
    EXPECT_EQ(GetReminderDocumentGuid(GetParam().commandLine), GetParam().guid);
}

// The key matches in any case, and its value runs to the next slash, trailing blank included. The
// first matching item wins, and no '=' or no item gives empty.
INSTANTIATE_TEST_SUITE_P(CommandLines, ReminderGuid,
    testing::Values(GuidCase { u"/ReminderDocumentGUID=5f2c-aa"_s, u"5f2c-aa"_s },
        GuidCase { u"/reminderdocumentguid=5f2c-aa"_s, u"5f2c-aa"_s },
        GuidCase { u"/ReminderDocumentGUID=5f2c-aa /X=1"_s, u"5f2c-aa "_s },
        GuidCase { u"/X=1/ReminderDocumentGUID=b/ReminderDocumentGUID=c"_s, u"b"_s },
        GuidCase { u"/ReminderDocumentGUID="_s, u""_s }, GuidCase { u"/ReminderDocumentGUID"_s, u""_s },
        GuidCase { u"/Other=1"_s, u""_s }, GuidCase { u""_s, u""_s }));

TEST(CommandLine, IsTheArgumentsJoinedByBlanks)
{
    EXPECT_EQ(JoinCommandLine({}), u""_s);
    EXPECT_EQ(JoinCommandLine({ u"/ReminderDocumentGUID=a"_s, u"/X=1"_s }), u"/ReminderDocumentGUID=a /X=1"_s);
}

TEST(CommandLine, TheHandedOverValueIsWrittenReadAndDeleted)
{
    // Nothing is stored at the start, so deleting fails; after a save, loading returns the text
    // until it is deleted.
    EXPECT_TRUE(LoadCommandLine().isEmpty());
    EXPECT_FALSE(DeleteCommandLine());
    ASSERT_TRUE(SaveCommandLine(u"/ReminderDocumentGUID=a"_s));
    EXPECT_EQ(LoadCommandLine(), u"/ReminderDocumentGUID=a"_s);
    EXPECT_TRUE(DeleteCommandLine());
    EXPECT_TRUE(LoadCommandLine().isEmpty());
}

} // namespace
