#include "platform/Process.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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
    // The system call itself: Debian's C library declares its wrapper for C only.
    processFd_ = int(::syscall(SYS_pidfd_open, process.pid_, 0));
    if (processFd_ < 0)
        return;
    // A process descriptor turns readable when the process ends, and stays so.
    notifier_ = std::make_unique<QSocketNotifier>(processFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, onExit = std::move(onExit)] {
        notifier_->setEnabled(false);
        onExit();
    });
}

ProcessExitNotifier::~ProcessExitNotifier()
{
    notifier_.reset();
    if (processFd_ >= 0)
        ::close(processFd_);
}
