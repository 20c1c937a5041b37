/*
 * Checks the file-name rules: which names are valid, how a bad title is repaired, how a path gets
 * a free name by numbering, and that moves never overwrite. Length limits count UTF-8 bytes, not
 * characters, so ASCII and CJK titles stop at different lengths. The UniqueFileName fixture works
 * in a fresh temporary folder and creates files there, so that later candidates must step past
 * names already taken.
 */
#include "common/FileNames.h"
#include "common/testing/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ValidCase
{
    const char* name;
    QString fileName;
    bool valid;
};

class ValidFileName : public testing::TestWithParam<ValidCase>
{
};

TEST_P(ValidFileName, RejectsSeparatorsAndMarkupCharacters)
{
    EXPECT_EQ(IsValidFileName(GetParam().fileName), GetParam().valid);
}

// 239 ASCII bytes pass and 240 fail. 80 '中' at three bytes each also make 240 bytes and fail,
// which shows the limit is on UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, ValidFileName,
    testing::Values(ValidCase { "plain", u"Note 2024 (draft)"_s, true },
        ValidCase { "unicode", u"Grüße 中文 😀"_s, true }, ValidCase { "comma", u"a,b"_s, false },
        ValidCase { "percent", u"50%"_s, false }, ValidCase { "apostrophe", u"it's"_s, false },
        ValidCase { "slash", u"a/b"_s, false }, ValidCase { "backslash", u"a\\b"_s, false },
        ValidCase { "colon", u"a:b"_s, false }, ValidCase { "tab", u"a\tb"_s, false },
        ValidCase { "zero", u"a"_s + QChar(0) + u"b"_s, false }, ValidCase { "longestAscii", QString(239, u'a'), true },
        ValidCase { "tooLongAscii", QString(240, u'a'), false },
        ValidCase { "tooLongUtf8", QString(80, u'中'), false }),
    [](const testing::TestParamInfo<ValidCase>& info) { return std::string(info.param.name); });

struct RepairCase
{
    const char* name;
    QString fileName;
    QString repaired;
};

class RepairFileName : public testing::TestWithParam<RepairCase>
{
};

TEST_P(RepairFileName, GivesAValidName)
{
    const QString repaired = MakeValidFileName(GetParam().fileName);
    EXPECT_EQ(repaired, GetParam().repaired);
    // The nothingLeft case expects an empty result, so the empty name must count as valid here
    // too.
    EXPECT_TRUE(IsValidFileName(repaired));
}

// Invalid characters inside a name become '-', and runs of dashes collapse ("a--b::c" gives
// "a-b-c"). Invalid characters at either end are dropped instead of dashed. Cuts stop at 239 bytes
// on a whole character: 79 '中' make 237 bytes, since an 80th would reach 240. 'a' plus 59 emoji
// makes 237 bytes; a 60th would make 241, and a surrogate pair is never split.
INSTANTIATE_TEST_SUITE_P(Cases, RepairFileName,
    testing::Values(RepairCase { "valid", u" -x- "_s, u" -x- "_s },
        RepairCase { "colon", u"Title: Subtitle"_s, u"Title- Subtitle"_s },
        RepairCase { "invalidAtEnds", u"\"quoted\""_s, u"quoted"_s },
        RepairCase { "dashRuns", u"a--b::c"_s, u"a-b-c"_s },
        RepairCase { "noSubFolders", u"../../etc/passwd"_s, u"..-..-etc-passwd"_s },
        RepairCase { "backslash", u"a\\b"_s, u"a-b"_s }, RepairCase { "nothingLeft", u" ?* "_s, QString() },
        RepairCase { "longAscii", QString(300, u'a') + u'?', QString(239, u'a') },
        RepairCase { "longUtf8", QString(100, u'中') + u'?', QString(79, u'中') },
        RepairCase { "surrogatePairsStayWhole", u"a"_s + u"😀"_s.repeated(70) + u'?', u"a"_s + u"😀"_s.repeated(59) }),
    [](const testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.name); });

class UniqueFileName : public testing::Test
{
protected:
    // Each test gets its own temporary folder, which QTemporaryDir removes with the fixture.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString PathOf(const QString& name) const { return folder_.path() + u'/' + name; }

    void Create(const QString& name) const
    {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString Unique(const QString& name) const
    {
        QString path = PathOf(name);
        // MakeUniqueFileName rewrites the path in place, so the result is read back from it.
        MakeUniqueFileName(path);
        return path;
    }

    QTemporaryDir folder_;
};

TEST_F(UniqueFileName, NumbersTakenNamesFromTwo)
{
    EXPECT_EQ(Unique(u"Note.ouz"_s), PathOf(u"Note.ouz"_s));
    Create(u"Note.ouz"_s);
    EXPECT_EQ(Unique(u"Note.ouz"_s), PathOf(u"Note_2.ouz"_s));
    Create(u"Note_2.ouz"_s);
    EXPECT_EQ(Unique(u"Note.ouz"_s), PathOf(u"Note_3.ouz"_s));
    // A number the name already carries is replaced, not extended.
    EXPECT_EQ(Unique(u"Note_2.ouz"_s), PathOf(u"Note_3.ouz"_s));
}

TEST_F(UniqueFileName, KeepsSuffixesThatAreNotPlainNumbers)
{
    for (const QString& title : { u"Note_03"_s, u"Note_"_s, u"Note_x"_s, u"Note_-1"_s, u"Doc"_s }) {
        Create(title + u".ouz"_s);
    }
    // "_03" with its leading zero, a bare "_" and "_x" are kept as part of the title and get "_2"
    // appended. "_-1", however, is replaced and yields Note_2.
    EXPECT_EQ(Unique(u"Note_03.ouz"_s), PathOf(u"Note_03_2.ouz"_s));
    EXPECT_EQ(Unique(u"Note_.ouz"_s), PathOf(u"Note__2.ouz"_s));
    EXPECT_EQ(Unique(u"Note_x.ouz"_s), PathOf(u"Note_x_2.ouz"_s));
    EXPECT_EQ(Unique(u"Note_-1.ouz"_s), PathOf(u"Note_2.ouz"_s));
    Create(u"NoExtension"_s);
    // Without an extension the number goes at the very end.
    EXPECT_EQ(Unique(u"NoExtension"_s), PathOf(u"NoExtension_2"_s));
}

TEST_F(UniqueFileName, ALinkToNothingCountsAsTaken)
{
    // The link points at a name that never exists, yet its own name counts as taken.
    ASSERT_TRUE(QFile::link(PathOf(u"nowhere"_s), PathOf(u"Link.ouz"_s)));
    EXPECT_EQ(Unique(u"Link.ouz"_s), PathOf(u"Link_2.ouz"_s));
}

TEST_F(UniqueFileName, LongPathsAreCutToTwoHundredFifty)
{
    // The title is shortened so that the whole path is 250 characters, and the extension survives.
    const QString path = Unique(QString(300, u'a') + u".ouz"_s);
    EXPECT_EQ(path.size(), 250);
    EXPECT_TRUE(path.endsWith(u"aaa.ouz"_s));
}

// Each candidate must be a name the file system takes: at most 255 bytes of UTF-8.
TEST_F(UniqueFileName, NamesStayWithinTheFileSystemsLimit)
{
    // 90 '中' make 270 bytes, over the 255-byte limit, so the title is cut. The second candidate
    // must also leave room for "_2" and still end on a whole character.
    const QString title = QString(90, u'中');
    QString path = Unique(title + u".ouz"_s);
    const QString first = QFileInfo(path).fileName();
    EXPECT_LE(first.toUtf8().size(), 255);
    EXPECT_TRUE(first.endsWith(u"中.ouz"_s));
    Create(first);
    path = Unique(title + u".ouz"_s);
    const QString second = QFileInfo(path).fileName();
    EXPECT_LE(second.toUtf8().size(), 255);
    EXPECT_TRUE(second.endsWith(u"中_2.ouz"_s));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST_F(UniqueFileName, NoRoomForATitleGivesANumberAndALogLine)
{
    // A folder name of 250 characters leaves no room for any title, so the name becomes a bare
    // number and a log line is written.
    QString path = u"/"_s + QString(250, u'f') + u"/Note.ouz"_s;
    MakeUniqueFileName(path);
    const QString title = QFileInfo(path).completeBaseName();
    bool number = false;
    title.toUInt(&number);
    EXPECT_TRUE(number) << title.toStdString();
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"File name is too long: "_s));
}

TEST_F(UniqueFileName, MovesNeverReplaceWhatIsThere)
{
    Create(u"a"_s);
    Create(u"b"_s);
    {
        QFile b(PathOf(u"b"_s));
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write("keep");
    }
    // Moving onto an existing name fails and leaves both files: the source remains and b keeps its
    // 4 bytes.
    EXPECT_FALSE(MoveFileNoReplace(PathOf(u"a"_s), PathOf(u"b"_s)));
    EXPECT_TRUE(QFile::exists(PathOf(u"a"_s)));
    EXPECT_EQ(QFileInfo(PathOf(u"b"_s)).size(), 4);
    EXPECT_TRUE(MoveFileNoReplace(PathOf(u"a"_s), PathOf(u"c"_s)));
    EXPECT_FALSE(QFile::exists(PathOf(u"a"_s)));
    ASSERT_TRUE(QDir(folder_.path()).mkdir(u"folder"_s));
    // Folders move too, under the same rule.
    EXPECT_TRUE(MoveFileNoReplace(PathOf(u"folder"_s), PathOf(u"moved"_s)));
    EXPECT_TRUE(QFileInfo(PathOf(u"moved"_s)).isDir());
}

} // namespace
