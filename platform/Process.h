#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;

// A program started directly from an argument vector, never through a shell, so no argument can
// change what is run. It inherits the standard streams and no other descriptor of its starter.
// Its exit code is read back as the programs expect it.
class ChildProcess final
{
public:
    // What GetExitCode answers while the process runs; no exit status can take this value.
    static constexpr int kStillActive = 259;

    // Null when the program could not be started. An empty folder keeps the caller's working folder.
    static std::unique_ptr<ChildProcess> Start(
        const QString& program, const QStringList& arguments, const QString& folder = {});
    // A process still running goes on running; it is reaped in the background when it ends.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Id() const { return pid_; }
    // kStillActive while it runs, then its exit status read as a signed 8-bit number (an exit with
    // -10 reads -10), or 128 + the signal number when a signal ended it.
    int GetExitCode();

private:
    friend class ProcessExitNotifier;

    explicit ChildProcess(pid_t pid)
        : pid_(pid)
    { }

    pid_t pid_ = -1;
    bool ended_ = false;
    int exitCode_ = kStillActive;
};

// Tells the event loop of the thread that makes it when a process has ended, without polling and
// without reaping it: GetExitCode then reads the code. The callback comes once, on that loop. A
// process whose exit code has been read already is not watched.
//
// The kernel's process descriptor tells of the end. Where there is none (an older kernel, or a
// container whose filter refuses the call), a thread of its own waits for the end, leaving the
// process to be reaped, and wakes the loop.
class ProcessExitNotifier final
{
public:
    ProcessExitNotifier(const ChildProcess& process, std::function<void()> onExit);
    ~ProcessExitNotifier();
    ProcessExitNotifier(const ProcessExitNotifier&) = delete;
    ProcessExitNotifier& operator=(const ProcessExitNotifier&) = delete;

    // False when the process cannot be watched; the callback never comes then.
    bool IsWatching() const { return notifier_ != nullptr; }

    // Tests take the road of systems without process descriptors.
    static void SetProcessDescriptorsRefused(bool refused);

private:
    // The descriptor that turns readable when the process ends, and stays so.
    int endFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};
