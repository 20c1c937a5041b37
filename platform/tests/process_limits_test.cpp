#include "platform/Process.h"
#include "platform/ProcessLimits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

template <typename Condition> bool WaitFor(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30000)
        QThread::msleep(5);
    return condition();
}

int WaitForExitCode(ChildProcess& process)
{
    int code = ChildProcess::kStillActive;
    (void)WaitFor([&] { return (code = process.GetExitCode()) != ChildProcess::kStillActive; });
    return code;
}

// The soft and hard values of a limit, as /proc/<pid>/limits shows them.
QByteArray LimitLine(pid_t pid, const QByteArray& name)
{
    QFile limits(u"/proc/%1/limits"_s.arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : limits.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).simplified();
    }
    return {};
}

// A Python process that, once the file "go" appears in its folder, takes 48 MiB of memory of its
// own (private) or shared with others, touches every page of it, says so with the file "taken"
// and waits; it ends with 3 when the memory is refused.
std::unique_ptr<ChildProcess> StartTaker(const QTemporaryDir& folder, bool shared)
{
    return ChildProcess::Start(QStringLiteral(NUO_PYTHON),
        { u"-c"_s,
            u"import mmap, os, sys, time\n"
            "open('ready', 'w').close()\n"
            "while not os.path.exists('go'): time.sleep(0.005)\n"
            "kind = mmap.MAP_SHARED if sys.argv[1] == 'shared' else mmap.MAP_PRIVATE\n"
            "try:\n"
            "    block = mmap.mmap(-1, 48 << 20, flags=kind)\n"
            "except OSError:\n"
            "    sys.exit(3)\n"
            "for at in range(0, len(block), 4096): block[at] = 1\n"
            "open('taken', 'w').close()\n"
            "time.sleep(30)\n"_s,
            shared ? u"shared"_s : u"private"_s },
        folder.path());
}

TEST(ProcessLimits, AProcessTakesNoMoreMemoryOfItsOwnThanItsBoundAllowsAndLeavesNoCore)
{
    struct Case
    {
        const char* what;
        qint64 bound;
        bool shared;
        bool taken;
        QTemporaryDir folder = {};
        std::unique_ptr<ChildProcess> process = {};
    } cases[] = {
        { "private memory within the bound", 256 * kMiB, false, true },
        { "private memory past the bound", 32 * kMiB, false, false },
        // Shared memory is the process's only once it touches it, which the resident size shows.
        { "shared memory past the bound", 32 * kMiB, true, true },
    };
    // The interpreters start side by side.
    for (Case& c : cases)
        c.process = StartTaker(c.folder, c.shared);
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.process);
        ASSERT_TRUE(WaitFor([&] { return QFile::exists(c.folder.filePath(u"ready"_s)); }));
        const pid_t pid = c.process->Id();
        ASSERT_TRUE(LimitProcessMemoryGrowth(pid, c.bound));
        // Above what it had already, soft and hard.
        const QList<QByteArray> data = LimitLine(pid, "Max data size").split(' ');
        ASSERT_EQ(data.size(), 3);
        EXPECT_GT(data[0].toLongLong(), c.bound);
        EXPECT_LT(data[0].toLongLong(), c.bound + 64 * kMiB);
        EXPECT_EQ(data[1], data[0]);
        EXPECT_EQ(LimitLine(pid, "Max core file size"), "0 0 bytes");
        const qint64 before = GetProcessResidentBytes(pid);
        EXPECT_GT(before, 0);
        ASSERT_TRUE(QFile(c.folder.filePath(u"go"_s)).open(QIODevice::WriteOnly));
        if (!c.taken) {
            EXPECT_EQ(WaitForExitCode(*c.process), 3);
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return QFile::exists(c.folder.filePath(u"taken"_s)); }));
        EXPECT_GE(GetProcessResidentBytes(pid), before + 48 * kMiB);
        EXPECT_TRUE(EndProcess(pid));
        EXPECT_EQ(WaitForExitCode(*c.process), 128 + SIGKILL);
        EXPECT_EQ(GetProcessResidentBytes(pid), -1);
    }
}

TEST(ProcessLimits, ProcessesThatAreGoneOrNotOursAreLeftAlone)
{
    for (const pid_t pid : { pid_t(0), pid_t(-1) }) {
        EXPECT_FALSE(LimitProcessMemoryGrowth(pid, kMiB));
        EXPECT_EQ(GetProcessResidentBytes(pid), -1);
        EXPECT_FALSE(EndProcess(pid));
    }
}

} // namespace
