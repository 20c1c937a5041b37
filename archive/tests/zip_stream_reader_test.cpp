/*
 * Checks that ZipStreamReader opens an archive from a stream and keeps it readable through
 * Archive() after the stream is overwritten, dropped or closed. SetUp writes a two-entry archive,
 * meta.xml then index.html, and keeps its bytes for the streams built in the tests.
 */
#include "PythonZip.h"

#include "archive/ZipStreamReader.h"
#include "common/MemoryStream.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ZipStreamReaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WritePythonZip(path_, { { u"meta.xml"_s, "<meta/>", true }, { u"index.html"_s, page_, true } });
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes_ = file.readAll();
    }

    QTemporaryDir dir_;
    const QString path_ = dir_.filePath(u"data.ouz"_s);
    // Fifty copies of an 11-byte snippet, 550 bytes in all.
    const QByteArray page_ = QByteArray("<p>page</p>").repeated(50);
    QByteArray bytes_;
};

TEST_F(ZipStreamReaderTest, ReadsAMemoryStreamThatChangesLater)
{
    MemoryStreamPtr stream = CreateMemoryStream();
    stream->write(bytes_);

    ZipStreamReader reader;
    ASSERT_TRUE(reader.Open(*stream));
    // The stream's bytes may be overwritten or the stream dropped while the archive is open.
    stream->seek(0);
    stream->write(QByteArray(bytes_.size(), '\0'));
    stream.reset();

    EXPECT_EQ(reader.Archive().GetIndexFileName(), u"index.html"_s);
    QByteArray data;
    EXPECT_TRUE(reader.Archive().ExtractByName(u"index.html"_s, data));
    EXPECT_EQ(data, page_);
}

TEST_F(ZipStreamReaderTest, ReadsOtherStreamsFromTheirPosition)
{
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ZipStreamReader reader;
    ASSERT_TRUE(reader.Open(file));
    file.close();

    QByteArray data;
    // Index 1 is index.html, the second entry SetUp writes.
    EXPECT_TRUE(reader.Archive().ExtractToMemory(1, data));
    EXPECT_EQ(data, page_);
}

TEST_F(ZipStreamReaderTest, RefusesStreamsWithoutAnArchive)
{
    ZipStreamReader reader;
    // An empty stream, bytes without an archive, and the first 40 bytes of a real archive.
    for (const QByteArray& content : { QByteArray(), QByteArray("not a zip"), bytes_.left(40) }) {
        MemoryStreamPtr stream = CreateMemoryStream();
        stream->write(content);
        // One reader serves all three inputs, so each failed Open must leave it closed.
        EXPECT_FALSE(reader.Open(*stream));
        EXPECT_FALSE(reader.Archive().IsOpen());
    }
}

} // namespace
