/*
 * Starts Python programs through ChildProcess and checks what the rest of the programs rely on.
 * Arguments must reach the program unchanged and without a shell, the working folder must be set,
 * and only the standard streams may be inherited. Exit codes must read back the same before and
 * after the process is reaped, and a dropped handle must leave no zombie. ProcessExitNotifier is
 * run both with and without process descriptors, as chosen by SetProcessDescriptorsRefused, and
 * must call back once on the event loop. Child programs wait for a release file in a temporary
 * folder, which lets the test decide when each one ends.
 */
#include "platform/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The interpreter's path is fixed when the tests are built.
const QString kPython = QStringLiteral(NUO_PYTHON);

// Polls as the explorer does while it waits for the sync program.
int WaitForExitCode(ChildProcess& process)
{
    // Polls every millisecond for up to 30 seconds. If the program has not ended by then,
    // kStillActive is returned and the caller's comparison fails.
    QElapsedTimer timer;
    timer.start();
    int code = process.GetExitCode();
    while (code == ChildProcess::kStillActive && timer.elapsed() < 30000) {
        QThread::msleep(1);
        code = process.GetExitCode();
    }
    return code;
}

struct ExitCase
{
    const char* statement;
    int expected;
};

class ChildExitCodeTest : public testing::TestWithParam<ExitCase>
{
};

TEST_P(ChildExitCodeTest, ReadsBackAsTheProgramsExpect)
{
    // The statement is passed to python -c, so each case is a one-line program.
    auto process = ChildProcess::Start(kPython, { u"-c"_s, QString::fromLatin1(GetParam().statement) });
    ASSERT_TRUE(process);
    EXPECT_EQ(WaitForExitCode(*process), GetParam().expected);
    // The code stays readable after the process was reaped.
    EXPECT_EQ(process->GetExitCode(), GetParam().expected);
}

// Exits of -10 and -1 must read back as -10 and -1, and death by SIGKILL as 128 + 9 = 137.
INSTANTIATE_TEST_SUITE_P(Codes, ChildExitCodeTest,
    testing::Values(ExitCase { "import sys; sys.exit(0)", 0 }, ExitCase { "import sys; sys.exit(-10)", -10 },
        ExitCase { "import sys; sys.exit(-1)", -1 }, ExitCase { "import sys; sys.exit(127)", 127 },
        ExitCase { "import os, signal; os.kill(os.getpid(), signal.SIGKILL)", 128 + SIGKILL }));

TEST(ChildProcess, ArgumentsArriveAsGivenWithoutAShell)
{
    QTemporaryDir folder;
    // The arguments hold a path with a space, quotes, shell substitution and a glob, an empty
    // string and non-ASCII text. The child writes its arguments and working folder to out.json in
    // that folder.
    const QStringList arguments { u"/DatabasePath=/home/u/Data/a b/"_s, u"\"quoted\" 'single'"_s,
        u"$(touch x); `y` *"_s, u""_s, u"Grüße"_s };
    auto process = ChildProcess::Start(kPython,
        QStringList { u"-c"_s,
            u"import json, os, sys; json.dump({'argv': sys.argv[1:], 'cwd': os.getcwd()}, open('out.json', 'w'))"_s }
            + arguments,
        folder.path());
    ASSERT_TRUE(process);
    ASSERT_EQ(WaitForExitCode(*process), 0);
    QFile output(folder.filePath(u"out.json"_s));
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    const QJsonObject result = QJsonDocument::fromJson(output.readAll()).object();
    EXPECT_EQ(result.value(u"argv"_s).toVariant().toStringList(), arguments);
    // canonicalPath is compared on both sides, since the temporary path may pass through links.
    EXPECT_EQ(QDir(result.value(u"cwd"_s).toString()).canonicalPath(), QDir(folder.path()).canonicalPath());
    // No file x shows that the $(touch x) argument was never run by a shell.
    EXPECT_FALSE(QFile::exists(folder.filePath(u"x"_s)));
}

TEST(ChildProcess, NothingStartedGivesNull)
{
    // Start gives null both for a program that does not exist and for a working folder that does
    // not exist.
    EXPECT_FALSE(ChildProcess::Start(u"/nonexistent/program"_s, {}));
    EXPECT_FALSE(ChildProcess::Start(kPython, {}, u"/nonexistent/folder"_s));
}

TEST(ChildProcess, InheritsTheStandardStreamsAndNoOtherDescriptor)
{
    // Opened as a library might, without close-on-exec.
    const int inheritable = ::open("/dev/null", O_RDONLY);
    // Descriptors 0 to 2 are the standard streams, so the test descriptor must lie beyond them.
    // The child exits 0 when fstat on that number fails and 3 when the descriptor is still open.
    ASSERT_GE(inheritable, 3);
    auto process = ChildProcess::Start(kPython,
        { u"-c"_s,
            u"import os, sys\n"
            "for fd in (0, 1, 2): os.fstat(fd)\n"
            "try:\n    os.fstat(int(sys.argv[1]))\nexcept OSError:\n    sys.exit(0)\nsys.exit(3)"_s,
            QString::number(inheritable) });
    ::close(inheritable);
    ASSERT_TRUE(process);
    EXPECT_EQ(WaitForExitCode(*process), 0);
}

// A program that runs until it is released, then exits with its code; released at the latest when
// the test ends, so a failed test leaves nothing running.
class HeldProgram final
{
public:
    // folder_ is declared before process_ and so is made first, which ReleasePath needs here. The
    // child polls for argv[1] and then exits with code.
    explicit HeldProgram(int code)
        : process_(ChildProcess::Start(kPython,
            { u"-c"_s,
                u"import os, sys, time\nwhile not os.path.exists(sys.argv[1]): time.sleep(0.005)\nsys.exit(%1)"_s.arg(
                    code),
                ReleasePath() }))
    { }
    // Creating the release file lets the child end before the handle and folder are destroyed.
    ~HeldProgram() { Release(); }
    HeldProgram(const HeldProgram&) = delete;
    HeldProgram& operator=(const HeldProgram&) = delete;

    // Null when it did not start.
    ChildProcess* operator->() const { return process_.get(); }
    ChildProcess& operator*() const { return *process_; }
    explicit operator bool() const { return process_ != nullptr; }

    // Creating the empty file is all that releasing takes; it can be done any number of times.
    void Release() const { QFile(ReleasePath()).open(QIODevice::WriteOnly); }

private:
    QString ReleasePath() const { return folder_.filePath(u"release"_s); }

    QTemporaryDir folder_;
    std::unique_ptr<ChildProcess> process_;
};

// Both roads to the end of a process: the kernel's process descriptor, and where the system gives
// none, the waiting thread.
class ProcessExitNotifierTest : public testing::TestWithParam<bool>
{
protected:
    // true refuses process descriptors so the waiting thread is used. The destructor turns refusal
    // off again, so later tests use the default.
    ProcessExitNotifierTest() { ProcessExitNotifier::SetProcessDescriptorsRefused(GetParam()); }
    ~ProcessExitNotifierTest() override { ProcessExitNotifier::SetProcessDescriptorsRefused(false); }
};

TEST_P(ProcessExitNotifierTest, CallsBackOnTheEventLoopOnceTheProcessEnds)
{
    const HeldProgram process(5);
    ASSERT_TRUE(process);
    QEventLoop loop;
    int calls = 0;
    const ProcessExitNotifier notifier(*process, [&] {
        ++calls;
        loop.exit(0);
    });
    ASSERT_TRUE(notifier.IsWatching());
    // The release comes from the event loop after 50 ms. A 30-second timer ends the loop with 1 if
    // no callback arrives.
    QTimer::singleShot(50, [&] { process.Release(); });
    QTimer::singleShot(30000, [&] { loop.exit(1); });
    EXPECT_EQ(process->GetExitCode(), ChildProcess::kStillActive);
    ASSERT_EQ(loop.exec(), 0) << "no call within 30 s";
    EXPECT_EQ(process->GetExitCode(), 5) << "the notifier leaves the exit code to be read";
    // Pending events are run so that a second callback, if queued, would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);

    // Reaped already: its id may be another process's by now.
    const ProcessExitNotifier late(*process, [] {});
    EXPECT_FALSE(late.IsWatching());
}

// The notifier is destroyed while the program is still held, so no callback may arrive and the
// exit code must still be readable.
TEST_P(ProcessExitNotifierTest, ANotifierGoneBeforeTheEndCallsNothingAndLeavesTheCode)
{
    const HeldProgram process(6);
    ASSERT_TRUE(process);
    bool called = false;
    {
        const ProcessExitNotifier notifier(*process, [&called] { called = true; });
        ASSERT_TRUE(notifier.IsWatching());
    }
    process.Release();
    EXPECT_EQ(WaitForExitCode(*process), 6);
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// The parameter names each instance, so the two roads show separately in results.
INSTANTIATE_TEST_SUITE_P(Roads, ProcessExitNotifierTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& road) { return road.param ? "WaitingThread" : "ProcessDescriptor"; });

TEST(ChildProcess, StillActiveWhileRunning)
{
    QTemporaryDir folder;
    const QString release = folder.filePath(u"release"_s);
    auto process = ChildProcess::Start(kPython,
        { u"-c"_s, u"import os, sys, time\nwhile not os.path.exists(sys.argv[1]): time.sleep(0.005)"_s, release });
    ASSERT_TRUE(process);
    EXPECT_EQ(process->GetExitCode(), ChildProcess::kStillActive);
    QFile(release).open(QIODevice::WriteOnly);
    EXPECT_EQ(WaitForExitCode(*process), 0);
}

TEST(ChildProcess, DroppedHandleLeavesNoZombie)
{
    QTemporaryDir folder;
    const QString release = folder.filePath(u"release"_s);
    auto process = ChildProcess::Start(kPython,
        { u"-c"_s, u"import os, sys, time\nwhile not os.path.exists(sys.argv[1]): time.sleep(0.005)"_s, release });
    ASSERT_TRUE(process);
    const QString status = u"/proc/%1/stat"_s.arg(process->Id());
    // The handle is dropped while the program still runs, and the program is released only
    // afterwards.
    process.reset();
    ASSERT_TRUE(QFile::exists(status));
    QFile(release).open(QIODevice::WriteOnly);
    // A zombie keeps its /proc entry until it is reaped.
    for (int i = 0; i < 3000 && QFile::exists(status); ++i)
        QThread::msleep(10);
    // The wait allows up to 3000 × 10 ms = 30 s for the process to be reaped without the handle.
    EXPECT_FALSE(QFile::exists(status));
}

} // namespace
