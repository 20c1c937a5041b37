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

// Returns the permission bits of the path together with the setuid, setgid and sticky bits, or 0
// when it cannot be examined. It uses lstat, so a symbolic link gives its own mode and not its
// target's. cleanPath first drops any trailing slash, because a trailing slash would make lstat
// follow a link.
mode_t ModeOf(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(QDir::cleanPath(path)).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// chmod follows symbolic links. The result is returned so that callers can ASSERT on it.
bool SetMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Puts an environment variable back as it was.
class SavedVariable final
{
public:
    // The value is read only when the variable is set. The destructor unsets the variable when the
    // saved value is null and puts the saved bytes back otherwise.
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
    // Only the pointer is kept, so the name must outlive the object; the string literals the
    // fixture passes do.
    const char* name_;
    QByteArray value_;
};

// Members initialise in declaration order: the umask is set to 022 first, then the three variables
// are saved, then a fresh scratch folder is made. After TearDown restores the umask, the members
// are destroyed in reverse order, so the scratch folder goes before the environment is put back.
// Each test gets its own fixture, so its changes to the environment do not reach the next test.
class PrivateFolderTest : public testing::Test
{
protected:
    void TearDown() override { ::umask(savedUmask_); }

    // umask returns the mask it replaces, so this both saves the caller's mask and gives every
    // test a known starting mask.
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
    // Each case names a way of locating the home. point sets the environment so that the home
    // lands below root, and made lists every folder HomeFolder has to create on the way.
    const struct
    {
        const char* name;
        std::function<void(const QString& root)> point;
        QStringList made; // below the root, the home last
    } cases[] = {
        { "the default below the user's home",
            [](const QString& root) {
                // With both of these unset, the home is expected below HOME, in .local/share.
                qunsetenv("NUOVAULT_HOME");
                qunsetenv("XDG_DATA_HOME");
                qputenv("HOME", QFile::encodeName(root));
            },
            { u".local"_s, u".local/share"_s, u".local/share/NuoVault"_s } },
        { "below XDG_DATA_HOME",
            [](const QString& root) {
                // NUOVAULT_HOME is unset so that XDG_DATA_HOME decides where the home goes.
                qunsetenv("NUOVAULT_HOME");
                qputenv("XDG_DATA_HOME", QFile::encodeName(root + u"/data/share"_s));
            },
            { u"data"_s, u"data/share"_s, u"data/share/NuoVault"_s } },
        { "NUOVAULT_HOME",
            [](const QString& root) { qputenv("NUOVAULT_HOME", QFile::encodeName(root + u"/a/b/home"_s)); },
            { u"a"_s, u"a/b"_s, u"a/b/home"_s } },
    };
    // Under 000 nothing is taken from the modes a folder is made with, so this case shows the
    // modes come from the code and not from the mask. 022 is the usual mask.
    for (const mode_t mask : { 0000, 0022 }) {
        for (const auto& item : cases) {
            SCOPED_TRACE(
                u"%1 under umask %2"_s.arg(QString::fromLatin1(item.name)).arg(mask, 3, 8, QChar(u'0')).toStdString());
            // root is unique per case and per mask: &item - cases is the case index and mask
            // prints in decimal. For example, the second case under 0022 uses "1-18".
            const QString root = scratch_.path() + u"/%1-%2"_s.arg(&item - cases).arg(mask);
            ASSERT_TRUE(QDir().mkpath(root));
            // root exists before HomeFolder runs and is 0755. Checking that it is still 0755
            // afterwards shows that folders already there are not changed.
            ASSERT_TRUE(SetMode(root, 0755));
            item.point(root);
            ::umask(mask);
            // The mask under test applies only to this call, so the test's own folder making is
            // unaffected. The expected home ends with a slash.
            EXPECT_EQ(HomeFolder(), root + u'/' + item.made.last() + u'/');
            ::umask(022);
            // Every folder HomeFolder made, down to the home itself, must be owner-only.
            for (const QString& folder : item.made)
                EXPECT_EQ(ModeOf(root + u'/' + folder), 0700u) << folder.toStdString();
            EXPECT_EQ(ModeOf(root), 0755u);
            FolderProblem problem;
            // When the home is refused, problem.reason says why, and it is printed on failure.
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
    // QTemporaryDir makes its folder owner-only. Opening it and root to 0755 lets the other user
    // reach .local/share at all, so any refusal below comes from the modes HomeFolder gave.
    ASSERT_TRUE(SetMode(scratch_.path(), 0755));
    ASSERT_TRUE(SetMode(root, 0755));
    qunsetenv("NUOVAULT_HOME");
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(root));
    ::umask(0);
    const QString home = HomeFolder();
    ::umask(022);
    // The settings file is made under 022 and so is readable by all. Only the home folder's own
    // mode can keep the other user from reading it.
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
    // Each command runs as user and group 65534 with no supplementary groups. A nonzero exit code
    // means the system refused it; its standard output is printed if it did not.
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        QProcess other;
        other.start(u"setpriv"_s,
            QStringList { u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"--"_s } + attempt.command);
        ASSERT_TRUE(other.waitForFinished(30000));
        EXPECT_NE(other.exitCode(), 0) << other.readAllStandardOutput().toStdString();
    }
    // The home is still in place, so the attempt to move it aside did not succeed.
    EXPECT_TRUE(QFileInfo(home).isDir());
}

// What makes a folder one that only this user controls.
TEST_F(PrivateFolderTest, OnlyARealFolderOfThisUsersOwnThatNoOtherUserCanWriteToIsPrivate)
{
    // own is a real folder of this user's and is the target of the link case.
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
                // Only root can give a folder to user 4321; the group is left as this user's.
                return QDir().mkdir(path) && SetMode(path, 0700)
                    && ::chown(QFile::encodeName(path).constData(), 4321, ::getgid()) == 0;
            },
            u"it belongs to another user (user id 4321)"_s },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        if (std::string_view(item.name) == "another user's" && ::geteuid() != 0)
            continue; // only root can give a folder away
        // Each case uses its own path, such as "case0". The path is checked with a trailing slash,
        // so a link must still be seen as a link even through that slash.
        const QString path = scratch_.path() + u"/case%1"_s.arg(&item - cases);
        ASSERT_TRUE(item.make(path));
        QString reason;
        // The check passes exactly when the expected reason is empty, and the reason it gives must
        // match word for word.
        EXPECT_EQ(IsPrivateFolder(path + u'/', reason), item.reason.isEmpty());
        EXPECT_EQ(reason, item.reason);
    }
}

// The home, or its Data/ folder, replaced or opened up by another user is refused by name; a home
// without Data/ yet is fine, and so is one the user moved elsewhere and linked back.
TEST_F(PrivateFolderTest, AHomeOrDataFolderThatIsNotPrivateIsRefusedByName)
{
    const QString elsewhere = scratch_.path() + u"/elsewhere"_s;
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString open = scratch_.path() + u"/open"_s;
    // open is writable by all and is the target of the links that must be refused.
    ASSERT_TRUE(QDir().mkpath(open) && SetMode(open, 0777));
    const struct
    {
        const char* name;
        std::function<bool(const QString& home)> make;
        // An empty string means the home itself.
        const char* refused; // below the home; null: the home may be used
        QString reason;
    } cases[] = {
        { "no Data folder yet", [](const QString&) { return true; }, nullptr, {} },
        { "its own Data folder", [](const QString& home) { return QDir().mkdir(home + u"Data"_s); }, nullptr, {} },
        { "Data writable by all",
            [](const QString& home) { return QDir().mkdir(home + u"Data"_s) && SetMode(home + u"Data"_s, 0777); },
            "Data/", u"users other than its owner can write to it (mode 0777)"_s },
        { "Data a link to a folder of this user's",
            [&](const QString& home) { return QFile::link(elsewhere, home + u"Data"_s); }, nullptr, {} },
        { "Data a link to nowhere",
            [&](const QString& home) { return QFile::link(elsewhere + u"/gone"_s, home + u"Data"_s); }, "Data/",
            u"it is a symbolic link to %1/gone, which cannot be used: No such file or directory"_s.arg(elsewhere) },
        { "Data a link to a folder others can write to",
            [&](const QString& home) { return QFile::link(open, home + u"Data"_s); }, "Data/",
            u"it is a symbolic link to %1, which cannot be used: users other than its owner can write to it (mode 0777)"_s
                .arg(open) },
        { "the home writable by its group", [](const QString& home) { return SetMode(home, 0775); }, "",
            u"users other than its owner can write to it (mode 0775)"_s },
        { "the home a link to a folder of this user's",
            [&](const QString& home) {
                // The home path ends with '/'. The link is made at the path without the slash, so
                // it takes the place of the folder itself.
                return QDir(home).removeRecursively() && QFile::link(elsewhere, QDir::cleanPath(home));
            },
            nullptr, {} },
        { "the home a link to a folder others can write to",
            [&](const QString& home) {
                return QDir(home).removeRecursively() && QFile::link(open, QDir::cleanPath(home));
            },
            "",
            u"it is a symbolic link to %1, which cannot be used: users other than its owner can write to it (mode 0777)"_s
                .arg(open) },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // NUOVAULT_HOME is set with the trailing slash that HomeFolder gives back. HomeFolder is
        // called before make so that the home exists for make to alter, remove or fill.
        const QString home = scratch_.path() + u"/home%1/"_s.arg(&item - cases);
        qputenv("NUOVAULT_HOME", QFile::encodeName(home));
        ASSERT_EQ(HomeFolder(), home);
        ASSERT_TRUE(item.make(home));
        FolderProblem problem;
        EXPECT_EQ(IsHomePrivate(problem), item.refused == nullptr);
        // folder stays empty unless the home is refused. When it is, the refused part is appended
        // to the home: "Data/" gives the home followed by "Data/", and "" gives the home itself.
        EXPECT_EQ(problem.folder, item.refused ? home + QString::fromLatin1(item.refused) : QString());
        EXPECT_EQ(problem.reason, item.reason);
    }
}

// The command a refusal's fix gives to run, or empty.
QString FixCommand(const QString& fix)
{
    // Takes the text between the fixed opening and the last "; or set NUOVAULT_HOME". For example,
    // "To make it yours alone, run: X; or set NUOVAULT_HOME to …" gives "X". Using the last
    // occurrence keeps a folder name that contains the phrase whole.
    const QString before = u"To make it yours alone, run: "_s, after = u"; or set NUOVAULT_HOME"_s;
    if (!fix.startsWith(before) || !fix.contains(after))
        return {};
    return fix.mid(before.size(), fix.lastIndexOf(after) - before.size());
}

// A home, Data/ or account folder the person moved elsewhere and linked back is judged by where the
// links lead, and by who owns each link: another user could turn a link of theirs elsewhere.
TEST_F(PrivateFolderTest, ALinkedFolderIsJudgedByWhereItLeadsAndWhoOwnsEachLink)
{
    const QString root = scratch_.path();
    ASSERT_TRUE(QDir().mkpath(root + u"/own"_s) && QDir().mkpath(root + u"/open"_s) && QDir().mkpath(root + u"/theirs"_s));
    // With mode 0757 only other users, not the group, can write to open, so write access by others
    // alone must be enough for a refusal.
    ASSERT_TRUE(SetMode(root + u"/open"_s, 0757));
    ASSERT_TRUE(QFile(root + u"/file"_s).open(QIODevice::WriteOnly));
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        // theirs becomes another user's folder only when running as root; the cases that need it
        // are skipped otherwise.
        ASSERT_EQ(::chown(QFile::encodeName(root + u"/theirs"_s).constData(), 4321, 4321), 0);
    }
    // Targets are relative, so they resolve against root. For example, link("own", "case1") makes
    // root/case1 point at root/own.
    const auto link = [&](const char* target, const QString& at) {
        return ::symlink(target, QFile::encodeName(root + u'/' + at).constData()) == 0;
    };
    // This is the fix given for every refusal that a chmod cannot cure.
    const QString setHome = u"Set NUOVAULT_HOME to a folder that is yours alone, or put one in its place."_s;
    const struct
    {
        const char* name;
        bool needsRoot;
        std::function<bool(const QString& at)> make;
        QString reason; // empty: usable
        // True when the refusal's fix is a command that removes write access from others.
        bool fixedByChmod;
    } cases[] = {
        { "a folder of this user's", false, [&](const QString& at) { return QDir().mkdir(root + u'/' + at); }, {}, false },
        { "a link to a folder of this user's", false, [&](const QString& at) { return link("own", at); }, {}, false },
        { "a chain of links to one", false,
            [&](const QString& at) { return link("own", at + u"-hop"_s) && link(qPrintable(at + u"-hop"_s), at); }, {},
            false },
        { "a link to a folder others can write to", false, [&](const QString& at) { return link("open", at); },
            u"it is a symbolic link to %1/open, which cannot be used: users other than its owner can write to it (mode 0757)"_s
                .arg(root),
            true },
        { "a chain of links to a folder others can write to", false,
            [&](const QString& at) { return link("open", at + u"-hop"_s) && link(qPrintable(at + u"-hop"_s), at); },
            u"it is a symbolic link to %1/open, which cannot be used: users other than its owner can write to it (mode 0757)"_s
                .arg(root),
            true },
        { "a link to nowhere", false, [&](const QString& at) { return link("gone", at); },
            u"it is a symbolic link to %1/gone, which cannot be used: No such file or directory"_s.arg(root), false },
        { "a link to a file", false, [&](const QString& at) { return link("file", at); },
            u"it is a symbolic link to %1/file, which cannot be used: it is not a folder"_s.arg(root), false },
        { "a loop of links", false,
            [&](const QString& at) { return link(qPrintable(at), at + u"-hop"_s) && link(qPrintable(at + u"-hop"_s), at); },
            u"Too many levels of symbolic links"_s, false },
        { "a link to another user's folder", true, [&](const QString& at) { return link("theirs", at); },
            u"it is a symbolic link to %1/theirs, which cannot be used: it belongs to another user (user id 4321)"_s.arg(root),
            false },
        { "another user's link to a folder of this user's", true,
            [&](const QString& at) {
                // lchown changes the owner of the link itself, not of the folder it leads to.
                return link("own", at)
                    && ::lchown(QFile::encodeName(root + u'/' + at).constData(), 4321, 4321) == 0;
            },
            u"it is a symbolic link of another user's (user id 4321)"_s, false },
        { "root's link to a folder of this user's", true,
            [&](const QString& at) {
                // A link that belongs to root is accepted, unlike one that belongs to another
                // ordinary user.
                return link("own", at) && ::lchown(QFile::encodeName(root + u'/' + at).constData(), 0, 0) == 0;
            },
            {}, false },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        if (item.needsRoot && !asRoot)
            continue; // only root can give a folder or a link away
        const QString at = u"case%1"_s.arg(&item - cases);
        ASSERT_TRUE(item.make(at));
        // folder keeps a trailing slash. A refusal names it as given, even when the fault lies at
        // the far end of a link.
        const QString folder = root + u'/' + at + u'/';
        FolderProblem problem;
        EXPECT_EQ(IsPrivateDataFolder(folder, problem), item.reason.isEmpty());
        EXPECT_EQ(problem.reason, item.reason);
        if (item.reason.isEmpty())
            continue;
        EXPECT_EQ(problem.folder, folder);
        if (!item.fixedByChmod) {
            EXPECT_EQ(problem.fix, setHome);
            continue;
        }
        // The command the refusal gives, run as the person would, makes the folder usable.
        const QString command = FixCommand(problem.fix);
        ASSERT_FALSE(command.isEmpty()) << problem.fix.toStdString();
        // The command runs through sh -c, as a pasted command would.
        EXPECT_EQ(QProcess::execute(u"sh"_s, { u"-c"_s, command }), 0) << command.toStdString();
        EXPECT_TRUE(IsPrivateDataFolder(folder, problem)) << problem.reason.toStdString();
        // The fix removed the write access from open that later cases rely on, so it is given
        // back.
        ASSERT_TRUE(SetMode(root + u"/open"_s, 0757));
    }
}

// The command in a refusal names the folder so that a shell reads it whole, whatever is in its name.
TEST_F(PrivateFolderTest, TheFixNamesTheFolderAsAShellReadsIt)
{
    // The name holds a single quote, $HOME, a semicolon, backticks, double quotes and spaces, each
    // of which a shell would otherwise act on.
    const QString folder = scratch_.path() + u"/it's $HOME; `x` \"a b\""_s;
    // Mode 0775 makes the folder writable by its group, so it is refused with a command as its
    // fix.
    ASSERT_TRUE(QDir().mkpath(folder) && SetMode(folder, 0775));
    FolderProblem problem;
    ASSERT_FALSE(IsPrivateDataFolder(folder, problem));
    const QString command = FixCommand(problem.fix);
    ASSERT_FALSE(command.isEmpty()) << problem.fix.toStdString();
    EXPECT_EQ(QProcess::execute(u"sh"_s, { u"-c"_s, command }), 0) << command.toStdString();
    // 0755 shows that the command reached this exact folder and removed only the group's write
    // access.
    EXPECT_EQ(ModeOf(folder), 0755u);
}

} // namespace
