#include "common/Registry.h"
#include "explorer/core/CommandLine.h"
#include "explorer/core/ExplorerInstance.h"
#include "explorer/views/tests/TestKnowledgeBase.h"
#include "platform/AppPaths.h"
#include "platform/WindowChannel.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kProgram = QStringLiteral(NUO_BINARY_DIR "/bin/Quillmere");

// A running explorer on the test's home, found by its window's title as a second start finds it.
class RunningExplorer : public testing::Test
{
protected:
    void SetUp() override
    {
        first_.setProcessChannelMode(QProcess::ForwardedChannels);
        // The reader's web engine will not start its sandbox as root, which is how CI runs.
        if (::geteuid() == 0) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(u"QTWEBENGINE_DISABLE_SANDBOX"_s, u"1"_s);
            first_.setProcessEnvironment(environment);
        }
        first_.start(kProgram, {});
        ASSERT_TRUE(first_.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (FindWindow(kMainWindowTitle.toString()) == 0 && waited.elapsed() < 30000)
            QThread::msleep(50);
        ASSERT_NE(FindWindow(kMainWindowTitle.toString()), 0u) << "the first explorer's window did not appear";
    }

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
        = base_.AddDocument(u"Dentist"_s, u"/My Events/"_s, QDateTime(QDate(2009, 3, 1), QTime(9, 0)));
    EXPECT_EQ(StartAgain({ u"/ReminderDocumentGUID="_s + event.guid }), 0);
    EXPECT_TRUE(LoadCommandLine().isEmpty());
    EXPECT_EQ(base_.Database().GetMeta(u"EventNotified"_s, event.guid), u"1"_s)
        << "the running explorer's reminder was shown for the handed-over GUID";
    EXPECT_EQ(first_.state(), QProcess::Running);
}

// Ended by the session or a terminal, the explorer closes its window as by its close button and
// leaves nothing behind in the runtime folder.
TEST_F(RunningExplorer, ATerminatedExplorerClosesItsWindowAndLeavesNoRuntimeFolder)
{
    // Once its window answers, the explorer runs its loop, and signals reach it there. A loaded
    // machine may take longer than one message's wait to get there.
    const WindowHandle window = FindWindow(kMainWindowTitle.toString());
    qint64 result = 0;
    QElapsedTimer waited;
    waited.start();
    bool answered = false;
    while (!answered && waited.elapsed() < 60000)
        answered = SendWindowMessage(window, RegisteredMessage(u"NuoPadSyncProgress"_s), result);
    ASSERT_TRUE(answered);
    first_.terminate();
    ASSERT_TRUE(first_.waitForFinished(30000));
    EXPECT_EQ(first_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first_.exitCode(), 2);
    EXPECT_EQ(FindWindow(kMainWindowTitle.toString()), 0u);
    EXPECT_TRUE(ExistingRuntimeFolder().isEmpty()) << ExistingRuntimeFolder().toStdString();
}

} // namespace
