#pragma once

#include "platform/TerminationHandlers.h"

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

// The signals by which a session, a terminal or a service manager ends a program (SIGTERM, SIGHUP,
// SIGINT), taken on the event loop while the object lives, so that the program ends by its own way
// out and takes away what it made (its window's socket, the runtime folder). The handler only
// writes to a pipe; the action runs on the event loop of the object's thread. One object at a
// time; the signals' former handling comes back when it goes.
class TerminationSignals final
{
public:
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void Take();

    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // Installed once the pipe the handler writes to is open; taken back before it closes.
    std::optional<TerminationHandlers> handlers_;
};
