/*
 * Checks the MD5 helpers against Python's hashlib, run as a child process at NUO_PYTHON, and
 * against fixed texts. Three text forms are compared. The first reads the digest as four
 * little-endian 32-bit words and prints them as zero-padded hex. The second prints the same words
 * padded with blanks instead of zeros, and the third is the plain hex of the digest bytes. Further
 * tests cover hashing the UTF-16LE bytes of a string and hashing files, among them an empty file,
 * a large file and paths that cannot be read.
 */
#include "common/Md5.h"
#include "common/testing/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

// hashlib's digest of stdin in the three text forms, one per line.
constexpr auto kReferenceScript = R"(
import hashlib, struct, sys
digest = hashlib.md5(sys.stdin.buffer.read()).digest()
words = struct.unpack('<4I', digest)
print('%08x%08x%08x%08x' % words)
print('%8x%8x%8x%8x' % words)
print(digest.hex())
)";

// Returns the three lines, or an empty list when Python does not finish within 30 seconds or exits
// with an error, so the size check in the caller fails.
QStringList ReferenceTexts(const QByteArray& data)
{
    QProcess python;
    // The script is passed with -c, and the data goes in on standard input, which is closed so the
    // read in the script ends.
    python.start(QStringLiteral(NUO_PYTHON), { u"-c"_s, QString::fromLatin1(kReferenceScript) });
    python.write(data);
    python.closeWriteChannel();
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    return QString::fromLatin1(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QByteArray Pattern(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    // Byte i is the low eight bits of i * 131 + i / 251; for i = 2 that is 262, stored as 6.
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>(i * 131 + i / 251);
    return data;
}

struct DigestCase
{
    std::string name;
    QByteArray data;
};

// Prints only the name, so gtest does not dump the data bytes in its messages.
void PrintTo(const DigestCase& c, std::ostream* os)
{
    *os << c.name;
}

class Md5FormsTest : public testing::TestWithParam<DigestCase>
{
};

TEST_P(Md5FormsTest, MatchHashlib)
{
    const QByteArray& data = GetParam().data;
    const QStringList expected = ReferenceTexts(data);
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(FormatMD5Words(data), expected[0]);
    EXPECT_EQ(FormatMD5WordsSpaced(data), expected[1]);
    EXPECT_EQ(FormatMD5Hex(data), expected[2]);
    // CalcMD5 gives the raw 16 bytes, compared here through their hex.
    EXPECT_EQ(CalcMD5(data).toHex(), expected[2].toLatin1());
}

// The block boundaries of the algorithm (55, 56, 64) and data with zero and high bytes.
INSTANTIATE_TEST_SUITE_P(Data, Md5FormsTest,
    testing::Values(DigestCase { "empty", {} }, DigestCase { "abc", "abc" },
        DigestCase { "zero_byte", QByteArray(1, '\0') }, DigestCase { "len55", Pattern(55) },
        DigestCase { "len56", Pattern(56) }, DigestCase { "len64", Pattern(64) },
        DigestCase { "len1000", Pattern(1000) }),
    [](const auto& info) { return info.param.name; });

TEST(Md5Forms, KnownTexts)
{
    // For "abc" the word form and the byte form differ because each group of four bytes is printed
    // in reverse order.
    EXPECT_EQ(FormatMD5Words("abc"), u"98500190b04fd23c7d3f96d6727fe128"_s);
    EXPECT_EQ(FormatMD5Hex("abc"), u"900150983cd24fb0d6963f7d28e17f72"_s);
    EXPECT_EQ(FormatMD5Words({}), u"d98c1dd404b2008f980980e97e42f8ec"_s);
    // Only the leading zero of the second word becomes a blank.
    EXPECT_EQ(FormatMD5WordsSpaced({}), u"d98c1dd4 4b2008f980980e97e42f8ec"_s);
}

TEST(CalcStringMD5, HashesUtf16LittleEndianBytes)
{
    EXPECT_EQ(CalcStringMD5(u"abc"_s), u"cf7314cefdb3c680c0dfe3a815c3ad06"_s);
    // An empty string gives an empty text, not the digest of no bytes.
    EXPECT_EQ(CalcStringMD5({}), QString());
    // Characters beyond ASCII, one of them a surrogate pair.
    const QString text = u"Grüße, 日本 \U0001D11E"_s;
    const QByteArray utf16le(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QProcess python;
    python.start(QStringLiteral(NUO_PYTHON),
        { u"-c"_s,
            u"import hashlib,struct,sys;"
            "print('%08x%08x%08x%08x' % struct.unpack('<4I', hashlib.md5(sys.stdin.buffer.read().decode('utf-8')"
            ".encode('utf-16-le')).digest()))"_s });
    python.write(text.toUtf8());
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(CalcStringMD5(text), QString::fromLatin1(python.readAllStandardOutput().trimmed()));
    // The string form equals the word form of the string's raw UTF-16 bytes.
    EXPECT_EQ(CalcStringMD5(text), FormatMD5Words(utf16le));
}

class CalcFileMD5Test : public testing::Test
{
protected:
    QString WriteFile(const QString& name, const QByteArray& data)
    {
        const QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The write result is not checked; the file is closed when it leaves scope, before the
        // path is returned.
        file.write(data);
        return path;
    }

    QTemporaryDir folder_;
};

TEST_F(CalcFileMD5Test, EmptyFileIsTheDigestOfNoBytes)
{
    QByteArray digest;
    EXPECT_TRUE(CalcFileMD5Digest(WriteFile(u"empty"_s, {}), digest));
    EXPECT_EQ(digest, CalcMD5({}));
    // Writing the same name again truncates the file to empty; the file form of no bytes is the
    // word form of the empty digest.
    EXPECT_EQ(CalcFileMD5(WriteFile(u"empty"_s, {})), u"d98c1dd404b2008f980980e97e42f8ec"_s);
}

TEST_F(CalcFileMD5Test, LargeFileMatchesHashlib)
{
    // Larger than one read, and not a multiple of it.
    const QByteArray data = Pattern(3 * 1024 * 1024 + 17);
    const QStringList expected = ReferenceTexts(data);
    ASSERT_EQ(expected.size(), 3);
    QByteArray digest;
    EXPECT_TRUE(CalcFileMD5Digest(WriteFile(u"large"_s, data), digest));
    EXPECT_EQ(digest.toHex(), expected[2].toLatin1());
    // The file text is the word form, the same as the first hashlib line.
    EXPECT_EQ(CalcFileMD5(WriteFile(u"large"_s, data)), expected[0]);
}

TEST_F(CalcFileMD5Test, UnreadablePathFails)
{
    GetTestEnvironment().ClearLog();
    // On failure the output is left as it was and the path is logged.
    QByteArray digest = "unchanged";
    EXPECT_FALSE(CalcFileMD5Digest(folder_.filePath(u"missing"_s), digest));
    EXPECT_EQ(digest, "unchanged");
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"missing"_s));
    EXPECT_EQ(CalcFileMD5(folder_.filePath(u"missing"_s)), QString());
    // A folder path also gives an empty text.
    EXPECT_EQ(CalcFileMD5(folder_.path()), QString());
}

} // namespace
