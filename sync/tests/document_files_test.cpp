// The files of documents and attachments: whole-file writes that never leave a part behind, paths
// that never leave the account folder, and moves and deletes that never replace or follow a link.
#include "common/MemoryStream.h"
#include "common/testing/TestEnvironment.h"
#include "sync/DocumentFiles.h"
#include "sync/FileMoves.h"
#include "sync/tests/AccountFolderFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Wraps the bytes in a new memory stream for the save calls. Writing leaves the stream positioned
// at its end, and the first test relies on that to show that the save still writes every byte.
MemoryStreamPtr StreamOf(const QByteArray& bytes)
{
    MemoryStreamPtr stream = CreateMemoryStream();
    stream->write(bytes);
    return stream;
}

// SetUp gives each test a fresh account from the fixture and an empty log, so the LogContains
// checks see only what the test itself caused.
class DocumentFilesTest : public AccountFolderFixture
{
protected:
    void SetUp() override
    {
        // If the account cannot be made, ASSERT_NO_FATAL_FAILURE ends SetUp with a fatal failure,
        // and gtest then skips the test body instead of running it on a half-built folder.
        ASSERT_NO_FATAL_FAILURE(MakeAccount(5));
        GetTestEnvironment().ClearLog();
    }

    // Every attachment belongs to the fixture's document and has the fixed guid a1. Only the name
    // varies, so the name cases below differ from each other by name alone.
    AttachmentRecord Attachment(const QString& name) const
    {
        AttachmentRecord attachment;
        attachment.guid = u"a1"_s;
        attachment.documentGuid = document.guid;
        attachment.name = name;
        return attachment;
    }
};

using SaveStreamToFileTest = DocumentFilesTest;

TEST_F(SaveStreamToFileTest, WritesTheWholeStreamOverTheOldFileAndLeavesNoTemporaryFile)
{
    const QString path = account + u"file.bin"_s;
    ASSERT_TRUE(WriteFile(path, QByteArray(5000, 'o')));
    // The pattern is 13 bytes, including an embedded NUL and a CRLF, and is repeated 300 times for
    // 3900 bytes. That is shorter than the 5000-byte old file, so any old bytes left past the new
    // end would make the comparison fail.
    const QByteArray bytes = QByteArray("new \0 bytes\r\n", 13).repeated(300);
    MemoryStreamPtr stream = StreamOf(bytes); // positioned at its end

    ASSERT_TRUE(SaveStreamToFile(*stream, path));
    EXPECT_EQ(FileBytes(path), bytes);
    EXPECT_FALSE(QFile::exists(path + u".tmp"_s));
}

TEST_F(SaveStreamToFileTest, AnEmptyStreamGivesAnEmptyFile)
{
    const QString path = account + u"file.bin"_s;
    ASSERT_TRUE(WriteFile(path, "old"));
    // A fresh stream holds no bytes. The old three-byte file must become an empty file that still
    // exists, not be removed.
    MemoryStreamPtr stream = CreateMemoryStream();
    ASSERT_TRUE(SaveStreamToFile(*stream, path));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(FileBytes(path), QByteArray());
}

TEST_F(SaveStreamToFileTest, ALeftOverTemporaryLinkIsReplacedNotWrittenThrough)
{
    const QString path = account + u"file.bin"_s;
    // A link named like the save's temporary file points outside the account. The save must
    // replace the link, not write through it, so keep.txt keeps its "outside" bytes.
    ASSERT_TRUE(QFile::link(outside + u"keep.txt"_s, path + u".tmp"_s));
    MemoryStreamPtr stream = StreamOf("new");

    ASSERT_TRUE(SaveStreamToFile(*stream, path));
    EXPECT_EQ(FileBytes(path), "new");
    EXPECT_EQ(FileBytes(outside + u"keep.txt"_s), "outside");
}

TEST_F(SaveStreamToFileTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const QString path = account + u"file.bin"_s;
    ASSERT_TRUE(WriteFile(path, "old contents"));
    MemoryStreamPtr stream = StreamOf(QByteArray(256 * 1024, 'n'));
    {
        // The limit object lives only for this block, so only this save runs under it. The 256 KiB
        // (262144-byte) stream cannot fit under 64 KiB (65536 bytes), and the log check shows the
        // failure came while writing the .tmp file.
        const FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(SaveStreamToFile(*stream, path));
    }
    // The failure happened in the temporary file, so the old contents survive, and that temporary
    // file is also gone afterwards.
    EXPECT_EQ(FileBytes(path), "old contents");
    EXPECT_FALSE(QFile::exists(path + u".tmp"_s));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to write file "_s + path + u".tmp"_s));
}

TEST_F(SaveStreamToFileTest, NoPathOrAFolderInTheWayFails)
{
    MemoryStreamPtr stream = StreamOf("new");
    EXPECT_FALSE(SaveStreamToFile(*stream, QString()));

    const QString folder = account + u"folder"_s;
    ASSERT_TRUE(QDir().mkpath(folder + u"/inner"_s));
    // A folder that has contents and sits at the target path is not replaced. The save fails,
    // inner is still a folder, and no .tmp file is left beside it.
    EXPECT_FALSE(SaveStreamToFile(*stream, folder));
    EXPECT_TRUE(QFileInfo(folder + u"/inner"_s).isDir());
    EXPECT_FALSE(QFile::exists(folder + u".tmp"_s));
}

using DocumentPathsTest = DocumentFilesTest;

// Asking for the folder path creates nothing. Asking for an attachment's file path is what creates
// the folder, as the isDir check after the second call shows.
TEST_F(DocumentPathsTest, TheAttachmentsFolderLiesBesideTheDataFileAndIsCreatedForAnAttachment)
{
    const QString folder = account + u"A/Welcome_Attachments/"_s;
    EXPECT_EQ(GetAttachmentsFolder(database, document), folder);
    EXPECT_FALSE(QFile::exists(folder));
    EXPECT_EQ(GetAttachmentFilePath(database, Attachment(u"notes.txt"_s)), folder + u"notes.txt"_s);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Attachment names come from the server: they are made plain names in the attachments folder, and
// those that cannot be give no path and create nothing.
TEST_F(DocumentPathsTest, AnAttachmentNameStaysInsideItsAttachmentsFolder)
{
    // Empty, "." and ".." cannot become plain names, so they give no path. Slashes, backslashes
    // and NUL become underscores. A name ending in .tmp ends in .tm_ instead, as x.txt.tmp gives
    // x.txt.tm_.
    const struct
    {
        QString name;
        QString file; // in the attachments folder; empty for no path
    } cases[] = {
        { u""_s, {} },
        { u"."_s, {} },
        { u".."_s, {} },
        { u"../../outside/x.txt"_s, u".._.._outside_x.txt"_s },
        { u"sub/x.txt"_s, u"sub_x.txt"_s },
        { u"sub\\x.txt"_s, u"sub_x.txt"_s },
        { u"/etc/passwd"_s, u"_etc_passwd"_s },
        { u"a\0b"_s, u"a_b"_s },
        { u"x.txt.tmp"_s, u"x.txt.tm_"_s },
    };
    const QString folder = account + u"A/Welcome_Attachments/"_s;
    // One FileMoves collects every save in the loop. Finish after the loop keeps them all, so the
    // tree below shows exactly the files of the cases that gave a path.
    FileMoves moves(account);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The expected path and the save's result both follow the same column: an empty file entry
        // means no path and a failed save.
        EXPECT_EQ(GetAttachmentFilePath(database, Attachment(c.name)), c.file.isEmpty() ? QString() : folder + c.file);
        EXPECT_EQ(SaveAttachmentStream(database, Attachment(c.name), StreamOf("x"), moves), !c.file.isEmpty());
    }
    moves.Finish();
    // The whole root is listed, not just the account, so a file written outside it or a stray
    // temporary file would show up here.
    EXPECT_EQ(Tree(root.path()),
        QStringList({ u"account"_s, u"account/A"_s, u"account/A/Welcome_Attachments"_s,
            u"account/A/Welcome_Attachments/.._.._outside_x.txt"_s, u"account/A/Welcome_Attachments/_etc_passwd"_s,
            u"account/A/Welcome_Attachments/a_b"_s, u"account/A/Welcome_Attachments/sub_x.txt"_s,
            u"account/A/Welcome_Attachments/x.txt.tm_"_s, u"account/index.db"_s, u"outside"_s,
            u"outside/keep.txt"_s }));
}

TEST_F(DocumentPathsTest, AnAttachmentOfAnUnknownDocumentHasNoPath)
{
    AttachmentRecord attachment = Attachment(u"notes.txt"_s);
    // No document row has this guid, so there is nothing to place the attachments folder beside:
    // both the path and the save fail.
    attachment.documentGuid = u"missing"_s;
    EXPECT_EQ(GetAttachmentFilePath(database, attachment), QString());
    FileMoves moves(account);
    EXPECT_FALSE(SaveAttachmentStream(database, attachment, StreamOf("x"), moves));
}

TEST_F(DocumentPathsTest, ADocumentWithoutAPathGetsNoFileNoFolderAndNoDeletion)
{
    // A location of /../outside/ would climb out of the account. With it, saving, looking up the
    // folder and deleting all fail, and the Welcome.ouz placed in outside keeps its bytes.
    DocumentRecord hostile = document;
    hostile.location = u"/../outside/"_s;
    ASSERT_TRUE(database.UpdateDocument(hostile));
    ASSERT_TRUE(WriteFile(outside + u"Welcome.ouz"_s, "outside"));

    FileMoves moves(account);
    EXPECT_FALSE(SaveDocumentStream(database, hostile, StreamOf("x"), moves));
    EXPECT_EQ(GetAttachmentsFolder(database, hostile), QString());
    EXPECT_FALSE(DeleteDocumentFile(database, hostile));
    // A null stream fails as well, even for the fixture's ordinary document.
    EXPECT_FALSE(SaveDocumentStream(database, document, nullptr, moves));
    // Undo takes back whatever the moves noted. The account must still hold only index.db, so none
    // of the failed calls left a file or folder behind.
    moves.Undo();
    EXPECT_EQ(FileBytes(outside + u"Welcome.ouz"_s), "outside");
    EXPECT_EQ(Tree(account), QStringList({ u"index.db"_s }));
}

TEST_F(DocumentPathsTest, DeletingADataFileSaysWhetherThereWasOne)
{
    FileMoves moves(account);
    ASSERT_TRUE(SaveDocumentStream(database, document, StreamOf("data"), moves));
    moves.Finish();
    EXPECT_EQ(FileBytes(account + u"A/Welcome.ouz"_s), "data");
    // The first delete finds the file at A/Welcome.ouz and returns true. The second finds nothing
    // and returns false.
    EXPECT_TRUE(DeleteDocumentFile(database, document));
    EXPECT_FALSE(QFile::exists(account + u"A/Welcome.ouz"_s));
    EXPECT_FALSE(DeleteDocumentFile(database, document));
}

using AttachmentFilesTest = DocumentFilesTest;

// A document's files go once its rows have: noted first, deleted when the changes are kept, left
// alone when they are taken back.
void DeleteDocumentFiles(AccountDatabase& database, const DocumentRecord& document, bool kept)
{
    FileMoves moves(database.GetFolder());
    // An ASSERT in this void helper returns only from the helper. The calling test goes on
    // running, with the failure recorded.
    ASSERT_TRUE(DeleteDocumentFilesWhenKept(database, document, moves));
    if (kept)
        moves.Finish();
    else
        moves.Undo();
}

// An attachments folder may also be the folder of a location, holding other documents' files: only
// the document's own files go, and the folder only when nothing else is left in it.
TEST_F(AttachmentFilesTest, OnlyTheDocumentsOwnFilesAreDeleted)
{
    const QString folder = account + u"A/Welcome_Attachments/"_s;
    ASSERT_TRUE(database.InsertAttachment(Attachment(u"notes.txt"_s)));
    ASSERT_TRUE(WriteFile(account + u"A/Welcome.ouz"_s, "data"));
    ASSERT_TRUE(WriteFile(folder + u"notes.txt"_s, "notes"));
    // Another document's file and a nested folder share the attachments folder with the document's
    // own notes.txt.
    ASSERT_TRUE(WriteFile(folder + u"Other.ouz"_s, "another document's"));
    ASSERT_TRUE(WriteFile(folder + u"sub/deeper.ouz"_s, "deeper"));
    StringArray files;
    // Only files named by the document's attachment rows are listed, which is why Other.ouz and
    // sub/deeper.ouz are absent.
    ASSERT_TRUE(GetDocumentAttachmentFiles(database, document, files));
    EXPECT_EQ(files, StringArray { folder + u"notes.txt"_s });
    const QStringList before = Tree(account);

    DeleteDocumentFiles(database, document, false);
    EXPECT_EQ(Tree(account), before);

    // Kept this time: Welcome.ouz and notes.txt go. The folder stays because Other.ouz and sub
    // still lie in it.
    DeleteDocumentFiles(database, document, true);
    EXPECT_EQ(Tree(account + u"A"_s),
        QStringList({ u"Welcome_Attachments"_s, u"Welcome_Attachments/Other.ouz"_s, u"Welcome_Attachments/sub"_s,
            u"Welcome_Attachments/sub/deeper.ouz"_s }));

    ASSERT_TRUE(QFile::remove(folder + u"Other.ouz"_s));
    ASSERT_TRUE(QFile::remove(folder + u"sub/deeper.ouz"_s));
    ASSERT_TRUE(QDir().rmdir(folder + u"sub"_s));
    ASSERT_TRUE(WriteFile(folder + u"notes.txt"_s, "notes"));
    // With everything but a rewritten notes.txt cleared away, a kept delete removes the file and
    // then the emptied folder. Folder A itself remains, as the listing shows.
    DeleteDocumentFiles(database, document, true);
    EXPECT_EQ(Tree(account), QStringList({ u"A"_s, u"index.db"_s }));
}

TEST_F(AttachmentFilesTest, AnAttachmentThatIsALinkIsRemovedNotFollowed)
{
    const QString folder = account + u"A/Welcome_Attachments/"_s;
    ASSERT_TRUE(database.InsertAttachment(Attachment(u"notes.txt"_s)));
    ASSERT_TRUE(QDir().mkpath(folder));
    // notes.txt is a link to a file outside the account. Deleting it removes the link and then the
    // emptied folder, while the link's target keeps its bytes.
    ASSERT_TRUE(QFile::link(outside + u"keep.txt"_s, folder + u"notes.txt"_s));
    DeleteDocumentFiles(database, document, true);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(FileBytes(outside + u"keep.txt"_s), "outside");
}

using MoveDocumentFilesTest = DocumentFilesTest;

TEST_F(MoveDocumentFilesTest, TheDataFileAndItsOwnAttachmentsFollowTheLocation)
{
    ASSERT_TRUE(database.InsertAttachment(Attachment(u"notes.txt"_s)));
    ASSERT_TRUE(WriteFile(account + u"A/Welcome.ouz"_s, "data"));
    ASSERT_TRUE(WriteFile(account + u"A/Welcome_Attachments/notes.txt"_s, "notes"));
    DocumentRecord moved = document;
    // MoveDocumentFiles takes the old record and the new one. It moves files to the new location
    // and writes the chosen file name into the new record.
    moved.location = u"/B/C/"_s;

    FileMoves moves(account);
    EXPECT_TRUE(MoveDocumentFiles(database, document, moved, moves));
    moves.Finish();
    // Both the data file and the attachments folder left A. The emptied attachments folder was
    // removed, but A itself stays.
    EXPECT_EQ(Tree(account + u"A"_s), QStringList());
    EXPECT_EQ(FileBytes(account + u"B/C/Welcome.ouz"_s), "data");
    EXPECT_EQ(FileBytes(account + u"B/C/Welcome_Attachments/notes.txt"_s), "notes");

    // The folder of a location that happens to be named like the attachments folder stays.
    ASSERT_TRUE(WriteFile(account + u"B/C/Welcome_Attachments/Other.ouz"_s, "another document's"));
    DocumentRecord back = document;
    // Moving back brings notes.txt home to A. B/C/Welcome_Attachments stays, since Other.ouz keeps
    // it from being empty.
    EXPECT_TRUE(MoveDocumentFiles(database, moved, back, moves));
    moves.Finish();
    EXPECT_EQ(FileBytes(account + u"A/Welcome_Attachments/notes.txt"_s), "notes");
    EXPECT_EQ(Tree(account + u"B/C"_s), QStringList({ u"Welcome_Attachments"_s, u"Welcome_Attachments/Other.ouz"_s }));
}

TEST_F(MoveDocumentFilesTest, AFileAtTheTargetIsNeverReplaced)
{
    ASSERT_TRUE(WriteFile(account + u"A/Welcome.ouz"_s, "moved"));
    ASSERT_TRUE(WriteFile(account + u"B/Welcome.ouz"_s, "other"));
    DocumentRecord moved = document;
    moved.location = u"/B/"_s;

    FileMoves moves(account);
    // B/Welcome.ouz is taken, so the moved file becomes Welcome_2.ouz, that name is written into
    // moved.name, and the file already at the target keeps "other".
    EXPECT_TRUE(MoveDocumentFiles(database, document, moved, moves));
    EXPECT_EQ(moved.name, u"Welcome_2.ouz"_s);
    EXPECT_EQ(FileBytes(account + u"B/Welcome.ouz"_s), "other");
    EXPECT_EQ(FileBytes(account + u"B/Welcome_2.ouz"_s), "moved");
}

// Files left in an attachments folder are nobody's: the data file takes another name, which brings
// an attachments folder of its own.
TEST_F(MoveDocumentFilesTest, AnAttachmentsFolderInTheWayGivesTheFilesAnotherName)
{
    ASSERT_TRUE(database.InsertAttachment(Attachment(u"notes.txt"_s)));
    ASSERT_TRUE(WriteFile(account + u"A/Welcome.ouz"_s, "data"));
    ASSERT_TRUE(WriteFile(account + u"A/Welcome_Attachments/notes.txt"_s, "mine"));
    // B/Welcome.ouz is free, but B/Welcome_Attachments already exists. The data file therefore
    // becomes Welcome_2.ouz, its notes.txt goes to Welcome_2_Attachments, and the file left behind
    // keeps its place and bytes.
    ASSERT_TRUE(WriteFile(account + u"B/Welcome_Attachments/notes.txt"_s, "left behind"));
    DocumentRecord moved = document;
    moved.location = u"/B/"_s;

    FileMoves moves(account);
    EXPECT_TRUE(MoveDocumentFiles(database, document, moved, moves));
    moves.Finish();
    EXPECT_EQ(moved.name, u"Welcome_2.ouz"_s);
    EXPECT_EQ(Tree(account + u"B"_s),
        QStringList({ u"Welcome_2.ouz"_s, u"Welcome_2_Attachments"_s, u"Welcome_2_Attachments/notes.txt"_s,
            u"Welcome_Attachments"_s, u"Welcome_Attachments/notes.txt"_s }));
    EXPECT_EQ(FileBytes(account + u"B/Welcome_2_Attachments/notes.txt"_s), "mine");
    EXPECT_EQ(FileBytes(account + u"B/Welcome_Attachments/notes.txt"_s), "left behind");
}

TEST_F(MoveDocumentFilesTest, WithoutAFileOnlyTheNameIsChosenAndNothingMovesOutOfTheAccount)
{
    DocumentRecord moved = document;
    moved.location = u"/B/"_s;
    FileMoves moves(account);
    // There is no data file at A, so only the name is chosen: it stays Welcome.ouz and no folder B
    // is created.
    EXPECT_TRUE(MoveDocumentFiles(database, document, moved, moves));
    EXPECT_EQ(moved.name, u"Welcome.ouz"_s);
    EXPECT_FALSE(QFile::exists(account + u"B"_s));

    ASSERT_TRUE(WriteFile(account + u"A/Welcome.ouz"_s, "data"));
    moved.location = u"/../../outside/"_s;
    // A location climbing out of the account fails even when a data file exists. The file stays at
    // A, and outside still holds only keep.txt.
    EXPECT_FALSE(MoveDocumentFiles(database, document, moved, moves));
    EXPECT_EQ(FileBytes(account + u"A/Welcome.ouz"_s), "data");
    EXPECT_EQ(Tree(outside), QStringList({ u"keep.txt"_s }));
}

// An object's files go back where they were when it is not stored after all, a file new at its
// path goes, and the folders made for them go too; a file written over keeps its new bytes.
TEST_F(DocumentFilesTest, FileMovesTakenBackLeaveEverythingAsItWas)
{
    ASSERT_TRUE(WriteFile(account + u"A/one"_s, "1"));
    ASSERT_TRUE(WriteFile(account + u"A/sub/two"_s, "2"));
    ASSERT_TRUE(WriteFile(account + u"blocker"_s, "in the way"));
    const QStringList before = Tree(account);

    FileMoves moves(account);
    // Move creates the missing folders B and C for the target. Undo later removes them again,
    // because the tree must match the one taken before.
    EXPECT_TRUE(moves.Move(account + u"A/one"_s, account + u"B/C/one"_s));
    EXPECT_TRUE(moves.Move(account + u"A/sub/two"_s, account + u"B/two"_s));
    moves.RemoveWhenEmpty(account + u"A/sub/"_s);
    // Each of these fails and changes nothing. The first source is missing. blocker is a file, so
    // no folder can be made under it. B/C/one already exists, and it keeps "1", as the next check
    // shows.
    EXPECT_FALSE(moves.Move(account + u"A/missing"_s, account + u"B/missing"_s));
    EXPECT_FALSE(moves.Move(account + u"B/two"_s, account + u"blocker/two"_s));
    EXPECT_FALSE(moves.Move(account + u"B/two"_s, account + u"B/C/one"_s));
    EXPECT_EQ(FileBytes(account + u"B/C/one"_s), "1");
    // Saving D/new makes a new file and folder, and Undo removes both. Saving over blocker is not
    // taken back: blocker keeps "written over".
    EXPECT_TRUE(moves.Save(account + u"D/new"_s, *StreamOf("new")));
    EXPECT_TRUE(moves.Save(account + u"blocker"_s, *StreamOf("written over")));
    // After Undo, one and two are back in place, so the A/sub noted by RemoveWhenEmpty is no
    // longer empty and stays.
    moves.Undo();
    EXPECT_EQ(Tree(account), before);
    EXPECT_EQ(FileBytes(account + u"A/sub/two"_s), "2");
    EXPECT_EQ(FileBytes(account + u"blocker"_s), "written over");

    // Kept, the moves stay and an emptied folder noted goes.
    EXPECT_TRUE(moves.Move(account + u"A/sub/two"_s, account + u"B/two"_s));
    moves.RemoveWhenEmpty(account + u"A/sub/"_s);
    // Finish keeps the move and removes the noted A/sub, which is now empty.
    moves.Finish();
    EXPECT_FALSE(QFileInfo::exists(account + u"A/sub"_s));
    EXPECT_EQ(FileBytes(account + u"B/two"_s), "2");
}

} // namespace
