#include "IndexTestSupport.h"

#include "common/testing/SmallFileSystem.h"
#include "database/IndexFault.h"
#include "database/tests/DamagedIndex.h"

#include <QTemporaryDir>

#include <cerrno>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// SQLite's code says a disk is at fault, its errno which problem; a code that is no disk's never
// is one, whatever errno an earlier call left.
TEST(IndexDiskProblem, SqliteFailuresOfADiskAreNamedByTheirErrno)
{
    QTemporaryDir sound;
    const QString path = sound.filePath(u"index.db"_s);
    const struct
    {
        int code;
        int error;
        DiskProblem problem;
    } cases[] = {
        { SQLITE_FULL, ENOSPC, DiskProblem::Full },
        { SQLITE_IOERR_WRITE, ENOSPC, DiskProblem::Full },
        { SQLITE_IOERR_SHMSIZE, EDQUOT, DiskProblem::Full },
        { SQLITE_IOERR, EROFS, DiskProblem::ReadOnly },
        { SQLITE_READONLY, EROFS, DiskProblem::ReadOnly },
        { SQLITE_CANTOPEN, EROFS, DiskProblem::ReadOnly },
        // The disk under a sound temporary folder is neither.
        { SQLITE_IOERR, EIO, DiskProblem::None },
        { SQLITE_READONLY, EACCES, DiskProblem::None },
        { SQLITE_FULL, 0, DiskProblem::None },
        { SQLITE_CORRUPT, ENOSPC, DiskProblem::None },
        { SQLITE_BUSY, EROFS, DiskProblem::None },
        { SQLITE_CONSTRAINT, ENOSPC, DiskProblem::None },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.error);
        EXPECT_EQ(DiskProblemOfSqliteError(c.code, c.error, path), c.problem);
    }
}

// Only a file that is damaged or gone is mended by a copy or by the server; a sound one on a full
// or read-only disk is named by its disk.
TEST(IndexDiskProblem, OnlyADamagedFileIsCalledSo)
{
    const struct
    {
        IndexProblem problem;
        bool damaged;
        QString described;
    } cases[] = {
        { IndexProblem::Damaged, true, u"/a/index.db is damaged: x"_s },
        { IndexProblem::NotADatabase, true, u"/a/index.db is not a database"_s },
        { IndexProblem::Empty, true, u"/a/index.db is empty (0 bytes)"_s },
        { IndexProblem::NotAFile, true, u"/a/index.db is not a file"_s },
        { IndexProblem::Missing, false, u"/a/index.db is missing"_s },
        { IndexProblem::Unreadable, false, u"/a/index.db cannot be read: x"_s },
        { IndexProblem::DiskFull, false, u"/a/index.db cannot be used: no space left on the disk"_s },
        { IndexProblem::ReadOnlyDisk, false, u"/a/index.db cannot be used: the disk is read-only"_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.described.toStdString());
        EXPECT_EQ(IsIndexFileDamaged(c.problem), c.damaged);
        EXPECT_EQ(DescribeIndexFault({ c.problem, u"/a/index.db"_s, u"x"_s }), c.described);
    }
}

// A sound index on a real full or read-only disk: opened where it can be, refused by the disk's
// problem where it cannot, and never left otherwise than it was.
TEST(IndexDiskProblem, ASoundIndexOnAFullOrReadOnlyDiskIsNamedByItsDisk)
{
    for (const bool readOnly : { false, true }) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        SmallFileSystem disk(2 * 1024 * 1024);
        if (!disk.IsMounted())
            GTEST_SKIP() << "no tmpfs can be mounted here";
        const QString path = disk.Folder() + u"index.db"_s;
        {
            IndexBase made;
            ASSERT_TRUE(made.Create(path, u"Deleted Items"_s));
        }
        const QString before = DescribePathContent(path);
        ASSERT_TRUE(readOnly ? disk.RemountReadOnly(true) : disk.Fill());
        ForgetDiskProblem();
        GetTestEnvironment().ClearLog();

        IndexBase db;
        const IndexProblem expected = readOnly ? IndexProblem::ReadOnlyDisk : IndexProblem::DiskFull;
        if (db.Open(path, u"Deleted Items"_s)) {
            // SQLite got what it needed to read: the first write names the disk, and it is no fault
            // of the file.
            EXPECT_FALSE(db.ExecSQL(u"insert into NUO_META (META_NAME, META_KEY, META_VALUE) values ('a','b','c')"_s));
            EXPECT_EQ(db.Fault(), IndexFault {});
            EXPECT_EQ(db.LastFailure(), readOnly ? IndexBase::Failure::ReadOnlyDisk : IndexBase::Failure::DiskFull);
            EXPECT_EQ(DiskProblemMet(), readOnly ? DiskProblem::ReadOnly : DiskProblem::Full);
            EXPECT_TRUE(GetTestEnvironment().LogLines().contains(
                path + u" cannot be written: "_s + DiskProblemText(DiskProblemMet())))
                << GetTestEnvironment().LogLines().join(u'\n').toStdString();
        } else {
            EXPECT_EQ(db.Fault().problem, expected) << DescribeIndexFault(db.Fault()).toStdString();
        }
        db.Close();
        ForgetDiskProblem();
        if (readOnly)
            ASSERT_TRUE(disk.RemountReadOnly(false));
        else
            ASSERT_TRUE(disk.Empty());
        EXPECT_EQ(DescribePathContent(path), before);
        // Once the disk takes writes again, the same file opens and takes them.
        ASSERT_TRUE(db.Open(path, u"Deleted Items"_s));
        EXPECT_TRUE(db.ExecSQL(u"insert into NUO_META (META_NAME, META_KEY, META_VALUE) values ('a','b','c')"_s));
    }
}

} // namespace
