/*
 * Tests how the program's home and runtime folders are chosen from the environment, and how they
 * are made and removed. AppPathsTest saves NUOVAULT_HOME and XDG_DATA_HOME when it is built and
 * puts them back in TearDown, and it gives each test a scratch folder. RuntimeFolderTest also
 * clears XDG_RUNTIME_DIR and points TMPDIR into the scratch folder, so the fallback below the
 * temporary folder runs in a place the test owns. The tests cover owner-only creation of the home,
 * the home's copy of a shipped file taking precedence, runtime folders short enough for socket
 * paths, window lookups that create nothing, and the refusal of a per-user folder another user
 * could control, with the reason given.
 */
#include "platform/AppPaths.h"
#include "platform/WindowChannel.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Each test points the home somewhere of its own and puts the program's home back afterwards.
class AppPathsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        qputenv("NUOVAULT_HOME", savedHome_);
        // An unset variable is left unset again. The null QByteArray that savedDataHome_ holds in
        // that case tells it apart from a variable that was set but empty.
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
    // While the process owns the file, Qt reports both the owner and the user flags, so a folder
    // of mode 0700 reads as exactly these six flags.
    const QFile::Permissions ownerOnly_
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
};

TEST_F(AppPathsTest, HomeFollowsTheEnvironmentAndIsCreatedOwnerOnly)
{
    const QString first = scratch_.path() + u"/a/b/home"_s;
    qputenv("NUOVAULT_HOME", QFile::encodeName(first));
    // HomeFolder adds a trailing slash and makes every missing level of a/b/home.
    EXPECT_EQ(HomeFolder(), first + u'/');
    EXPECT_TRUE(QFileInfo(first).isDir());
    EXPECT_EQ(PermissionsOf(first), ownerOnly_);

    const QString second = scratch_.path() + u"/second/"_s;
    qputenv("NUOVAULT_HOME", QFile::encodeName(second));
    // A value that already ends in a slash comes back as given, without a second slash.
    EXPECT_EQ(HomeFolder(), second);
    EXPECT_TRUE(QFileInfo(second).isDir());

    qunsetenv("NUOVAULT_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch_.path() + u"/data"_s));
    // Without NUOVAULT_HOME, the home is a NuoVault folder below XDG_DATA_HOME.
    EXPECT_EQ(HomeFolder(), scratch_.path() + u"/data/NuoVault/"_s);
    EXPECT_EQ(PermissionsOf(HomeFolder()), ownerOnly_);
}

TEST_F(AppPathsTest, ShippedFilesAreTakenFromTheHomeFirst)
{
    qputenv("NUOVAULT_HOME", QFile::encodeName(scratch_.path()));
    const QString shareFolder = QCoreApplication::applicationDirPath() + u"/../share/nuovault/"_s;
    // The process id in the name keeps test runs running at the same time from sharing one shipped
    // file.
    const QString name = u"app_paths_test_%1.ini"_s.arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(shareFolder));
    QFile shipped(shareFolder + name);
    ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
    shipped.close();

    // Canonical paths are compared because the answer leads through "/../".
    EXPECT_EQ(QFileInfo(ShippedFilePath(name)).canonicalFilePath(), QFileInfo(shipped).canonicalFilePath());
    QFile own(HomeFolder() + name);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    // Once the home holds its own copy of the file, that copy wins over the shipped one.
    EXPECT_EQ(ShippedFilePath(name), HomeFolder() + name);
    EXPECT_EQ(ShippedFilePath(u"missing.ini"_s), QString());
    shipped.remove();
}

TEST_F(AppPathsTest, RuntimeFolderIsShortPrivateAndOwnPerHome)
{
    // Two 200-character levels make the home far too long for a socket address, so the runtime
    // folder has to lie elsewhere.
    const QString deepHome = scratch_.path() + u'/' + QString(200, u'd') + u'/' + QString(200, u'e');
    qputenv("NUOVAULT_HOME", QFile::encodeName(deepHome));
    const QString deep = RuntimeFolder();
    ASSERT_FALSE(deep.isEmpty());
    EXPECT_TRUE(deep.endsWith(u'/'));
    // This leaves room for a socket file name of about 20 characters within a 108-byte socket
    // address.
    EXPECT_LT(deep.size() + 20, 108);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_EQ(PermissionsOf(deep), ownerOnly_);
    EXPECT_EQ(RuntimeFolder(), deep);

    qputenv("NUOVAULT_HOME", QFile::encodeName(scratch_.path()));
    // A different home gets a different runtime folder.
    EXPECT_NE(RuntimeFolder(), deep);
    EXPECT_FALSE(RuntimeFolder().isEmpty());
}

// The environment a runtime folder is chosen by, put back afterwards.
class RuntimeFolderTest : public AppPathsTest
{
protected:
    void SetUp() override
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(scratch_.path() + u"/tmp"_s));
        ASSERT_TRUE(QDir().mkpath(scratch_.path() + u"/tmp"_s));
    }
    void TearDown() override
    {
        RestoreVariable("XDG_RUNTIME_DIR", savedRuntimeDir_);
        RestoreVariable("TMPDIR", savedTempDir_);
        AppPathsTest::TearDown();
    }

    static QByteArray SavedVariable(const char* name)
    {
        return qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray();
    }
    static void RestoreVariable(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // A home too deep for socket paths in its own "run/" folder.
    void UseDeepHome() { qputenv("NUOVAULT_HOME", QFile::encodeName(scratch_.path() + u'/' + QString(120, u'd'))); }

    // The per-user folder carries the numeric user id, so users sharing the temporary folder each
    // get their own.
    QString UserFolder() const { return scratch_.path() + u"/tmp/nuovault-"_s + QString::number(::getuid()); }

    const QByteArray savedRuntimeDir_ = SavedVariable("XDG_RUNTIME_DIR");
    const QByteArray savedTempDir_ = SavedVariable("TMPDIR");
};

TEST_F(RuntimeFolderTest, TheHomesOwnRunFolderServesWhenItIsShortEnough)
{
    qputenv("NUOVAULT_HOME", QFile::encodeName(scratch_.path() + u"/home"_s));
    const QString folder = RuntimeFolder();
    EXPECT_EQ(folder, HomeFolder() + u"run/"_s);
    EXPECT_EQ(PermissionsOf(folder), ownerOnly_);

    // Gone as soon as it is empty, and made again when asked for.
    QFile lock(folder + u"x.lock"_s);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The folder stays while any file remains in it.
    RemoveRuntimeFolderIfEmpty();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    ASSERT_TRUE(lock.remove());
    RemoveRuntimeFolderIfEmpty();
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Asking again makes the folder anew at the same path.
    EXPECT_EQ(RuntimeFolder(), folder);
}

// Looking for a window or talking to one only reads the runtime folder: a program that finds
// nothing there leaves nothing behind, however it ends.
TEST_F(RuntimeFolderTest, LookingForAWindowMakesNoRuntimeFolder)
{
    qputenv("NUOVAULT_HOME", QFile::encodeName(scratch_.path() + u"/home"_s));
    const QString folder = HomeFolder() + u"run/"_s;
    EXPECT_EQ(FindWindow(u"NuoVault"_s), 0u);
    EXPECT_FALSE(IsWindow(12345));
    qint64 result = 0;
    EXPECT_FALSE(SendWindowMessage(12345, RegisteredMessage(u"NuoPadSyncEnd"_s, 0, 0), result));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // ExistingRuntimeFolder only reports a folder that is already there, and creates none.
    EXPECT_TRUE(ExistingRuntimeFolder().isEmpty());

    // Once a program has made it, lookups find it.
    ASSERT_EQ(RuntimeFolder(), folder);
    EXPECT_EQ(ExistingRuntimeFolder(), folder);
    // Removing the empty folder leaves the next test a clean home.
    RemoveRuntimeFolderIfEmpty();
}

TEST_F(RuntimeFolderTest, AFolderBelowTheTemporaryFolderServesADeepHomeAndGoesWhenEmpty)
{
    UseDeepHome();
    const QString folder = RuntimeFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The runtime folder lies inside the per-user folder, not at it.
    EXPECT_TRUE(folder.startsWith(UserFolder() + u'/'));
    EXPECT_EQ(PermissionsOf(UserFolder()), ownerOnly_);
    EXPECT_EQ(PermissionsOf(folder), ownerOnly_);
    RemoveRuntimeFolderIfEmpty();
    // Removing the empty runtime folder takes the per-user folder with it.
    EXPECT_FALSE(QFileInfo::exists(UserFolder()));
}

// Another user can make the per-user folder below the shared temporary folder first, or open it
// up; such a folder, or a link in its place, is never used, and nothing is made in it or through
// it. Each is named with why.
TEST_F(RuntimeFolderTest, AnUnusableFolderIsNeverUsedAndIsNamedWithWhy)
{
    UseDeepHome();
    const QString bait = scratch_.path() + u"/bait"_s;
    ASSERT_TRUE(QDir().mkpath(bait));
    const struct
    {
        const char* name;
        std::function<bool()> squat;
        QString reason;
    } squats[] = {
        { "link", [&] { return QFile::link(bait, UserFolder()); }, u"it is a symbolic link"_s },
        { "file", [&] { return QFile(UserFolder()).open(QIODevice::WriteOnly); }, u"it is not a folder"_s },
        { "writable by all",
            [&] {
                // As Qt permission flags, 0x7777 grants read, write and execute to owner, user,
                // group and others, which is mode 0777.
                return QDir().mkdir(UserFolder()) && QFile::setPermissions(UserFolder(), QFile::Permissions(0x7777));
            },
            u"users other than its owner can write to it (mode 0777)"_s },
        { "another user's folder",
            [&] {
                return QDir().mkdir(UserFolder())
                    && ::chown(QFile::encodeName(UserFolder()).constData(), ::getuid() + 1, ::getgid()) == 0;
            },
            u"it belongs to another user (user id %1)"_s.arg(::getuid() + 1) },
    };
    for (const auto& squat : squats) {
        SCOPED_TRACE(squat.name);
        // Only root can give a folder to another user with chown, so other users skip this case.
        if (std::string_view(squat.name) == "another user's folder" && ::getuid() != 0)
            continue; // only root can make a folder another user's
        ASSERT_TRUE(squat.squat());
        QString folder;
        FolderProblem problem;
        EXPECT_FALSE(MakeRuntimeFolder(folder, problem));
        // The problem names the per-user folder, with its trailing slash.
        EXPECT_EQ(problem.folder, UserFolder() + u'/');
        EXPECT_EQ(problem.reason, squat.reason);
        EXPECT_EQ(RuntimeFolder(), QString());
        RemoveRuntimeFolderIfEmpty();
        // Nothing was made through a link into the bait folder.
        EXPECT_TRUE(QDir(bait).isEmpty());
        // The squatting entry is still in its place, whether it is a link, a file or a folder.
        EXPECT_TRUE(QFileInfo(UserFolder()).isSymLink() || QFileInfo::exists(UserFolder()));
        // A real folder is removed with rmdir, after checking that nothing was made in it; a link
        // or a file is removed as a file, so each squat starts from an empty slot.
        if (QFileInfo(UserFolder()).isDir() && !QFileInfo(UserFolder()).isSymLink()) {
            EXPECT_TRUE(QDir(UserFolder()).isEmpty());
            ASSERT_TRUE(QDir().rmdir(UserFolder()));
        } else {
            ASSERT_TRUE(QFile::remove(UserFolder()));
        }
    }
}

} // namespace
