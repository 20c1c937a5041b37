/*
 * Tests the reader's cache of data files, mostly through the process-wide cache that
 * GetDataFileCache returns and sometimes through a DataFileCache of its own. The tests cover when
 * a loaded file is served from memory and when it is loaded again, how each failure is logged and
 * which ReadResult it gives, the budget on served bytes, entry lookup by percent-decoded name, and
 * reads from several threads. SetUp empties the shared cache and the test log, so no test sees
 * another's loaded files or log lines. WriteLookalike rewrites a file with the same size and
 * modification time, and ServedVersion then shows whether the cache kept its old load or read the
 * file again.
 */
#include "ReaderTestFiles.h"

#include "archive/tests/CraftedZip.h"
#include "archive/tests/ZipTestFiles.h"
#include "common/testing/TestEnvironment.h"
#include "explorer/reader/DataFileCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The page names its file and version so that a read shows which load the cache served:
// Page("a.ouz", 2) is "<html>page of a.ouz version 2</html>". Versions 1 to 9 all give pages of
// one length, which WriteLookalike depends on.
QByteArray Page(const QString& name, int version)
{
    return "<html>page of " + name.toUtf8() + " version " + QByteArray::number(version) + "</html>";
}

// Built like Page so that an entry, too, shows which version of which file it came from.
QByteArray Entry(const QString& name, int version)
{
    return "entry of " + name.toUtf8() + " version " + QByteArray::number(version);
}

class DataFileCacheTest : public testing::Test
{
protected:
    // The shared cache outlives each test, so it is emptied here; otherwise a file loaded by an
    // earlier test under the same temporary path could be served.
    void SetUp() override
    {
        GetDataFileCache().Clear();
        // Tests compare whole log line lists, so lines from earlier tests must not remain.
        GetTestEnvironment().ClearLog();
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // A data file named after itself: its page and one entry say which file and version they are.
    void WriteVersion(const QString& name, int version)
    {
        // Two entries, so a test can read the page and an entry from the same load and check that
        // they agree.
        WriteDataFile(
            Path(name), { { u"index.html"_s, Page(name, version) }, { u"index_files/a.txt"_s, Entry(name, version) } });
    }

    // A new version with the old one's size and modification time, which only a fresh load can tell
    // from the old one.
    void WriteLookalike(const QString& name, int version)
    {
        // Size and time are read before the rewrite, because the rewrite changes the time.
        const QFileInfo before(Path(name));
        const qint64 size = before.size();
        const QDateTime modified = before.lastModified();
        WriteVersion(name, version);
        QFile file(Path(name));
        // The new version must come out the same size. It does while the version stays one digit,
        // because only that digit differs in the page and the entry.
        ASSERT_EQ(file.size(), size);
        // The file is opened only because setFileTime works on an open file; nothing is written to
        // it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // With the old time restored, neither the size nor the time shows the change, so a served
        // new version proves the file was read again.
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    // The version of the named file that the cache serves; 0 when it serves none.
    int ServedVersion(const QString& name)
    {
        QByteArray page;
        // A failed read counts as no version served, which is how the test for a deleted file sees
        // that no cached copy is shown.
        if (!ReadDocumentIndexPage(Path(name), page))
            return 0;
        // Only versions 1 to 3 are written through these helpers; any other page gives -1, which
        // no test expects.
        for (int version = 1; version <= 3; ++version) {
            if (page == Page(name, version))
                return version;
        }
        return -1;
    }

    // Each test writes its files into a fresh directory, so names such as a.ouz never collide
    // between tests.
    QTemporaryDir dir_;
};

// The file is loaded for its page at version 1 and then silently replaced by version 2. The entry
// read afterwards must still be version 1, which shows that the page and the entries are served
// from one cached load.
TEST_F(DataFileCacheTest, LoadsADataFileOnceForItsPageAndItsEntries)
{
    WriteVersion(u"a.ouz"_s, 1);
    EXPECT_EQ(ServedVersion(u"a.ouz"_s), 1);
    WriteLookalike(u"a.ouz"_s, 2);

    QByteArray data;
    // The request is in capitals but the stored name is lower case, so entry names are matched
    // without regard to case.
    ASSERT_TRUE(ReadDocumentEntry(Path(u"a.ouz"_s), u"INDEX_FILES/A.TXT"_s, data));
    EXPECT_EQ(data, Entry(u"a.ouz"_s, 1));
    // A missing entry fails alone: the file stays cached.
    EXPECT_FALSE(ReadDocumentEntry(Path(u"a.ouz"_s), u"index_files/missing.txt"_s, data));
    // A failed read leaves the output empty, not holding the bytes of an earlier read.
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(ServedVersion(u"a.ouz"_s), 1);
    EXPECT_TRUE(GetTestEnvironment().LogLines().isEmpty());
}

// Each file is loaded at version 1 and then replaced by a lookalike version 2, so a later read
// shows 1 while the file is still cached and 2 once it has been loaded again.
TEST_F(DataFileCacheTest, AFourthDataFileEmptiesTheCache)
{
    for (const QString& name : { u"a.ouz"_s, u"b.ouz"_s, u"c.ouz"_s, u"d.ouz"_s }) {
        WriteVersion(name, 1);
        ASSERT_EQ(ServedVersion(name), 1);
        WriteLookalike(name, 2);
    }
    // D's load dropped A, B and C; A comes back beside D.
    EXPECT_EQ(ServedVersion(u"a.ouz"_s), 2);
    // A becomes version 3 while its version 2 load is cached. D still at 1 and A still at 2 show
    // that both stayed cached together. B at 2 shows that B had been dropped and was loaded
    // afresh.
    WriteLookalike(u"a.ouz"_s, 3);
    EXPECT_EQ(ServedVersion(u"d.ouz"_s), 1);
    EXPECT_EQ(ServedVersion(u"a.ouz"_s), 2);
    EXPECT_EQ(ServedVersion(u"b.ouz"_s), 2);
}

TEST_F(DataFileCacheTest, PathsThatDifferInCaseAreTwoDataFiles)
{
    // The two names differ only in case. The second file must not be taken for the first one's
    // cached load, so the cache keys files by the path with its case kept.
    WriteVersion(u"doc.ouz"_s, 1);
    WriteVersion(u"DOC.ouz"_s, 2);
    EXPECT_EQ(ServedVersion(u"doc.ouz"_s), 1);
    QByteArray page;
    ASSERT_TRUE(ReadDocumentIndexPage(Path(u"DOC.ouz"_s), page));
    EXPECT_EQ(page, Page(u"DOC.ouz"_s, 2));
}

TEST_F(DataFileCacheTest, ReloadsADataFileTheSyncProgramRewrote)
{
    WriteVersion(u"a.ouz"_s, 1);
    EXPECT_EQ(ServedVersion(u"a.ouz"_s), 1);

    // Another size: the page grows by a digit.
    WriteDataFile(Path(u"a.ouz"_s), { { u"index.html"_s, Page(u"a.ouz"_s, 10) } });
    QByteArray page;
    ASSERT_TRUE(ReadDocumentIndexPage(Path(u"a.ouz"_s), page));
    EXPECT_EQ(page, Page(u"a.ouz"_s, 10));

    // The same size, another time.
    WriteVersion(u"a.ouz"_s, 2);
    QFile file(Path(u"a.ouz"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The time is set a minute ahead, so it cannot equal the time of the load the cache holds, and
    // only the time marks the rewrite.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    EXPECT_EQ(ServedVersion(u"a.ouz"_s), 2);

    // A deleted data file is not shown from memory.
    ASSERT_TRUE(file.remove());
    EXPECT_EQ(ServedVersion(u"a.ouz"_s), 0);
    // A deleted file is logged like one that never existed.
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to get document data: "_s + Path(u"a.ouz"_s)));
}

// Each cause is tried twice, with the log cleared in between. The second attempt logging the same
// cause shows that a failure is not remembered and the file is tried again on the next read.
TEST_F(DataFileCacheTest, LogsWhyADataFileCannotBeHadAndTriesAgainNextTime)
{
    // The only index.html is inside a subfolder, which does not count as the document's index
    // page.
    WriteDataFile(Path(u"no-index.ouz"_s), { { u"meta.xml"_s, "<meta/>" }, { u"sub/index.html"_s, "<p>" } });
    WriteFile(Path(u"not-a-zip.ouz"_s), "not a zip archive");
    // A directory with a data file's name exists but cannot be loaded as one, which gets its own
    // log line.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(u"folder.ouz"_s));
    struct Case
    {
        QString path;
        QString cause;
    } cases[] = {
        { Path(u"missing.ouz"_s), u"Failed to get document data: %1"_s },
        { QString(), u"Failed to get document data: %1"_s },
        { Path(u"no-index.ouz"_s), u"Failed to find index file: %1"_s },
        { Path(u"not-a-zip.ouz"_s), u"Failed to open data file: %1"_s },
        { Path(u"folder.ouz"_s), u"Failed to load data file: %1"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        for (int attempt = 0; attempt < 2; ++attempt) {
            GetTestEnvironment().ClearLog();
            QByteArray data;
            EXPECT_FALSE(ReadDocumentEntry(c.path, u"index.html"_s, data));
            const QStringList lines = GetTestEnvironment().LogLines();
            // Only the first line, which gives the cause, and the last line are checked; any lines
            // between them are not.
            ASSERT_GE(lines.size(), 2);
            EXPECT_EQ(lines.first(), c.cause.arg(c.path));
            EXPECT_EQ(lines.last(), u"Failed to get data file: "_s + c.path);
        }
    }
}

TEST_F(DataFileCacheTest, RefusesDataFilesAndEntriesBeyondTheLimit)
{
    QFile huge(Path(u"huge.ouz"_s));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // The file is one byte over kMaxDocumentDataBytes and holds only zero bytes. It is logged as
    // too large rather than as not a zip archive, so its size is checked before its content.
    ASSERT_TRUE(huge.resize(kMaxDocumentDataBytes + 1));
    huge.close();
    QByteArray data;
    EXPECT_FALSE(ReadDocumentIndexPage(huge.fileName(), data));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Data file is too large: "_s + huge.fileName()));

    // An entry that claims more than the limit in the central directory, as a zip bomb does.
    WriteDataFile(Path(u"bomb.ouz"_s), { { u"index.html"_s, "<p>page</p>" }, { u"bomb.bin"_s, "bomb" } });
    QByteArray archive = ReadFile(Path(u"bomb.ouz"_s));
    // The entry's local header and its central directory record, each with its stated size.
    const qsizetype local = archive.indexOf("bomb.bin") - 30;
    const qsizetype central = archive.lastIndexOf("bomb.bin") - 46;
    ASSERT_EQ(archive.mid(local, 4), "PK\x03\x04");
    ASSERT_EQ(archive.mid(central, 4), "PK\x01\x02");
    // Offset 22 in a ZIP local header and offset 24 in a central directory record hold the
    // uncompressed size. Both are set to kMaxServedEntryBytes + 1 while only 4 bytes are stored,
    // as a zip bomb would state it.
    qToLittleEndian<quint32>(quint32(kMaxServedEntryBytes + 1), archive.data() + local + 22);
    qToLittleEndian<quint32>(quint32(kMaxServedEntryBytes + 1), archive.data() + central + 24);
    WriteFile(Path(u"bomb.ouz"_s), archive);

    // The entry is refused on its stated size alone, without being inflated.
    EXPECT_FALSE(ReadDocumentEntry(Path(u"bomb.ouz"_s), u"bomb.bin"_s, data));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Data file entry is too large: bomb.bin"_s));
    // The refusal affects only that entry: the same file still serves its page.
    ASSERT_TRUE(ReadDocumentIndexPage(Path(u"bomb.ouz"_s), data));
    EXPECT_EQ(data, "<p>page</p>");
}

TEST_F(DataFileCacheTest, SaysWhyADataFileIsNotServedAndRemembersOneThatCannotBeRead)
{
    WriteVersion(u"a.ouz"_s, 1);
    const QByteArray whole = ReadFile(Path(u"a.ouz"_s));
    // Cutting 10 bytes off the end damages the end-of-central-directory record, which sits at the
    // very end of the archive, so the file cannot be opened as a zip archive.
    WriteFile(Path(u"cut.ouz"_s), whole.left(whole.size() - 10));
    // Directories the reader does not take: more entries than it lists, more bytes than it holds.
    CraftedZip many;
    const qint64 page = many.AddData("index.html", CraftedContent::Stored("<p>"));
    // The loop runs entries + 1 times, one record over the bound. All the records point at the
    // same local data, so only the directory is large.
    for (int i = 0; i <= kDocumentDirectoryBounds.entries; ++i)
        many.AddEntry("index.html", page);
    WriteFile(Path(u"many.ouz"_s), many.Finish());
    CraftedZip names;
    names.Add("index.html", "<p>");
    const QByteArray longName = QByteArray(60000, 'n');
    const qint64 named = names.AddData(longName, CraftedContent::Stored("x"));
    // Records with 60000-byte names are added until their names alone exceed
    // kDocumentDirectoryBounds.bytes, while the entry count stays small. This tests the byte bound
    // separately from the entry bound.
    for (qint64 bytes = 0; bytes <= kDocumentDirectoryBounds.bytes; bytes += longName.size())
        names.AddEntry(longName, named);
    WriteFile(Path(u"names.ouz"_s), names.Finish());
    struct Case
    {
        QString name;
        ReadResult result;
        QString logged;
    } cases[] = {
        { u"a.ouz"_s, ReadResult::Served, {} },
        { u"missing.ouz"_s, ReadResult::NotFound, u"Failed to get document data: %1"_s },
        { u"cut.ouz"_s, ReadResult::Unreadable, u"Failed to open data file: %1"_s },
        { u"many.ouz"_s, ReadResult::TooLarge, u"Data file's directory is too large: %1"_s },
        { u"names.ouz"_s, ReadResult::TooLarge, u"Data file's directory is too large: %1"_s },
    };
    // A cache of its own, so FoundUnreadable reflects only this test's reads.
    DataFileCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        GetTestEnvironment().ClearLog();
        ServedEntryPtr served;
        // An empty EntryForm has no conversion, so the index page is served as stored.
        EXPECT_EQ(cache.ReadIndexPage(Path(c.name), {}, served), c.result);
        if (!c.logged.isEmpty()) {
            EXPECT_EQ(GetTestEnvironment().LogLines().value(0), c.logged.arg(Path(c.name)));
        }
        // Only the cut file is remembered as unreadable. A missing file and a directory over the
        // bounds are not.
        EXPECT_EQ(cache.FoundUnreadable(Path(c.name)), c.result == ReadResult::Unreadable);
    }
    // Whole again, as a download leaves it, it is read.
    WriteFile(Path(u"cut.ouz"_s), whole);
    // After the file is written whole again, FoundUnreadable turns false before any new read, so
    // the remembered verdict lapses once the file changes.
    EXPECT_FALSE(cache.FoundUnreadable(Path(u"cut.ouz"_s)));
    ServedEntryPtr served;
    EXPECT_EQ(cache.ReadIndexPage(Path(u"cut.ouz"_s), {}, served), ReadResult::Served);

    // A request nobody wants any more reads nothing.
    const std::atomic<bool> stop = true;
    EXPECT_EQ(cache.ReadEntry(Path(u"a.ouz"_s), u"index_files/a.txt"_s, {}, served, &stop), ReadResult::Stopped);
    EXPECT_FALSE(served);
}

// Entries any zip reader lists but this one cannot undo are named as what they are, not taken for
// missing: the file stays cached and its other entries are served.
TEST_F(DataFileCacheTest, NamesTheEntriesItCannotUndo)
{
    CraftedZip zip;
    zip.Add("index.html", "<p>page</p>");
    // 14 is the ZIP method number for LZMA. The test expects the method to be reported by that
    // name.
    zip.AddEntry("lzma.bin", zip.AddData("lzma.bin", { 14, 0, 4, "lzma" }));
    CraftedContent encrypted = CraftedContent::Deflated("secret");
    // Bit 0 of the ZIP general purpose flags marks an entry as encrypted; with no stronger
    // encryption recorded, it is reported as ZipCrypto.
    encrypted.flags = 1;
    zip.AddEntry("crypto.bin", zip.AddData("crypto.bin", encrypted));
    WriteFile(Path(u"a.ouz"_s), zip.Finish());
    struct Case
    {
        QString entry;
        ReadResult result;
        QString storedAs;
        QString logged;
    } cases[] = {
        { u"lzma.bin"_s, ReadResult::UnknownMethod, u"LZMA"_s,
            u"Data file entry is compressed with LZMA, which the reader does not read: lzma.bin"_s },
        { u"crypto.bin"_s, ReadResult::Encrypted, u"ZipCrypto"_s,
            u"Data file entry is encrypted (ZipCrypto): crypto.bin"_s },
        { u"index.html"_s, ReadResult::Served, {}, {} },
    };
    DataFileCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        GetTestEnvironment().ClearLog();
        ServedEntryPtr served;
        QString storedAs;
        // storedAs names the method or encryption only when the entry cannot be undone; for the
        // page it stays empty.
        EXPECT_EQ(cache.ReadEntry(Path(u"a.ouz"_s), c.entry, {}, served, nullptr, &storedAs), c.result);
        EXPECT_EQ(storedAs, c.storedAs);
        // Each refusal writes exactly one log line, and a served entry writes none.
        EXPECT_EQ(GetTestEnvironment().LogLines(), c.logged.isEmpty() ? QStringList() : QStringList { c.logged });
    }
    // Entries that cannot be undone do not mark the whole file as unreadable.
    EXPECT_FALSE(cache.FoundUnreadable(Path(u"a.ouz"_s)));
}

TEST_F(DataFileCacheTest, HoldsNoMoreServedBytesThanItsBudget)
{
    // Each entry is 600 KiB, 614400 bytes, and the budget is 1 MiB, 1048576 bytes. One entry fits,
    // but two need 1228800 bytes, more than the budget.
    constexpr qint64 kEntry = 600 * 1024;
    WriteDataFile(Path(u"a.ouz"_s),
        { { u"index.html"_s, "<p>" }, { u"a.bin"_s, QByteArray(kEntry, 'a') },
            { u"b.bin"_s, QByteArray(kEntry, 'b') } });
    DataFileCache cache(1024 * 1024);
    ServedEntryPtr a;
    ASSERT_EQ(cache.ReadEntry(Path(u"a.ouz"_s), u"a.bin"_s, {}, a), ReadResult::Served);
    // Only the served entry counts; the index page was never read.
    EXPECT_EQ(cache.HeldBytes(), kEntry);

    // While a request holds one, the other does not fit.
    ServedEntryPtr b;
    // The refusal is TooLarge, the result also used for entries over the size limit, and b stays
    // empty.
    EXPECT_EQ(cache.ReadEntry(Path(u"a.ouz"_s), u"b.bin"_s, {}, b), ReadResult::TooLarge);
    EXPECT_FALSE(b);
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Too much of the documents is held to serve b.bin (614400 bytes)"_s));
    // Once nobody but the cache holds it, the cache lets it go for the other.
    a.reset();
    ASSERT_EQ(cache.ReadEntry(Path(u"a.ouz"_s), u"b.bin"_s, {}, b), ReadResult::Served);
    EXPECT_EQ(b->Bytes(), QByteArray(kEntry, 'b'));
    EXPECT_EQ(cache.HeldBytes(), kEntry);
    b.reset();
    // b is released first; Clear then leaves nothing held, because each entry takes its bytes out
    // of the count when it is destroyed.
    cache.Clear();
    EXPECT_EQ(cache.HeldBytes(), 0);
}

TEST_F(DataFileCacheTest, FindsEntriesByTheirPercentDecodedNames)
{
    WriteDataFile(Path(u"a.ouz"_s),
        { { u"index.html"_s, "<p>" }, { u"index_files/my pic.jpg"_s, "blank" },
            { u"index_files/\u00e9t\u00e9.png"_s, "accents" }, { u"index_files/100%25.txt"_s, "literal" },
            { u"index_files/100%.txt"_s, "decoded" } });
    struct Case
    {
        QString requested;
        QByteArray expected;
    } cases[] = {
        { u"index_files/my%20pic.jpg"_s, "blank" },
        { u"index_files/%C3%A9t%C3%A9.png"_s, "accents" },
        { u"index_files/%C3%89T%C3%89.PNG"_s, "accents" },
        // A name that exists as the URL gives it is taken as it is.
        { u"index_files/100%25.txt"_s, "literal" },
    };
    for (const Case& c : cases) {
        QByteArray data;
        EXPECT_TRUE(ReadDocumentEntry(Path(u"a.ouz"_s), c.requested, data)) << c.requested.toStdString();
        EXPECT_EQ(data, c.expected) << c.requested.toStdString();
    }
}

TEST_F(DataFileCacheTest, ServesSeveralThreadsAtOnce)
{
    const QStringList names { u"a.ouz"_s, u"b.ouz"_s, u"c.ouz"_s, u"d.ouz"_s, u"e.ouz"_s };
    for (const QString& name : names)
        WriteVersion(name, 1);
    // Five files keep the cache loading, trimming and extracting while the others read.
    std::vector<std::thread> readers;
    std::atomic<int> wrong = 0;
    // Four threads read 100 times each, offset from one another, so different files are read at
    // the same moment. With five files the cache keeps dropping and loading files while other
    // threads read.
    for (int reader = 0; reader < 4; ++reader) {
        readers.emplace_back([&, reader] {
            for (int i = 0; i < 100; ++i) {
                const QString& name = names[(reader + i) % names.size()];
                QByteArray data;
                // Failures are counted in an atomic because every thread adds to the count; the
                // main thread checks it after all threads are joined.
                if (!ReadDocumentEntry(Path(name), u"index_files/a.txt"_s, data) || data != Entry(name, 1))
                    ++wrong;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
