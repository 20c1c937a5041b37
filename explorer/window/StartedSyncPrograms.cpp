#include "explorer/window/StartedSyncPrograms.h"

#include <memory>

struct StartedSyncPrograms::Program
{
    ProcessHandle process;
    EndHandler onEnd;
    // Declared last, so it goes before the process it watches.
    std::unique_ptr<ProcessExitNotifier> exited;
};

StartedSyncPrograms::StartedSyncPrograms() = default;
StartedSyncPrograms::~StartedSyncPrograms() = default;

bool StartedSyncPrograms::Watch(ProcessHandle program, EndHandler onEnd)
{
    const auto added = programs_.insert(programs_.end(), Program { std::move(program), std::move(onEnd), nullptr });
    // The notifier is still telling of the end when it calls: it is let go only after that.
    added->exited = std::make_unique<ProcessExitNotifier>(*added->process, [this, added] {
        QMetaObject::invokeMethod(
            &context_, [this, added] { End(added); }, Qt::QueuedConnection);
    });
    if (added->exited->IsWatching())
        return true;
    programs_.erase(added);
    return false;
}

void StartedSyncPrograms::End(std::list<Program>::iterator program)
{
    const int exitCode = program->process->GetExitCode();
    const EndHandler onEnd = std::move(program->onEnd);
    programs_.erase(program);
    onEnd(exitCode);
}
