#include "common/Registry.h"
#include "explorer/core/CommandLine.h"
#include "explorer/core/ExplorerInstance.h"
#include "explorer/reader/tests/ReaderTestFiles.h"
#include "explorer/views/tests/TestKnowledgeBase.h"
#include "platform/AppPaths.h"
#include "platform/WindowChannel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kProgram = QStringLiteral(NUO_BINARY_DIR "/bin/Quillmere");

// The environment the program is started in as the user would start it.
QProcessEnvironment ProgramEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The reader's web engine will not start its sandbox as root, which is how CI runs.
    if (::geteuid() == 0)
        environment.insert(u"QTWEBENGINE_DISABLE_SANDBOX"_s, u"1"_s);
    // Under AddressSanitizer: the web engine deletes some of its own objects through a pointer of
    // another size, as the test programs' own set-up says.
    environment.insert(u"ASAN_OPTIONS"_s,
        QStringList { environment.value(u"ASAN_OPTIONS"_s), u"new_delete_type_mismatch=0"_s }.join(u':'));
    return environment;
}

// Starts the program as the user would.
void Start(QProcess& explorer, const QStringList& arguments = {})
{
    explorer.setProcessChannelMode(QProcess::ForwardedChannels);
    explorer.setProcessEnvironment(ProgramEnvironment());
    explorer.start(kProgram, arguments);
}

// A start that is to end by itself at once, in the user's environment with one variable changed:
// its exit code, and what it said on standard error.
std::pair<int, QString> StartRefused(const QString& variable, const QString& value)
{
    QProcess explorer;
    QProcessEnvironment environment = ProgramEnvironment();
    environment.insert(variable, value);
    explorer.setProcessEnvironment(environment);
    explorer.start(kProgram, {});
    if (!explorer.waitForFinished(30000)) {
        explorer.kill();
        explorer.waitForFinished();
        return { -1000, u"(it went on)"_s };
    }
    return { qint8(explorer.exitCode()), QString::fromLocal8Bit(explorer.readAllStandardError()) };
}

// Waits until the program has its own way of ending on SIGTERM, as the explorer does from the
// moment it asks anything; before that the signal would end it by the system's default.
bool WaitUntilItTakesSigterm(const QProcess& explorer)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000 && explorer.state() == QProcess::Running) {
        QFile status(u"/proc/%1/status"_s.arg(explorer.processId()));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("SigCgt:") && (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1)
                    return true;
            }
        }
        QThread::msleep(50);
    }
    return false;
}

// Starts the explorer and waits until its window answers, so that it runs its loop, where signals
// reach it. A loaded machine may take longer than one message's wait to get there.
void StartExplorer(QProcess& explorer, const QStringList& arguments = {})
{
    Start(explorer, arguments);
    ASSERT_TRUE(explorer.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    WindowHandle window = 0;
    while ((window = FindWindow(kMainWindowTitle.toString())) == 0 && waited.elapsed() < 30000)
        QThread::msleep(50);
    ASSERT_NE(window, 0u) << "the explorer's window did not appear";
    qint64 result = 0;
    bool answered = false;
    while (!answered && waited.elapsed() < 60000)
        answered = SendWindowMessage(window, RegisteredMessage(u"NuoPadSyncProgress"_s), result);
    ASSERT_TRUE(answered);
}

// Ends the explorer as the session does; true when it ended the normal way with the code, 2 once
// its window closed.
bool Terminate(QProcess& explorer, int exitCode = 2)
{
    explorer.terminate();
    return explorer.waitForFinished(30000) && explorer.exitStatus() == QProcess::NormalExit
        && qint8(explorer.exitCode()) == exitCode;
}

// A running explorer on the test's home, found by its window's title as a second start finds it.
class RunningExplorer : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartExplorer(first_)); }

    void TearDown() override
    {
        first_.terminate();
        first_.waitForFinished();
    }

    // A second start of the program; its exit code.
    static int StartAgain(const QStringList& arguments)
    {
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(kProgram, arguments);
        if (!second.waitForFinished(20000) || second.exitStatus() != QProcess::NormalExit)
            return -1000;
        return second.exitCode();
    }

    TestKnowledgeBase base_;
    QProcess first_;
};

TEST_F(RunningExplorer, ASecondStartWithoutArgumentsEndsWithZeroAndWritesNoCommandLine)
{
    // A value the second start would overwrite or delete, had it written one.
    ASSERT_TRUE(SaveCommandLine(u"untouched"_s));
    EXPECT_EQ(StartAgain({}), 0);
    EXPECT_EQ(LoadCommandLine(), u"untouched"_s);
    EXPECT_EQ(first_.state(), QProcess::Running);
    DeleteCommandLine();
}

TEST_F(RunningExplorer, ASecondStartHandsTheReminderGuidToTheFirstAndTheValueIsGone)
{
    const DocumentRecord event
        = base_.AddDocument(u"Dentist"_s, u"/My Events/"_s, QDateTime(QDate(2009, 3, 1), QTime(9, 0)), "zip");
    WriteDataFile(base_.Database().GetDocumentFileName(event), { { u"index.html"_s, "<p>Dentist at ten</p>" } });
    EXPECT_EQ(StartAgain({ u"/ReminderDocumentGUID="_s + event.guid }), 0);
    EXPECT_TRUE(LoadCommandLine().isEmpty());
    EXPECT_EQ(first_.state(), QProcess::Running);
    EXPECT_TRUE(Terminate(first_));
    EXPECT_EQ(base_.Database().GetMeta(u"EventNotified"_s, event.guid), u"0"_s)
        << "the running explorer showed the reminder of the handed-over GUID, ended unanswered";
}

// A second start whose runtime folder cannot be used (here another's link in its place) can neither
// find the running explorer nor keep another out: it opens no second main window but names the
// folder and why, and ends.
TEST_F(RunningExplorer, ASecondStartWhoseRuntimeFolderCannotBeUsedSaysSoAndOpensNoWindow)
{
    const QTemporaryDir runtime;
    const QTemporaryDir bait;
    QString unusable;
    {
        // Where the second start looks for its runtime folder.
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        unusable = RuntimeFolder();
        RemoveRuntimeFolderIfEmpty();
        qputenv("XDG_RUNTIME_DIR", saved);
    }
    ASSERT_TRUE(unusable.startsWith(runtime.path()));
    ASSERT_TRUE(QFile::link(bait.path(), QDir::cleanPath(unusable)));

    const auto [exitCode, said] = StartRefused(u"XDG_RUNTIME_DIR"_s, runtime.path());
    EXPECT_EQ(exitCode, -1);
    EXPECT_TRUE(said.contains(u"the folder %1 cannot be used: it is a symbolic link"_s.arg(unusable)))
        << said.toStdString();
    EXPECT_TRUE(QDir(bait.path()).isEmpty());
    EXPECT_EQ(first_.state(), QProcess::Running);
}

// Ended by the session or a terminal, the explorer closes its window as by its close button and
// leaves nothing behind in the runtime folder.
TEST_F(RunningExplorer, ATerminatedExplorerClosesItsWindowAndLeavesNoRuntimeFolder)
{
    EXPECT_TRUE(Terminate(first_));
    EXPECT_EQ(FindWindow(kMainWindowTitle.toString()), 0u);
    EXPECT_TRUE(ExistingRuntimeFolder().isEmpty()) << ExistingRuntimeFolder().toStdString();
}

// A killed explorer cannot take its socket with it; the next explorer's start removes it, so the
// runtime folder goes with that explorer again.
TEST_F(RunningExplorer, TheNextStartRemovesTheSocketOfAKilledExplorer)
{
    first_.kill();
    ASSERT_TRUE(first_.waitForFinished(30000));
    const QString folder = ExistingRuntimeFolder();
    ASSERT_FALSE(folder.isEmpty()) << "the killed explorer's socket keeps its folder";
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(FindWindow(kMainWindowTitle.toString()), 0u);

    QProcess next;
    ASSERT_NO_FATAL_FAILURE(StartExplorer(next));
    for (const QString& entry : left) {
        if (entry.endsWith(u".sock"_s)) {
            EXPECT_FALSE(QFileInfo::exists(folder + entry)) << entry.toStdString();
        }
    }
    EXPECT_TRUE(Terminate(next));
    EXPECT_TRUE(ExistingRuntimeFolder().isEmpty())
        << QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).join(u' ').toStdString();
}

// However the reminder came, from the command line it started with or handed over by a second
// start, a terminated explorer with the Reminder dialog open closes its window as on Exit.
TEST(QuillmereEnd, ATerminatedExplorerShowingAReminderClosesItsWindow)
{
    for (const bool startedByIt : { true, false }) {
        SCOPED_TRACE(startedByIt ? "started with the reminder" : "handed the reminder");
        TestKnowledgeBase base;
        const DocumentRecord event
            = base.AddDocument(u"Dentist"_s, u"/My Events/"_s, QDateTime(QDate(2009, 3, 1), QTime(9, 0)), "zip");
        WriteDataFile(base.Database().GetDocumentFileName(event), { { u"index.html"_s, "<p>Dentist at ten</p>" } });
        const QStringList reminder = { u"/ReminderDocumentGUID="_s + event.guid };
        QProcess explorer;
        ASSERT_NO_FATAL_FAILURE(StartExplorer(explorer, startedByIt ? reminder : QStringList()));
        if (!startedByIt) {
            QProcess second;
            Start(second, reminder);
            ASSERT_TRUE(second.waitForFinished(30000));
            EXPECT_EQ(second.exitCode(), 0);
        }
        QThread::msleep(500);
        EXPECT_TRUE(Terminate(explorer));
        EXPECT_TRUE(ExistingRuntimeFolder().isEmpty()) << ExistingRuntimeFolder().toStdString();
        // Ended unanswered: the next start shows it again.
        EXPECT_EQ(base.Database().GetMeta(u"EventNotified"_s, event.guid), u"0"_s);
    }
}

// A second start while the first has no main window yet (it asks to create the account) opens
// none beside it: it waits. Once the first has ended without one, the second is the explorer.
TEST(QuillmereStart, ASecondStartWaitsForTheFirstThatHasNoWindowYetAndTakesOverWhenItEnds)
{
    QDir(GetAccountsFolder()).removeRecursively();
    QProcess first;
    Start(first);
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(WaitUntilItTakesSigterm(first)) << "the first start did not come to Create Account";
    // An account the second start would open at once, were it not waiting.
    const TestKnowledgeBase base;
    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        ASSERT_EQ(FindWindow(kMainWindowTitle.toString()), 0u) << "a second main window opened on the home";
        ASSERT_EQ(second.state(), QProcess::Running);
        QThread::msleep(100);
    }

    EXPECT_TRUE(Terminate(first, -1)) << "no account was created";
    waited.restart();
    while (FindWindow(kMainWindowTitle.toString()) == 0 && waited.elapsed() < 60000)
        QThread::msleep(50);
    EXPECT_NE(FindWindow(kMainWindowTitle.toString()), 0u) << "the second start went on as the explorer";
    EXPECT_TRUE(Terminate(second));
    EXPECT_TRUE(ExistingRuntimeFolder().isEmpty()) << ExistingRuntimeFolder().toStdString();
}

// A home, or its Data/ folder, that another user could have put in place or opened up is refused
// before anything in it is read or written: the start names the folder and why, and ends.
TEST(QuillmereStart, AHomeThatIsNotTheUsersAloneIsNamedAndNothingIsWrittenInIt)
{
    const struct
    {
        const char* name;
        const char* refused; // below the home
        std::function<bool(const QString& home)> spoil;
        QString reason;
    } cases[] = {
        { "Data writable by all", "Data/",
            [](const QString& home) {
                return QDir().mkdir(home + u"Data"_s)
                    && QFile::setPermissions(home + u"Data"_s, QFile::Permissions(0x7777));
            },
            u"users other than its owner can write to it (mode 0777)"_s },
        { "the home writable by its group", "",
            [](const QString& home) { return QFile::setPermissions(home, QFile::Permissions(0x7770)); },
            u"users other than its owner can write to it (mode 0770)"_s },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const QTemporaryDir scratch;
        const QString home = scratch.path() + u"/home/"_s;
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(item.spoil(home));
        const auto [exitCode, said] = StartRefused(u"NUOVAULT_HOME"_s, home);
        EXPECT_EQ(exitCode, -1);
        EXPECT_TRUE(said.contains(
            u"the folder %1%2 cannot be used: %3"_s.arg(home, QString::fromLatin1(item.refused), item.reason)))
            << said.toStdString();
        EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
            item.refused[0] ? QStringList { u"Data"_s } : QStringList());
    }
}

// Run as root with the reader's sandbox on, the engine would end the program without a word; the
// program says why and what to do, and ends.
TEST(QuillmereStart, AsRootWithTheReadersSandboxOnSaysWhyAndEnds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the engine refuses only root";
    const TestKnowledgeBase base;
    QProcess explorer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"QTWEBENGINE_DISABLE_SANDBOX"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    explorer.setProcessEnvironment(environment);
    explorer.start(kProgram, {});
    ASSERT_TRUE(explorer.waitForFinished(60000));
    EXPECT_EQ(explorer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(explorer.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(explorer.readAllStandardError());
    EXPECT_TRUE(said.contains(u"cannot start as root"_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"QTWEBENGINE_DISABLE_SANDBOX=1"_s)) << said.toStdString();
    EXPECT_TRUE(ExistingRuntimeFolder().isEmpty());
}

} // namespace

// A page can keep the engine's compositor, on a thread of the explorer's own, busy for minutes
// (here 50 nested layers with shadows), and the engine's teardown waits for it: ended meanwhile,
// the explorer closes its window as on Exit and is gone within seconds all the same.
TEST(QuillmereEnd, ATerminatedExplorerEndsPromptlyWhateverItsPageCosts)
{
    TestKnowledgeBase base;
    const DocumentRecord event
        = base.AddDocument(u"Shadows"_s, u"/My Events/"_s, QDateTime(QDate(2009, 3, 1), QTime(9, 0)), "zip");
    WriteDataFile(base.Database().GetDocumentFileName(event),
        { { u"index.html"_s,
            "<style>b{display:block;padding:4px;filter:drop-shadow(8px 8px 12px #000);will-change:transform}</style>"
                + QByteArray("<b>").repeated(50) + "shadows" } });
    QProcess explorer;
    // Its reminder is on screen once the window answers.
    ASSERT_NO_FATAL_FAILURE(StartExplorer(explorer, { u"/ReminderDocumentGUID="_s + event.guid }));
    QThread::msleep(3000);
    QElapsedTimer ending;
    ending.start();
    explorer.terminate();
    ASSERT_TRUE(explorer.waitForFinished(120000));
    // Ended at 60 to 80 s before; the bound the program keeps is 3 s after its window has closed.
    EXPECT_LT(ending.elapsed(), 20000);
    EXPECT_EQ(explorer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(qint8(explorer.exitCode()), 2);
    EXPECT_TRUE(ExistingRuntimeFolder().isEmpty()) << ExistingRuntimeFolder().toStdString();
    EXPECT_EQ(base.Database().GetMeta(u"EventNotified"_s, event.guid), u"0"_s) << "the reminder was on screen";
}
