#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

// A program started directly from an argument vector, never through a shell, so no argument can
// change what is run. Its exit code is read back as the programs expect it.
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
    explicit ChildProcess(pid_t pid)
        : pid_(pid)
    { }

    pid_t pid_ = -1;
    bool ended_ = false;
    int exitCode_ = kStillActive;
};
