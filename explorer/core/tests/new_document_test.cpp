/*
 * Tests filing new documents in an account. The creation functions write a zipped .ouz data file
 * into the month's folder under the given folder and add a row to the AccountDatabase.
 * NewDocumentTest gives each test a temporary account folder, loads the explorer's strings and
 * clears the log, then resets the strings afterwards. The tests read back the archive entries and
 * rows and check the pages, the unique titles and names, and the names against the account's
 * rules. They also check photo resources, and that each failure reports its FilingFailure and
 * leaves the account's files and upload list as they were.
 */
#include "common/DateTimeText.h"
#include "common/FileNames.h"
#include "common/FileUtils.h"
#include "common/Md5.h"
#include "common/PathUtils.h"
#include "common/testing/FileSizeLimit.h"
#include "common/testing/SmallFileSystem.h"
#include "common/testing/TestEnvironment.h"
#include "database/AccountDatabase.h"
#include "database/AccountFileNames.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/NewDocument.h"
#include "explorer/core/NotePages.h"
#include "explorer/core/NoteText.h"
#include "explorer/core/tests/DataFileEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A fixed time keeps titles and folders the same on every run. It gives the month folder 2009-03
// and the time text that every title starts with.
const QDateTime kNow(QDate(2009, 3, 15), QTime(14, 5, 30));

TEST(NewDocumentLocationTest, IsTheFolderAndTheMonthBetweenSlashes)
{
    EXPECT_EQ(FormatYearMonth(kNow), u"2009-03"_s);
    EXPECT_EQ(MakeNewDocumentLocation(u"My Mobiles"_s, kNow), u"/My Mobiles/2009-03/"_s);
    // Backslashes in the folder name become separate levels: "Work\Phone" gives
    // "/Work/Phone/2010-12/".
    EXPECT_EQ(
        MakeNewDocumentLocation(u"Work\\Phone"_s, QDateTime(QDate(2010, 12, 1), QTime())), u"/Work/Phone/2010-12/"_s);
}

// An account folder of the test's own.
class NewDocumentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The pages and the "Untitled" title come from these strings, so they are set before any
        // document is made.
        SetExplorerStringResources();
        GetTestEnvironment().ClearLog();
        // The account is created with a trailing slash on its folder path.
        ASSERT_TRUE(database_.CreateFolder(folder_.path() + u'/'));
    }
    // Clears the strings so later tests start without the explorer's strings.
    void TearDown() override { SetStringResources({}); }

    QString DataFilePath(const DocumentRecord& document) { return database_.GetDocumentFileName(document); }
    QStringList DataFiles() const
    {
        // Lists names only, hidden ones included, in the month folder the notes here are filed in.
        return QDir(folder_.path() + u"/My Mobiles/2009-03"_s).entryList({ u"*"_s }, QDir::Files | QDir::Hidden);
    }
    // Every file and folder in the account but the index's own.
    QStringList AccountFiles() const
    {
        QStringList paths;
        QDirIterator it(
            folder_.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(folder_.path()).relativeFilePath(it.next());
            // The prefix test also leaves out side files whose names begin with index.db.
            if (!path.startsWith(u"index.db"_s))
                paths.append(path);
        }
        paths.sort();
        return paths;
    }

    QTemporaryDir folder_;
    AccountDatabase database_;
    FilingFailure failure_ = FilingFailure::None;
    // The time text that starts each title, derived from kNow.
    const QString time_ = GetCurrentTimeText(kNow);
};

TEST_F(NewDocumentTest, ANoteIsADataFileInTheMonthsFolderAndARowToUpload)
{
    // Mixed CR LF and LF line ends, a tab, an ampersand, and a 100-dot line that the summary
    // shortens.
    const QString text = u"Shopping\r\nmilk & eggs\n\tbread\n"_s + QString(100, u'.');
    DocumentRecord note;
    ASSERT_TRUE(CreateNoteDocument(database_, u"My Mobiles"_s, text, kNow, note, failure_));

    // The title is the time text followed by the first line of the note.
    const QString title = time_ + u" Shopping"_s;
    // Each line ends in "<br />" and CR LF, the tab becomes four &nbsp;, and & is escaped.
    const QString page
        = u"<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=unicode\">\r\n"
          u"<title>"_s
        + title
        + u"</title>\r\n</head>\r\n<body>\r\nShopping<br />\r\nmilk &amp; eggs<br />\r\n"
          u"&nbsp;&nbsp;&nbsp;&nbsp;bread<br />\r\n"_s
        + QString(100, u'.') + u"<br />\r\n</body>\r\n</html>\r\n"_s;
    // The summary page is the same as the full page except that the 100-dot line is cut to nine
    // dots.
    const QString summary = u"<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                            u"charset=unicode\">\r\n<title>"_s
        + title
        + u"</title>\r\n</head>\r\n<body>\r\nShopping<br />\r\nmilk &amp; eggs<br />\r\n"
          u"&nbsp;&nbsp;&nbsp;&nbsp;bread<br />\r\n.........<br />\r\n</body>\r\n</html>\r\n"_s;

    const QString path = DataFilePath(note);
    EXPECT_EQ(path, folder_.path() + u"/My Mobiles/2009-03/"_s + MakeValidFileName(title) + u".ouz"_s);
    const QList<ZipfileEntry> entries = ReadDataFileEntries(path);
    // The archive holds five entries in this order. The first three carry the same full page, and
    // meta.xml is compared as raw bytes.
    ASSERT_EQ(EntryNames(entries),
        QStringList(
            { u"index.html"_s, u"nuo_full.html"_s, u"nuo_mobile.html"_s, u"nuo_abstract.html"_s, u"meta.xml"_s }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(entries[i].utf16Text, page) << entries[i].name.toStdString();
    EXPECT_EQ(entries[3].utf16Text, summary);
    EXPECT_EQ(entries[4].data,
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<META>\n    <CLASS>ouz file</CLASS>\n    "
                   "<VERSION>1.0</VERSION>\n    <DESCRIPTION>korvane nuovault file formate</DESCRIPTION>\n</META>\n"));

    DocumentRecord stored;
    ASSERT_TRUE(database_.DocumentFromGuid(note.guid, stored));
    EXPECT_EQ(stored.title, title);
    EXPECT_EQ(stored.name, ExtractFileName(path));
    EXPECT_EQ(stored.location, u"/My Mobiles/2009-03/"_s);
    // A version of -1 and an MD5 of the written file mark the row as new data to upload.
    EXPECT_EQ(stored.version, -1);
    EXPECT_EQ(stored.dataMD5, CalcFileMD5(path));
    EXPECT_FALSE(stored.dataMD5.isEmpty());
}

TEST_F(NewDocumentTest, TheTitleStaysTextInTheRowAndIsEscapedInThePage)
{
    DocumentRecord note;
    // The row keeps the title as plain text, while the page escapes it in both the title and the
    // body.
    ASSERT_TRUE(CreateNoteDocument(database_, u"My Mobiles"_s, u"a < b & c"_s, kNow, note, failure_));
    EXPECT_EQ(note.title, time_ + u" a < b & c"_s);
    const QList<ZipfileEntry> entries = ReadDataFileEntries(DataFilePath(note));
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries[0].utf16Text.contains(u"<title>"_s + time_ + u" a &lt; b &amp; c</title>"_s));
    EXPECT_TRUE(entries[0].utf16Text.contains(u"<body>\r\na &lt; b &amp; c<br />\r\n</body>"_s));
}

TEST_F(NewDocumentTest, TwoNotesOfOneTitleInOneMonthGetAUniqueTitleAndFile)
{
    DocumentRecord first;
    DocumentRecord second;
    // The second note has the same first line in the same minute, so its title gets "_2" and its
    // file "_2.ouz".
    ASSERT_TRUE(CreateNoteDocument(database_, u"My Mobiles"_s, u"Dentist"_s, kNow, first, failure_));
    ASSERT_TRUE(CreateNoteDocument(database_, u"My Mobiles"_s, u"Dentist\nat ten"_s, kNow, second, failure_));
    EXPECT_EQ(second.title, first.title + u"_2"_s);
    const QString name = MakeValidFileName(first.title);
    EXPECT_EQ(first.name, name + u".ouz"_s);
    EXPECT_EQ(second.name, name + u"_2.ouz"_s);
    EXPECT_TRUE(ReadDataFileEntries(DataFilePath(second)).value(0).utf16Text.contains(u"at ten"_s));
}

TEST_F(NewDocumentTest, AnEmptyNoteIsUntitledWithAnEmptyBody)
{
    DocumentRecord note;
    // An empty note takes its title from the "Untitled" string and has an empty body line.
    ASSERT_TRUE(CreateNoteDocument(database_, u"My Mobiles"_s, u""_s, kNow, note, failure_));
    EXPECT_EQ(note.title, time_ + u" Untitled"_s);
    EXPECT_TRUE(ReadDataFileEntries(DataFilePath(note)).value(0).utf16Text.contains(u"<body>\r\n\r\n</body>"_s));
}

// The sync program finds a data file by the name in the row, made safe by the account's rules: the
// name written must be one those rules keep as it is, with room for the temporary suffix and the
// attachments folder.
TEST_F(NewDocumentTest, DataFileNamesFollowTheAccountsRules)
{
    // 100 kanji take 300 bytes in UTF-8, which with the time text exceeds the name limit, so the
    // name must be shortened.
    const QString kanji(100, QChar(0x6F22));
    const struct
    {
        QString title;
        QString name;
    } cases[] = {
        { u"index.db"_s, u"index.db.ouz"_s },
        { u"a/b\\c: d?"_s, u"a-b-c- d.ouz"_s },
        { QString(300, u'x'), {} },
        { time_ + u' ' + kanji, {} },
    };
    // "index.db" gets ".ouz" added, so it cannot clash with the index. In "a/b\c: d?", the slashes
    // and colon become hyphens and the question mark is dropped. For the long titles only the
    // rules are checked, not an exact name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        DocumentRecord document;
        ASSERT_TRUE(CreateHtmlDocument(
            database_, u"My Mobiles"_s, c.title, u"<html></html>"_s, u"<html></html>"_s, {}, kNow, document, failure_));
        EXPECT_EQ(document.title, c.title);
        if (!c.name.isEmpty()) {
            EXPECT_EQ(document.name, c.name);
        }
        EXPECT_TRUE(document.name.endsWith(u".ouz"_s));
        // A name of at most kMaxFileNameBytes - 4 bytes in UTF-8 leaves four bytes for the
        // temporary suffix.
        EXPECT_LE(document.name.toUtf8().size(), kMaxFileNameBytes - 4) << "room for the temporary suffix";
        EXPECT_EQ(MakeSafeAccountName(document.name, AccountEntry::DataFile, false), document.name);
        EXPECT_EQ(DataFilePath(document), folder_.path() + u"/My Mobiles/2009-03/"_s + document.name);
        EXPECT_TRUE(PathExists(DataFilePath(document)));
    }
}

// A document from the server whose data file is not downloaded yet still owns its name, however
// its location spells the folder.
TEST_F(NewDocumentTest, ANameAnotherRowHoldsIsNotTakenWhileItsFileIsMissing)
{
    // The same folder is spelled three ways: with slashes, with backslashes, and without outer
    // slashes but with a double slash.
    const struct
    {
        const char16_t* location;
        QString title;
    } cases[] = {
        { u"/My Mobiles/2009-03/", u"Dentist"_s },
        { u"\\My Mobiles\\2009-03\\", u"Baker"_s },
        { u"My Mobiles//2009-03", u"Plumber"_s },
    };
    QStringList files;
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.location).toStdString());
        DocumentRecord fromServer;
        // The server's row names Title.ouz but no file exists on disk, so the note must still
        // avoid that name.
        ASSERT_TRUE(database_.CreateDocumentShort(
            u"Older"_s, c.title + u".ouz"_s, QString::fromUtf16(c.location), {}, fromServer));
        DocumentRecord note;
        ASSERT_TRUE(CreateHtmlDocument(
            database_, u"My Mobiles"_s, c.title, u"<html></html>"_s, u"<html></html>"_s, {}, kNow, note, failure_));
        EXPECT_EQ(note.name, c.title + u"_2.ouz"_s);
        files.append(note.name);
    }
    files.sort();
    // Only the notes' files are in the month folder, since the server rows never wrote any.
    EXPECT_EQ(DataFiles(), files);
}

TEST_F(NewDocumentTest, APhotoCarriesItsPictureAsResource)
{
    const QString photo = folder_.path() + u"/photo_42.jpg"_s;
    const QByteArray bytes("\xFF\xD8\xFF\xE0 the picture's bytes, as the camera wrote them");
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    DocumentRecord document;
    ASSERT_TRUE(CreatePhotoDocument(database_, u"My Mobiles"_s, photo, kNow, document, failure_));
    // A photo's title is the time text alone.
    EXPECT_EQ(document.title, time_);
    const QList<ZipfileEntry> entries = ReadDataFileEntries(DataFilePath(document));
    // The picture is a sixth entry under index_files/, with the name it had on disk.
    ASSERT_EQ(EntryNames(entries),
        QStringList({ u"index.html"_s, u"nuo_full.html"_s, u"nuo_mobile.html"_s, u"nuo_abstract.html"_s, u"meta.xml"_s,
            u"index_files/photo_42.jpg"_s }));
    // Pages are stored as text files, with CR LF line ends.
    QString page = FillPhotoTemplate(time_, u"photo_42.jpg"_s, FormatShortDateTime(kNow, false));
    // The fourth entry, the summary page, is the photo template with LF line ends turned into CR
    // LF.
    EXPECT_EQ(entries[3].utf16Text, page.replace(u"\n"_s, u"\r\n"_s));
    // The picture's bytes are stored unchanged.
    EXPECT_EQ(entries[5].data, bytes);
}

TEST_F(NewDocumentTest, AMissingPictureIsLoggedAndTheDocumentFiledWithoutIt)
{
    const QString photo = folder_.path() + u"/photo_7.jpg"_s;
    DocumentRecord document;
    // The picture file was never written, so filing still succeeds, with five entries and a log
    // line naming the path.
    ASSERT_TRUE(CreatePhotoDocument(database_, u"My Mobiles"_s, photo, kNow, document, failure_));
    EXPECT_EQ(EntryNames(ReadDataFileEntries(DataFilePath(document))).size(), 5);
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to add resource file: "_s + photo));
}

// Whatever stops a note being filed, it says why and leaves the account as it was: a data file
// without its row would lie in the folder for good, a row without its data stamp would be uploaded
// without its data, and a folder made for nothing would stay empty. Once the cause is gone, the same
// note is filed as if nothing had happened.
TEST_F(NewDocumentTest, AFilingThatFailsSaysWhyAndLeavesTheAccountAsItWas)
{
    // A second connection to the same index can hold its write lock.
    AccountDatabase other;
    ASSERT_TRUE(other.OpenFolder(folder_.path() + u'/'));
    // A short busy timeout lets the held-index case fail quickly instead of waiting.
    database_.SetBusyTimeout(100);
    const QString month = folder_.path() + u"/My Mobiles/2009-03"_s;
    // Installs a trigger that aborts the given step, insert or update, on NUO_DOCUMENT. The insert
    // case refuses the row, and the update case refuses the data stamp written after it.
    const auto refuse = [this](const char16_t* step) {
        return [this, step] {
            ASSERT_TRUE(database_.ExecSQL(u"create trigger refused before %1 on NUO_DOCUMENT "
                                          u"begin select raise(abort, 'refused'); end"_s.arg(step)));
        };
    };
    const auto allow = [this] { ASSERT_TRUE(database_.ExecSQL(u"drop trigger refused"_s)); };
    // While the FileSizeLimit is held, writes beyond 2048 bytes fail. Resetting the optional lifts
    // the limit.
    std::optional<FileSizeLimit> diskFull;
    const struct
    {
        const char* name;
        std::function<void()> fault;
        std::function<void()> undo;
        FilingFailure failure;
    } cases[] = {
        { "IndexHeldByAnotherProgram", [&] { ASSERT_TRUE(other.ExecSQL(u"BEGIN IMMEDIATE"_s)); },
            [&] { ASSERT_TRUE(other.ExecSQL(u"ROLLBACK"_s)); }, FilingFailure::IndexBusy },
        { "RowRefused", refuse(u"insert"), allow, FilingFailure::Other },
        { "DataStampRefused", refuse(u"update"), allow, FilingFailure::Other },
        { "DiskFull", [&] { ASSERT_TRUE(diskFull.emplace(2048).IsActive()); }, [&] { diskFull.reset(); },
            FilingFailure::NoRoom },
        { "MonthFolderTakenByAFile",
            [&] {
                // A plain file at the month folder's path means the folder cannot be made.
                ASSERT_TRUE(QDir().mkpath(folder_.path() + u"/My Mobiles"_s));
                ASSERT_TRUE(QFile(month).open(QIODevice::WriteOnly));
            },
            [&] { ASSERT_TRUE(QFile::remove(month)); }, FilingFailure::NotWritable },
    };
    // Long and varied enough that its data file cannot fit in the space left.
    QString text;
    // A fixed seed gives the same letters, a to z, on every run.
    quint32 random = 1;
    for (int i = 0; i < 3000; ++i) {
        random = random * 1103515245 + 12345;
        text += QChar(u'a' + (random >> 16) % 26);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault is set up before the snapshot, so files it creates itself, such as the
        // blocking file, belong to the baseline.
        c.fault();
        const QStringList before = AccountFiles();
        DocumentRecord note;
        FilingFailure failure = FilingFailure::None;
        EXPECT_FALSE(CreateNoteDocument(database_, u"My Mobiles"_s, text, kNow, note, failure));
        EXPECT_EQ(AccountFiles(), before);
        c.undo();
        EXPECT_EQ(failure, c.failure);
        DocumentList documents;
        // No modified document is listed, so nothing is waiting to upload.
        ASSERT_TRUE(database_.GetModifiedDocuments(documents));
        EXPECT_TRUE(documents.isEmpty());

        ASSERT_TRUE(CreateNoteDocument(database_, u"My Mobiles"_s, text, kNow, note, failure));
        EXPECT_EQ(failure, FilingFailure::None);
        // The retry gets the plain name, with no "_2", so the failed try left nothing that takes
        // the name. The title uses the first 100 characters of the text.
        EXPECT_EQ(note.name, MakeValidFileName(time_ + u' ' + text.left(100)) + u".ouz"_s);
        ASSERT_TRUE(database_.DeleteDocument(note, false));
        // Deleting the row and the folder leaves the next case an empty account.
        ASSERT_TRUE(QDir(folder_.path() + u"/My Mobiles"_s).removeRecursively());
    }
}

// On a real disk that is full or read-only, the failure names the disk and its fix, whichever
// step met it, and leaves nothing behind.
TEST(NewDocumentOnADisk, AFullOrReadOnlyDiskIsNamedWithItsFix)
{
    // DescribeFilingFailure builds its text from these strings.
    SetExplorerStringResources();
    const struct
    {
        const char* name;
        bool readOnly;
        FilingFailure failure;
        QString told;
    } cases[] = {
        { "full", false, FilingFailure::DiskFull, u"There is no space left on the disk: free some space on it."_s },
        { "read-only", true, FilingFailure::ReadOnlyDisk, u"The disk is read-only: mount it writable."_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 2 MiB tmpfs. Where none can be mounted, the whole test is skipped.
        SmallFileSystem disk(2 * 1024 * 1024);
        if (!disk.IsMounted())
            GTEST_SKIP() << "no tmpfs can be mounted here";
        AccountDatabase database;
        ASSERT_TRUE(database.CreateFolder(disk.Folder() + u"ann/"_s));
        if (c.readOnly) {
            // A file system with a file open for writing is not remounted read-only.
            database.Close();
            ASSERT_TRUE(disk.RemountReadOnly(true));
            // If the index cannot even open on the read-only disk, the expected fault is
            // ReadOnlyDisk and this case ends there.
            if (!database.OpenFolder(disk.Folder() + u"ann/"_s)) {
                EXPECT_EQ(database.Fault().problem, IndexProblem::ReadOnlyDisk);
                continue;
            }
        } else {
            ASSERT_TRUE(disk.Fill());
        }
        DocumentRecord note;
        FilingFailure failure = FilingFailure::None;
        EXPECT_FALSE(CreateNoteDocument(database, u"My Mobiles"_s, u"Kept\ntext"_s, kNow, note, failure));
        EXPECT_EQ(failure, c.failure);
        EXPECT_TRUE(DescribeFilingFailure(failure).endsWith(c.told)) << DescribeFilingFailure(failure).toStdString();
        // The folder for the note is not left on the disk.
        EXPECT_FALSE(QFileInfo::exists(disk.Folder() + u"ann/My Mobiles"_s));
        database.Close();
    }
    // Resets the strings so later tests do not use the explorer's strings.
    SetStringResources({});
}

} // namespace
