/*
 * Checks ZipArchiveWriter end to end: an archive is built with Create, the Add calls and Close,
 * then read back by an independent Python-based reader, by unzip -t and by ZipArchiveReader. Other
 * cases check that adds made without an open archive, or with missing or empty input, return false
 * and leave the test log empty. A last case checks that calling Create again, or destroying the
 * writer, finishes the archive in progress.
 */
#include "PythonZip.h"

#include "archive/ZipArchiveReader.h"
#include "archive/ZipArchiveWriter.h"
#include "common/testing/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ZipArchiveWriterTest : public testing::Test
{
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

TEST_F(ZipArchiveWriterTest, WritesANoteThatOtherReadersAccept)
{
    // An eight-byte header and 3000 bytes of 0x7F, 3008 bytes in all, which AddFile must copy
    // unchanged.
    const QByteArray resource = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, '\x7f');
    {
        QFile file(Path(u"picture.png"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(resource);
    }
    const QString page = u"a\nb\r\nc\u20ac"_s;
    // AddText is expected to store a FF FE byte-order mark and UTF-16 little-endian units, turning
    // the lone newline into CR LF while leaving the existing CR LF alone: 2 + 8 × 2 = 18 bytes.
    const QByteArray pageBytes("\xff\xfe"
                               "a\0\r\0\n\0b\0\r\0\n\0c\0\xac\x20",
        18);

    ZipArchiveWriter writer;
    ASSERT_TRUE(writer.Create(Path(u"note.ouz"_s)));
    EXPECT_TRUE(writer.AddText(page, u"index.html"_s));
    // Empty text still makes an entry, holding only the two-byte mark.
    EXPECT_TRUE(writer.AddText(QString(), u"nuo_abstract.html"_s));
    EXPECT_TRUE(writer.AddMemory("<meta/>", u"meta.xml"_s));
    EXPECT_TRUE(writer.AddFile(Path(u"picture.png"_s), u"index_files/picture.png"_s));
    ASSERT_TRUE(writer.Close());

    const QList<PythonZipEntry> read = ReadPythonZip(Path(u"note.ouz"_s));
    const QList<PythonZipEntry> expected { { u"index.html"_s, pageBytes }, { u"nuo_abstract.html"_s, "\xff\xfe" },
        { u"meta.xml"_s, "<meta/>" }, { u"index_files/picture.png"_s, resource } };
    // Entries are compared position by position, so they must come back in the order they were
    // added.
    ASSERT_EQ(read.size(), expected.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].name, expected[i].name);
        EXPECT_EQ(read[i].data, expected[i].data) << expected[i].name.toStdString();
    }

    QProcess unzip;
    unzip.start(u"unzip"_s, { u"-t"_s, Path(u"note.ouz"_s) });
    ASSERT_TRUE(unzip.waitForFinished());
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().constData();

    ZipArchiveReader reader;
    ASSERT_TRUE(reader.OpenFile(Path(u"note.ouz"_s)));
    EXPECT_EQ(reader.GetIndexFileName(), u"index.html"_s);
}

// Failures come back as results only: the callers log them in their own words.
TEST_F(ZipArchiveWriterTest, FailedAddsAreReportedByResult)
{
    GetTestEnvironment().ClearLog();
    ZipArchiveWriter writer;
    EXPECT_FALSE(writer.AddMemory("data", u"a.txt"_s));
    EXPECT_FALSE(writer.AddText(u"text"_s, u"a.txt"_s));
    EXPECT_TRUE(writer.Close());
    // A missing parent folder makes Create fail without leaving the writer unusable, as the next
    // Create shows.
    EXPECT_FALSE(writer.Create(Path(u"missing/folder/note.ouz"_s)));

    ASSERT_TRUE(writer.Create(Path(u"note.ouz"_s)));
    EXPECT_FALSE(writer.AddFile(Path(u"missing.png"_s), u"index_files/missing.png"_s));
    EXPECT_FALSE(writer.AddMemory(QByteArray(), u"empty.txt"_s));
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(writer.AddMemory("late", u"late.txt"_s));
    EXPECT_EQ(GetTestEnvironment().LogLines(), QStringList());
}

TEST_F(ZipArchiveWriterTest, AnOpenArchiveIsFinishedNotLost)
{
    {
        ZipArchiveWriter writer;
        ASSERT_TRUE(writer.Create(Path(u"first.ouz"_s)));
        EXPECT_TRUE(writer.AddMemory("one", u"one.txt"_s));
        // The second Create must finish first.ouz, and the writer's destruction must finish
        // second.ouz, for both to read back below.
        ASSERT_TRUE(writer.Create(Path(u"second.ouz"_s)));
        EXPECT_TRUE(writer.AddMemory("two", u"two.txt"_s));
    }
    const QList<PythonZipEntry> first = ReadPythonZip(Path(u"first.ouz"_s));
    const QList<PythonZipEntry> second = ReadPythonZip(Path(u"second.ouz"_s));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].data, "one");
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].data, "two");
}

} // namespace
