/*
 * Checks the line shown when the sync program ends, chosen by its exit code: one line per known
 * code, a common line that names any other code, and translation of those lines. The fixture
 * installs the explorer's strings in its constructor and clears them in its destructor, so each
 * test starts from the same resources.
 */
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/SyncEnding.h"
#include "explorer/core/tests/TestTranslations.h"
#include "sync/ServerSession.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class SyncEndingTest : public testing::Test
{
protected:
    SyncEndingTest() { SetExplorerStringResources(); }
    ~SyncEndingTest() override { SetStringResources({}); }
};

// Only success is "Sync Complete"; every other end of the sync program says what happened.
TEST_F(SyncEndingTest, EachExitCodeEndsWithItsOwnLine)
{
    // Each known code is paired with the exact English line it must produce.
    const struct
    {
        int exitCode;
        QString line;
    } cases[] = {
        { SyncExitSuccess, u"Sync Complete"_s },
        { SyncExitAlreadyRunning, u"Sync not started: another sync is running."_s },
        { SyncExitNoDatabase,
            u"Sync failed: the account's database could not be opened, or NuoVault's folder could not be written to or "
            u"is not yours alone."_s },
        { SyncExitRuntimeFolderUnusable,
            u"Sync not started: the sync program's runtime folder cannot be used; the log says which folder and why."_s },
        { SyncExitLoginFailed, u"Sync failed: the server could not be reached or did not let you log in."_s },
        { SyncExitCredentialsRefused, u"Sync failed: wrong user name or password."_s },
        { SyncExitNoKbServer, u"Sync failed: the server named no knowledge base for this account."_s },
        { SyncExitKbServerUnreachable, u"Sync failed: the knowledge-base server could not be reached."_s },
        { SyncExitOtherKnowledgeBase,
            u"Sync refused: this login leads to another knowledge base than the one this account belongs to. Nothing "
            u"was sent or fetched, and your changes still wait."_s },
        { SyncExitFailed, u"Sync incomplete: some objects could not be synced and will be tried again."_s },
        { SyncExitCanceled, u"Sync stopped by you."_s },
        { SyncExitIndexDamaged,
            u"Sync failed: the account's index (index.db) is damaged. The log says what was found; the file is left as "
            u"it is."_s },
        { SyncExitDiskFull,
            u"Sync stopped: there is no space left on the disk. Free some space on it, then sync again: nothing is "
            u"lost."_s },
        { SyncExitDiskReadOnly, u"Sync stopped: the disk is read-only. Mount it writable, then sync again: nothing is lost."_s },
        { SyncExitMoreToSync,
            u"Sync Complete for this run: it stopped at the most objects one sync brings, and the next sync goes on "
            u"from there."_s },
        // No such codes in the table: a killed program (128 + the signal), or another program.
        { 128 + 9, u"Sync failed: the sync program ended unexpectedly (code 137)."_s },
        { -12, u"Sync failed: the sync program ended unexpectedly (code -12)."_s },
        { 2, u"Sync failed: the sync program ended unexpectedly (code 2)."_s },
    };
    // Each failed comparison prints the code. Codes outside the table, negative or not, all share
    // the "ended unexpectedly" line with the number filled in.
    for (const auto& item : cases)
        EXPECT_EQ(SyncEndLine(item.exitCode), item.line) << item.exitCode;
}

TEST_F(SyncEndingTest, TheLinesAreTranslated)
{
    // Each line of the translation text is "English=translation". The unknown-code line is keyed
    // with its %1 still in place, so the code is filled in after translating.
    const TestTranslations german("Sync stopped by you.=Vom Benutzer angehalten.\n"
                                  "Sync failed: the sync program ended unexpectedly (code %1).=Abbruch (%1).\n");
    EXPECT_EQ(SyncEndLine(SyncExitCanceled), u"Vom Benutzer angehalten."_s);
    // -12 is not a known code, so it takes the translated fallback with the number put into the
    // placeholder.
    EXPECT_EQ(SyncEndLine(-12), u"Abbruch (-12)."_s);
}

} // namespace
