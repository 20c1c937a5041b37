/*
 * Tests AppEnvironmentBase and ExplorerEnvironment: name and resource-path matching, where each
 * object's temp folder lives, its owner-only permissions, and whether it is removed when the
 * object is destroyed. The private-folder case plants a subfolder and a symbolic link to another
 * folder, then checks that the folder is gone while the link target's file survives. The explorer
 * test points the home variable at its own temporary folder and reads the UTF-16 log that it
 * writes.
 */
#include "common/AppEnvironmentBase.h"
#include "common/ExplorerEnvironment.h"
#include "common/FileUtils.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

TEST(AppEnvironmentBase, NameAndResourcePaths)
{
    AppEnvironmentBase environment(u"NuoVault"_s, false);
    EXPECT_EQ(environment.GetName(), u"NuoVault"_s);
    // The match is case-sensitive, must start the text, and needs the trailing slash.
    EXPECT_TRUE(environment.IsResourceFilePath(u"%ResourceFilePath%/index.htm"_s));
    EXPECT_FALSE(environment.IsResourceFilePath(u"%resourcefilepath%/index.htm"_s));
    EXPECT_FALSE(environment.IsResourceFilePath(u"x%ResourceFilePath%/"_s));
    EXPECT_FALSE(environment.IsResourceFilePath(u"%ResourceFilePath%"_s));
}

TEST(AppEnvironmentBase, PrivateTempFolderIsEmptiedWithoutFollowingLinks)
{
    QTemporaryDir outside;
    QFile kept(outside.filePath(u"kept.txt"_s));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();

    QString folder;
    {
        // The true flag makes the object remove its folder when it is destroyed.
        AppEnvironmentBase environment(u"NuoVault"_s, true);
        folder = environment.GetTempFolder();
        ASSERT_FALSE(folder.isEmpty());
        // Repeated calls return the same folder.
        EXPECT_EQ(environment.GetTempFolder(), folder);
        EXPECT_TRUE(folder.startsWith(GetSystemTempFolder() + u"NuoVault"_s));
        EXPECT_TRUE(folder.endsWith(u'/'));
        // Read, write and execute for the owner only (0700).
        EXPECT_EQ(QFileInfo(folder).permissions(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                | QFile::ExeUser);
        // Another object gets a folder of its own.
        AppEnvironmentBase other(u"NuoVault"_s, false);
        EXPECT_NE(other.GetTempFolder(), folder);
        // This object was made without the removal flag, so the test removes its folder itself.
        QDir().rmdir(other.GetTempFolder());

        ASSERT_TRUE(QDir().mkpath(folder + u"sub"_s));
        QFile(folder + u"sub/a.txt"_s).open(QIODevice::WriteOnly);
        // The link points outside, and removing the folder must not follow it into the outside
        // folder.
        ASSERT_TRUE(QFile::link(outside.path(), folder + u"outside"_s));
    }
    // Gone after the destructor, while the outside file remains.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(kept.fileName()));
}

TEST(AppEnvironmentBase, KeepsTheTempFolderWithoutTheFlagOrName)
{
    QString folder;
    {
        AppEnvironmentBase environment(u"NuoVault"_s, false);
        folder = environment.GetTempFolder();
        QFile(folder + u"a.txt"_s).open(QIODevice::WriteOnly);
    }
    EXPECT_TRUE(QFileInfo::exists(folder + u"a.txt"_s));
    QDir(folder).removeRecursively();

    // Without a name, the system temp folder itself is returned.
    AppEnvironmentBase unnamed(QString(), true);
    EXPECT_EQ(unnamed.GetTempFolder(), GetSystemTempFolder());
}

TEST(ExplorerEnvironment, LogsToTheHomeAndKeepsTempFilesThere)
{
    QTemporaryDir home;
    // Saved so the shared test home can be restored at the end.
    const QByteArray savedHome = qgetenv("NUOVAULT_HOME");
    qputenv("NUOVAULT_HOME", QFile::encodeName(home.path()));
    {
        ExplorerEnvironment environment;
        EXPECT_EQ(environment.GetName(), u"NuoVault"_s);
        environment.WriteLog(QString());
        environment.WriteLog(u"second"_s);
        QFile log(HomeFolder() + u"NuoVault_log.txt"_s);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray bytes = log.readAll();
        // FF FE is the UTF-16 little-endian byte-order mark.
        EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
        // The empty text still gives a line, ending with the colon and blank.
        EXPECT_TRUE(bytes.contains(QByteArray(")\0:\0 \0\r\0\n\0", 10)));
        // Each entry ends with CR LF, stored as UTF-16 code units.
        EXPECT_TRUE(bytes.endsWith(QByteArray(":\0 \0s\0e\0c\0o\0n\0d\0\r\0\n\0", 20)));

        const QString temp = environment.GetTempFolder();
        // The explorer keeps its temp files in the home folder rather than in a private folder.
        EXPECT_EQ(temp, HomeFolder() + u"temp/"_s);
        EXPECT_TRUE(QFileInfo(temp).isDir());
        QFile(temp + u"kept.txt"_s).open(QIODevice::WriteOnly);
    }
    // The explorer's temp folder is not the base's own, so nothing is deleted at exit.
    EXPECT_TRUE(QFileInfo::exists(home.filePath(u"temp/kept.txt"_s)));
    qputenv("NUOVAULT_HOME", savedHome);
}

} // namespace
