/*
 * Tests text file loading and saving in a temporary folder, with the ANSI code page set to 1252
 * for each test. Decoding cases run the same bytes through LoadTextFileEx from disk and through
 * LoadTextFromMemory. In them a byte order mark beats flags, while flags, the extension or an
 * in-text charset choose the decoder and CRs become LFs. Other tests cover mark detection,
 * appended lines, failed loads and saving as marked UTF-16 with CR LF.
 */
#include "common/Charset.h"
#include "common/TextFile.h"
#include "common/testing/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Gives the QString's UTF-16 code units as raw bytes, two per unit, with no mark.
QByteArray Utf16Le(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

class TextFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        // Cases that rely on the ANSI code page see 1252, and TearDown sets 0 again.
        SetAnsiCodePage(1252);
    }
    void TearDown() override { SetAnsiCodePage(0); }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder_.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder_;
};

// name becomes the test name. fileName supplies the extension the loader may use, and codePage is
// passed to both loaders.
struct DecodeCase
{
    const char* name;
    QByteArray bytes;
    TextLoadFlags flags;
    unsigned codePage;
    const char* fileName;
    QString text;
};

class DecodeText : public TextFileTest, public testing::WithParamInterface<DecodeCase>
{
};

TEST_P(DecodeText, FromFileAndFromMemory)
{
    const DecodeCase& c = GetParam();
    const QString path = Write(QString::fromLatin1(c.fileName), c.bytes);
    QString text;
    ASSERT_TRUE(LoadTextFileEx(path, text, c.flags, c.codePage));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(LoadTextFromMemory(c.bytes, c.flags, c.codePage, path), c.text);
}

// The expected text for the multi-line cases, whose CR LF comes back as LF.
const QString kGrusse = u"Grüße\n中文"_s;

// A mark wins over a flag, and a file that is only a UTF-8 mark gives an empty text. Code page 0
// does not detect unmarked UTF-8, whose bytes come out one character each, while 65001 decodes it.
// .htm or .html in any case, or the Html flag, follow a meta charset. .xml or the Xml flag follow
// the encoding declaration and default to UTF-8. .php is read as UTF-8.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeText,
    testing::Values(DecodeCase { "utf16Mark", "\xFF\xFE" + Utf16Le(u"Grüße\r\n中文"_s), {}, 1252, "a.txt", kGrusse },
        DecodeCase { "utf8Mark", "\xEF\xBB\xBF" + u"Grüße\r\n中文"_s.toUtf8(), {}, 1252, "a.txt", kGrusse },
        DecodeCase { "utf8MarkOnly", "\xEF\xBB\xBF", {}, 1252, "a.txt", QString() },
        DecodeCase { "noMarkCodePage", "caf\xE9\r\n", {}, 1252, "a.txt", u"café\n"_s },
        DecodeCase { "noMarkCodePageZeroValidUtf8", u"Grüße"_s.toUtf8(), {}, 0, "a.txt", u"GrÃ¼ÃŸe"_s },
        DecodeCase { "noMarkCodePageUtf8", u"Grüße\r\n中文"_s.toUtf8(), {}, 65001, "a", kGrusse },
        DecodeCase { "utf16FlagWithoutMark", Utf16Le(u"Grüße\r\n中文"_s), TextLoadFlag::Utf16, 1252, "a.txt", kGrusse },
        DecodeCase {
            "utf16MarkBeatsUtf8Flag", "\xFF\xFE" + Utf16Le(u"ab"_s), TextLoadFlag::Utf8, 1252, "a.txt", u"ab"_s },
        DecodeCase { "utf8FlagWithoutMark", u"Grüße"_s.toUtf8(), TextLoadFlag::Utf8, 1252, "a.txt", u"Grüße"_s },
        DecodeCase { "oneByteWithUtf16Flag", "\xFF", TextLoadFlag::Utf16, 1252, "a.txt", u"ÿ"_s },
        DecodeCase { "unmarkedUtf16LosesZeros", Utf16Le(u"ab"_s), {}, 1252, "a.txt", u"ab"_s },
        DecodeCase { "keepCr", "a\r\nb\rc\n", TextLoadFlag::KeepCr, 1252, "a.txt", u"a\r\nb\nc\n"_s },
        DecodeCase {
            "keepCrUtf16", "\xFF\xFE" + Utf16Le(u"a\r\nb\rc"_s), TextLoadFlag::KeepCr, 0, "a.txt", u"a\r\nb\nc"_s },
        DecodeCase { "htmlExtensionAnyCase", "<meta charset=gb2312>\xD6\xD0", {}, 1252, "page.HTML",
            u"<meta charset=gb2312>中"_s },
        DecodeCase { "htmlFlag", "<meta charset=gb2312>\xD6\xD0", TextLoadFlag::Html, 1252, "page.txt",
            u"<meta charset=gb2312>中"_s },
        DecodeCase { "xmlExtension", "<?xml version=\"1.0\" encoding=\"big5\"?>\xA4\xA4", {}, 1252, "r.xml",
            u"<?xml version=\"1.0\" encoding=\"big5\"?>中"_s },
        DecodeCase {
            "xmlUndeclaredIsUtf8", u"<a>Grüße</a>"_s.toUtf8(), TextLoadFlag::Xml, 1252, "r.txt", u"<a>Grüße</a>"_s },
        DecodeCase { "phpExtensionIsUtf8", u"Grüße"_s.toUtf8(), {}, 1252, "x.php", u"Grüße"_s },
        DecodeCase { "otherExtensionUsesCodePage", "\xD6\xD0", {}, 936, "x.ini", u"中"_s }),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

struct EncodingCase
{
    const char* name;
    QByteArray bytes;
    TextFileEncoding encoding;
};

class FileEncoding : public TextFileTest, public testing::WithParamInterface<EncodingCase>
{
};

TEST_P(FileEncoding, IsTheByteOrderMark)
{
    EXPECT_EQ(GetTextFileEncoding(Write(u"f.txt"_s, GetParam().bytes)), GetParam().encoding);
}

// A file that is only a UTF-8 mark counts as Ansi.
INSTANTIATE_TEST_SUITE_P(Cases, FileEncoding,
    testing::Values(EncodingCase { "utf16",
                        QByteArray("\xFF\xFE"
                                   "a\0b\0",
                            6),
                        TextFileEncoding::Utf16Le },
        EncodingCase { "utf8",
            "\xEF\xBB\xBF"
            "a",
            TextFileEncoding::Utf8 },
        EncodingCase { "utf8MarkOnly", "\xEF\xBB\xBF", TextFileEncoding::Ansi },
        EncodingCase { "plain", "abcd", TextFileEncoding::Ansi }),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

TEST_F(TextFileTest, MissingFilesAreNotRead)
{
    const QString missing = folder_.filePath(u"missing.txt"_s);
    QString text = u"unchanged"_s;
    EXPECT_FALSE(LoadTextFile(missing, text));
    EXPECT_FALSE(LoadTextFile(folder_.path(), text));
    // Failed loads of a missing file and of a folder leave the output text as it was.
    EXPECT_EQ(text, u"unchanged"_s);
    StringArray lines { u"kept"_s };
    EXPECT_FALSE(LoadTextFileLines(missing, lines));
    EXPECT_EQ(lines, StringArray { u"kept"_s });
    // A missing file also counts as Ansi.
    EXPECT_EQ(GetTextFileEncoding(missing), TextFileEncoding::Ansi);
}

TEST_F(TextFileTest, LinesAreAppendedWithoutTheirLineEnds)
{
    StringArray lines { u"kept"_s };
    ASSERT_TRUE(LoadTextFileLines(Write(u"l.txt"_s, "\xFF\xFE" + Utf16Le(u"one\r\ntwo\r\n\r\nthree"_s)), lines));
    // The lines are appended after the existing item, and the blank line between two comes back as
    // an empty item.
    EXPECT_EQ(lines, (StringArray { u"kept"_s, u"one"_s, u"two"_s, QString(), u"three"_s }));
}

TEST_F(TextFileTest, SavedFilesAreUtf16WithMarkAndCrLf)
{
    const QString path = folder_.filePath(u"s.txt"_s);
    ASSERT_TRUE(SaveUnicodeTextFile(path, u"a\nb\r\nc\r中"_s));
    // LF and CR LF both come out as CR LF, while a lone CR is saved as it stands.
    EXPECT_EQ(Read(path), "\xFF\xFE" + Utf16Le(u"a\r\nb\r\nc\r中"_s));
    ASSERT_TRUE(SaveUnicodeTextFile(path, QString()));
    // An empty text still writes the two-byte mark.
    EXPECT_EQ(Read(path), QByteArray("\xFF\xFE"));
    ASSERT_TRUE(SaveUnicodeTextFile(path, u"x\ny"_s));
    QString text;
    ASSERT_TRUE(LoadTextFile(path, text));
    // Loading turns the saved CR LF back into LF, so the text round-trips.
    EXPECT_EQ(text, u"x\ny"_s);
}

TEST_F(TextFileTest, SavingIntoAMissingFolderFails)
{
    EXPECT_FALSE(SaveUnicodeTextFile(folder_.filePath(u"no/such/folder.txt"_s), u"x"_s));
    // The failure is logged with the file's name.
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"folder.txt"_s));
}

// A write that runs out of room must say so and leave the old file as it was.
TEST_F(TextFileTest, AShortWriteFailsAndKeepsTheOldFile)
{
    const QString path = Write(u"full.txt"_s, "old content");
    // SIGXFSZ is ignored, so going past the file size limit makes the write fail instead of ending
    // the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // 64 bytes is far below the 32768 characters, about 64 KiB in UTF-16, so the save cannot
    // finish.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved64k = SaveUnicodeTextFile(path, QString(32768, u'x'));
    // The limit and the handler are restored right after the save, so nothing else in the program
    // runs under the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved64k);
    EXPECT_EQ(Read(path), QByteArray("old content"));
}

} // namespace
