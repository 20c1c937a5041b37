/*
 * Tests the stream helpers on an in-memory stream, a QFile and a read-only QBuffer. Exact reads
 * and writes succeed only for the full byte count, and the size query leaves the position alone.
 * Resizing truncates and pulls the position back to the new end. LoadFileToStream replaces a
 * stream's contents with a file's.
 */
#include "common/MemoryStream.h"
#include "common/StreamUtils.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(Streams, SizeKeepsThePosition)
{
    MemoryStreamPtr stream = CreateMemoryStream();
    ASSERT_TRUE(WriteStreamExact(*stream, "abcdef", 6));
    ASSERT_TRUE(stream->seek(2));
    // GetStreamSize reports 6 while the position stays at 2.
    EXPECT_EQ(GetStreamSize(*stream), 6);
    EXPECT_EQ(stream->pos(), 2);

    char data[4] = {};
    // From position 2, three bytes give cde and leave one byte, so the next two-byte read cannot
    // be filled.
    EXPECT_TRUE(ReadStreamExact(*stream, data, 3));
    EXPECT_EQ(QByteArray(data, 3), "cde");
    // A short read fails.
    EXPECT_FALSE(ReadStreamExact(*stream, data, 2));

    EXPECT_TRUE(RewindStream(*stream));
    EXPECT_EQ(stream->pos(), 0);
}

TEST(Streams, SetSizeTruncatesMemoryAndFileStreams)
{
    MemoryStreamPtr stream = CreateMemoryStream();
    ASSERT_TRUE(WriteStreamExact(*stream, "abcdef", 6));
    // Cutting to 2 pulls the position from 6 back to 2. The later write of xy at 0 shows no old
    // bytes remain past the end.
    EXPECT_TRUE(SetStreamSize(*stream, 2));
    EXPECT_EQ(GetStreamSize(*stream), 2);
    EXPECT_EQ(stream->pos(), 2);
    EXPECT_TRUE(SetStreamSize(*stream, 0));
    EXPECT_EQ(GetStreamSize(*stream), 0);
    EXPECT_EQ(stream->pos(), 0);
    ASSERT_TRUE(WriteStreamExact(*stream, "xy", 2));
    EXPECT_EQ(stream->data(), "xy");

    QTemporaryDir folder;
    QFile file(folder.filePath(u"f"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(WriteStreamExact(file, "abcdef", 6));
    EXPECT_TRUE(SetStreamSize(file, 1));
    EXPECT_EQ(GetStreamSize(file), 1);

    // A stream open only for reading takes no writes.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(WriteStreamExact(readOnly, "a", 1));
}

TEST(Streams, LoadFileToStreamReplacesTheContents)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"data.bin"_s);
    // 70000 bytes in a changing, mostly non-zero pattern, far longer than the old contents, so a
    // partial or shifted copy would not compare equal.
    QByteArray data(70000, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();

    MemoryStreamPtr stream = CreateMemoryStream();
    WriteStreamExact(*stream, "old contents that are longer", 28);
    EXPECT_TRUE(LoadFileToStream(path, *stream));
    EXPECT_EQ(stream->data(), data);
    // The position ends just after the loaded data.
    EXPECT_EQ(stream->pos(), data.size());

    const QString empty = folder.filePath(u"empty.bin"_s);
    QFile(empty).open(QIODevice::WriteOnly);
    // Loading an empty file empties the stream instead of keeping the previous 70000 bytes.
    EXPECT_TRUE(LoadFileToStream(empty, *stream));
    EXPECT_EQ(GetStreamSize(*stream), 0);

    EXPECT_FALSE(LoadFileToStream(folder.filePath(u"missing.bin"_s), *stream));
    // A folder path fails like a missing file.
    EXPECT_FALSE(LoadFileToStream(folder.path(), *stream));
}

} // namespace
