/*
 * Points SIGTERM, SIGHUP and SIGINT at one handler, with SA_RESTART and nothing extra blocked,
 * keeping each former action for the destructor to put back.
 */
#include "platform/TerminationHandlers.h"

TerminationHandlers::TerminationHandlers(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &former_[i]);
}

TerminationHandlers::~TerminationHandlers()
{
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &former_[i], nullptr);
}
