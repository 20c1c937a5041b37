/*
 * Keeps the first termination signal in a lock-free atomic set by the handler.
 */
#include "platform/TerminationRequest.h"

#include <atomic>

namespace {

std::atomic<int> gSignal { 0 };
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void OnSignal(int signal)
{
    int none = 0;
    // Later signals leave the first one in place.
    gSignal.compare_exchange_strong(none, signal);
}

} // namespace

TerminationRequest::TerminationRequest()
    : handlers_(OnSignal)
{
}

int TerminationRequest::Signal()
{
    return gSignal.load();
}
