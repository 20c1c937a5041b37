/*
 * Tests the handle-based reading API against archives that come from three sources: JSON handed to
 * a Python script, common tools, and copies of those bytes with single header fields patched.
 * Handles are opened from a file, a memory block or a descriptor, and every extraction is compared
 * with the bytes the entry was written with. Invalid indexes, writer handles, damaged or oversized
 * directories and names that climb out of the base folder must be refused. Each refusal is also
 * kept as the last reader result, separately from the writer's.
 */
#include "PythonZip.h"
#include "ToolZips.h"
#include "ZipTestFiles.h"

#include "archive/ZipReading.h"
#include "archive/ZipWriting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// One entry for the Python script: name, raw bytes, deflated or stored, and raw extra-field bytes,
// empty unless a test needs a block.
struct PeerEntry
{
    QString name;
    QByteArray data;
    bool deflated = true;
    QByteArray extra {};
};

// Data and extra bytes go in as hex so any byte value survives the JSON text; the list is passed
// to RunPython together with the archive path.
void WritePeerArchive(const QString& path, const QList<PeerEntry>& entries)
{
    QJsonArray list;
    for (const PeerEntry& entry : entries)
        list.append(QJsonObject { { u"name"_s, entry.name }, { u"data"_s, QString::fromLatin1(entry.data.toHex()) },
            { u"method"_s, entry.deflated ? u"deflated"_s : u"stored"_s },
            { u"extra"_s, QString::fromLatin1(entry.extra.toHex()) } });
    RunPython(u"zip_peer_archive.py"_s, { path }, QJsonDocument(list).toJson());
}

// Sizes the buffer from the entry's uncompressed size so that one ZipExtractToMemory call can take
// the whole entry. result holds the ZipGetEntry error when the lookup fails, else the
// extraction's; the bytes come back either way, so callers check result before trusting them.
QByteArray Extract(ZipHandle* handle, int index, ZipResult& result)
{
    ZipEntryInfo info;
    result = ZipGetEntry(handle, index, info);
    if (result != ZipResult::Success)
        return {};
    QByteArray bytes(info.uncompressedSize, Qt::Uninitialized);
    result = ZipExtractToMemory(handle, index, bytes.data(), bytes.size());
    return bytes;
}

// A peer archive with the shapes our data files and attachment zips come in.
struct PeerFixture
{
    // The name stored in the archive.
    QString written;
    // The name the reader is expected to report for it, with drive, leading slash and '..' parts
    // gone.
    QString reported;
    QByteArray data;
    bool deflated = true;
};

// Built once and shared by every test, so a position in this list is the entry's index in
// peer.zip.
const QList<PeerFixture>& PeerEntries()
{
    // The reported names show how names are cleaned: "C:/a/../b/c.txt" loses its drive and "a/.."
    // to become "b/c.txt", "/x/y" loses its slash, and "../../evil.txt" keeps only "evil.txt".
    // Empty payloads appear both deflated and stored, and "folder/" is a folder entry.
    static const QList<PeerFixture> entries {
        { u"index.html"_s, u"index.html"_s, Payload(200000, 1) },
        { u"photo.jpg"_s, u"photo.jpg"_s, Payload(5000, 2), false },
        { u"empty.txt"_s, u"empty.txt"_s, {} },
        { u"empty.bin"_s, u"empty.bin"_s, {}, false },
        { u"Sub/Nested/Deep.TXT"_s, u"Sub/Nested/Deep.TXT"_s, Payload(3000, 3) },
        { u"folder/"_s, u"folder/"_s, {}, false },
        { u"C:/a/../b/c.txt"_s, u"b/c.txt"_s, Payload(100, 4) },
        { u"/x/y"_s, u"x/y"_s, Payload(10, 5), false },
        { u"../../evil.txt"_s, u"evil.txt"_s, Payload(20, 6) },
    };
    return entries;
}

class ZipReadingTest : public testing::Test
{
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Writes peer.zip on first use; dir_ belongs to one test, so each test gets a fresh copy. No
    // extra field is written, so entries carry only their DOS times.
    QString PeerArchive()
    {
        const QString path = Path(u"peer.zip"_s);
        if (!QFile::exists(path)) {
            QList<PeerEntry> entries;
            for (const PeerFixture& entry : PeerEntries())
                entries.append({ entry.written, entry.data, entry.deflated });
            WritePeerArchive(path, entries);
        }
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(ZipReadingTest, ReadsPeerArchivesByteForByteFromFileAndMemory)
{
    const QString path = PeerArchive();
    ZipHandle* fromFile = ZipOpenFile(path);
    ZipHandle* fromMemory = ZipOpenMemory(ReadFile(path));
    ASSERT_TRUE(fromFile);
    ASSERT_TRUE(fromMemory);
    // With no extended time block, every entry is expected to report this DOS time as both its
    // last-write and its creation time.
    const QDateTime written(QDate(2020, 5, 17), QTime(13, 45, 30));

    for (ZipHandle* handle : { fromFile, fromMemory }) {
        EXPECT_TRUE(ZipIsReader(handle));
        ZipEntryInfo count;
        // Index -1 asks for the archive as a whole; its index field then holds the entry count.
        ASSERT_EQ(ZipGetEntry(handle, -1, count), ZipResult::Success);
        ASSERT_EQ(count.index, PeerEntries().size());
        for (int index = 0; index < PeerEntries().size(); ++index) {
            const PeerFixture& expected = PeerEntries()[index];
            SCOPED_TRACE(expected.written.toStdString());
            ZipEntryInfo info;
            ASSERT_EQ(ZipGetEntry(handle, index, info), ZipResult::Success);
            EXPECT_EQ(info.index, index);
            EXPECT_EQ(info.name, expected.reported);
            EXPECT_EQ(info.uncompressedSize, expected.data.size());
            // The folder attribute must follow the written name's trailing slash, so it is set
            // only for "folder/".
            EXPECT_EQ(bool(info.attributes & ZipAttributeFolder), expected.written.endsWith(u'/'));
            EXPECT_EQ(info.lastWriteTime, written);
            EXPECT_EQ(info.creationTime, written);
            ZipResult result = ZipResult::Success;
            EXPECT_EQ(Extract(handle, index, result), expected.data);
            EXPECT_EQ(result, ZipResult::Success);
        }
    }
    EXPECT_EQ(ZipClose(fromFile), ZipResult::Success);
    EXPECT_EQ(ZipClose(fromMemory), ZipResult::Success);
}

TEST_F(ZipReadingTest, FindsEntriesByTheNamesItReports)
{
    struct Case
    {
        QString sought;
        bool ignoreCase;
        int index;
    };
    // Lookup goes by reported names, but a sought name is cleaned the same way first, so
    // "C:/a/../b/c.txt" and "/x/y" find entries 6 and 7. Case folds only when ignoreCase is set.
    const Case cases[] {
        { u"INDEX.HTML"_s, true, 0 },
        { u"INDEX.HTML"_s, false, -1 },
        { u"index.html"_s, false, 0 },
        { u"sub/nested/deep.txt"_s, true, 4 },
        { u"b/c.txt"_s, false, 6 },
        { u"C:/a/../b/c.txt"_s, false, 6 },
        { u"/x/y"_s, false, 7 },
        { u"missing.html"_s, true, -1 },
    };
    ZipHandle* handle = ZipOpenFile(PeerArchive());
    ASSERT_TRUE(handle);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.sought.toStdString());
        // Out-values start as junk so a miss can be seen to reset them to -1 and an empty name
        // rather than leave them as they were.
        int index = 99;
        ZipEntryInfo info;
        info.name = u"stale"_s;
        const ZipResult result = ZipFindEntry(handle, test.sought, test.ignoreCase, &index, &info);
        EXPECT_EQ(index, test.index);
        EXPECT_EQ(info.index, test.index);
        if (test.index < 0) {
            EXPECT_EQ(result, ZipResult::NotFound);
            EXPECT_TRUE(info.name.isEmpty());
        } else {
            EXPECT_EQ(result, ZipResult::Success);
            EXPECT_EQ(info.name, PeerEntries()[test.index].reported);
        }
    }
    // An empty name is refused, and null out-pointers are accepted.
    EXPECT_EQ(ZipFindEntry(handle, QString(), true, nullptr, nullptr), ZipResult::BadArguments);
    ZipClose(handle);
}

TEST_F(ZipReadingTest, FindsEntriesAmongManyWithoutComparingEveryName)
{
    // A page may refer to thousands of entries of a data file with as many: comparing each sought
    // name with every entry took 13 s for 2,000 references into 100,000 entries.
    constexpr int kEntries = 100000;
    QList<PeerEntry> entries;
    for (int i = 0; i < kEntries; ++i)
        entries.append({ u"index_files/%1.png"_s.arg(i), "p", false });
    // Two entries with one name ignoring case: the first is found.
    entries.append({ u"Twice.txt"_s, "first", false });
    entries.append({ u"TWICE.TXT"_s, "second", false });
    const QString path = dir_.filePath(u"many.zip"_s);
    WritePeerArchive(path, entries);
    // As the reader opens its data files.
    ZipHandle* handle = ZipOpenMemory(ReadFile(path));
    ASSERT_TRUE(handle);
    int index = -1;
    EXPECT_EQ(ZipFindEntry(handle, u"twice.txt"_s, true, &index, nullptr), ZipResult::Success);
    EXPECT_EQ(index, kEntries);
    // Matching case tells the two apart, finding the second at kEntries + 1.
    EXPECT_EQ(ZipFindEntry(handle, u"TWICE.TXT"_s, false, &index, nullptr), ZipResult::Success);
    EXPECT_EQ(index, kEntries + 1);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 2000; ++i) {
        const bool ignoreCase = i % 2 == 0;
        // Even rounds search with the folder in upper case, odd rounds as stored, walking down
        // from the last entry so that each lookup seeks a different name where a scan from the
        // front would take longest.
        const QString last = u"%1/%2.png"_s.arg(ignoreCase ? u"INDEX_FILES"_s : u"index_files"_s).arg(kEntries - 1 - i);
        ZipEntryInfo info;
        ASSERT_EQ(ZipFindEntry(handle, last, ignoreCase, &index, &info), ZipResult::Success) << i;
        ASSERT_EQ(index, kEntries - 1 - i);
        // A missing name is also sought each round, which a name-by-name search would compare
        // against all 100,002 entries.
        ASSERT_EQ(ZipFindEntry(handle, u"missing/%1.png"_s.arg(i), ignoreCase, nullptr, nullptr), ZipResult::NotFound);
    }
    // Found by an index of the names, this takes milliseconds; name by name, seconds.
    EXPECT_LT(timer.elapsed(), 1000);
    ZipClose(handle);
}

TEST_F(ZipReadingTest, ExtractsPiecewiseIntoASmallBuffer)
{
    ZipHandle* handle = ZipOpenFile(PeerArchive());
    ASSERT_TRUE(handle);
    const QByteArray& expected = PeerEntries()[0].data;
    QByteArray joined;
    QByteArray buffer(4096, '\0');
    ZipResult result = ZipResult::MoreData;
    // Repeated calls on one index continue where the last one stopped, returning MoreData until
    // the final piece; the size guard ends the loop if Success never comes. For 200,000 bytes that
    // takes 49 calls, and the last holds only 200,000 − 48 × 4,096 = 3,392 valid bytes, which is
    // all the final append takes.
    while (result == ZipResult::MoreData && joined.size() <= expected.size()) {
        result = ZipExtractToMemory(handle, 0, buffer.data(), buffer.size());
        const qsizetype rest = expected.size() - joined.size();
        joined += buffer.left(result == ZipResult::Success ? rest : buffer.size());
    }
    EXPECT_EQ(result, ZipResult::Success);
    EXPECT_EQ(joined, expected);
    ZipClose(handle);
}

TEST_F(ZipReadingTest, RefusesBadIndexesAndForeignHandles)
{
    ZipHandle* handle = ZipOpenFile(PeerArchive());
    ASSERT_TRUE(handle);
    ZipHandle* writer = ZipCreateFile(Path(u"other.zip"_s));
    ASSERT_TRUE(writer);
    // One past the last valid index.
    const int count = int(PeerEntries().size());
    char byte = 0;
    ZipEntryInfo info;
    struct Case
    {
        const char* call;
        std::function<ZipResult()> run;
        ZipResult expected;
    };
    // Only ZipGetEntry accepts -1; any index at or past the count, a null buffer or handle, and
    // every reader call on a writer handle are refused.
    const Case cases[] {
        { "get -2", [&] { return ZipGetEntry(handle, -2, info); }, ZipResult::BadArguments },
        { "get count", [&] { return ZipGetEntry(handle, count, info); }, ZipResult::BadArguments },
        { "extract -1", [&] { return ZipExtractToMemory(handle, -1, &byte, 1); }, ZipResult::BadArguments },
        { "extract count", [&] { return ZipExtractToMemory(handle, count, &byte, 1); }, ZipResult::BadArguments },
        { "extract no buffer", [&] { return ZipExtractToMemory(handle, 0, nullptr, 1); }, ZipResult::BadArguments },
        { "file -1", [&] { return ZipExtractToFile(handle, -1, u"x"_s); }, ZipResult::BadArguments },
        { "null get", [&] { return ZipGetEntry(nullptr, 0, info); }, ZipResult::BadArguments },
        { "null close", [&] { return ZipClose(nullptr); }, ZipResult::BadArguments },
        { "writer get", [&] { return ZipGetEntry(writer, 0, info); }, ZipResult::MixedKinds },
        { "writer extract", [&] { return ZipExtractToMemory(writer, 0, &byte, 1); }, ZipResult::MixedKinds },
        { "writer close", [&] { return ZipClose(writer); }, ZipResult::MixedKinds },
    };
    for (const Case& test : cases) {
        EXPECT_EQ(test.run(), test.expected) << test.call;
        EXPECT_EQ(ZipLastReaderResult(), test.expected) << test.call;
    }
    EXPECT_FALSE(ZipIsReader(writer));
    EXPECT_FALSE(ZipIsReader(nullptr));
    // ZipClose refused the writer as MixedKinds, so it is closed as a writer here.
    EXPECT_EQ(ZipCloseWriter(writer), ZipResult::Success);
    ZipClose(handle);
}

// Little-endian field accessors for reading and patching zip headers in place; at must leave room
// for the whole field within bytes.
quint32 U32At(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint16 U16At(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

void PutU32(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}
void PutU16(QByteArray& bytes, qsizetype at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

TEST_F(ZipReadingTest, DamagedArchivesFailWithoutHandingOutData)
{
    const QString path = Path(u"good.zip"_s);
    WritePeerArchive(path, { { u"data.txt"_s, Payload(65536, 7) } });
    const QByteArray good = ReadFile(path);
    // Start of the central directory, found by its first header's signature.
    const qsizetype central = good.indexOf("PK\x01\x02");
    // A local header is 30 fixed bytes, then the name and the extra field, whose lengths sit at
    // offsets 26 and 28; the entry's data follows them.
    const qsizetype dataStart = 30 + U16At(good, 26) + U16At(good, 28);
    // The compressed size from the local header's offset 18, used to flip a byte in the middle of
    // the deflated data.
    const quint32 compressed = U32At(good, 18);
    ASSERT_GT(central, 0);

    struct Case
    {
        const char* damage;
        std::function<void(QByteArray&)> apply;
        bool opens;
        QList<ZipResult> results;
    };
    // Damage to the data or to the central header's CRC, size or flags still lets the archive open
    // but must fail extraction; damage to the end of the archive must stop the open. A flipped
    // byte may break inflation or only the CRC, so either result is accepted, and a stated size
    // one off either way must be refused rather than truncated or padded.
    const Case cases[] {
        { "flipped deflated byte", [&](QByteArray& bytes) { bytes[dataStart + compressed / 2] ^= 0x5A; }, true,
            { ZipResult::FlateFailed, ZipResult::Corrupt } },
        { "wrong CRC", [&](QByteArray& bytes) { PutU32(bytes, central + 16, U32At(bytes, central + 16) ^ 1); }, true,
            { ZipResult::Corrupt } },
        { "size stated too small", [&](QByteArray& bytes) { PutU32(bytes, central + 24, 65535); }, true,
            { ZipResult::Corrupt } },
        { "size stated too large", [&](QByteArray& bytes) { PutU32(bytes, central + 24, 65537); }, true,
            { ZipResult::Corrupt } },
        { "encrypted",
            [&](QByteArray& bytes) {
                // Flag bit 0 marks encryption; it is set in the local and central headers alike so
                // the two agree.
                PutU16(bytes, 6, U16At(bytes, 6) | 1);
                PutU16(bytes, central + 8, U16At(bytes, central + 8) | 1);
            },
            true, { ZipResult::PasswordRequired } },
        { "truncated", [&](QByteArray& bytes) { bytes.truncate(bytes.size() / 2); }, false, {} },
        { "cut before the end record", [&](QByteArray& bytes) { bytes.chop(10); }, false, {} },
        { "not a zip", [&](QByteArray& bytes) { bytes = Payload(1000, 8); }, false, {} },
        { "empty", [&](QByteArray& bytes) { bytes.clear(); }, false, {} },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.damage);
        QByteArray bytes = good;
        test.apply(bytes);
        ZipHandle* handle = ZipOpenMemory(bytes);
        if (!test.opens) {
            EXPECT_FALSE(handle);
            EXPECT_EQ(ZipLastReaderResult(), ZipResult::OpenFailed);
            continue;
        }
        ASSERT_TRUE(handle);
        ZipResult result = ZipResult::Success;
        Extract(handle, 0, result);
        EXPECT_TRUE(test.results.contains(result)) << std::hex << quint32(result);

        // The same entry copied to a file fails the same way and leaves nothing behind.
        WriteFile(Path(u"damaged.zip"_s), bytes);
        ZipHandle* fromFile = ZipOpenFile(Path(u"damaged.zip"_s));
        ASSERT_TRUE(fromFile);
        // The out folder does not exist yet, so any file found there afterwards would be what the
        // failed extraction left.
        ZipSetBaseDir(fromFile, Path(u"out"_s));
        EXPECT_TRUE(test.results.contains(ZipExtractToFile(fromFile, 0, u"data.txt"_s)));
        EXPECT_FALSE(QFile::exists(Path(u"out/data.txt"_s)));
        ZipClose(fromFile);
        ZipClose(handle);
    }
}

// One extra-field block: two tag bytes, a little-endian 16-bit length, then the data, which must
// be shorter than 65,536 bytes.
QByteArray ExtraBlock(const char tag[2], const QByteArray& data)
{
    QByteArray block(tag, 2);
    block.append(char(data.size() & 0xFF)).append(char(data.size() >> 8)).append(data);
    return block;
}

// Signed 32-bit Unix times, little-endian, as they follow the flag byte of a "UT" block.
QByteArray Times(std::initializer_list<qint32> times)
{
    QByteArray bytes;
    for (qint32 time : times) {
        char raw[4];
        qToLittleEndian(time, raw);
        bytes.append(raw, 4);
    }
    return bytes;
}

TEST_F(ZipReadingTest, TakesTimesFromTheExtendedTimeBlock)
{
    const QDateTime dos(QDate(2020, 5, 17), QTime(13, 45, 30));
    const auto unix = [](qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds); };
    // A foreign block longer than 255 bytes, holding what looks like a "UT" block at the offset its
    // size would point to if only the size's low byte were read.
    QByteArray foreign(300, '\0');
    // 300 is 0x12C, so a reader taking only the low byte 0x2C would jump 44 bytes into this data,
    // where the look-alike block sits.
    foreign.replace(44, 9, ExtraBlock("UT", QByteArray(1, '\x01') + Times({ 12345678 })));
    struct Case
    {
        const char* extra;
        QByteArray block;
        QDateTime lastWrite, lastAccess, creation;
    };
    // The flag byte names the times that follow, in order: bit 0 write, bit 1 access, bit 2
    // creation. A time that is not flagged, or is flagged but cut off by the block's end, falls
    // back to the DOS time, so flags 0x03 with one time give a write time only. Times before the
    // epoch count too.
    const Case cases[] {
        { "write time only", ExtraBlock("UT", QByteArray(1, '\x01') + Times({ 1600000000 })), unix(1600000000), dos,
            dos },
        { "all three", ExtraBlock("UT", QByteArray(1, '\x07') + Times({ 1600000000, 1600000100, 1500000000 })),
            unix(1600000000), unix(1600000100), unix(1500000000) },
        { "access and creation", ExtraBlock("UT", QByteArray(1, '\x06') + Times({ 1600000100, 1500000000 })), dos,
            unix(1600000100), unix(1500000000) },
        { "times cut short", ExtraBlock("UT", QByteArray(1, '\x03') + Times({ 1600000000 })), unix(1600000000), dos,
            dos },
        { "after a long foreign block",
            ExtraBlock("XY", foreign) + ExtraBlock("UT", QByteArray(1, '\x01') + Times({ 1600000000 })),
            unix(1600000000), dos, dos },
        { "negative time", ExtraBlock("UT", QByteArray(1, '\x01') + Times({ -86400 })), unix(-86400), dos, dos },
    };
    QList<PeerEntry> entries;
    for (const Case& test : cases)
        entries.append({ QString::fromLatin1(test.extra), "x", true, test.block });
    WritePeerArchive(Path(u"times.zip"_s), entries);
    ZipHandle* handle = ZipOpenFile(Path(u"times.zip"_s));
    ASSERT_TRUE(handle);
    for (int index = 0; index < int(std::size(cases)); ++index) {
        const Case& test = cases[index];
        SCOPED_TRACE(test.extra);
        ZipEntryInfo info;
        ASSERT_EQ(ZipGetEntry(handle, index, info), ZipResult::Success);
        EXPECT_EQ(info.lastWriteTime, test.lastWrite);
        EXPECT_EQ(info.lastAccessTime, test.lastAccess);
        EXPECT_EQ(info.creationTime, test.creation);
    }
    ZipClose(handle);
}

TEST_F(ZipReadingTest, ReadsFromWhereADescriptorStandsAndLeavesItThere)
{
    const QByteArray prefix = Payload(777, 9);
    // 777 bytes ahead of the archive make the descriptor's starting position nonzero.
    WriteFile(Path(u"joined.bin"_s), prefix + ReadFile(PeerArchive()));
    const int descriptor = ::open(QFile::encodeName(Path(u"joined.bin"_s)).constData(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    // The descriptor is moved past the prefix before opening, so the handle must read the archive
    // from where the descriptor stands.
    ASSERT_EQ(::lseek(descriptor, prefix.size(), SEEK_SET), prefix.size());
    ZipHandle* handle = ZipOpenHandle(descriptor);
    ASSERT_TRUE(handle);
    ZipResult result = ZipResult::Success;
    EXPECT_EQ(Extract(handle, 0, result), PeerEntries()[0].data);
    EXPECT_EQ(result, ZipResult::Success);
    EXPECT_EQ(ZipClose(handle), ZipResult::Success);
    // Closing the handle leaves the descriptor open and at the position it had before opening.
    EXPECT_EQ(::lseek(descriptor, 0, SEEK_CUR), prefix.size());
    ::close(descriptor);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // A pipe cannot seek, so it is refused as Unseekable.
    EXPECT_FALSE(ZipOpenHandle(pipeEnds[0]));
    EXPECT_EQ(ZipLastReaderResult(), ZipResult::Unseekable);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    EXPECT_FALSE(ZipOpenFile(Path(u"missing.zip"_s)));
    EXPECT_EQ(ZipLastReaderResult(), ZipResult::OpenFailed);
}

TEST_F(ZipReadingTest, MemoryArchiveKeepsReadingWhatItWasOpenedOn)
{
    QByteArray block = ReadFile(PeerArchive());
    ZipHandle* handle = ZipOpenMemory(block);
    ASSERT_TRUE(handle);
    // Overwriting the caller's array after opening must not change what the handle extracts.
    block.fill('\0');
    ZipResult result = ZipResult::Success;
    EXPECT_EQ(Extract(handle, 4, result), PeerEntries()[4].data);
    EXPECT_EQ(result, ZipResult::Success);
    ZipClose(handle);
}

TEST_F(ZipReadingTest, ExtractsToFilesOnlyBelowTheBaseFolder)
{
    ZipHandle* handle = ZipOpenFile(PeerArchive());
    ASSERT_TRUE(handle);
    const QString base = Path(u"deep/out"_s);
    ASSERT_EQ(ZipSetBaseDir(handle, base), ZipResult::Success);
    for (int index = 0; index < PeerEntries().size(); ++index) {
        const PeerFixture& entry = PeerEntries()[index];
        SCOPED_TRACE(entry.written.toStdString());
        // Each entry is extracted under its written name and must land at its reported name below
        // base, so drives, leading slashes and '..' cannot take it out of base.
        ASSERT_EQ(ZipExtractToFile(handle, index, entry.written), ZipResult::Success);
        const QString target = base + u'/' + entry.reported;
        if (entry.reported.endsWith(u'/'))
            EXPECT_TRUE(QFileInfo(target).isDir());
        else
            EXPECT_EQ(ReadFile(target), entry.data);
    }
    // A caller's target that climbs three levels is kept inside base as well, ending at
    // base/climbed.html.
    EXPECT_EQ(ZipExtractToFile(handle, 0, u"../../../climbed.html"_s), ZipResult::Success);
    EXPECT_EQ(ReadFile(base + u"/climbed.html"_s), PeerEntries()[0].data);
    // The extracted file takes the entry's modification time.
    EXPECT_EQ(QFileInfo(base + u"/index.html"_s).lastModified(), QDateTime(QDate(2020, 5, 17), QTime(13, 45, 30)));

    // Nothing outside the base folder was touched.
    QStringList outside = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    outside.sort();
    EXPECT_EQ(outside, QStringList({ u"deep"_s, u"peer.zip"_s }));
    EXPECT_EQ(QDir(Path(u"deep"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { u"out"_s });
    ZipClose(handle);
}

TEST_F(ZipReadingTest, OpensArchivesWithoutEntries)
{
    WritePeerArchive(Path(u"empty.zip"_s), {});
    const QByteArray empty = ReadFile(Path(u"empty.zip"_s));
    QByteArray commented = empty;
    // An archive with no entries is just the 22-byte end record, whose last two bytes give the
    // comment length; setting that length to 5 and appending five bytes moves the record off the
    // file's final 22 bytes.
    commented[20] = 5;
    commented += "hello";
    for (const QByteArray& block : { empty, commented }) {
        ZipHandle* handle = ZipOpenMemory(block);
        ASSERT_TRUE(handle);
        ZipEntryInfo info;
        EXPECT_EQ(ZipGetEntry(handle, -1, info), ZipResult::Success);
        EXPECT_EQ(info.index, 0);
        // With zero entries, even index 0 is out of range.
        EXPECT_EQ(ZipGetEntry(handle, 0, info), ZipResult::BadArguments);
        EXPECT_EQ(ZipFindEntry(handle, u"index.html"_s, true, nullptr, nullptr), ZipResult::NotFound);
        EXPECT_EQ(ZipClose(handle), ZipResult::Success);
    }
}

// Builds the tool-written archives once per suite and shares them through a static pointer, which
// is freed when the suite ends.
class ToolZipReadingTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { zips = std::make_unique<ToolZips>(); }
    static void TearDownTestSuite() { zips.reset(); }

    // Bytes of the named row, or an empty array with a recorded failure when no row has that name.
    static QByteArray Row(const QString& name)
    {
        for (const ToolZip& zip : zips->Rows()) {
            if (zip.name == name)
                return zip.bytes;
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        return {};
    }

    static inline std::unique_ptr<ToolZips> zips;
};

// Whatever a tool writes is listed, its page's method and encryption named; the page is read when
// it is stored or deflated, and refused as what it is otherwise.
TEST_F(ToolZipReadingTest, ListsWhatTheCommonToolsWriteAndReadsTheStoredAndDeflated)
{
    for (const ToolZip& zip : zips->Rows()) {
        SCOPED_TRACE(zip.name.toStdString());
        // Rows reporting Missing are skipped.
        if (zip.Missing())
            continue;
        EXPECT_EQ(ZipCheckArchive(zip.bytes), ZipResult::Success);
        ZipHandle* handle = ZipOpenMemory(zip.bytes);
        ASSERT_TRUE(handle);
        ZipEntryInfo info;
        ASSERT_EQ(ZipGetEntry(handle, -1, info), ZipResult::Success);
        // Every tool archive holds the same two entries, index.html and index_files/notes.txt.
        EXPECT_EQ(info.index, 2);
        ASSERT_EQ(ZipGetEntry(handle, 0, info), ZipResult::Success);
        EXPECT_EQ(info.name, u"index.html"_s);
        EXPECT_EQ(info.uncompressedSize, ToolZips::Page().size());
        EXPECT_EQ(ZipGetEntryName(handle, 1, info.name), ZipResult::Success);
        EXPECT_EQ(info.name, u"index_files/notes.txt"_s);
        ZipResult result = ZipResult::Success;
        const QByteArray page = Extract(handle, 0, result);
        switch (zip.page) {
        case ToolZipPage::Read:
            EXPECT_EQ(result, ZipResult::Success);
            EXPECT_EQ(page, ToolZips::Page());
            break;
        case ToolZipPage::Encrypted:
            EXPECT_EQ(result, ZipResult::PasswordRequired);
            EXPECT_EQ(ZipEncryptionName(info.encryption), zip.storedAs);
            break;
        case ToolZipPage::UnknownMethod:
            // An unsupported method is reported as FlateFailed, with no encryption to blame.
            EXPECT_EQ(result, ZipResult::FlateFailed);
            EXPECT_EQ(info.encryption, ZipEncryption::None);
            EXPECT_EQ(ZipMethodName(info.method), zip.storedAs);
            break;
        }
        // Entry 0 is fetched again so that info describes it whole before ZipCanExtract judges it,
        // since ZipGetEntryName overwrote its name.
        ASSERT_EQ(ZipGetEntry(handle, 0, info), ZipResult::Success);
        EXPECT_EQ(ZipCanExtract(info), zip.page == ToolZipPage::Read);
        ZipClose(handle);
    }
}

// Directories whose counts, sizes and offsets say more than the archive holds are refused as no
// archive, without reading or setting aside what they claim; the shapes other readers take are
// taken.
TEST_F(ToolZipReadingTest, ADirectoryIsTakenOnlyAsFarAsTheArchiveHoldsIt)
{
    // zip64 everywhere: the first entry's zip64 block holds its two sizes, the second's its sizes
    // and its local header's offset.
    const QByteArray zip64 = Row(u"zipfile, zip64 everywhere"_s);
    const QByteArray plain = Row(u"zipfile, data descriptors"_s);
    ASSERT_FALSE(zip64.isEmpty());
    ASSERT_FALSE(plain.isEmpty());
    // Without a comment, the end record is the last 22 bytes, the 20-byte zip64 locator sits just
    // before it, and the 56-byte zip64 end record sits before that.
    const qsizetype locator = zip64.size() - 22 - 20;
    const qsizetype zip64End = locator - 56;
    // Offset 48 of the zip64 end record holds the directory's start.
    const qsizetype directory = qsizetype(qFromLittleEndian<quint64>(zip64.constData() + zip64End + 48));
    // A central header is 46 bytes, then the name, extra field and comment, with their lengths at
    // offsets 28, 30 and 32; each entry's extra field starts right after its name.
    const qsizetype firstBlock = directory + 46 + U16At(zip64, directory + 28);
    const qsizetype second = firstBlock + U16At(zip64, directory + 30) + U16At(zip64, directory + 32);
    const qsizetype secondBlock = second + 46 + U16At(zip64, second + 28);
    // Tag 1 marks the zip64 block; the second entry's block length of 24 holds two sizes and an
    // offset, 8 bytes each.
    ASSERT_EQ(U16At(zip64, firstBlock), 1);
    ASSERT_EQ(U16At(zip64, secondBlock + 2), 24);
    const auto put64
        = [](QByteArray& bytes, qsizetype at, quint64 value) { qToLittleEndian(value, bytes.data() + at); };
    const qsizetype plainEnd = plain.size() - 22;
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool opens;
        // Where the directory says.
        bool localHeaders = opens;
    };
    const auto damaged = [](QByteArray bytes, const std::function<void(QByteArray&)>& damage) {
        damage(bytes);
        return bytes;
    };
    // opens tells whether ZipOpenMemory accepts the bytes; localHeaders tells whether
    // ZipCheckArchive passes and entry 1 reads, which also needs a local header where the
    // directory points. In the end records the patched fields are disk numbers, entry counts,
    // directory size and offset, and comment length; in the zip64 blocks they are the sizes at +4
    // and +12 and the second entry's local header offset at +20.
    const Case cases[] {
        { "count beyond its directory",
            damaged(plain,
                [&](QByteArray& b) {
                    // Three entries are claimed where the directory holds two.
                    PutU16(b, plainEnd + 8, 3);
                    PutU16(b, plainEnd + 10, 3);
                }),
            false },
        { "directory beyond the archive", damaged(plain, [&](QByteArray& b) { PutU32(b, plainEnd + 16, 0x7FFFFFFF); }),
            false },
        { "directory larger than the archive",
            damaged(plain, [&](QByteArray& b) { PutU32(b, plainEnd + 12, 0xFFFFFFF0); }), false },
        { "a name running past the directory",
            damaged(plain, [&](QByteArray& b) { PutU16(b, qsizetype(U32At(b, plainEnd + 16)) + 28, 0xFFFF); }), false },
        { "split over disks", damaged(plain, [&](QByteArray& b) { PutU16(b, plainEnd + 4, 1); }), false },
        { "a comment longer than what follows", damaged(plain, [&](QByteArray& b) { PutU16(b, plainEnd + 20, 100); }),
            true },
        { "bytes before the archive", Payload(1000, 11) + plain, true },
        { "zip64 count of 2^40",
            damaged(zip64,
                [&](QByteArray& b) {
                    put64(b, zip64End + 24, 1ull << 40);
                    put64(b, zip64End + 32, 1ull << 40);
                }),
            false },
        { "zip64 directory beyond the archive",
            damaged(zip64, [&](QByteArray& b) { put64(b, zip64End + 48, 1ull << 62); }), false },
        { "zip64 directory of 2^62 bytes", damaged(zip64, [&](QByteArray& b) { put64(b, zip64End + 40, 1ull << 62); }),
            false },
        { "zip64 split over disks", damaged(zip64, [&](QByteArray& b) { PutU32(b, zip64End + 16, 1); }), false },
        { "no zip64 end record where the locator says or before it",
            damaged(zip64, [&](QByteArray& b) { PutU32(b, zip64End, 0); }), false },
        { "the locator pointing elsewhere, the zip64 end record before it",
            damaged(zip64, [&](QByteArray& b) { put64(b, locator + 8, 7); }), true },
        { "zip64 bytes before the archive", Payload(1000, 12) + zip64, true },
        { "a zip64 size beyond 63 bits", damaged(zip64, [&](QByteArray& b) { put64(b, firstBlock + 4, 1ull << 63); }),
            false },
        { "data reaching into the directory",
            damaged(zip64, [&](QByteArray& b) { put64(b, firstBlock + 12, quint64(directory)); }), false },
        { "a local header in the directory",
            damaged(zip64, [&](QByteArray& b) { put64(b, secondBlock + 20, quint64(directory)); }), false },
        { "a zip64 block too short for its fields",
            damaged(zip64, [&](QByteArray& b) { PutU16(b, firstBlock + 2, 8); }), false },
        { "no local header where the directory says",
            damaged(zip64, [&](QByteArray& b) { put64(b, secondBlock + 20, 1); }), true, false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Opening and checking are separate: a misplaced local header still opens, but it fails
        // ZipCheckArchive and makes reading entry 1 return Corrupt.
        EXPECT_EQ(ZipCheckArchive(test.bytes) == ZipResult::Success, test.localHeaders);
        ZipHandle* handle = ZipOpenMemory(test.bytes);
        EXPECT_EQ(handle != nullptr, test.opens);
        if (!handle) {
            EXPECT_EQ(ZipLastReaderResult(), ZipResult::OpenFailed);
            continue;
        }
        ZipEntryInfo info;
        EXPECT_EQ(ZipGetEntry(handle, 1, info), test.localHeaders ? ZipResult::Success : ZipResult::Corrupt);
        ZipResult result = ZipResult::Success;
        // Entry 0 must read intact in every archive that opens.
        EXPECT_EQ(Extract(handle, 0, result), ToolZips::Page());
        ZipClose(handle);
    }
    // Bounds are kept before anything of the directory is read.
    EXPECT_FALSE(ZipOpenMemory(zip64, { 1, 1 << 20 }));
    EXPECT_EQ(ZipLastReaderResult(), ZipResult::DirectoryTooLarge);
    EXPECT_FALSE(ZipOpenMemory(zip64, { 2, 100 }));
    EXPECT_EQ(ZipLastReaderResult(), ZipResult::DirectoryTooLarge);
}

TEST(ZipLastResults, EachSideKeepsItsOwn)
{
    ZipEntryInfo info;
    ASSERT_EQ(ZipGetEntry(nullptr, 0, info), ZipResult::BadArguments);
    ASSERT_EQ(ZipAddMemory(nullptr, u"a.txt"_s, "a"), ZipResult::BadArguments);
    // A later reader failure must not overwrite the writer's result.
    ZipGetEntry(nullptr, 0, info);
    EXPECT_FALSE(ZipOpenMemory(QByteArray("not a zip")));
    EXPECT_EQ(ZipLastReaderResult(), ZipResult::OpenFailed);
    EXPECT_EQ(ZipLastWriterResult(), ZipResult::BadArguments);
}

} // namespace
