/*
 * Tests the message pump and the child-process helpers. PumpMessages must deliver posted events
 * and zero-delay timers, yet swallow a posted Quit. ShellExecuteProcess must start a program whose
 * exit code can then be polled.
 */
#include "common/Process.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Counts the User events delivered to it and passes every other event type on to QObject.
class CountingObject final : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++count;
        return true;
    }

    int count = 0;
};

TEST(PumpMessages, HandlesPendingEventsAndDropsAQuitRequest)
{
    CountingObject target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    // The Quit sits between two User events, so a count of two proves the pump went past it.
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    PumpMessages();
    EXPECT_EQ(target.count, 2);
    EXPECT_TRUE(timerFired);

    // A quit that had been handled would make every later event loop end at once with -1.
    QEventLoop loop;
    QTimer::singleShot(20, [&] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
}

TEST(ShellExecuteProcess, StartsTheProgramAndReadsItsExitCode)
{
    // The script exits with -10, so the test sees that a negative exit code survives the round
    // trip.
    ProcessHandle process
        = ShellExecuteProcess(QStringLiteral(NUO_PYTHON), { u"-c"_s, u"import sys; sys.exit(-10)"_s });
    ASSERT_TRUE(process);
    int code = ChildProcess::kStillActive;
    // Pumps events and polls for up to 30000 rounds, each sleeping at least a millisecond, until
    // the code is no longer kStillActive.
    for (int i = 0; i < 30000 && code == ChildProcess::kStillActive; ++i) {
        PumpMessages();
        code = process->GetExitCode();
        QThread::msleep(1);
    }
    EXPECT_EQ(code, -10);
    // A path to no program gives an empty handle.
    EXPECT_FALSE(ShellExecuteProcess(u"/nonexistent/Tidewell"_s, {}));
}

} // namespace
