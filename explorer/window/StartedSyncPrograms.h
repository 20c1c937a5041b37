#pragma once

#include "common/Process.h"

#include <QObject>

#include <functional>
#include <list>

// The sync programs the main window started and has not seen end yet. Such a program sends its end
// message while it still runs, so only its end tells how the run went: while one of them runs,
// the window leaves the last line of the sync to its exit code.
class StartedSyncPrograms final
{
public:
    using EndHandler = std::function<void(int exitCode)>;

    StartedSyncPrograms();
    ~StartedSyncPrograms();
    StartedSyncPrograms(const StartedSyncPrograms&) = delete;
    StartedSyncPrograms& operator=(const StartedSyncPrograms&) = delete;

    // Keeps the program until it ends, then calls back once with its exit code, on this thread's
    // event loop. False when its end cannot be watched: the program then runs on by itself and
    // no call comes. Programs still running when this object goes run on; no call comes then.
    bool Watch(ProcessHandle program, EndHandler onEnd);
    bool IsAnyRunning() const { return !programs_.empty(); }

private:
    struct Program;

    void End(std::list<Program>::iterator program);

    std::list<Program> programs_;
    // Calls still queued when this object goes are dropped with it.
    QObject context_;
};
