#include "common/DiskProblem.h"
#include "common/MessageText.h"
#include "common/testing/SmallFileSystem.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

// One table for what both programs say of a failed write, whatever wrote it.
TEST(DiskProblemTest, AnErrnoValueIsNamedInTheWordsThatGoWithItsFix)
{
    const struct
    {
        int error;
        DiskProblem problem;
        QString words;
    } cases[] = {
        { ENOSPC, DiskProblem::Full, u"no space left on the disk"_s },
        { EDQUOT, DiskProblem::Full, u"no space left on the disk"_s },
        { EROFS, DiskProblem::ReadOnly, u"the disk is read-only"_s },
        { EACCES, DiskProblem::None, u"Permission denied"_s },
        { EIO, DiskProblem::None, u"Input/output error"_s },
        { 0, DiskProblem::None, u"Success"_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(DiskProblemOfErrno(c.error), c.problem);
        EXPECT_EQ(GetSystemErrorText(c.error), c.words);
        // A disk that is sound leaves the reason to the errno value, then to the library's words.
        EXPECT_EQ(WriteFailureText(c.error, {}, u"Unknown error"_s), c.error == 0 ? u"Unknown error"_s : c.words);
    }
    EXPECT_EQ(DiskProblemFix(DiskProblem::Full), u"free some space on it"_s);
    EXPECT_EQ(DiskProblemFix(DiskProblem::ReadOnly), u"mount it writable"_s);
    EXPECT_TRUE(DiskProblemText(DiskProblem::None).isEmpty());
}

TEST(DiskProblemTest, TheRunKeepsTheFirstProblemItMet)
{
    ForgetDiskProblem();
    NoteDiskProblem(DiskProblem::None);
    EXPECT_EQ(DiskProblemMet(), DiskProblem::None);
    NoteDiskProblem(DiskProblem::ReadOnly);
    NoteDiskProblem(DiskProblem::Full);
    EXPECT_EQ(DiskProblemMet(), DiskProblem::ReadOnly);
    ForgetDiskProblem();
    EXPECT_EQ(DiskProblemMet(), DiskProblem::None);
}

// Where the code says nothing (a write cut short, SQLite's I/O error), the disk itself is asked:
// about a file not made yet as well, by the folder above it.
TEST(DiskProblemTest, ADiskSaysWhenItIsFullOutOfInodesOrReadOnly)
{
    SmallFileSystem disk(256 * 1024, 64);
    if (!disk.IsMounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString file = disk.Folder() + u"not/made/yet.ouz"_s;
    EXPECT_EQ(DiskProblemAt(file), DiskProblem::None);
    EXPECT_EQ(WriteFailureText(0, file, u"Unknown error"_s), u"Unknown error"_s);

    ASSERT_TRUE(disk.Fill());
    EXPECT_EQ(DiskProblemAt(file), DiskProblem::Full);
    EXPECT_EQ(DiskProblemOfFailure(0, file), DiskProblem::Full);
    EXPECT_EQ(WriteFailureText(0, file, u"Unknown error"_s), u"no space left on the disk"_s);
    ASSERT_TRUE(disk.Empty());

    // Out of inodes with every block free.
    for (int i = 0; QFile(disk.Folder() + QString::number(i)).open(QIODevice::WriteOnly); ++i) { }
    EXPECT_EQ(DiskProblemAt(file), DiskProblem::Full);

    ASSERT_TRUE(disk.RemountReadOnly(true));
    EXPECT_EQ(DiskProblemAt(file), DiskProblem::ReadOnly);
    EXPECT_EQ(DiskProblemOfFailure(ENOSPC, file), DiskProblem::Full);
}

} // namespace
