/*
 * Checks that the test environment keeps written log lines and sets a non-empty home variable for
 * the program.
 */
#include "common/testing/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(TestEnvironment, KeepsLogLinesAndGivesEachProgramItsOwnHome)
{
    GetAppEnvironment()->WriteLog(QStringLiteral("first line"));
    EXPECT_TRUE(GetTestEnvironment().LogContains(QStringLiteral("first")));
    EXPECT_FALSE(qEnvironmentVariable("NUOVAULT_HOME").isEmpty());
}
