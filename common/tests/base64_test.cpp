#include "common/Base64.h"
#include "common/MemoryStream.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray Pattern(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>(i * 97 + 13);
    return data;
}

// Python breaks its Base64 into the same lines of 76 but ends every text, even the last partial
// line, with a line end; ours ends with one only after a complete line, that is for a non-zero
// multiple of 57 bytes, and uses CR LF.
QString ReferenceBase64(const QByteArray& data)
{
    QProcess python;
    python.start(QStringLiteral(NUO_PYTHON),
        { u"-c"_s, u"import base64,sys; sys.stdout.buffer.write(base64.encodebytes(sys.stdin.buffer.read()))"_s });
    python.write(data);
    python.closeWriteChannel();
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return u"python failed"_s;
    QByteArray text = python.readAllStandardOutput().replace("\n", "\r\n");
    if (data.size() % 57 != 0)
        text.chop(2);
    return QString::fromLatin1(text);
}

class EncodeBase64Test : public testing::TestWithParam<int>
{
};

TEST_P(EncodeBase64Test, MatchesPythonLayout)
{
    const QByteArray data = Pattern(GetParam());
    const QString text = EncodeBase64(data);
    EXPECT_EQ(text, ReferenceBase64(data));
    EXPECT_EQ(DecodeBase64(text.toLatin1()), data);
}

// Besides the line layout: lines are encoded in batches of 64 (3648 bytes), decoding works on 4096
// characters (3072 bytes) at a time, and results of 2 MiB and more are laid on huge pages.
INSTANTIATE_TEST_SUITE_P(Lengths, EncodeBase64Test,
    testing::Values(0, 1, 2, 3, 56, 57, 58, 113, 114, 115, 1000, 3071, 3072, 3073, 3647, 3648, 3649, 3705, 7352, 58368,
        58369, 116792, 1500001));

TEST(EncodeBase64, LineLayout)
{
    EXPECT_EQ(EncodeBase64("a"), u"YQ=="_s);
    // 56 bytes fill one line exactly with their padded last group: no line end.
    EXPECT_EQ(EncodeBase64(Pattern(56)).size(), 76);
    const QString text = EncodeBase64(Pattern(58));
    EXPECT_EQ(text.size(), 82);
    EXPECT_EQ(text.mid(76, 2), u"\r\n"_s);
    EXPECT_TRUE(text.endsWith(u"=="_s));
    EXPECT_TRUE(EncodeBase64(Pattern(114)).endsWith(u"\r\n"_s));
}

struct DecodeCase
{
    QByteArray text;
    QByteArray expected;
};

class DecodeBase64Test : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeBase64Test, SkipsForeignCharacters)
{
    EXPECT_EQ(DecodeBase64(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, DecodeBase64Test,
    testing::Values(DecodeCase { "", "" }, DecodeCase { "QUJD", "ABC" }, DecodeCase { "QU\r\nJD", "ABC" },
        DecodeCase { " Q*U J\tD!", "ABC" }, DecodeCase { "YQ==", "a" }, DecodeCase { "YQ", "a" },
        DecodeCase { "YWI=", "ab" },
        // A lone character gives no whole byte; '=' inside the text is skipped like any other.
        DecodeCase { "QUJDR", "ABC" }, DecodeCase { "QQ==QUJD", QByteArray::fromHex("41041424") }));

// Qt's lenient decoder skips the same characters, so it referees texts where foreign characters and
// short groups fall on every side of the 4096-character steps.
TEST(DecodeBase64, MatchesQtOnDamagedTextsOfEveryLength)
{
    const QByteArray characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\r\n *";
    quint32 state = 12345;
    QByteArray text;
    for (int i = 0; i < 3 * 4096 + 8; ++i) {
        state = state * 1103515245 + 12345;
        // Mostly alphabet characters, a foreign one about every tenth.
        const quint32 pick = (state >> 16) % 720;
        text.append(characters[pick < 640 ? pick % 64 : 64 + pick % 5]);
    }
    for (qsizetype length = 0; length < text.size(); length += length < 4090 ? 4090 : 1) {
        const QByteArray part = text.left(length);
        ASSERT_EQ(DecodeBase64(part), QByteArray::fromBase64(part)) << length;
    }
}

TEST(Base64Streams, StreamToBase64ReadsTheWholeStreamFromItsStart)
{
    MemoryStreamPtr stream = CreateMemoryStream();
    const QByteArray data = Pattern(200);
    stream->write(data);
    QString text;
    ASSERT_TRUE(StreamToBase64(*stream, text));
    EXPECT_EQ(text, EncodeBase64(data));

    ASSERT_TRUE(StreamToBase64(*CreateMemoryStream(), text));
    EXPECT_EQ(text, QString());
}

TEST(Base64Streams, StreamToBase64LeavesTextOnFailure)
{
    QBuffer closed;
    QString text = u"unchanged"_s;
    EXPECT_FALSE(StreamToBase64(closed, text));
    EXPECT_EQ(text, u"unchanged"_s);
}

TEST(Base64Streams, Base64ToStreamReplacesTheContent)
{
    MemoryStreamPtr stream = CreateMemoryStream();
    stream->write(Pattern(500));
    const QByteArray data = Pattern(120);
    ASSERT_TRUE(Base64ToStream(EncodeBase64(data).toLatin1(), *stream));
    EXPECT_EQ(stream->data(), data);
    EXPECT_EQ(stream->pos(), data.size());

    ASSERT_TRUE(Base64ToStream("", *stream));
    EXPECT_TRUE(stream->data().isEmpty());
}

} // namespace
