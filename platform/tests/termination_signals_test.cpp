/*
 * Checks that TerminationSignals turns SIGTERM, SIGHUP and SIGINT into an action run later on the
 * Qt event loop, and that the handling in place before the object existed comes back once it is
 * destroyed. Each case first sets the signal to be ignored, so a raise cannot end the test binary,
 * and the returned handling can then be recognised as SIG_IGN.
 */
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Waits on the event loop for up to 10 seconds in all, at most 100 ms per wait, and answers with
// done() once more at the end, so a condition met just as the deadline passes still counts.
bool RunEventsUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return done();
}

class TerminationSignalCases : public testing::TestWithParam<int>
{
};

// The signal does not end the program: the action runs on the event loop, and once the object has
// gone the signal is handled as it was before.
TEST_P(TerminationSignalCases, ReachTheEventLoopWhileTheObjectLives)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(GetParam(), &ignore, &before), 0);
    int taken = 0;
    {
        const TerminationSignals signals([&taken] { ++taken; });
        ASSERT_EQ(::raise(GetParam()), 0);
        EXPECT_EQ(taken, 0) << "nothing runs inside the signal handler";
        EXPECT_TRUE(RunEventsUntil([&taken] { return taken > 0; }));
        // A second raise must also reach the action, so the handler stays installed after the
        // first signal.
        ASSERT_EQ(::raise(GetParam()), 0);
        EXPECT_TRUE(RunEventsUntil([&taken] { return taken > 1; }));
    }
    struct sigaction after = {};
    ASSERT_EQ(::sigaction(GetParam(), &before, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    EXPECT_EQ(taken, 2);
}

// Runs the case once per signal; sigabbrev_np gives each instance the signal's abbreviation as its
// name, such as TERM.
INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalCases, testing::Values(SIGTERM, SIGHUP, SIGINT),
    [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

} // namespace
