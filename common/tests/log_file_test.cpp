/*
 * Checks AppendLogLine on a file in a temporary folder. A new file starts with the two-byte mark,
 * and each line holds the long local date, the time, a tick count in parentheses, a colon, the
 * text with line breaks turned into blanks, and CR LF. The fixture reads and writes raw bytes, and
 * Lines splits the decoded text after the mark into CR LF lines. The parameterised cases show when
 * an existing file is kept or started again. The last two tests show that a failed write gives the
 * system error text and leaves the file as it was.
 */
#include "common/LogFile.h"
#include "common/MessageText.h"
#include "common/testing/FileSizeLimit.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Mark("\xFF\xFE", 2);

QByteArray Utf16(const QString& text)
{
    // Writes the native UTF-16 code units as raw bytes, two for each unit, which matches UTF-16LE
    // on a little-endian host.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

class LogFileTest : public testing::Test
{
protected:
    QByteArray Contents() const
    {
        QFile file(path_);
        // A missing or unreadable file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void Write(const QByteArray& bytes) const
    {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // The lines after the mark, each with its CR LF.
    static QStringList Lines(const QByteArray& bytes)
    {
        // Skips the two mark bytes without checking them; the tests check the mark on their own.
        QString text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
        QStringList lines;
        // Cuts off one line, with its CR LF, on each pass until no CR LF is left.
        for (qsizetype end; (end = text.indexOf(u"\r\n"_s)) >= 0; text.remove(0, end + 2))
            lines.append(text.left(end + 2));
        // Text after the last CR LF means a line was written without its ending.
        EXPECT_TRUE(text.isEmpty()) << "text after the last line end";
        return lines;
    }

    QTemporaryDir folder_;
    // Set after folder_ because members are set up in the order they are declared.
    const QString path_ = folder_.filePath(u"NuoVault_log.txt"_s);
};

TEST_F(LogFileTest, NewFileHoldsTheMarkAndOneLineOfTheFixedShape)
{
    AppendLogLine(path_, u"Failed to open database: /a/b"_s);
    const QByteArray bytes = Contents();
    ASSERT_TRUE(bytes.startsWith(Mark));
    const QStringList lines = Lines(bytes);
    ASSERT_EQ(lines.size(), 1);
    // Long date, blank, time, blank, (tick count), colon, blank, text, CR LF.
    const QString longDate = QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat);
    // \Q and \E quote the date so its punctuation matches literally.
    const QRegularExpression shape(u"^\\Q%1\\E .+ \\(-?\\d+\\): Failed to open database: /a/b\\r\\n$"_s.arg(longDate));
    EXPECT_TRUE(shape.match(lines[0]).hasMatch()) << lines[0].toStdString();
    // Only the owner may read and write; group and others get nothing.
    EXPECT_EQ(
        QFileInfo(path_).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST_F(LogFileTest, LinesAreAppendedAsUtf16WithLineBreaksAsBlanks)
{
    AppendLogLine(path_, u"first"_s);
    // The CR LF inside the text becomes two blanks, and an empty text still writes a full line.
    AppendLogLine(path_, u"two\r\nwords"_s);
    AppendLogLine(path_, QString());
    AppendLogLine(path_, u"\u00C4\u20AC\U0001F600"_s);
    const QByteArray bytes = Contents();
    EXPECT_EQ(bytes.indexOf(Mark, 2), -1) << "the mark is written once";
    const QStringList lines = Lines(bytes);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(u"): first\r\n"_s));
    EXPECT_TRUE(lines[1].endsWith(u"): two  words\r\n"_s));
    EXPECT_TRUE(lines[2].endsWith(u"): \r\n"_s));
    // Characters beyond ASCII are stored as UTF-16 code units, the last one as a surrogate pair.
    EXPECT_TRUE(bytes.endsWith(Utf16(u"): \u00C4\u20AC\U0001F600\r\n"_s)));
    EXPECT_TRUE(bytes.contains(QByteArray("\x3D\xD8\x00\xDE", 4))) << "a surrogate pair, low byte first";
}

struct ExistingLog
{
    const char* what;
    QByteArray bytes;
    bool kept;
};

class LogRestartTest : public LogFileTest, public testing::WithParamInterface<ExistingLog>
{
};

TEST_P(LogRestartTest, KeepsOrRestartsTheFile)
{
    const ExistingLog& existing = GetParam();
    Write(existing.bytes);
    AppendLogLine(path_, u"new line"_s);
    const QByteArray bytes = Contents();
    if (existing.kept) {
        EXPECT_TRUE(bytes.startsWith(existing.bytes));
        // A kept file gets exactly one new line after its old bytes; the last two old bytes are
        // passed along because Lines skips two bytes before it decodes.
        EXPECT_EQ(Lines(bytes.mid(existing.bytes.size() - 2)).size(), 1);
    } else {
        ASSERT_TRUE(bytes.startsWith(Mark));
        const QStringList lines = Lines(bytes);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(u"): new line\r\n"_s));
    }
}

QByteArray MarkedLog(qsizetype size)
{
    // size counts the mark, so MarkedLog(4) is the mark plus two bytes.
    return Mark + QByteArray(size - 2, 'a');
}

// In these cases a file is kept when it starts with the mark, holds more than three bytes and is
// at most 1048576 bytes; each case is named by its what field.
INSTANTIATE_TEST_SUITE_P(Cases, LogRestartTest,
    testing::Values(ExistingLog { "ExactlyOneMiB", MarkedLog(1048576), true },
        ExistingLog { "OneByteOverOneMiB", MarkedLog(1048577), false },
        ExistingLog { "Utf8Mark", QByteArray("\xEF\xBB\xBFlog text\r\n"), false },
        ExistingLog { "NoMark", QByteArray("log text\r\n"), false }, ExistingLog { "OnlyTheMark", Mark, false },
        ExistingLog { "ThreeBytes", MarkedLog(3), false }, ExistingLog { "FourBytes", MarkedLog(4), true },
        ExistingLog { "Empty", QByteArray(), false }),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(LogFileTest, UnwritablePathLosesTheLineAndSaysWhy)
{
    QString reason;
    // The missing parent folder is not created, and the reason is the text for ENOENT.
    EXPECT_FALSE(AppendLogLine(folder_.filePath(u"missing/NuoVault_log.txt"_s), u"lost"_s, reason));
    EXPECT_EQ(reason, GetSystemErrorText(ENOENT));
    EXPECT_FALSE(QFileInfo::exists(folder_.filePath(u"missing"_s)));
}

// A line the file takes only a part of, as a full disk does, is taken out again: a part of a line
// would shift every later one out of step.
TEST_F(LogFileTest, ALineCutShortLeavesNothingBehindAndSaysWhy)
{
    QString reason;
    ASSERT_TRUE(AppendLogLine(path_, u"first"_s, reason));
    const QByteArray before = Contents();
    {
        // Within the next line's first character.
        const FileSizeLimit limit(static_cast<rlim_t>(before.size() + 1));
        ASSERT_TRUE(limit.IsActive());
        EXPECT_FALSE(AppendLogLine(path_, u"second"_s, reason));
    }
    // The part that was written is removed again, so the file is byte for byte as before.
    EXPECT_EQ(Contents(), before);
    EXPECT_EQ(reason, GetSystemErrorText(EFBIG));
    // Once the limit is gone, appending works again and the file holds first and third.
    EXPECT_TRUE(AppendLogLine(path_, u"third"_s, reason));
    const QStringList lines = Lines(Contents());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(u"): third\r\n"_s));
}

} // namespace
