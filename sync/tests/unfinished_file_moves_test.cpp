// A run killed while it stores an object leaves the note of the object's file changes; the next
// run settles them by the rows: kept where a row names the file, taken back where none does.
#include "common/MemoryStream.h"
#include "common/testing/TestEnvironment.h"
#include "sync/DocumentFiles.h"
#include "sync/FileMoves.h"
#include "sync/UnfinishedFileMoves.h"
#include "sync/tests/AccountFolderFixture.h"


#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class UnfinishedFileMovesTest : public AccountFolderFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeAccount(-1));
        AttachmentRecord attachment;
        attachment.guid = u"a1"_s;
        attachment.documentGuid = document.guid;
        attachment.name = u"notes.txt"_s;
        ASSERT_TRUE(database.InsertAttachment(attachment));
        ASSERT_TRUE(WriteFile(account + u"A/Welcome.ouz"_s, "data"));
        ASSERT_TRUE(WriteFile(account + u"A/Welcome_Attachments/notes.txt"_s, "notes"));
        before = Tree(account);
        GetTestEnvironment().ClearLog();
    }

    // The changes are made and noted as a sync makes them; then the program "dies": the note stays,
    // neither kept nor taken back. Settling it is the next run's first step.
    void KilledAfter(const std::function<void(FileMoves&)>& changes)
    {
        {
            FileMoves moves(account);
            changes(moves);
            ASSERT_TRUE(QFile::exists(FileMovesNote::PathIn(account)));
        }
        ASSERT_TRUE(SettleUnfinishedFileMoves(database));
        EXPECT_FALSE(QFile::exists(FileMovesNote::PathIn(account)));
        EXPECT_EQ(FileBytes(outside + u"keep.txt"_s), "outside");
    }

    void MoveToB(FileMoves& moves)
    {
        ASSERT_TRUE(moves.Move(account + u"A/Welcome.ouz"_s, account + u"B/Welcome.ouz"_s));
        ASSERT_TRUE(
            moves.Move(account + u"A/Welcome_Attachments/notes.txt"_s, account + u"B/Welcome_Attachments/notes.txt"_s));
        ASSERT_TRUE(moves.RemoveWhenEmpty(account + u"A/Welcome_Attachments/"_s));
    }

    QStringList before;
};

TEST_F(UnfinishedFileMovesTest, FilesMovedForARowNotStoredGoBackWhereItNamesThem)
{
    KilledAfter([&](FileMoves& moves) { MoveToB(moves); });
    EXPECT_EQ(Tree(account), before);
    EXPECT_EQ(FileBytes(account + u"A/Welcome.ouz"_s), "data");
    EXPECT_TRUE(GetTestEnvironment().LogContains(
        u"Moved "_s + account + u"B/Welcome.ouz back to "_s + account + u"A/Welcome.ouz, where its row names it"_s));
}

TEST_F(UnfinishedFileMovesTest, FilesMovedForARowStoredStayAndTheEmptiedFolderGoes)
{
    KilledAfter([&](FileMoves& moves) {
        MoveToB(moves);
        DocumentRecord moved = document;
        moved.location = u"/B/"_s;
        ASSERT_TRUE(database.UpdateDocument(moved));
    });
    EXPECT_EQ(Tree(account),
        QStringList({ u"A"_s, u"B"_s, u"B/Welcome.ouz"_s, u"B/Welcome_Attachments"_s,
            u"B/Welcome_Attachments/notes.txt"_s, u"index.db"_s }));
}

TEST_F(UnfinishedFileMovesTest, AFileWrittenForAnObjectNotStoredGoesAndOneStoredStays)
{
    const QString path = account + u"C/New.ouz"_s;
    KilledAfter([&](FileMoves& moves) { ASSERT_TRUE(moves.Save(path, *CreateMemoryStream())); });
    EXPECT_EQ(Tree(account), before);

    KilledAfter([&](FileMoves& moves) {
        ASSERT_TRUE(moves.Save(path, *CreateMemoryStream()));
        DocumentRecord added = document;
        added.guid = u"d2"_s;
        added.name = u"New.ouz"_s;
        added.location = u"/C/"_s;
        ASSERT_TRUE(database.InsertDocument(added));
    });
    EXPECT_TRUE(QFile::exists(path));
}

// Killed between the temporary file and its rename: the temporary file goes, and a file written
// over keeps its old bytes.
TEST_F(UnfinishedFileMovesTest, AWriteCutShortLeavesNoTemporaryFile)
{
    const QString fresh = account + u"A/New.ouz"_s;
    const QString existing = account + u"A/Welcome.ouz"_s;
    {
        FileMovesNote note(account);
        ASSERT_TRUE(note.Add({ FileChange::Created, fresh, {} }));
        ASSERT_TRUE(note.Add({ FileChange::Replaced, existing, {} }));
    }
    ASSERT_TRUE(WriteFile(fresh + u".tmp"_s, "half"));
    ASSERT_TRUE(WriteFile(existing + u".tmp"_s, "half"));
    ASSERT_TRUE(SettleUnfinishedFileMoves(database));
    EXPECT_EQ(Tree(account), before);
    EXPECT_EQ(FileBytes(existing), "data");
}

// Deleted with its rows, a document's files go; while its rows are there, they stay.
TEST_F(UnfinishedFileMovesTest, FilesDeletedWithTheirRowsGoOnlyOnceTheRowsHave)
{
    KilledAfter([&](FileMoves& moves) { ASSERT_TRUE(DeleteDocumentFilesWhenKept(database, document, moves)); });
    EXPECT_EQ(Tree(account), before);

    KilledAfter([&](FileMoves& moves) {
        ASSERT_TRUE(DeleteDocumentFilesWhenKept(database, document, moves));
        AttachmentRecord attachment;
        ASSERT_TRUE(database.AttachmentFromGuid(u"a1"_s, attachment));
        ASSERT_TRUE(database.DeleteAttachment(attachment, false));
        ASSERT_TRUE(database.DeleteDocument(document, false));
    });
    EXPECT_EQ(Tree(account), QStringList({ u"A"_s, u"index.db"_s }));
}

// The note is a file like any other in the account folder: a line that leads out of it, does not
// read as a change, or was cut short by the end of the program changes nothing.
TEST_F(UnfinishedFileMovesTest, ANoteLineThatLeadsOutOrIsCutShortChangesNothing)
{
    ASSERT_TRUE(WriteFile(account + u"C/orphan.ouz"_s, "never noted whole"));
    ASSERT_TRUE(WriteFile(FileMovesNote::PathIn(account),
        "delete ../outside/keep.txt\n"
        "delete %2E%2E/outside/keep.txt\n"
        "delete /outside/keep.txt\n"
        "delete A/../../outside/keep.txt\n"
        "move B/Welcome.ouz\n"
        "erase C/orphan.ouz\n"
        "new C/orphan.ouz"));
    ASSERT_TRUE(SettleUnfinishedFileMoves(database));
    EXPECT_FALSE(QFile::exists(FileMovesNote::PathIn(account)));
    EXPECT_EQ(FileBytes(outside + u"keep.txt"_s), "outside");
    EXPECT_EQ(FileBytes(account + u"C/orphan.ouz"_s), "never noted whole");
}

// Names come from the server: a space or a line break in one cannot break the note's lines.
TEST_F(UnfinishedFileMovesTest, AnyNameSurvivesTheNote)
{
    const QString odd = account + u"B c/x\ny %41.ouz"_s;
    KilledAfter([&](FileMoves& moves) { ASSERT_TRUE(moves.Move(account + u"A/Welcome.ouz"_s, odd)); });
    EXPECT_EQ(Tree(account), before);
    EXPECT_FALSE(FileMoves(account).Move(outside + u"keep.txt"_s, account + u"kept.txt"_s));
    EXPECT_EQ(FileBytes(outside + u"keep.txt"_s), "outside");
}

} // namespace
