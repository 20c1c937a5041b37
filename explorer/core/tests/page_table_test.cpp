/*
 * Checks the table of the five main pages: the action each binds to the left key, the rule that
 * enables that key for a given PageState, and that numbers outside the table find no page and
 * enable nothing.
 */
#include "explorer/core/PageTable.h"

#include <gtest/gtest.h>

namespace {

// One row: a page number, the state the rule reads, and whether the key should then be enabled.
struct LeftKeyCase
{
    int page;
    PageState state;
    bool enabled;
};

class LeftKeyRules : public testing::TestWithParam<LeftKeyCase>
{
};

TEST_P(LeftKeyRules, EnableTheKeyByThePagesRule)
{
    EXPECT_EQ(IsLeftKeyEnabled(GetParam().page, GetParam().state), GetParam().enabled);
}

// ReadingPage and StatusPage enable the key even with a default state. The numbers -1 and 5 never
// do, whatever the state.
INSTANTIATE_TEST_SUITE_P(Pages, LeftKeyRules,
    testing::Values(LeftKeyCase { FoldersPage, { false, 3, true }, false },
        LeftKeyCase { FoldersPage, { true, 0, false }, true }, LeftKeyCase { DocumentsPage, { true, 0, true }, false },
        LeftKeyCase { DocumentsPage, { false, 1, false }, true }, LeftKeyCase { ReadingPage, {}, true },
        LeftKeyCase { SyncPage, { true, 1, false }, false }, LeftKeyCase { SyncPage, { false, 0, true }, true },
        LeftKeyCase { StatusPage, {}, true }, LeftKeyCase { -1, { true, 1, true }, false },
        LeftKeyCase { 5, { true, 1, true }, false }));

TEST(PageTable, EveryPageHasItsOwnActionAndNumbersOutsideHaveNone)
{
    // Asserted first, so indexing by the five page constants below stays inside the table.
    ASSERT_EQ(MainPages().size(), 5u);
    EXPECT_EQ(MainPages()[FoldersPage].leftKeyAction, LeftKeyAction::ShowDocuments);
    EXPECT_EQ(MainPages()[DocumentsPage].leftKeyAction, LeftKeyAction::OpenDocument);
    EXPECT_EQ(MainPages()[ReadingPage].leftKeyAction, LeftKeyAction::StopViewer);
    EXPECT_EQ(MainPages()[SyncPage].leftKeyAction, LeftKeyAction::StartSync);
    EXPECT_EQ(MainPages()[StatusPage].leftKeyAction, LeftKeyAction::ClearLog);
    EXPECT_EQ(FindPage(-1), nullptr);
    EXPECT_EQ(FindPage(5), nullptr);
}

} // namespace
