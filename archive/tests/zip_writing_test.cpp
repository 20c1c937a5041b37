/*
 * Tests the archive writer by building archives with ZipCreateFile, ZipAddMemory or ZipAddFile and
 * ZipCloseWriter, then checking them with Python's zipfile, the unzip tool, the project's own
 * reader, and a JSON dump of every header made by zip_headers.py. Each handle must be created,
 * filled and then closed, and the archive file appears only when the close succeeds. The fixture
 * moves the process to a zone 5:30 from UTC, so any mix-up of local and UTC time shows in the DOS
 * fields. The last tests check the format's limits and that a write failure blocks every later
 * call and leaves an older file in place.
 */
#include "PythonZip.h"
#include "ZipTestFiles.h"

#include "archive/ZipReading.h"
#include "archive/ZipWriting.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Parses the dump script's output; if the output is not valid JSON, this gives an empty object, so
// later lookups fail the expectations instead of crashing.
QJsonObject Headers(const QString& path)
{
    return QJsonDocument::fromJson(RunPython(u"zip_headers.py"_s, { path })).object();
}

// Waits up to 60 s; a crash returns -1, so a checker that dies is never read as a pass with exit
// code 0.
int RunTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    EXPECT_TRUE(tool.waitForFinished(60000));
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// Same field order as the dump's "dos" arrays: year, month, day, hour, minute, second.
QJsonArray DosFields(int year, int month, int day, int hour, int minute, int second)
{
    return { year, month, day, hour, minute, second };
}

// The DOS fields must show the "UT" write time on the local clock, to the even second below.
void ExpectDosIsLocalUt(const QJsonObject& entry)
{
    // DOS time counts seconds in steps of two, so clearing bit 0 rounds the UT second down to
    // even, e.g. 31 to 30.
    QJsonArray local = entry[u"ut"_s][u"lastWriteAsLocal"_s].toArray();
    local[5] = local[5].toInt() & ~1;
    EXPECT_EQ(entry[u"local"_s][u"dos"_s].toArray(), local);
    EXPECT_EQ(entry[u"central"_s][u"dos"_s].toArray(), local);
}

class ZipWritingTest : public testing::Test
{
protected:
    // A zone away from UTC, by a part of an hour, so that local time taken for UTC shows.
    static void SetUpTestSuite()
    {
        // A POSIX TZ offset is west of UTC, so "-5:30" runs local clocks 5 h 30 ahead; tzset makes
        // the C library's local-time calls use it.
        qputenv("TZ", "XST-5:30");
        tzset();
    }

    // gtest builds a new fixture for each test, so every test gets an empty temporary folder that
    // is removed afterwards.
    QString Path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

TEST_F(ZipWritingTest, WritesTheProfileEveryReaderOfOurDataFilesExpects)
{
    const QByteArray page = Payload(150000, 1);
    const QByteArray full = Payload(20000, 2);
    const QByteArray photo = Payload(3000, 3);
    const QByteArray picture = Payload(4000, 4);
    const QByteArray meta = "<?xml version=\"1.0\"?><meta/>";
    const QDateTime pictureTime(QDate(2021, 6, 15), QTime(13, 45, 31));
    WriteFile(Path(u"full.html"_s), full);
    WriteFile(Path(u"a.jpg"_s), picture, pictureTime);
    // Owner-read-only, so this entry's expected attributes carry the read-only bits that the other
    // file entry lacks.
    QFile::setPermissions(Path(u"a.jpg"_s), QFileDevice::ReadOwner);

    const QString path = Path(u"note.ouz"_s);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ZipHandle* writer = ZipCreateFile(path);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(ZipIsWriter(writer));
    EXPECT_FALSE(ZipIsReader(writer));
    ASSERT_EQ(ZipAddMemory(writer, u"index.html"_s, page), ZipResult::Success);
    ASSERT_EQ(ZipAddFile(writer, u"nuo_full.html"_s, Path(u"full.html"_s)), ZipResult::Success);
    ASSERT_EQ(ZipAddMemory(writer, u"photo.ZIP"_s, photo), ZipResult::Success);
    ASSERT_EQ(ZipAddFile(writer, u"index_files\\a.jpg"_s, Path(u"a.jpg"_s)), ZipResult::Success);
    ASSERT_EQ(ZipAddMemory(writer, u"meta.xml"_s, meta), ZipResult::Success);
    // The test below, where a write fails, needs this too: a writer that never closes cleanly must
    // not leave a partial archive at the path.
    EXPECT_FALSE(QFile::exists(path)) << "the archive shows only once it is complete";
    ASSERT_EQ(ZipCloseWriter(writer), ZipResult::Success);
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    // Two separate readers each check every entry's CRC; exit code 0 means all entries pass.
    EXPECT_EQ(RunTool(QStringLiteral(NUO_PYTHON), { u"-m"_s, u"zipfile"_s, u"-t"_s, path }), 0);
    EXPECT_EQ(RunTool(u"unzip"_s, { u"-tqq"_s, path }), 0);

    const QJsonObject headers = Headers(path);
    EXPECT_TRUE(headers[u"contiguous"_s].toBool()) << "no data descriptors, nothing between the entries";
    const QJsonObject end = headers[u"end"_s].toObject();
    // Five entries, one disk and no archive comment.
    EXPECT_EQ(end[u"count"_s].toInt(), 5);
    EXPECT_EQ(end[u"countOnDisk"_s].toInt(), 5);
    EXPECT_EQ(end[u"commentLength"_s].toInt(), 0);
    EXPECT_EQ(end[u"disk"_s].toInt(), 0);
    EXPECT_EQ(end[u"cdDisk"_s].toInt(), 0);

    struct Expected
    {
        QString name;
        QByteArray data;
        int method;
        quint32 attributes;
    };
    // The backslash in the added name must come out as "/", and "photo.ZIP" is stored (method 0)
    // whatever the case of its extension. In the attributes, the upper 16 bits are a Unix mode:
    // 0x8000 marks a regular file, 0x180 is owner read and write and 0x100 is owner read only; the
    // low bit is the DOS read-only flag. Entries made from memory get the file type with no
    // permission bits.
    const Expected expected[] {
        { u"index.html"_s, page, 8, 0x80000000 },
        { u"nuo_full.html"_s, full, 8, 0x81800000 },
        { u"photo.ZIP"_s, photo, 0, 0x80000000 },
        { u"index_files/a.jpg"_s, picture, 8, 0x81000001 },
        { u"meta.xml"_s, meta, 8, 0x80000000 },
    };
    const QJsonArray entries = headers[u"entries"_s].toArray();
    ASSERT_EQ(entries.size(), std::size(expected));
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const Expected& want = expected[index];
        SCOPED_TRACE(want.name.toStdString());
        const QJsonObject entry = entries[index].toObject();
        const QJsonObject central = entry[u"central"_s].toObject();
        const QJsonObject local = entry[u"local"_s].toObject();
        EXPECT_EQ(entry[u"name"_s].toString(), want.name);
        EXPECT_EQ(local[u"name"_s].toString(), want.name);
        // The dump gives each entry's extracted content as hex, so this checks the full round trip
        // through compression.
        EXPECT_EQ(QByteArray::fromHex(entry[u"data"_s].toString().toLatin1()), want.data);
        EXPECT_EQ(central[u"madeBy"_s].toInt(), 0x0B17);
        EXPECT_EQ(central[u"external"_s].toInteger(), want.attributes);
        EXPECT_EQ(central[u"commentLength"_s].toInt(), 0);
        EXPECT_EQ(central[u"internal"_s].toInt(), 0);
        EXPECT_EQ(central[u"disk"_s].toInt(), 0);
        // The local and central headers must agree on version needed, method, flags and
        // uncompressed size.
        for (const QJsonObject& header : { central, local }) {
            EXPECT_EQ(header[u"needed"_s].toInt(), 20);
            EXPECT_EQ(header[u"method"_s].toInt(), want.method);
            EXPECT_EQ(header[u"flags"_s].toInt(), want.method == 8 ? 2 : 0);
            EXPECT_EQ(header[u"size"_s].toInteger(), want.data.size());
        }
        // With no data descriptors, the CRC, sizes and DOS time must already be final in the local
        // header.
        for (const QString& field : { u"crc"_s, u"compressedSize"_s, u"size"_s, u"dos"_s })
            EXPECT_EQ(local[field], central[field]) << field.toStdString();
        if (want.method == 0) {
            EXPECT_EQ(central[u"compressedSize"_s].toInteger(), want.data.size());
        }

        const QJsonObject ut = entry[u"ut"_s].toObject();
        const QByteArray localExtra = QByteArray::fromHex(local[u"extra"_s].toString().toLatin1());
        const QByteArray centralExtra = QByteArray::fromHex(central[u"extra"_s].toString().toLatin1());
        // Extended-timestamp field "UT": in the local header, a 4-byte header of tag and size 13,
        // then flags 7 for write, access and creation time, then three 4-byte times, 17 bytes in
        // all. The central copy keeps flags 7 but holds only the write time, 4 + 1 + 4 = 9 bytes.
        ASSERT_EQ(localExtra.size(), 17);
        EXPECT_EQ(localExtra.left(5), QByteArray("UT\x0D\x00\x07", 5));
        ASSERT_EQ(centralExtra.size(), 9);
        EXPECT_EQ(centralExtra.left(5), QByteArray("UT\x05\x00\x07", 5));
        EXPECT_EQ(centralExtra.mid(5), localExtra.mid(5, 4)) << "both carry the same write time";
        ExpectDosIsLocalUt(entry);
        // Entries made from memory have no source file, so all three times must fall within the
        // span of this test's own writing.
        if (want.attributes == 0x80000000) {
            for (const QString& time : { u"lastWrite"_s, u"lastAccess"_s, u"creation"_s }) {
                EXPECT_GE(ut[time].toInteger(), before);
                EXPECT_LE(ut[time].toInteger(), after);
            }
        }
    }
    EXPECT_EQ(entries[3][u"ut"_s][u"lastWrite"_s].toInteger(), pictureTime.toSecsSinceEpoch());
    // DOS time packs hour << 11 | minute << 5 | second / 2; 13:45:31 local gives 15 for the
    // seconds.
    EXPECT_EQ(entries[3][u"local"_s][u"dosTime"_s].toInt(), (13 << 11) | (45 << 5) | 15);
}

TEST_F(ZipWritingTest, StoresOnlyNamesOfAlreadyCompressedData)
{
    // Only an exact final extension from this set selects storing: a bare "zip", a ".zip" that is
    // not last and ".zipx" are all deflated.
    const QStringList stored { u"photo.ZIP"_s, u"a.z"_s, u"b.zoo"_s, u"c.ARC"_s, u"d.lzh"_s, u"e.arj"_s, u"f.gz"_s,
        u"g.Tgz"_s };
    const QStringList deflated { u"index.html"_s, u"zip"_s, u"archive.zip.txt"_s, u"x.zipx"_s, u"noext"_s };
    ZipHandle* writer = ZipCreateFile(Path(u"methods.zip"_s));
    ASSERT_TRUE(writer);
    for (const QString& name : stored + deflated)
        ASSERT_EQ(ZipAddMemory(writer, name, Payload(500, 5)), ZipResult::Success) << name.toStdString();
    ASSERT_EQ(ZipCloseWriter(writer), ZipResult::Success);
    const QJsonArray entries = Headers(Path(u"methods.zip"_s))[u"entries"_s].toArray();
    ASSERT_EQ(entries.size(), stored.size() + deflated.size());
    for (const QJsonValue& entry : entries) {
        const QString name = entry[u"name"_s].toString();
        EXPECT_EQ(entry[u"central"_s][u"method"_s].toInt(), stored.contains(name) ? 0 : 8) << name.toStdString();
    }
}

TEST_F(ZipWritingTest, DosTimesAreLocalAndKeptWithinTheDosRange)
{
    struct Case
    {
        const char* name;
        QDateTime modified;
        QJsonArray dos;
    };
    // 31 s rounds down to 30; 1975 is clamped to the earliest DOS time, 1980-01-01 00:00:00; 2110
    // is clamped to the latest, 2107-12-31 23:59:58, because the DOS year is a 7-bit count from
    // 1980.
    const Case cases[] {
        { "afternoon.txt", QDateTime(QDate(2021, 6, 15), QTime(13, 45, 31)), DosFields(2021, 6, 15, 13, 45, 30) },
        { "early.txt", QDateTime(QDate(1975, 3, 1), QTime(8, 0)), DosFields(1980, 1, 1, 0, 0, 0) },
        { "late.txt", QDateTime(QDate(2110, 1, 1), QTime(8, 0)), DosFields(2107, 12, 31, 23, 59, 58) },
    };
    ZipHandle* writer = ZipCreateFile(Path(u"times.zip"_s));
    ASSERT_TRUE(writer);
    for (const Case& test : cases) {
        const QString source = Path(QString::fromLatin1(test.name));
        WriteFile(source, "x", test.modified);
        ASSERT_EQ(ZipAddFile(writer, QString::fromLatin1(test.name), source), ZipResult::Success);
    }
    ASSERT_EQ(ZipCloseWriter(writer), ZipResult::Success);
    const QJsonArray entries = Headers(Path(u"times.zip"_s))[u"entries"_s].toArray();
    ASSERT_EQ(entries.size(), std::size(cases));
    for (qsizetype index = 0; index < entries.size(); ++index) {
        SCOPED_TRACE(cases[index].name);
        EXPECT_EQ(entries[index][u"local"_s][u"dos"_s].toArray(), cases[index].dos);
    }
    ExpectDosIsLocalUt(entries[0].toObject());
    // Only the DOS field is clamped; the UT field keeps the true 1975 time.
    EXPECT_EQ(entries[1][u"ut"_s][u"lastWrite"_s].toInteger(), cases[1].modified.toSecsSinceEpoch());
}

TEST_F(ZipWritingTest, AnEmptyArchiveIsTheEndRecordAlone)
{
    ZipHandle* writer = ZipCreateFile(Path(u"empty.zip"_s));
    ASSERT_TRUE(writer);
    ASSERT_EQ(ZipCloseWriter(writer), ZipResult::Success);
    // The 22-byte end-of-central-directory record alone: its signature, then zero counts, sizes,
    // offset and comment length.
    EXPECT_EQ(ReadFile(Path(u"empty.zip"_s)), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    EXPECT_EQ(RunTool(QStringLiteral(NUO_PYTHON), { u"-m"_s, u"zipfile"_s, u"-t"_s, Path(u"empty.zip"_s) }), 0);
}

TEST_F(ZipWritingTest, ReadsBackThroughOurReader)
{
    const QByteArray large = Payload(3 * 1024 * 1024, 6);
    ZipHandle* writer = ZipCreateFile(Path(u"round.zip"_s));
    ASSERT_TRUE(writer);
    // The ".txt" copy is deflated and the ".gz" copy stored, so both paths of the reader are
    // exercised on 3 MiB.
    ASSERT_EQ(ZipAddMemory(writer, u"large.txt"_s, large), ZipResult::Success);
    ASSERT_EQ(ZipAddMemory(writer, u"large.gz"_s, large), ZipResult::Success);
    ASSERT_EQ(ZipCloseWriter(writer), ZipResult::Success);
    ZipHandle* reader = ZipOpenFile(Path(u"round.zip"_s));
    ASSERT_TRUE(reader);
    for (int index : { 0, 1 }) {
        QByteArray bytes(large.size(), '\0');
        EXPECT_EQ(ZipExtractToMemory(reader, index, bytes.data(), bytes.size()), ZipResult::Success);
        EXPECT_EQ(bytes, large);
    }
    ZipClose(reader);
}

TEST_F(ZipWritingTest, RefusesWhatTheFormatCannotHoldAndStaysUsable)
{
    // Sparse: past 4 GiB without taking the disk space.
    QFile huge(Path(u"huge.bin"_s));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte past 4 GiB, which does not fit a 32-bit size field, so ZipAddFile must refuse it.
    ASSERT_TRUE(huge.resize(0x100000000LL + 1));
    huge.close();

    const QString path = Path(u"many.zip"_s);
    ZipHandle* writer = ZipCreateFile(path);
    ASSERT_TRUE(writer);
    EXPECT_EQ(ZipAddFile(writer, u"huge.bin"_s, Path(u"huge.bin"_s)), ZipResult::BadArguments);
    // 0xFFFF is the most the 16-bit entry count holds; the next name must be refused. BadArguments
    // does not block later calls, so the close still succeeds.
    for (int index = 0; index < 0xFFFF; ++index)
        ASSERT_EQ(ZipAddMemory(writer, QString::number(index) + u".gz"_s, "x"), ZipResult::Success) << index;
    EXPECT_EQ(ZipAddMemory(writer, u"one-too-many.gz"_s, "x"), ZipResult::BadArguments);
    ASSERT_EQ(ZipCloseWriter(writer), ZipResult::Success);

    ZipHandle* reader = ZipOpenFile(path);
    ASSERT_TRUE(reader);
    ZipEntryInfo count;
    // With index -1 the entry info's index field reports the entry count.
    EXPECT_EQ(ZipGetEntry(reader, -1, count), ZipResult::Success);
    EXPECT_EQ(count.index, 0xFFFF);
    ZipClose(reader);
    EXPECT_EQ(RunTool(u"unzip"_s, { u"-tqq"_s, path }), 0);
}

TEST_F(ZipWritingTest, FailuresAreReportedAndLeaveNoBrokenArchive)
{
    // A failed create returns no handle, so its reason is read from ZipLastWriterResult.
    EXPECT_FALSE(ZipCreateFile(Path(u"no/such/folder/a.zip"_s)));
    EXPECT_EQ(ZipLastWriterResult(), ZipResult::OpenFailed);

    const QString path = Path(u"kept.zip"_s);
    WriteFile(path, "the archive that was there before");
    // A minimal valid archive, opened only to get a reader handle to pass where a writer is
    // expected.
    WriteFile(Path(u"ok.zip"_s), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    ZipHandle* reader = ZipOpenFile(Path(u"ok.zip"_s));
    ASSERT_TRUE(reader);

    ZipHandle* writer = ZipCreateFile(path);
    ASSERT_TRUE(writer);
    struct Case
    {
        const char* call;
        std::function<ZipResult()> run;
        ZipResult expected;
    };
    const Case cases[] {
        { "missing source", [&] { return ZipAddFile(writer, u"a.txt"_s, Path(u"missing.txt"_s)); },
            ZipResult::OpenFailed },
        { "empty name", [&] { return ZipAddMemory(writer, QString(), "x"); }, ZipResult::BadArguments },
        { "long name", [&] { return ZipAddMemory(writer, QString(260, u'n'), "x"); }, ZipResult::BadArguments },
        { "empty block", [&] { return ZipAddMemory(writer, u"a.txt"_s, {}); }, ZipResult::BadArguments },
        { "null handle", [&] { return ZipAddMemory(nullptr, u"a.txt"_s, "x"); }, ZipResult::BadArguments },
        { "reader handle", [&] { return ZipAddMemory(reader, u"a.txt"_s, "x"); }, ZipResult::MixedKinds },
        { "close reader handle", [&] { return ZipCloseWriter(reader); }, ZipResult::MixedKinds },
        { "still usable", [&] { return ZipAddMemory(writer, u"a.txt"_s, "x"); }, ZipResult::Success },
        // Reading this file fails with an I/O error once the entry has begun.
        { "source read fails", [&] { return ZipAddFile(writer, u"mem"_s, u"/proc/self/mem"_s); },
            ZipResult::WriteFailed },
        { "after the failure", [&] { return ZipAddMemory(writer, u"b.txt"_s, "x"); }, ZipResult::PreviousError },
    };
    // ZipLastWriterResult must match every call's result, including successes. The "still usable"
    // call shows that refused arguments leave the writer working; after WriteFailed, every later
    // call returns PreviousError.
    for (const Case& test : cases) {
        EXPECT_EQ(test.run(), test.expected) << test.call;
        EXPECT_EQ(ZipLastWriterResult(), test.expected) << test.call;
    }
    // Closing after the failure discards the new archive, so the file already at the path stays
    // unchanged.
    EXPECT_EQ(ZipCloseWriter(writer), ZipResult::PreviousError);
    EXPECT_EQ(ReadFile(path), "the archive that was there before");
    ZipClose(reader);
}

} // namespace
