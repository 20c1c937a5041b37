#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test points the home somewhere of its own and puts the program's home back afterwards.
class AppPathsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        qputenv("NUOVAULT_HOME", savedHome_);
        if (savedDataHome_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome_);
    }

    static QFile::Permissions PermissionsOf(const QString& path) { return QFileInfo(path).permissions(); }

    const QByteArray savedHome_ = qgetenv("NUOVAULT_HOME");
    const QByteArray savedDataHome_
        = qEnvironmentVariableIsSet("XDG_DATA_HOME") ? qgetenv("XDG_DATA_HOME") : QByteArray();
    QTemporaryDir scratch_;
    const QFile::Permissions ownerOnly_
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
};

TEST_F(AppPathsTest, HomeFollowsTheEnvironmentAndIsCreatedOwnerOnly)
{
    const QString first = scratch_.path() + u"/a/b/home"_s;
    qputenv("NUOVAULT_HOME", QFile::encodeName(first));
    EXPECT_EQ(HomeFolder(), first + u'/');
    EXPECT_TRUE(QFileInfo(first).isDir());
    EXPECT_EQ(PermissionsOf(first), ownerOnly_);

    const QString second = scratch_.path() + u"/second/"_s;
    qputenv("NUOVAULT_HOME", QFile::encodeName(second));
    EXPECT_EQ(HomeFolder(), second);
    EXPECT_TRUE(QFileInfo(second).isDir());

    qunsetenv("NUOVAULT_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch_.path() + u"/data"_s));
    EXPECT_EQ(HomeFolder(), scratch_.path() + u"/data/NuoVault/"_s);
    EXPECT_EQ(PermissionsOf(HomeFolder()), ownerOnly_);
}

TEST_F(AppPathsTest, ShippedFilesAreTakenFromTheHomeFirst)
{
    qputenv("NUOVAULT_HOME", QFile::encodeName(scratch_.path()));
    const QString shareFolder = QCoreApplication::applicationDirPath() + u"/../share/nuovault/"_s;
    const QString name = u"app_paths_test_%1.ini"_s.arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(shareFolder));
    QFile shipped(shareFolder + name);
    ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
    shipped.close();

    EXPECT_EQ(QFileInfo(ShippedFilePath(name)).canonicalFilePath(), QFileInfo(shipped).canonicalFilePath());
    QFile own(HomeFolder() + name);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    EXPECT_EQ(ShippedFilePath(name), HomeFolder() + name);
    EXPECT_EQ(ShippedFilePath(u"missing.ini"_s), QString());
    shipped.remove();
}

TEST_F(AppPathsTest, RuntimeFolderIsShortPrivateAndOwnPerHome)
{
    const QString deepHome = scratch_.path() + u'/' + QString(200, u'd') + u'/' + QString(200, u'e');
    qputenv("NUOVAULT_HOME", QFile::encodeName(deepHome));
    const QString deep = RuntimeFolder();
    ASSERT_FALSE(deep.isEmpty());
    EXPECT_TRUE(deep.endsWith(u'/'));
    EXPECT_LT(deep.size() + 20, 108);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_EQ(PermissionsOf(deep), ownerOnly_);
    EXPECT_EQ(RuntimeFolder(), deep);

    qputenv("NUOVAULT_HOME", QFile::encodeName(scratch_.path()));
    EXPECT_NE(RuntimeFolder(), deep);
    EXPECT_FALSE(RuntimeFolder().isEmpty());
}

} // namespace
