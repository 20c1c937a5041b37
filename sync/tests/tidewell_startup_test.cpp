// The sync program as the explorer starts it: exit codes, the "Syncing" and "Canceled" flags and
// the begin and end messages, from runs of the real program against the stand-in servers.
#include "common/MessageText.h"
#include "common/Registry.h"
#include "common/SingleInstance.h"
#include "database/tests/DamagedIndex.h"
#include "platform/ErrorText.h"
#include "platform/NamedMutex.h"
#include "sync/ServerSession.h"
#include "sync/tests/ClosedPort.h"
#include "sync/tests/StandInServer.h"
#include "sync/tests/TestFiles.h"
#include "sync/tests/TidewellHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <ostream>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Lines = std::vector<std::string>;

bool Flag(const QString& name)
{
    return GetRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), name, false);
}

void SetFlags(bool syncing, bool canceled)
{
    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Syncing"_s, syncing));
    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Canceled"_s, canceled));
}

const std::string kBegin = "NuoPadSyncBegin 0 0";
const std::string kEnd = "NuoPadSyncEnd 0 0";

class TidewellStartupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.IsRunning());
        ASSERT_NE(details_.Handle(), 0u);
        ASSERT_NE(explorer_.Handle(), 0u);
        const QString key = GetDatabaseRegistryKey(folder_);
        ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, key, u"DatabasePath"_s, folder_));
        ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, key, u"SyncDetails"_s, QString::number(details_.Handle())));
        ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, key, u"Explorer"_s, QString::number(explorer_.Handle())));
    }

    int Run(const QStringList& arguments)
    {
        const TidewellResult result = home_.Run(arguments);
        EXPECT_NE(result.exitCode, 1000) << "the program did not end by itself";
        return result.exitCode;
    }
    int RunSync() { return Run({ u"/DatabasePath="_s + folder_ }); }

    void CreateAccount(const QString& userName = u"demo@example.com"_s, const QString& password = u"demo"_s)
    {
        home_.CreateAccount(folder_, userName, password, true);
    }

    // The stand-in's one user, whose login names the given knowledge-base server.
    void LoadUserWithServer(const QString& server)
    {
        const QJsonObject user { { u"email"_s, u"demo@example.com"_s }, { u"password"_s, u"demo"_s },
            { u"server"_s, server } };
        ASSERT_TRUE(server_.Load({ { u"users"_s, QJsonArray { user } } }));
    }

    StandInServer server_ { QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py") };
    TidewellHome home_ { u"127.0.0.1:%1"_s.arg(server_.Port()) };
    const QString folder_ = home_.AccountFolder();
    // Learns whether "Syncing" was set while the program reported its phase.
    std::atomic<int> syncingAtPhase_ = -1;
    ReceiverThread details_ { [this](const WindowMessage& message) {
        if (message.type == WindowMessage::Type::CopyData && message.dataKind == quint64(SyncStatusKind::Phase))
            syncingAtPhase_ = Flag(u"Syncing"_s) ? 1 : 0;
        return 1;
    } };
    ReceiverThread explorer_;
};

TEST_F(TidewellStartupTest, SecondStartWhileOneRunsEndsWithMinusOneAndTouchesNothing)
{
    CreateAccount();
    NamedMutex running;
    ASSERT_EQ(running.TryAcquire(u"Tidewell"_s), NamedMutex::Result::Acquired);
    SetFlags(true, true);
    EXPECT_EQ(RunSync(), SyncExitAlreadyRunning);
    EXPECT_TRUE(Flag(u"Syncing"_s));
    EXPECT_TRUE(Flag(u"Canceled"_s));
    EXPECT_TRUE(details_.Messages().empty());
    EXPECT_TRUE(explorer_.Messages().empty());
    EXPECT_TRUE(server_.Requests().isEmpty());
    EXPECT_EQ(home_.LogMessages(), QStringList { u"Sync not started: another sync is running"_s });

    running.Release();
    EXPECT_EQ(RunSync(), SyncExitSuccess);
}

// The runtime folder that holds the program's mutex follows the environment, yet two runs on one
// account never run side by side: the second, from another environment, ends with -1 and asks the
// server nothing.
TEST_F(TidewellStartupTest, ASecondStartFromAnotherEnvironmentEndsWithMinusOne)
{
    CreateAccount();
    // The first run waits for its login while the second starts.
    ASSERT_TRUE(server_.Inject(u"accounts.clientLogin"_s, { { u"stall"_s, 120 } }));
    const QTemporaryDir runtime;
    QProcessEnvironment withRuntimeFolder = QProcessEnvironment::systemEnvironment();
    withRuntimeFolder.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    QProcessEnvironment withoutRuntimeFolder = QProcessEnvironment::systemEnvironment();
    withoutRuntimeFolder.remove(u"XDG_RUNTIME_DIR"_s);

    QProcess first;
    TidewellHome::Start(first, { u"/DatabasePath="_s + folder_ }, withRuntimeFolder);
    QElapsedTimer timer;
    timer.start();
    while (server_.Requests().isEmpty() && first.state() != QProcess::NotRunning && timer.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_EQ(Methods(server_.Requests()), QStringList { u"accounts.clientLogin"_s });

    QProcess second;
    TidewellHome::Start(second, { u"/DatabasePath="_s + folder_ }, withoutRuntimeFolder);
    EXPECT_EQ(TidewellHome::Finish(second, 120000).exitCode, SyncExitAlreadyRunning);
    EXPECT_EQ(Methods(server_.Requests()), QStringList { u"accounts.clientLogin"_s });
    first.kill();
    first.waitForFinished();
}

struct CommandLineCase
{
    const char* name;
    QStringList arguments; // "%1" stands for the account folder
};

// Cases show by name in test lists.
void PrintTo(const CommandLineCase& value, std::ostream* out)
{
    *out << value.name;
}

class TidewellNoDatabasePathTest : public TidewellStartupTest, public testing::WithParamInterface<CommandLineCase>
{
};

TEST_P(TidewellNoDatabasePathTest, EndsWithMinusTwoAfterResettingTheFlagsAndSendsNothing)
{
    CreateAccount();
    SetFlags(true, true);
    QStringList arguments = GetParam().arguments;
    for (QString& argument : arguments)
        argument.replace(u"%1"_s, folder_);
    EXPECT_EQ(Run(arguments), SyncExitNoDatabase);
    EXPECT_FALSE(Flag(u"Syncing"_s));
    EXPECT_FALSE(Flag(u"Canceled"_s));
    EXPECT_TRUE(details_.Messages().empty());
    EXPECT_TRUE(explorer_.Messages().empty());
    EXPECT_TRUE(server_.Requests().isEmpty());
    EXPECT_EQ(home_.LogMessages(), QStringList { u"Sync not started: no account folder was given (/DatabasePath=)"_s });
}

INSTANTIATE_TEST_SUITE_P(CommandLines, TidewellNoDatabasePathTest,
    testing::Values(CommandLineCase { "NoArguments", {} }, CommandLineCase { "EmptyValue", { u"/DatabasePath="_s } },
        CommandLineCase { "OnlyObjectItems", { u"/ObjectGUID=d1"_s, u"/ObjectType=document"_s } },
        CommandLineCase { "WithoutSlash", { u"DatabasePath=%1"_s } }),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

// Opening is not creating: a mistyped account folder is neither made nor given a database.
TEST_F(TidewellStartupTest, MissingAccountFolderEndsWithMinusTwoAndIsNotCreated)
{
    const QString mistyped = home_.AccountFolder(u"demo@exmaple.com"_s);
    EXPECT_EQ(Run({ u"/DatabasePath="_s + mistyped }), SyncExitNoDatabase);
    EXPECT_FALSE(QFileInfo::exists(mistyped));
    EXPECT_TRUE(home_.LogMessages().contains(u"Failed to open database: "_s + mistyped));
    EXPECT_TRUE(server_.Requests().isEmpty());
}

class TidewellDamagedIndexTest : public TidewellStartupTest, public testing::WithParamInterface<IndexDamageCase>
{
};

// An index that cannot be used ends the run before any server is asked, with a line that names the
// file and why; nothing in the account folder is made or changed. A damaged one has a code of its
// own.
TEST_P(TidewellDamagedIndexTest, EndsBeforeAnyServerNamingTheFileAndChangesNothing)
{
    CreateAccount();
    ASSERT_TRUE(QDir().mkpath(folder_ + u"Notes"_s));
    home_.WriteFile(u"Data/demo@example.com/Notes/Note.ouz"_s, "zip");
    const QString index = folder_ + u"index.db"_s;
    ASSERT_TRUE(DamageIndex(index, GetParam().damage));
    const QString before = DescribePathContent(index);
    const QStringList entries = QDir(folder_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    SetFlags(true, true);

    EXPECT_EQ(RunSync(), GetParam().problem == IndexProblem::Damaged ? SyncExitIndexDamaged : SyncExitNoDatabase);
    EXPECT_FALSE(Flag(u"Syncing"_s));
    EXPECT_FALSE(Flag(u"Canceled"_s));
    EXPECT_EQ(DescribeMessages(details_), Lines { kBegin });
    // The "Explorer" window hears of the end only as the program exits.
    EXPECT_EQ(DescribeMessages(explorer_), (Lines { kBegin, kEnd }));
    const QStringList log = home_.LogMessages();
    // For damage, SQLite's words follow.
    const QString why = DescribeIndexFault({ GetParam().problem, index, {} });
    EXPECT_TRUE(std::ranges::any_of(log, [&why](const QString& line) { return line.startsWith(why); }))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.last(), u"Failed to open database: "_s + folder_);
    EXPECT_TRUE(server_.Requests().isEmpty());
    EXPECT_EQ(DescribePathContent(index), before);
    EXPECT_EQ(QDir(folder_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
}

INSTANTIATE_TEST_SUITE_P(Indexes, TidewellDamagedIndexTest, testing::ValuesIn(kIndexDamages),
    [](const testing::TestParamInfo<IndexDamageCase>& info) { return std::string(info.param.name); });

// Damage the check at the start does not look for (an index that lists rows its table no longer
// holds) is met when the sync reads a document's row: the run ends with the damaged index's code
// and a line naming the file, and asks the server for no kind after the one it was met in.
TEST_F(TidewellStartupTest, DamageMetDuringTheSyncEndsItWithItsOwnCodeAndLine)
{
    CreateAccount();
    ASSERT_EQ(RunSync(), SyncExitSuccess);
    const QString index = folder_ + u"index.db"_s;
    // The documents are asked for again from the start.
    ASSERT_TRUE(
        RunIndexScript(u"sqlite3 -batch \"$1\" \"delete from NUO_META where META_KEY = 'DOCUMENT_VERSION'\""_s, index));
    ASSERT_TRUE(RemoveDocumentRowsBehindTheirIndex(index));
    server_.Clear();

    EXPECT_EQ(RunSync(), SyncExitIndexDamaged);
    EXPECT_TRUE(home_.LogMessages().contains(index + u" is damaged: database disk image is malformed"_s))
        << home_.LogMessages().join(u'\n').toStdString();
    const QStringList methods = Methods(server_.Requests());
    EXPECT_TRUE(methods.contains(u"document.getList"_s)) << methods.join(u' ').toStdString();
    EXPECT_FALSE(methods.contains(u"attachment.getList"_s)) << methods.join(u' ').toStdString();
    EXPECT_EQ(methods.last(), u"accounts.clientLogout"_s);
}

struct Credentials
{
    const char* name;
    QString userName;
    QString password;
};

// Cases show by name in test lists.
void PrintTo(const Credentials& value, std::ostream* out)
{
    *out << value.name;
}

class TidewellCredentialsTest : public TidewellStartupTest, public testing::WithParamInterface<Credentials>
{
};

TEST_P(TidewellCredentialsTest, MissingStoredCredentialsEndWithMinusFiveBeforeAnyServer)
{
    CreateAccount(GetParam().userName, GetParam().password);
    EXPECT_EQ(RunSync(), SyncExitCredentialsRefused);
    EXPECT_FALSE(Flag(u"Syncing"_s));
    EXPECT_EQ(DescribeMessages(details_), Lines { kBegin });
    EXPECT_EQ(DescribeMessages(explorer_), (Lines { kBegin, kEnd }));
    EXPECT_TRUE(server_.Requests().isEmpty());
    EXPECT_EQ(home_.LogMessages(),
        QStringList { u"No user name or password is stored for this account: enter them on the Sync page"_s });
}

INSTANTIATE_TEST_SUITE_P(Stored, TidewellCredentialsTest,
    testing::Values(
        Credentials { "NoUserName", {}, u"demo"_s }, Credentials { "NoPassword", u"demo@example.com"_s, {} }),
    [](const testing::TestParamInfo<Credentials>& info) { return std::string(info.param.name); });

struct ServerFailure
{
    const char* name;
    int exitCode;
    bool phaseTwo;
    // The line that says why.
    QString logged;
};

// Cases show by name in test lists.
void PrintTo(const ServerFailure& value, std::ostream* out)
{
    *out << value.name;
}

class TidewellServerFailureTest : public TidewellStartupTest, public testing::WithParamInterface<ServerFailure>
{
protected:
    void Provoke(const std::string& name)
    {
        const int closedPort = ClosedPort();
        ASSERT_NE(closedPort, 0);
        if (name == "UnreachableAccountsServer")
            home_.SetAccountsServer(u"127.0.0.1:%1"_s.arg(closedPort));
        else if (name == "WrongPassword")
            CreateAccount(u"demo@example.com"_s, u"not the password"_s);
        else if (name == "LoginFault302")
            ASSERT_TRUE(server_.Inject(u"accounts.clientLogin"_s, { { u"fault"_s, QJsonArray { 302, u"later"_s } } }));
        else if (name == "NoKnowledgeBaseServer")
            LoadUserWithServer(u"127.0.0.1:{port}"_s);
        else if (name == "UnreachableKnowledgeBaseServer")
            LoadUserWithServer(u"127.0.0.1:%1/kb"_s.arg(closedPort));
    }
};

TEST_P(TidewellServerFailureTest, EndsWithItsCodeAndTheEndMessageAndResetsTheFlags)
{
    CreateAccount();
    Provoke(GetParam().name);
    EXPECT_EQ(RunSync(), GetParam().exitCode);
    EXPECT_FALSE(Flag(u"Syncing"_s));
    EXPECT_FALSE(Flag(u"Canceled"_s));
    Lines details { kBegin };
    Lines explorer { kBegin };
    if (GetParam().phaseTwo) {
        details.insert(details.end(), { "packet 4: 2 0 0 ''", "NuoPadSyncProgress 3 100" });
        explorer.push_back("NuoPadSyncProgress 3 100");
        EXPECT_EQ(syncingAtPhase_, 1);
    }
    details.push_back(kEnd);
    explorer.insert(explorer.end(), { kEnd, kEnd });
    EXPECT_EQ(DescribeMessages(details_), details);
    EXPECT_EQ(DescribeMessages(explorer_), explorer);
    EXPECT_TRUE(home_.LogMessages().contains(GetParam().logged)) << home_.LogMessages().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Frame, TidewellServerFailureTest,
    testing::Values(ServerFailure { "UnreachableAccountsServer", SyncExitLoginFailed, false,
                        u"Failed to connect to accounts server: 127.0.0.1"_s },
        ServerFailure { "LoginFault302", SyncExitLoginFailed, false, u"Failed to call xml rpc: 302, later"_s },
        ServerFailure { "WrongPassword", SyncExitCredentialsRefused, false,
            u"Failed to call xml rpc: 301, Invalid user name or password"_s },
        ServerFailure {
            "NoKnowledgeBaseServer", SyncExitNoKbServer, false, u"Failed to get NuoPad Database server info!"_s },
        ServerFailure { "UnreachableKnowledgeBaseServer", SyncExitKbServerUnreachable, true,
            u"Failed to connect to server: 127.0.0.1"_s }),
    [](const testing::TestParamInfo<ServerFailure>& info) { return std::string(info.param.name); });

class TidewellCommandLineTest : public TidewellStartupTest, public testing::WithParamInterface<CommandLineCase>
{
};

// A type other than "document" and "attachment" logs in, fetches nothing and succeeds; each
// argument is one item, whatever its value holds.
TEST_P(TidewellCommandLineTest, SingleObjectOfAnUnknownTypeSucceedsWithoutFetching)
{
    CreateAccount();
    QStringList arguments = GetParam().arguments;
    for (QString& argument : arguments)
        argument.replace(u"%1"_s, folder_);
    EXPECT_EQ(Run(arguments), SyncExitSuccess);
    EXPECT_EQ(Methods(server_.Requests()), (QStringList { u"accounts.clientLogin"_s, u"accounts.clientLogout"_s }));
    EXPECT_EQ(syncingAtPhase_, 1);
    EXPECT_FALSE(Flag(u"Syncing"_s));
    EXPECT_EQ(DescribeMessages(details_),
        (Lines { kBegin, "packet 4: 2 0 0 ''", "NuoPadSyncProgress 3 100", "NuoPadSyncProgress 100 100", kEnd }));
    EXPECT_EQ(DescribeMessages(explorer_),
        (Lines { kBegin, "NuoPadSyncProgress 3 100", "NuoPadSyncProgress 100 100", kEnd, kEnd }));
}

INSTANTIATE_TEST_SUITE_P(Forms, TidewellCommandLineTest,
    testing::Values(
        CommandLineCase { "SeparateArguments", { u"/DatabasePath=%1"_s, u"/ObjectGUID=d1"_s, u"/ObjectType=note"_s } },
        CommandLineCase { "GuidHoldingAnotherType",
            { u"/DatabasePath=%1"_s, u"/ObjectGUID=d1 /ObjectType=document"_s, u"/ObjectType=note"_s } },
        CommandLineCase { "LowerCaseNames", { u"/databasepath=%1"_s, u"/objectguid=d1"_s, u"/objecttype=note"_s } },
        CommandLineCase { "OtherItemsIgnored",
            { u"/Verbose=1"_s, u"/DatabasePath=%1"_s, u"/ObjectType=note"_s, u"/ObjectGUID=d1"_s } }),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST_F(TidewellStartupTest, ObjectGuidWithoutTypeRunsAFullSync)
{
    CreateAccount();
    EXPECT_EQ(Run({ u"/DatabasePath="_s + folder_, u"/ObjectGUID=d1"_s }), SyncExitSuccess);
    EXPECT_TRUE(Methods(server_.Requests()).contains(u"attachment.getList"_s));
}

TEST_F(TidewellStartupTest, CancelLeftFromBeforeTheStartIsForgotten)
{
    CreateAccount();
    SetFlags(false, true);
    EXPECT_EQ(RunSync(), SyncExitSuccess);
    EXPECT_TRUE(Methods(server_.Requests()).contains(u"attachment.getList"_s));
    EXPECT_FALSE(Flag(u"Canceled"_s));
}

// The program on its own, without windows of this test in its runtime folder.
class TidewellRuntimeTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    void SetVariable(const char* name, const QByteArray& value)
    {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    TidewellHome home_ { u"127.0.0.1:1"_s };
    QTemporaryDir scratch_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

// Starts the program in a mount namespace of its own in which the folder is read-only, as on a
// read-only file system, which holds for root as well; outside it the folder stays as it was.
void StartWithReadOnlyFolder(
    QProcess& process, const QString& folder, const QString& program, const QStringList& arguments)
{
    QStringList wrapper { u"--mount"_s };
    // An unprivileged user makes the mount namespace inside a user namespace of its own.
    if (::geteuid() != 0)
        wrapper.prepend(u"--map-root-user"_s);
    wrapper << u"--"_s << u"sh"_s << u"-c"_s << u"mount --bind -o ro \"$0\" \"$0\" && exec \"$@\""_s << folder
            << program << arguments;
    process.setProgram(u"unshare"_s);
    process.setArguments(wrapper);
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process.start();
}

struct RuntimeFolderCase
{
    const char* name;
    bool outsideTheHome; // in XDG_RUNTIME_DIR; else the home's own run/
};

void PrintTo(const RuntimeFolderCase& value, std::ostream* out)
{
    *out << value.name;
}

class TidewellReadOnlyHomeTest : public TidewellRuntimeTest, public testing::WithParamInterface<RuntimeFolderCase>
{
};

// A home that cannot be written ends the run before anything else, with a line to the explorer
// that says so (the log cannot), and never as if another sync were running.
TEST_P(TidewellReadOnlyHomeTest, TheExplorerHearsTheHomeCannotBeWritten)
{
    SetVariable("XDG_RUNTIME_DIR", GetParam().outsideTheHome ? QFile::encodeName(scratch_.path()) : QByteArray());
    const QString folder = home_.AccountFolder();
    home_.CreateAccount(folder, u"demo@example.com"_s, u"demo"_s, true);
    // In the runtime folder the program finds, made before the home turns read-only.
    ReceiverThread details;
    ASSERT_NE(details.Handle(), 0u);
    ASSERT_TRUE(WriteRegString(
        RegRoot::CurrentUser, GetDatabaseRegistryKey(folder), u"SyncDetails"_s, QString::number(details.Handle())));
    QProcess probe;
    StartWithReadOnlyFolder(probe, home_.Path(), u"true"_s, {});
    const TidewellResult probed = TidewellHome::Finish(probe, 60000);
    if (probed.exitCode != 0)
        GTEST_SKIP() << "no read-only mount can be made here: " << probed.errorOutput.toStdString();

    QProcess process;
    StartWithReadOnlyFolder(process, home_.Path(), TidewellHome::ProgramPath(), { u"/DatabasePath="_s + folder });
    const TidewellResult result = TidewellHome::Finish(process, 60000);
    EXPECT_EQ(result.exitCode, SyncExitDiskReadOnly) << result.errorOutput.toStdString();
    const QString readOnly = GetSystemErrorText(EROFS);
    EXPECT_EQ(DescribeMessages(details, { SyncStatusKind::Log }),
        (std::vector<std::string> {
            u"packet 0: 0 0 0 'Cannot write to the NuoVault folder %1: %2'"_s.arg(home_.Path(), readOnly).toStdString(),
            u"packet 0: 0 0 0 'Failed to write to the log file %1NuoVault_log.txt: %2'"_s.arg(home_.Path(), readOnly)
                .toStdString() }));
    EXPECT_FALSE(QFileInfo::exists(home_.Path() + u"NuoVault_log.txt"_s));
}

INSTANTIATE_TEST_SUITE_P(RuntimeFolders, TidewellReadOnlyHomeTest,
    testing::Values(RuntimeFolderCase { "OutsideTheHome", true }, RuntimeFolderCase { "InTheHome", false }),
    [](const testing::TestParamInfo<RuntimeFolderCase>& info) { return std::string(info.param.name); });

// Ended programs leave no runtime folder behind.
TEST_F(TidewellRuntimeTest, TheRuntimeFolderGoesWithTheProgram)
{
    SetVariable("XDG_RUNTIME_DIR", {});
    EXPECT_EQ(home_.Run({}).exitCode, SyncExitNoDatabase);
    EXPECT_EQ(Tree(home_.Path()).filter(u"run"_s), QStringList());
}

struct UnusableRuntimeFolder
{
    const char* name;
    // Below the temporary folder, for a home too deep for its own run/; else below XDG_RUNTIME_DIR,
    // on a read-only file system.
    bool belowTheTemporaryFolder;
    std::function<bool(const QString& folder)> spoil;
    QString reason;
};

void PrintTo(const UnusableRuntimeFolder& value, std::ostream* out)
{
    *out << value.name;
}

class TidewellUnusableRuntimeFolderTest : public TidewellRuntimeTest,
                                          public testing::WithParamInterface<UnusableRuntimeFolder>
{
};

// A runtime folder the program cannot use is named as such: the run ends with its own code, not
// as if another sync were running, the log says which folder and why, and nothing is made in or
// through it.
TEST_P(TidewellUnusableRuntimeFolderTest, EndsWithMinusThreeAndTheLogNamesTheFolder)
{
    if (std::string_view(GetParam().name) == "AnotherUsersFolder" && ::geteuid() != 0)
        GTEST_SKIP() << "only root can make a folder another user's";
    QString home = home_.Path();
    QString folder;
    QProcess process;
    if (GetParam().belowTheTemporaryFolder) {
        home = scratch_.path() + u'/' + QString(120, u'h') + u'/';
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        folder = scratch_.path() + u"/nuovault-"_s + QString::number(::getuid()) + u'/';
        ASSERT_TRUE(GetParam().spoil(folder));
        SetVariable("XDG_RUNTIME_DIR", {});
        SetVariable("TMPDIR", QFile::encodeName(scratch_.path()));
        SetVariable("NUOVAULT_HOME", QFile::encodeName(home));
        TidewellHome::Start(process, { u"/DatabasePath="_s + home + u"Data/demo/"_s });
    } else {
        const QString runtime = scratch_.path() + u"/runtime"_s;
        ASSERT_TRUE(QDir().mkpath(runtime));
        SetVariable("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        QProcess probe;
        StartWithReadOnlyFolder(probe, runtime, u"true"_s, {});
        const TidewellResult probed = TidewellHome::Finish(probe, 60000);
        if (probed.exitCode != 0)
            GTEST_SKIP() << "no read-only mount can be made here: " << probed.errorOutput.toStdString();
        folder = runtime + u"/nuovault-"_s;
        StartWithReadOnlyFolder(process, runtime, TidewellHome::ProgramPath(), { u"/DatabasePath="_s + home });
    }
    const TidewellResult result = TidewellHome::Finish(process, 60000);
    EXPECT_EQ(result.exitCode, SyncExitRuntimeFolderUnusable) << result.errorOutput.toStdString();
    const QString log = QStringDecoder(QStringDecoder::Utf16LE).decode(FileBytes(home + u"NuoVault_log.txt"_s));
    const QRegularExpression line(
        u"Failed to create the named mutex Tidewell: the runtime folder (.*) cannot be used: (.*)\r\n"_s);
    const QRegularExpressionMatch said = line.match(log);
    ASSERT_TRUE(said.hasMatch()) << log.toStdString();
    EXPECT_TRUE(said.captured(1).startsWith(folder)) << said.captured(1).toStdString();
    EXPECT_EQ(said.captured(2), GetParam().reason);
    EXPECT_TRUE(QDir(scratch_.path() + u"/bait"_s).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Causes, TidewellUnusableRuntimeFolderTest,
    testing::Values(UnusableRuntimeFolder { "ALink", true,
                        [](const QString& folder) {
                            const QString bait = QFileInfo(QDir::cleanPath(folder)).path() + u"/bait"_s;
                            return QDir().mkpath(bait) && QFile::link(bait, QDir::cleanPath(folder));
                        },
                        u"it is a symbolic link"_s },
        UnusableRuntimeFolder { "AFile", true,
            [](const QString& folder) { return QFile(QDir::cleanPath(folder)).open(QIODevice::WriteOnly); },
            u"it is not a folder"_s },
        UnusableRuntimeFolder { "AnotherUsersFolder", true,
            [](const QString& folder) {
                return QDir().mkdir(folder)
                    && ::chown(QFile::encodeName(folder).constData(), ::getuid() + 1, ::getgid()) == 0;
            },
            u"it belongs to another user (user id %1)"_s.arg(::getuid() + 1) },
        UnusableRuntimeFolder { "OnAReadOnlyFileSystem", false, {}, ErrorNumberText(EROFS) }),
    [](const testing::TestParamInfo<UnusableRuntimeFolder>& info) { return std::string(info.param.name); });

struct RefusedHome
{
    const char* name;
    const char* refused; // below the home
    std::function<bool(const QString& home)> spoil;
    QString reason;
};

void PrintTo(const RefusedHome& value, std::ostream* out)
{
    *out << value.name;
}

class TidewellRefusedHomeTest : public TidewellStartupTest, public testing::WithParamInterface<RefusedHome>
{
};

// A home, or its Data/ folder, that another user could have put in place or could change is
// refused by name before anything is read or written there: no flag, no log line, no database.
TEST_P(TidewellRefusedHomeTest, EndsWithMinusTwoSayingWhichFolderAndWhyAndTouchesNothing)
{
    if (std::string_view(GetParam().name) == "HomeOfAnotherUser" && ::geteuid() != 0)
        GTEST_SKIP() << "only root can make a folder another user's";
    CreateAccount();
    SetFlags(true, true);
    ASSERT_TRUE(GetParam().spoil(home_.Path()));
    const TidewellResult result = home_.Run({ u"/DatabasePath="_s + folder_ });
    EXPECT_EQ(result.exitCode, SyncExitNoDatabase);
    // Only the mode is for the person to mend in place: the refusal gives the command.
    const QString folder = home_.Path() + QString::fromLatin1(GetParam().refused);
    const QString fix = GetParam().reason.contains(u"can write to it"_s)
        ? u"To make it yours alone, run: chmod go-w '%1'; or set NUOVAULT_HOME to a folder that is yours alone."_s.arg(
              QDir::cleanPath(folder))
        : u"Set NUOVAULT_HOME to a folder that is yours alone, or put one in its place."_s;
    const QString reason = GetParam().reason.contains(u"%1"_s) ? GetParam().reason.arg(home_.Path()) : GetParam().reason;
    EXPECT_EQ(QString::fromLocal8Bit(result.errorOutput),
        u"Tidewell: the NuoVault folder %1 cannot be used: %2. %3\n"_s.arg(folder, reason, fix));
    ASSERT_TRUE(QFile::setPermissions(home_.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_EQ(::chown(QFile::encodeName(home_.Path()).constData(), ::getuid(), ::getgid()), 0);
    EXPECT_TRUE(Flag(u"Syncing"_s));
    EXPECT_TRUE(Flag(u"Canceled"_s));
    EXPECT_FALSE(QFileInfo::exists(home_.Path() + u"NuoVault_log.txt"_s));
    EXPECT_TRUE(details_.Messages().empty());
    EXPECT_TRUE(server_.Requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Homes, TidewellRefusedHomeTest,
    testing::Values(
        RefusedHome { "DataWritableByAll", "Data/",
            [](const QString& home) { return QFile::setPermissions(home + u"Data"_s, QFile::Permissions(0x7777)); },
            u"users other than its owner can write to it (mode 0777)"_s },
        RefusedHome { "DataALinkToAFolderWritableByAll", "Data/",
            [](const QString& home) {
                return QFile::rename(home + u"Data"_s, home + u"real"_s)
                    && QFile::setPermissions(home + u"real"_s, QFile::Permissions(0x7777))
                    && QFile::link(home + u"real"_s, home + u"Data"_s);
            },
            u"it is a symbolic link to %1real, which cannot be used: users other than its owner can write to it (mode 0777)"_s },
        RefusedHome { "HomeWritableByItsGroup", "",
            [](const QString& home) { return QFile::setPermissions(home, QFile::Permissions(0x7770)); },
            u"users other than its owner can write to it (mode 0770)"_s },
        RefusedHome { "HomeOfAnotherUser", "",
            [](const QString& home) {
                return ::chown(QFile::encodeName(home).constData(), ::getuid() + 1, ::getgid()) == 0;
            },
            u"it belongs to another user (user id %1)"_s.arg(::getuid() + 1) }),
    [](const testing::TestParamInfo<RefusedHome>& info) { return std::string(info.param.name); });

// Data/ and the account folder, moved elsewhere and linked back as a person would, are used as
// before; an account folder that leads to a folder others can write to is not, and the log says why.
TEST_F(TidewellStartupTest, LinkedFoldersAreUsedWhenWhereTheyLeadIsTheUsersAlone)
{
    CreateAccount();
    const QTemporaryDir disk;
    const QString data = home_.Path() + u"Data"_s, account = QDir::cleanPath(folder_);
    const QString accountName = QFileInfo(account).fileName();
    ASSERT_TRUE(QFile::rename(data, disk.path() + u"/Data"_s) && QFile::link(disk.path() + u"/Data"_s, data));
    const QString movedAccount = disk.path() + u"/Data/"_s + accountName;
    ASSERT_TRUE(QFile::rename(movedAccount, disk.path() + u"/account"_s)
        && QFile::link(u"../account"_s, movedAccount));
    EXPECT_EQ(RunSync(), SyncExitSuccess);
    EXPECT_TRUE(Methods(server_.Requests()).contains(u"attachment.getList"_s));

    ASSERT_TRUE(QFile::setPermissions(disk.path() + u"/account"_s, QFile::Permissions(0x7777)));
    const qsizetype requests = server_.Requests().size();
    EXPECT_EQ(RunSync(), SyncExitNoDatabase);
    EXPECT_EQ(server_.Requests().size(), requests);
    EXPECT_TRUE(home_.LogMessages().contains(
        u"Sync not started: the account folder %1 cannot be used: it is a symbolic link to %2/account, which cannot be "
        u"used: users other than its owner can write to it (mode 0777). To make it yours alone, run: chmod go-w '%3'; "
        u"or set NUOVAULT_HOME to a folder that is yours alone."_s.arg(folder_, disk.path(), account)))
        << home_.LogMessages().join(u"\n"_s).toStdString();
}

} // namespace
