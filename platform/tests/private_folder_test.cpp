// Only this user may control the folders the programs keep their files in: the home and its
// parents are made owner-only whatever the umask, and a home or Data/ folder that another user
// could control is refused with its name and why.
#include "platform/AppPaths.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(QDir::cleanPath(path)).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool SetMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Puts an environment variable back as it was.
class SavedVariable final
{
public:
    explicit SavedVariable(const char* name)
        : name_(name)
        , value_(qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray())
    { }
    ~SavedVariable()
    {
        if (value_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, value_);
    }
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;

private:
    const char* name_;
    QByteArray value_;
};

class PrivateFolderTest : public testing::Test
{
protected:
    void TearDown() override { ::umask(savedUmask_); }

    const mode_t savedUmask_ = ::umask(022);
    const SavedVariable home_ { "NUOVAULT_HOME" };
    const SavedVariable dataHome_ { "XDG_DATA_HOME" };
    const SavedVariable userHome_ { "HOME" };
    QTemporaryDir scratch_;
};

// Another user could otherwise move the home aside and put one of their own in its place: every
// folder made on the way to it is 0700, while folders that were there already keep their modes.
TEST_F(PrivateFolderTest, TheHomeAndEachParentItMakesAreOwnerOnlyWhateverTheUmask)
{
    const struct
    {
        const char* name;
        std::function<void(const QString& root)> point;
        QStringList made; // below the root, the home last
    } cases[] = {
        { "the default below the user's home",
            [](const QString& root) {
                qunsetenv("NUOVAULT_HOME");
                qunsetenv("XDG_DATA_HOME");
                qputenv("HOME", QFile::encodeName(root));
            },
            { u".local"_s, u".local/share"_s, u".local/share/NuoVault"_s } },
        { "below XDG_DATA_HOME",
            [](const QString& root) {
                qunsetenv("NUOVAULT_HOME");
                qputenv("XDG_DATA_HOME", QFile::encodeName(root + u"/data/share"_s));
            },
            { u"data"_s, u"data/share"_s, u"data/share/NuoVault"_s } },
        { "NUOVAULT_HOME",
            [](const QString& root) { qputenv("NUOVAULT_HOME", QFile::encodeName(root + u"/a/b/home"_s)); },
            { u"a"_s, u"a/b"_s, u"a/b/home"_s } },
    };
    for (const mode_t mask : { 0000, 0022 }) {
        for (const auto& item : cases) {
            SCOPED_TRACE(
                u"%1 under umask %2"_s.arg(QString::fromLatin1(item.name)).arg(mask, 3, 8, QChar(u'0')).toStdString());
            const QString root = scratch_.path() + u"/%1-%2"_s.arg(&item - cases).arg(mask);
            ASSERT_TRUE(QDir().mkpath(root));
            ASSERT_TRUE(SetMode(root, 0755));
            item.point(root);
            ::umask(mask);
            EXPECT_EQ(HomeFolder(), root + u'/' + item.made.last() + u'/');
            ::umask(022);
            for (const QString& folder : item.made)
                EXPECT_EQ(ModeOf(root + u'/' + folder), 0700u) << folder.toStdString();
            EXPECT_EQ(ModeOf(root), 0755u);
            FolderProblem problem;
            EXPECT_TRUE(IsHomePrivate(problem)) << problem.reason.toStdString();
        }
    }
}

// As root the test can be another user: one who may neither look into nor replace what the
// programs made under umask 000.
TEST_F(PrivateFolderTest, AnotherUserCanNeitherReadNorReplaceAHomeMadeUnderUmaskZero)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    const QString root = scratch_.path() + u"/user"_s;
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(SetMode(scratch_.path(), 0755));
    ASSERT_TRUE(SetMode(root, 0755));
    qunsetenv("NUOVAULT_HOME");
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(root));
    ::umask(0);
    const QString home = HomeFolder();
    ::umask(022);
    QFile settings(home + u"NuoVault.ini"_s);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();

    const QString share = root + u"/.local/share"_s;
    const struct
    {
        const char* name;
        QStringList command;
    } attempts[] = {
        { "list the home", { u"ls"_s, home } },
        { "read the settings", { u"cat"_s, home + u"NuoVault.ini"_s } },
        { "move the home aside", { u"mv"_s, share + u"/NuoVault"_s, share + u"/aside"_s } },
        { "put a folder beside it", { u"mkdir"_s, share + u"/NuoVault2"_s } },
        { "put a folder in .local", { u"mkdir"_s, root + u"/.local/other"_s } },
    };
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        QProcess other;
        other.start(u"setpriv"_s,
            QStringList { u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"--"_s } + attempt.command);
        ASSERT_TRUE(other.waitForFinished(30000));
        EXPECT_NE(other.exitCode(), 0) << other.readAllStandardOutput().toStdString();
    }
    EXPECT_TRUE(QFileInfo(home).isDir());
}

// What makes a folder one that only this user controls.
TEST_F(PrivateFolderTest, OnlyARealFolderOfThisUsersOwnThatNoOtherUserCanWriteToIsPrivate)
{
    const QString own = scratch_.path() + u"/own"_s;
    ASSERT_TRUE(QDir().mkpath(own));
    const struct
    {
        const char* name;
        std::function<bool(const QString& path)> make;
        QString reason; // empty: private
    } cases[] = {
        { "owner-only", [](const QString& path) { return QDir().mkdir(path) && SetMode(path, 0700); }, {} },
        { "readable by all", [](const QString& path) { return QDir().mkdir(path) && SetMode(path, 0755); }, {} },
        { "writable by its group", [](const QString& path) { return QDir().mkdir(path) && SetMode(path, 0770); },
            u"users other than its owner can write to it (mode 0770)"_s },
        { "writable by all", [](const QString& path) { return QDir().mkdir(path) && SetMode(path, 01777); },
            u"users other than its owner can write to it (mode 1777)"_s },
        { "a link to a folder of this user's", [&own](const QString& path) { return QFile::link(own, path); },
            u"it is a symbolic link"_s },
        { "a file", [](const QString& path) { return QFile(path).open(QIODevice::WriteOnly); },
            u"it is not a folder"_s },
        { "missing", [](const QString&) { return true; }, u"No such file or directory"_s },
        { "another user's",
            [](const QString& path) {
                return QDir().mkdir(path) && SetMode(path, 0700)
                    && ::chown(QFile::encodeName(path).constData(), 4321, ::getgid()) == 0;
            },
            u"it belongs to another user (user id 4321)"_s },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        if (std::string_view(item.name) == "another user's" && ::geteuid() != 0)
            continue; // only root can give a folder away
        const QString path = scratch_.path() + u"/case%1"_s.arg(&item - cases);
        ASSERT_TRUE(item.make(path));
        QString reason;
        EXPECT_EQ(IsPrivateFolder(path + u'/', reason), item.reason.isEmpty());
        EXPECT_EQ(reason, item.reason);
    }
}

// The home, or its Data/ folder, replaced or opened up by another user is refused by name; a home
// without Data/ yet is fine.
TEST_F(PrivateFolderTest, AHomeOrDataFolderThatIsNotPrivateIsRefusedByName)
{
    const QString elsewhere = scratch_.path() + u"/elsewhere"_s;
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const struct
    {
        const char* name;
        std::function<bool(const QString& home)> make;
        const char* refused; // below the home; null: the home may be used
        QString reason;
    } cases[] = {
        { "no Data folder yet", [](const QString&) { return true; }, nullptr, {} },
        { "its own Data folder", [](const QString& home) { return QDir().mkdir(home + u"Data"_s); }, nullptr, {} },
        { "Data writable by all",
            [](const QString& home) { return QDir().mkdir(home + u"Data"_s) && SetMode(home + u"Data"_s, 0777); },
            "Data/", u"users other than its owner can write to it (mode 0777)"_s },
        { "Data a link", [&](const QString& home) { return QFile::link(elsewhere, home + u"Data"_s); }, "Data/",
            u"it is a symbolic link"_s },
        { "Data a link to nowhere",
            [&](const QString& home) { return QFile::link(elsewhere + u"/gone"_s, home + u"Data"_s); }, "Data/",
            u"it is a symbolic link"_s },
        { "the home writable by its group", [](const QString& home) { return SetMode(home, 0775); }, "",
            u"users other than its owner can write to it (mode 0775)"_s },
        { "the home a link",
            [&](const QString& home) {
                return QDir(home).removeRecursively() && QFile::link(elsewhere, QDir::cleanPath(home));
            },
            "", u"it is a symbolic link"_s },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const QString home = scratch_.path() + u"/home%1/"_s.arg(&item - cases);
        qputenv("NUOVAULT_HOME", QFile::encodeName(home));
        ASSERT_EQ(HomeFolder(), home);
        ASSERT_TRUE(item.make(home));
        FolderProblem problem;
        EXPECT_EQ(IsHomePrivate(problem), item.refused == nullptr);
        EXPECT_EQ(problem.folder, item.refused ? home + QString::fromLatin1(item.refused) : QString());
        EXPECT_EQ(problem.reason, item.reason);
    }
}

} // namespace
