#include "explorer/core/CommandLine.h"
#include "explorer/core/ExplorerInstance.h"
#include "platform/NamedMutex.h"
#include "platform/tests/ReceiverThread.h"

#include <QMutex>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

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

const QStringList kReminderHandedOver
    = { u"NuoPadExplorerWM_ProcessCommandLine:/ReminderDocumentGUID=a"_s, u"RestoreWindow:"_s };

TEST(ExplorerInstance, WithoutARunningExplorerThisStartIsTheExplorerAndHoldsItsLock)
{
    NamedMutex instance;
    EXPECT_FALSE(HandOverToRunningExplorer(u"/ReminderDocumentGUID=a"_s, instance));
    EXPECT_TRUE(instance.IsHeld());
    EXPECT_TRUE(LoadCommandLine().isEmpty());
    NamedMutex another;
    EXPECT_EQ(another.TryAcquire(kExplorerLockName.toString()), NamedMutex::Result::HeldElsewhere);
}

TEST(ExplorerInstance, TheCommandLineIsReadDuringTheMessageAndGoneAfterIt)
{
    RunningExplorer running;
    NamedMutex instance;
    ASSERT_TRUE(HandOverToRunningExplorer(u"/ReminderDocumentGUID=a"_s, instance));
    EXPECT_EQ(running.Seen(), kReminderHandedOver);
    EXPECT_TRUE(LoadCommandLine().isEmpty());
    EXPECT_FALSE(instance.IsHeld());
}

TEST(ExplorerInstance, AnEmptyCommandLineOnlyRestoresTheRunningWindow)
{
    RunningExplorer running;
    NamedMutex instance;
    ASSERT_TRUE(HandOverToRunningExplorer(u""_s, instance));
    EXPECT_EQ(running.Seen(), QStringList({ u"RestoreWindow:"_s }));
}

// Another start holds the lock but has no main window yet: it asks for the account, say. This
// start waits, then hands over to the window once there is one, or is the explorer itself once
// the other has ended without one. It never goes on beside it.
TEST(ExplorerInstance, WhileAnotherStartHasNoWindowYetThisStartWaitsForItsWindowOrItsEnd)
{
    for (const bool windowComes : { true, false }) {
        SCOPED_TRACE(windowComes ? "its window comes" : "it ends without one");
        auto first = std::make_unique<NamedMutex>();
        ASSERT_EQ(first->TryAcquire(kExplorerLockName.toString()), NamedMutex::Result::Acquired);
        NamedMutex second;
        std::future<bool> handedOver = std::async(
            std::launch::async, [&second] { return HandOverToRunningExplorer(u"/ReminderDocumentGUID=a"_s, second); });
        EXPECT_EQ(handedOver.wait_for(10 * kExplorerStartPoll), std::future_status::timeout) << "it waits";

        std::unique_ptr<RunningExplorer> running;
        if (windowComes)
            running = std::make_unique<RunningExplorer>();
        else
            first.reset();
        ASSERT_EQ(handedOver.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(handedOver.get(), windowComes);
        EXPECT_EQ(second.IsHeld(), !windowComes);
        if (running) {
            EXPECT_EQ(running->Seen(), kReminderHandedOver);
        }
        EXPECT_TRUE(LoadCommandLine().isEmpty());
    }
}

} // namespace
