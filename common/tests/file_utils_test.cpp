/*
 * Checks the file helpers against a new scratch folder for each test. The areas covered are file
 * sizes and existence, folder creation that must not depend on the current folder, and file and
 * folder listing with extension, hidden and recursive options and with symbolic links. It also
 * checks that deleting a folder's contents does not reach through links. The fixture owns a
 * QTemporaryDir, builds paths under it with Path and creates files with MakeFile. Relative strips
 * the scratch prefix from results so listings compare as sorted relative names. Tests that change
 * the current folder set it back before their later checks.
 */
#include "common/FileUtils.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FileUtilsTest : public testing::Test
{
protected:
    // A temporary folder that could not be made stops the test here, before any path built from it
    // is used.
    void SetUp() override { ASSERT_TRUE(scratch_.isValid()); }

    // Always joins with '/', and an empty relative gives the scratch path with a trailing slash,
    // which the folder-creation test uses to enter the scratch folder.
    QString Path(const QString& relative) const { return scratch_.path() + u'/' + relative; }

    void MakeFile(const QString& relative, const QByteArray& data = "x") const
    {
        // Parent folders are made first so nested names such as "sub/f.txt" work; the result of
        // mkpath is not checked, and the open below catches a failure.
        QDir().mkpath(QFileInfo(Path(relative)).path());
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A fatal assertion here returns only from MakeFile, so the calling test carries on and
        // fails at its own checks.
        ASSERT_EQ(file.write(data), data.size());
    }

    // Paths relative to the scratch folder, sorted, since the listing order is the file system's.
    StringArray Relative(StringArray paths) const
    {
        // Drops the scratch path and the separator after it, so scratch + "/a.TXT" becomes
        // "a.TXT"; every path passed in must lie under the scratch folder.
        for (QString& path : paths)
            path.remove(0, scratch_.path().size() + 1);
        paths.sort();
        return paths;
    }

    // Made in the constructor and removed with its contents in the destructor, so every test
    // starts with an empty folder.
    QTemporaryDir scratch_;
};

TEST_F(FileUtilsTest, FileLengthAndExistence)
{
    MakeFile(u"five.bin"_s, "12345");
    MakeFile(u"empty.bin"_s, "");
    EXPECT_EQ(GetFileLength(Path(u"five.bin"_s)), 5);
    EXPECT_EQ(GetFileLength(Path(u"empty.bin"_s)), 0);
    // A missing file and a folder both report length 0 rather than an error.
    EXPECT_EQ(GetFileLength(Path(u"missing.bin"_s)), 0);
    EXPECT_EQ(GetFileLength(scratch_.path()), 0);
    EXPECT_TRUE(PathExists(Path(u"five.bin"_s)));
    EXPECT_TRUE(PathExists(scratch_.path()));
    EXPECT_FALSE(PathExists(Path(u"missing.bin"_s)));
    // An empty path does not count as existing, though it could be read as the current folder.
    EXPECT_FALSE(PathExists(QString()));

    // Sizes past 4 GiB are not cut to their low 32 bits (the file is sparse).
    QFile big(Path(u"big.bin"_s));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 2^32 + 3 = 4294967299; keeping only the low 32 bits would leave 3.
    const qint64 bigSize = (qint64(1) << 32) + 3;
    ASSERT_TRUE(big.resize(bigSize));
    big.close();
    EXPECT_EQ(GetFileLength(big.fileName()), bigSize);
}

TEST_F(FileUtilsTest, CreateFolderPathKeepsAnAbsolutePathAbsolute)
{
    // Absolute, with a trailing separator, and none of its three levels exists yet.
    const QString deep = Path(u"one/two/three/"_s);
    const QString saved = QDir::currentPath();
    // Run from another folder: a path made relative would land there.
    ASSERT_TRUE(QDir::setCurrent(Path(QString())));
    ASSERT_TRUE(QDir().mkdir(u"elsewhere"_s));
    ASSERT_TRUE(QDir::setCurrent(Path(u"elsewhere"_s)));
    EXPECT_TRUE(CreateFolderPath(deep));
    QDir::setCurrent(saved);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // Had the path been resolved against the current folder, the tree would have appeared under
    // "elsewhere" instead.
    EXPECT_TRUE(QDir(Path(u"elsewhere"_s)).isEmpty());

    // A second call on an existing tree succeeds, and an empty path is also reported as success.
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(CreateFolderPath(QString()));
    MakeFile(u"file"_s);
    // A regular file standing where a parent folder should be makes creation fail.
    EXPECT_FALSE(CreateFolderPath(Path(u"file/sub/"_s)));
}

TEST_F(FileUtilsTest, EnumFilesFiltersByExtensionAndStaysInsideTheFolder)
{
    MakeFile(u"a.TXT"_s);
    MakeFile(u"b.txt"_s);
    MakeFile(u"c"_s);
    MakeFile(u"d.htm"_s);
    MakeFile(u"e.h"_s);
    MakeFile(u".hidden.txt"_s);
    MakeFile(u"sub/f.txt"_s);
    MakeFile(u".hsub/g.txt"_s);
    MakeFile(u"outside/o.txt"_s);
    MakeFile(u"top/t.txt"_s);
    // top/link is a symbolic link to the sibling folder "outside", which the recursive listing
    // from top must not enter.
    ASSERT_TRUE(QFile::link(Path(u"outside"_s), Path(u"top/link"_s)));
    const QString top = Path(u"top"_s);

    // Flags 0 gives only the top level without hidden files; the extension match ignores case, so
    // a.TXT is found while c, d.htm and e.h are not.
    EXPECT_EQ(Relative(EnumFiles(scratch_.path(), u"*.txt"_s, 0)), (StringArray { u"a.TXT"_s, u"b.txt"_s }));
    // A filter naming a longer extension also selects its leading parts: ".h" occurs in "*.htm".
    EXPECT_EQ(Relative(EnumFiles(scratch_.path(), u"*.htm;*.txt"_s, 0)),
        (StringArray { u"a.TXT"_s, u"b.txt"_s, u"d.htm"_s, u"e.h"_s }));
    // "*.*" also selects c, which has no dot, IncludeHidden adds .hidden.txt, and subfolders are
    // not listed as entries.
    EXPECT_EQ(Relative(EnumFiles(scratch_.path(), u"*.*"_s, IncludeHidden)),
        (StringArray { u".hidden.txt"_s, u"a.TXT"_s, u"b.txt"_s, u"c"_s, u"d.htm"_s, u"e.h"_s }));
    // Hidden folders are entered whatever IncludeHidden says; the link is listed, not entered.
    EXPECT_EQ(Relative(EnumFiles(scratch_.path(), u"*.*"_s, Recursive)),
        (StringArray { u".hsub/g.txt"_s, u"a.TXT"_s, u"b.txt"_s, u"c"_s, u"d.htm"_s, u"e.h"_s, u"outside/o.txt"_s,
            u"sub/f.txt"_s, u"top/link"_s, u"top/t.txt"_s }));
    // A trailing separator on the start folder gives the same paths with no doubled slash, and the
    // link is not followed into "outside".
    EXPECT_EQ(Relative(EnumFiles(top + u'/', u"*.*"_s, Recursive)), (StringArray { u"top/link"_s, u"top/t.txt"_s }));
    // A missing folder lists nothing rather than failing.
    EXPECT_TRUE(EnumFiles(Path(u"missing"_s), u"*.*"_s, Recursive).isEmpty());
}

TEST_F(FileUtilsTest, EnumFoldersListsDepthFirstWithoutTrailingSeparator)
{
    QDir().mkpath(Path(u"a/inner/deepest"_s));
    QDir().mkpath(Path(u"b"_s));
    QDir().mkpath(Path(u".hidden/inside"_s));
    QFile::link(Path(u"b"_s), Path(u"link"_s));

    // Without Recursive or IncludeHidden only a and b are listed, and the link to b is not listed
    // as a folder.
    EXPECT_EQ(Relative(EnumFolders(scratch_.path(), 0)), (StringArray { u"a"_s, u"b"_s }));
    const StringArray all = EnumFolders(scratch_.path(), Recursive | IncludeHidden);
    EXPECT_EQ(Relative(all),
        (StringArray { u".hidden"_s, u".hidden/inside"_s, u"a"_s, u"a/inner"_s, u"a/inner/deepest"_s, u"b"_s }));
    // Relative sorts, which hides the order, so the raw list is checked here: a is followed
    // directly by its descendants, each parent before its child, and the exact match with Path
    // shows no trailing separator.
    const qsizetype a = all.indexOf(Path(u"a"_s));
    ASSERT_GE(a, 0);
    EXPECT_EQ(all.mid(a, 3), (StringArray { Path(u"a"_s), Path(u"a/inner"_s), Path(u"a/inner/deepest"_s) }));
}

TEST_F(FileUtilsTest, DeleteFolderContentsNeverFollowsLinks)
{
    MakeFile(u"keep/kept.txt"_s);
    MakeFile(u"victim/a.txt"_s);
    MakeFile(u"victim/.b"_s);
    MakeFile(u"victim/sub/c.txt"_s);
    // Links to a folder, to a file outside the victim folder and to nothing; deleting must remove
    // only the links.
    QFile::link(Path(u"keep"_s), Path(u"victim/folder-link"_s));
    QFile::link(Path(u"keep/kept.txt"_s), Path(u"victim/sub/file-link"_s));
    QFile::link(Path(u"nowhere"_s), Path(u"victim/dangling"_s));

    DeleteFolderContents(Path(u"victim"_s));
    // The folder itself stays, emptied even of hidden entries and dangling links.
    EXPECT_TRUE(QFileInfo(Path(u"victim"_s)).isDir());
    EXPECT_TRUE(QDir(Path(u"victim"_s))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
    // kept.txt survives although it could be reached through both links.
    EXPECT_TRUE(QFileInfo::exists(Path(u"keep/kept.txt"_s)));

    // An empty path names no folder, above all not the current one.
    const QString saved = QDir::currentPath();
    // With the current folder set to keep, reading the empty path as "." would delete kept.txt.
    ASSERT_TRUE(QDir::setCurrent(Path(u"keep"_s)));
    DeleteFolderContents(QString());
    QDir::setCurrent(saved);
    EXPECT_TRUE(QFileInfo::exists(Path(u"keep/kept.txt"_s)));
}

TEST(ProgramFolders, HomeAndTempEndWithSeparator)
{
    // The app folder is the home folder, the temporary folder ends in '/', and the program path
    // names an executable file.
    EXPECT_EQ(GetAppFolder(), HomeFolder());
    EXPECT_TRUE(GetSystemTempFolder().endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(GetAppFilePath()).isExecutable());
}

} // namespace
