#include "platform/Process.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return static_cast<qint8>(WEXITSTATUS(status));
    return 128 + WTERMSIG(status);
}

std::atomic<bool> descriptorsRefused = false;

// A descriptor that turns readable when the process ends; -1 when the system has none to give.
int OpenProcessDescriptor(pid_t pid)
{
    if (descriptorsRefused)
        return -1;
    // The system call itself: Debian's C library declares its wrapper for C only.
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

// The same from a thread that waits for the process to end and then makes an event descriptor
// readable; -1 when no thread can be started. The thread leaves the process to be reaped by its
// owner, and outlives the notifier when the process outlives it: it keeps a descriptor of its own.
// A thread, rather than a handler of SIGCHLD, so that no signal disposition of the whole program
// changes under the toolkit's and the web engine's own child processes.
int StartWaitingThread(pid_t pid)
{
    const int endFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (endFd < 0)
        return -1;
    const int threadFd = ::fcntl(endFd, F_DUPFD_CLOEXEC, 0);
    if (threadFd < 0) {
        ::close(endFd);
        return -1;
    }
    try {
        std::thread([pid, threadFd] {
            siginfo_t info = {};
            // ECHILD: reaped already by its owner, so it has ended too.
            while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) { }
            const quint64 one = 1;
            while (::write(threadFd, &one, sizeof(one)) < 0 && errno == EINTR) { }
            ::close(threadFd);
        }).detach();
    } catch (const std::system_error&) {
        ::close(threadFd);
        ::close(endFd);
        return -1;
    }
    return endFd;
}

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(
    const QString& program, const QStringList& arguments, const QString& folder)
{
    // The child changes folder before it runs the program, so a relative program path is settled here.
    const QByteArray path = QFile::encodeName(QFileInfo(program).absoluteFilePath());
    std::vector<QByteArray> encoded { path };
    for (const QString& argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return nullptr;
    const QByteArray encodedFolder = QFile::encodeName(folder);
    pid_t pid = -1;
    // Descriptors the starter opened without close-on-exec (a library's, a lock's) stay with it.
    int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (error == 0 && !folder.isEmpty())
        error = posix_spawn_file_actions_addchdir_np(&actions, encodedFolder.constData());
    if (error == 0)
        error = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return nullptr;
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

ChildProcess::~ChildProcess()
{
    if (ended_ || GetExitCode() != kStillActive)
        return;
    // Nobody waits for it any more, but it must not stay behind as a zombie when it ends.
    std::thread([pid = pid_] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
}

int ChildProcess::GetExitCode()
{
    if (ended_)
        return exitCode_;
    int status = 0;
    pid_t result = -1;
    do
        result = ::waitpid(pid_, &status, WNOHANG);
    while (result < 0 && errno == EINTR);
    if (result == 0)
        return kStillActive;
    ended_ = true;
    // Reaped elsewhere (no such child any more): the code is lost, which counts as a failure.
    exitCode_ = result == pid_ ? ExitCodeOf(status) : -1;
    return exitCode_;
}

ProcessExitNotifier::ProcessExitNotifier(const ChildProcess& process, std::function<void()> onExit)
{
    // Once reaped, the process id may name another process already.
    if (process.ended_)
        return;
    endFd_ = OpenProcessDescriptor(process.pid_);
    if (endFd_ < 0)
        endFd_ = StartWaitingThread(process.pid_);
    if (endFd_ < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(endFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, onExit = std::move(onExit)] {
        notifier_->setEnabled(false);
        onExit();
    });
}

ProcessExitNotifier::~ProcessExitNotifier()
{
    notifier_.reset();
    if (endFd_ >= 0)
        ::close(endFd_);
}

void ProcessExitNotifier::SetProcessDescriptorsRefused(bool refused)
{
    descriptorsRefused = refused;
}
