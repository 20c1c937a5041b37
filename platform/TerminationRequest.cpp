#include "platform/TerminationRequest.h"

#include <array>
#include <atomic>
#include <csignal>

namespace {

constexpr std::array kSignals = { SIGTERM, SIGHUP, SIGINT };

std::atomic<int> gSignal { 0 };
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
std::array<struct sigaction, kSignals.size()> gFormer;

void OnSignal(int signal)
{
    int none = 0;
    gSignal.compare_exchange_strong(none, signal);
}

} // namespace

TerminationRequest::TerminationRequest()
{
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &gFormer[i]);
}

TerminationRequest::~TerminationRequest()
{
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &gFormer[i], nullptr);
}

int TerminationRequest::Signal()
{
    return gSignal.load();
}
