#include "common/Base64.h"
#include "common/MemoryStream.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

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
    QByteArray decoded;
    EXPECT_TRUE(DecodeBase64(text.toLatin1(), decoded));
    EXPECT_EQ(decoded, data);

    // The same text made piece by piece, as a request body sends it, in pieces that start and end
    // anywhere in a line.
    EXPECT_EQ(Base64TextSize(data.size()), text.size());
    for (const qsizetype piece : { 7, 78, 1024, 4999 }) {
        QByteArray pieces;
        QByteArray buffer(piece, Qt::Uninitialized);
        while (const qsizetype length = EncodeBase64Part(data, pieces.size(), buffer.data(), piece))
            pieces.append(buffer.constData(), length);
        EXPECT_EQ(QString::fromLatin1(pieces), text) << piece;
    }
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
    std::optional<QByteArray> expected; // nullopt: refused
};

void PrintTo(const DecodeCase& decode, std::ostream* out)
{
    *out << '"' << decode.text.toStdString() << '"';
}

class DecodeBase64Test : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeBase64Test, TakesTheAlphabetPaddingAndWhiteSpaceOnly)
{
    QByteArray bytes = "left over";
    EXPECT_EQ(DecodeBase64(GetParam().text, bytes), GetParam().expected.has_value());
    EXPECT_EQ(bytes, GetParam().expected.value_or(QByteArray()));
}

INSTANTIATE_TEST_SUITE_P(Texts, DecodeBase64Test,
    testing::Values(DecodeCase { "", "" }, DecodeCase { "QUJD", "ABC" }, DecodeCase { "QU\r\nJD", "ABC" },
        DecodeCase { " QU J\tD\n", "ABC" }, DecodeCase { "YQ==", "a" }, DecodeCase { "YWI=", "ab" },
        DecodeCase { "QUJDYQ==\r\n", "ABCa" }, DecodeCase { "YQ= =", "a" },
        // Padding bits that are not zero are read past, as the RFC allows and Python does.
        DecodeCase { "YR==", "a" },
        // A character outside the alphabet, wherever it stands, the URL-safe alphabet included.
        DecodeCase { " Q*U J\tD!", std::nullopt }, DecodeCase { "QUJD!", std::nullopt },
        DecodeCase { "QU-_", std::nullopt }, DecodeCase { "QUJD\xc3\xa9", std::nullopt },
        DecodeCase { QByteArray("QU\0JD", 5), std::nullopt }, DecodeCase { "QUJD\f", std::nullopt },
        // Missing, misplaced and surplus pads, and a lone last character.
        DecodeCase { "YQ", std::nullopt }, DecodeCase { "YQ=", std::nullopt }, DecodeCase { "YQ===", std::nullopt },
        DecodeCase { "QUJD=", std::nullopt }, DecodeCase { "=", std::nullopt }, DecodeCase { "QQ==QUJD", std::nullopt },
        DecodeCase { "YQ==Y", std::nullopt }, DecodeCase { "QUJDR", std::nullopt },
        DecodeCase { "QUJDR===", std::nullopt }));

// Texts long enough for several of the decoder's 4096-character steps: one foreign character
// refuses the text wherever it stands, before, on or after a step's edge.
TEST(DecodeBase64, RefusesAForeignCharacterWhereverItStands)
{
    const QByteArray data = Pattern(3 * 3072 + 7);
    const QByteArray text = EncodeBase64(data).toLatin1();
    QByteArray bytes;
    ASSERT_TRUE(DecodeBase64(text, bytes));
    EXPECT_EQ(bytes, data);
    for (qsizetype at = 0; at <= text.size(); at += at < text.size() - 80 ? 61 : 1) {
        QByteArray damaged = text;
        damaged.insert(at, '*');
        ASSERT_FALSE(DecodeBase64(damaged, bytes)) << at;
        ASSERT_TRUE(bytes.isEmpty()) << at;
    }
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

    stream->write(data);
    EXPECT_FALSE(Base64ToStream("QUJD!", *stream));
    EXPECT_TRUE(stream->data().isEmpty());
}

} // namespace
