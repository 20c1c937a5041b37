#include "explorer/core/CommandLine.h"
#include "explorer/core/ExplorerInstance.h"
#include "platform/tests/ReceiverThread.h"

#include <QMutex>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A running explorer's main window as a second start sees it: for every message it notes what
// "CommandLine" held while it handled it.
class RunningExplorer final
{
public:
    QStringList Seen() const
    {
        QMutexLocker lock(&mutex_);
        return seen_;
    }

private:
    mutable QMutex mutex_;
    QStringList seen_;
    ReceiverThread window_ { [this](const WindowMessage& message) {
                                QMutexLocker lock(&mutex_);
                                seen_.append(message.name + u':' + LoadCommandLine());
                                return 0;
                            },
        kMainWindowTitle.toString() };
};

TEST(ExplorerInstance, WithoutARunningExplorerThereIsNoHandOver)
{
    EXPECT_FALSE(HandOverToRunningExplorer(u"/ReminderDocumentGUID=a"_s));
    EXPECT_TRUE(LoadCommandLine().isEmpty());
}

TEST(ExplorerInstance, TheCommandLineIsReadDuringTheMessageAndGoneAfterIt)
{
    RunningExplorer running;
    ASSERT_TRUE(HandOverToRunningExplorer(u"/ReminderDocumentGUID=a"_s));
    EXPECT_EQ(running.Seen(),
        QStringList({ u"NuoPadExplorerWM_ProcessCommandLine:/ReminderDocumentGUID=a"_s, u"RestoreWindow:"_s }));
    EXPECT_TRUE(LoadCommandLine().isEmpty());
}

TEST(ExplorerInstance, AnEmptyCommandLineOnlyRestoresTheRunningWindow)
{
    RunningExplorer running;
    ASSERT_TRUE(HandOverToRunningExplorer(u""_s));
    EXPECT_EQ(running.Seen(), QStringList({ u"RestoreWindow:"_s }));
}

} // namespace
