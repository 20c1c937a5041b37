#include "explorer/core/CommandLine.h"
#include "explorer/core/ExplorerInstance.h"
#include "platform/WindowChannel.h"

#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

#include <future>

using namespace Qt::StringLiterals;

namespace {

// A running explorer's main window as a second start sees it, on a thread of its own: it notes
// every message, and what "CommandLine" held while it handled each.
class RunningExplorer final : private QThread
{
public:
    RunningExplorer()
    {
        std::future<bool> ready = ready_.get_future();
        start();
        ready.get();
    }
    ~RunningExplorer() override
    {
        quit();
        wait();
    }

    QStringList Seen() const
    {
        QMutexLocker lock(&mutex_);
        return seen_;
    }

private:
    void run() override
    {
        MessageWindow window([this](const WindowMessage& message) {
            QMutexLocker lock(&mutex_);
            seen_.append(message.name + u':' + LoadCommandLine());
            return 0;
        });
        ready_.set_value(window.Create() && window.SetTitle(kMainWindowTitle.toString()));
        exec();
    }

    std::promise<bool> ready_;
    mutable QMutex mutex_;
    QStringList seen_;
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
