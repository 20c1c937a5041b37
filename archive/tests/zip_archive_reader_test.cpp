/*
 * Tests ZipArchiveReader on archives written by Python through WritePythonZip and on archives
 * built byte by byte with CraftedZip. The tests cover extraction from a file and from memory,
 * names cleaned of drives and climbing parts, lookup by name regardless of case, failures that
 * leave the output empty, limits on the central directory, stopping an extraction through an
 * atomic flag, and the choice of index file. After a failure, the reason is read from
 * ZipLastReaderResult. Entries are reached by an index from 0 to GetEntryCount() - 1 or by name.
 */
#include "PythonZip.h"

#include "archive/ZipArchiveReader.h"
#include "archive/ZipReading.h"
#include "archive/tests/CraftedZip.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A failed open is recorded as a test failure, and the returned bytes are then empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QByteArray Pattern(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((i * 7919) >> 3));
    return bytes;
}

class ZipArchiveReaderTest : public testing::Test
{
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

TEST_F(ZipArchiveReaderTest, ReadsPythonArchivesByteForByte)
{
    const QByteArray page = QByteArray("<html><body>").repeated(500) + "</body></html>";
    struct Expected
    {
        PythonZipEntry written;
        QString reportedName;
    } expected[] = {
        { { u"index.html"_s, page, true }, u"index.html"_s },
        { { u"photo.jpg"_s, Pattern(70000), false }, u"photo.jpg"_s },
        { { u"empty.txt"_s, {}, false }, u"empty.txt"_s },
        { { u"empty-deflated.txt"_s, {}, true }, u"empty-deflated.txt"_s },
        { { u"index_files/"_s, {}, false }, u"index_files/"_s },
        { { u"index_files/deep/nested/style.css"_s, "body { color: red }", true },
            u"index_files/deep/nested/style.css"_s },
        { { u"MixedCase/ReadMe.TXT"_s, "Mixed", true }, u"MixedCase/ReadMe.TXT"_s },
        { { u"C:/a/../b/c.txt"_s, "climbing", true }, u"b/c.txt"_s },
    };
    QList<PythonZipEntry> entries;
    for (const Expected& e : expected)
        entries.append(e.written);
    WritePythonZip(Path(u"data.ouz"_s), entries);

    // The same archive from a file and from memory.
    ZipArchiveReader fromFile;
    ASSERT_TRUE(fromFile.OpenFile(Path(u"data.ouz"_s)));
    ZipArchiveReader fromMemory;
    ASSERT_TRUE(fromMemory.OpenMemory(ReadFile(Path(u"data.ouz"_s))));
    for (ZipArchiveReader* reader : { &fromFile, &fromMemory }) {
        ASSERT_EQ(reader->GetEntryCount(), static_cast<int>(std::size(expected)));
        for (int index = 0; index < reader->GetEntryCount(); ++index) {
            const Expected& e = expected[index];
            SCOPED_TRACE(e.written.name.toStdString());
            EXPECT_EQ(reader->GetEntryName(index), e.reportedName);
            // Filled first so the test can show that a successful extraction replaces what was
            // there.
            QByteArray data("stale");
            EXPECT_TRUE(reader->ExtractToMemory(index, data));
            EXPECT_EQ(data, e.written.data);
            QByteArray byName;
            // The upper-case name still finds the entry, so ExtractByName ignores case.
            EXPECT_TRUE(reader->ExtractByName(e.reportedName.toUpper(), byName));
            EXPECT_EQ(byName, e.written.data);
        }
    }
}

TEST_F(ZipArchiveReaderTest, FailuresLeaveNoData)
{
    QList<PythonZipEntry> entries { { u"index.html"_s, QByteArray("<p>text</p>").repeated(100), true } };
    WritePythonZip(Path(u"good.ouz"_s), entries);
    const QByteArray good = ReadFile(Path(u"good.ouz"_s));

    ZipArchiveReader reader;
    EXPECT_FALSE(reader.OpenFile(Path(u"missing.ouz"_s)));
    EXPECT_FALSE(reader.OpenMemory("this is not a zip archive"));
    // Half the archive lacks its end records and so does not open.
    EXPECT_FALSE(reader.OpenMemory(good.left(good.size() / 2)));
    // A reader whose opens all failed holds no archive: extraction fails, it reports no entries,
    // and it has no index name.
    EXPECT_FALSE(reader.IsOpen());

    QByteArray data;
    EXPECT_FALSE(reader.ExtractToMemory(0, data));
    EXPECT_EQ(reader.GetEntryCount(), 0);
    EXPECT_EQ(reader.GetIndexFileName(), QString());

    ASSERT_TRUE(reader.OpenMemory(good));
    // The archive has one entry, so only index 0 is valid.
    for (int index : { -2, -1, 1 }) {
        SCOPED_TRACE(index);
        data = "stale";
        EXPECT_FALSE(reader.ExtractToMemory(index, data));
        EXPECT_TRUE(data.isEmpty());
    }
    data = "stale";
    EXPECT_FALSE(reader.ExtractByName(u"missing.html"_s, data));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(ZipLastReaderResult(), ZipResult::NotFound);

    // A changed byte of the deflated data: the entry must not come out as if it were sound.
    QByteArray damaged = good;
    // The 30 bytes of local header and the 10 of index.html put the data at offset 40 when the
    // header has no extra field. Offset 45 is the sixth byte of the deflated data.
    damaged[30 + 10 + 5] = static_cast<char>(damaged[30 + 10 + 5] ^ 0x55);
    ASSERT_TRUE(reader.OpenMemory(damaged));
    data = "stale";
    EXPECT_FALSE(reader.ExtractToMemory(0, data));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_NE(ZipLastReaderResult(), ZipResult::Success);
}

// Entries named by numbers padded to the width given, all on one stored piece of data.
QByteArray ManyEntries(int count, int nameWidth)
{
    // The first name is written with the data. Every entry, the first included, then gets a
    // directory record pointing at that same data. For example, ManyEntries(3, 4) names 0000, 0001
    // and 0002.
    CraftedZip zip;
    const QByteArray first = QByteArray::number(0).rightJustified(nameWidth, '0');
    const qint64 data = zip.AddData(first, CraftedContent::Stored("data"));
    for (int i = 0; i < count; ++i)
        zip.AddEntry(QByteArray::number(i).rightJustified(nameWidth, '0'), data);
    return zip.Finish();
}

TEST_F(ZipArchiveReaderTest, RefusesACentralDirectoryBeyondTheBoundsGiven)
{
    // Each directory record is 46 bytes before its name.
    struct Case
    {
        const char* what;
        QByteArray archive;
        ZipDirectoryBounds bounds;
        bool opens;
    } cases[] = {
        { "entries at the bound", ManyEntries(10, 4), { 10, 1000 }, true },
        { "an entry more", ManyEntries(11, 4), { 10, 1000 }, false },
        { "bytes at the bound", ManyEntries(4, 100), { 10, 4 * 146 }, true },
        { "a byte more", ManyEntries(4, 100), { 10, 4 * 146 - 1 }, false },
        // Counted by its zip64 end record, before a single record is read.
        { "70,000 entries", ManyEntries(70000, 8), { 65535, 8 * 1024 * 1024 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipArchiveReader reader;
        EXPECT_EQ(reader.OpenMemory(c.archive, c.bounds), c.opens);
        if (c.opens)
            EXPECT_GT(reader.GetEntryCount(), 0);
        else
            EXPECT_EQ(ZipLastReaderResult(), ZipResult::DirectoryTooLarge);
    }
    // Unbounded, the same archives open.
    ZipArchiveReader reader;
    EXPECT_TRUE(reader.OpenMemory(ManyEntries(70000, 8)));
    EXPECT_EQ(reader.GetEntryCount(), 70000);
}

TEST_F(ZipArchiveReaderTest, AnExtractionStopsWhenAskedAndTheNextStartsAfresh)
{
    // Numbers one after another: a few milliseconds' inflating for each of its pieces.
    QByteArray content;
    // About 16 MiB of text, in many pieces, so stopping can take effect part of the way through.
    for (int i = 0; content.size() < 16 * 1024 * 1024; ++i)
        content += QByteArray::number(i) + ' ';
    CraftedZip zip;
    zip.Add("large.bin", content);
    ZipArchiveReader reader;
    ASSERT_TRUE(reader.OpenMemory(zip.Finish()));
    std::atomic<bool> stop = true;
    QByteArray data("stale");
    // A flag already set stops the extraction before any data is kept.
    EXPECT_FALSE(reader.ExtractToMemory(0, data, &stop));
    EXPECT_TRUE(data.isEmpty());
    // Stopped part of the way, most likely; the next extraction is whole all the same.
    stop = false;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop = true;
    });
    // Whether this call finishes before the flag is set is not checked; only the full extraction
    // after it is.
    reader.ExtractToMemory(0, data, &stop);
    stopper.join();
    stop = false;
    ASSERT_TRUE(reader.ExtractToMemory(0, data, &stop));
    // EXPECT_TRUE on == means a failure does not print both 16 MiB values.
    EXPECT_TRUE(data == content);
}

struct IndexCase
{
    const char* name;
    QStringList entries;
    // The expected entry index, or -1 when no entry qualifies.
    int index;
};

class FindIndexFileTest : public testing::TestWithParam<IndexCase>
{
};

TEST_P(FindIndexFileTest, ChoosesTheEarliestQualifyingTopLevelEntry)
{
    const IndexCase& c = GetParam();
    QTemporaryDir dir;
    QList<PythonZipEntry> entries;
    for (const QString& name : c.entries)
        entries.append({ name, name.endsWith(u'/') ? QByteArray() : QByteArray("x"), true });
    WritePythonZip(dir.filePath(u"data.ouz"_s), entries);

    ZipArchiveReader reader;
    ASSERT_TRUE(reader.OpenFile(dir.filePath(u"data.ouz"_s)));
    EXPECT_EQ(reader.FindIndexFile(), c.index);
    EXPECT_EQ(reader.GetIndexFileName(), c.index < 0 ? QString() : reader.GetEntryName(c.index));
}

// The cases show these rules. Only top-level names count, after a leading slash is trimmed. An
// index name needs an htm or html extension, and so does a nuo_ name; nuoarticle takes any
// extension; letters match in any case. The earliest qualifying entry wins whichever rule it
// meets. Case names become test names, so they use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DataFileLayouts, FindIndexFileTest,
    testing::Values(IndexCase { "note_as_written", { u"index.html"_s, u"nuo_full.html"_s, u"meta.xml"_s }, 0 },
        IndexCase {
            "earliest_rule_not_best_rule", { u"index_files/a.jpg"_s, u"nuo_abstract.html"_s, u"index.html"_s }, 1 },
        IndexCase { "sub_folder_never_counts", { u"sub/index.htm"_s, u"index_files/"_s, u"meta.xml"_s }, -1 },
        IndexCase { "leading_separator_trimmed", { u"meta.xml"_s, u"/index.htm"_s }, 1 },
        IndexCase { "nuo_prefix_needs_htm_extension", { u"nuo_meta.xml"_s, u"nuo_page"_s, u"NUO_full.HTML"_s }, 2 },
        IndexCase { "article_prefix_any_case", { u"a.txt"_s, u"nuoarticle_7.dat"_s }, 1 },
        IndexCase { "index_prefix_any_case", { u"INDEX.HTM"_s }, 0 },
        IndexCase { "lookalikes_do_not_qualify", { u"myindex.html"_s, u"nuo.html"_s, u"index.txt"_s }, -1 }),
    [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

} // namespace
