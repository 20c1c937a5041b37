#pragma once

#include <array>
#include <csignal>

// The signals by which a session, a terminal or a service manager ends a program (SIGTERM, SIGHUP,
// SIGINT) given to one handler while the object lives; their former handling comes back when it
// goes. The handler must be async-signal-safe.
class TerminationHandlers final
{
public:
    explicit TerminationHandlers(void (*handler)(int));
    ~TerminationHandlers();
    TerminationHandlers(const TerminationHandlers&) = delete;
    TerminationHandlers& operator=(const TerminationHandlers&) = delete;

private:
    static constexpr std::array kSignals = { SIGTERM, SIGHUP, SIGINT };
    std::array<struct sigaction, kSignals.size()> former_ {};
};
