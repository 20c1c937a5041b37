/*
 * Checks the path helpers against fixed tables. Each parameterized case splits one path into
 * folder, file name, title and extension. A second table covers the trailing-separator and
 * parent-folder helpers. Forward and back slashes both act as separators in the cases. The folder
 * keeps its trailing separator, and the extension keeps its dot.
 */
#include "common/PathUtils.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// One row of expectations for a single input path. The title is the name without its extension,
// and only the last dot counts: notes.tar.gz gives the title notes.tar and the extension .gz.
struct PathCase
{
    QString path;
    QString folder;
    QString name;
    QString title;
    QString ext;
};

// gtest finds this overload by argument lookup and uses it to show a failing parameter as its
// quoted path.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << '"' << c.path.toStdString() << '"';
}

class PathPartsTest : public testing::TestWithParam<PathCase>
{
};

TEST_P(PathPartsTest, SplitsIntoFolderNameTitleAndExtension)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(ExtractFileFolder(c.path), c.folder);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFileTitle(c.path), c.title);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
}

// A dot inside a folder name is no extension, so /a.b/readme has none. A name that starts with a
// dot is all extension with an empty title, as .hidden shows.
INSTANTIATE_TEST_SUITE_P(Cases, PathPartsTest,
    testing::Values(
        PathCase { u"/home/ann/Data/index.db"_s, u"/home/ann/Data/"_s, u"index.db"_s, u"index"_s, u".db"_s },
        PathCase { u"notes.tar.gz"_s, u""_s, u"notes.tar.gz"_s, u"notes.tar"_s, u".gz"_s },
        PathCase { u"/a.b/readme"_s, u"/a.b/"_s, u"readme"_s, u"readme"_s, u""_s },
        PathCase { u"a\\b/c\\d.txt"_s, u"a\\b/c\\"_s, u"d.txt"_s, u"d"_s, u".txt"_s },
        PathCase { u"/data/"_s, u"/data/"_s, u""_s, u""_s, u""_s },
        PathCase { u"/data/.hidden"_s, u"/data/"_s, u".hidden"_s, u""_s, u".hidden"_s },
        PathCase { u""_s, u""_s, u""_s, u""_s, u""_s }),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(FolderPaths, TrailingSeparatorsAndParents)
{
    // Expected results for one input: the path after AppendTrailingBackslash, after
    // RemoveTrailingSlash and after TrimToParentFolder, and the folder's own name.
    struct Case
    {
        QString path;
        QString appended;
        QString removed;
        QString parent;
        QString folderName;
    };
    // A path that already ends in a separator gets no second one. The root "/" loses its only
    // separator when trimmed, so its parent and folder name are empty.
    const Case cases[] = {
        { u"/home/ann/Data"_s, u"/home/ann/Data/"_s, u"/home/ann/Data"_s, u"/home/ann/"_s, u"Data"_s },
        { u"/home/ann/Data/"_s, u"/home/ann/Data/"_s, u"/home/ann/Data"_s, u"/home/ann/"_s, u"Data"_s },
        { u"base\\sub\\"_s, u"base\\sub\\"_s, u"base\\sub"_s, u"base\\"_s, u"sub"_s },
        { u"/"_s, u"/"_s, u""_s, u""_s, u""_s },
        { u""_s, u""_s, u""_s, u""_s, u""_s },
    };
    for (const Case& c : cases) {
        // All rows run in one test, so the input path labels any failure.
        SCOPED_TRACE(c.path.toStdString());
        // Each in-place helper starts from a fresh copy, so one helper's edit never feeds the next
        // check.
        QString path = c.path;
        AppendTrailingBackslash(path);
        EXPECT_EQ(path, c.appended);
        path = c.path;
        RemoveTrailingSlash(path);
        EXPECT_EQ(path, c.removed);
        path = c.path;
        TrimToParentFolder(path);
        EXPECT_EQ(path, c.parent);
        EXPECT_EQ(ExtractFolderName(c.path), c.folderName);
    }
}

} // namespace
