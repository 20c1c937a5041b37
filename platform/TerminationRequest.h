#pragma once

#include "platform/TerminationHandlers.h"

// The signals by which a session, a terminal or a service manager ends a program (SIGTERM, SIGHUP,
// SIGINT), taken as a request to stop for a program whose one thread works through a task rather
// than waiting on an event loop (TerminationSignals.h serves those): the handler only notes the
// signal, and the program asks at the points where it can stop. One object at a time; the
// signals' former handling comes back when it goes.
class TerminationRequest final
{
public:
    TerminationRequest();

    // The signal that asked the program to stop, or 0 while none did. Safe on any thread.
    static int Signal();

private:
    TerminationHandlers handlers_;
};
