/*
 * Runs knowledge-base calls on extra connections, each a sibling of the run's server that reports
 * to its own Transfer, on a thread pool of the same size. Start takes the first idle, open
 * connection and wraps the call in a packaged_task whose valid future marks the connection busy.
 * Wait polls that future every 50 ms, passes the byte counts on, and turns a cancel from the
 * events into Cancel. StopAll sets a stop reason on each busy Transfer, then waits for every call
 * and clears all futures, so each connection is idle again.
 */
#include "sync/BackgroundFetch.h"

#include "common/DiskProblem.h"
#include "sync/KbServer.h"
#include "sync/SyncEvents.h"

#include <algorithm>
#include <chrono>

namespace {

// How often a wait looks at the cancel flag and passes the byte counts on.
constexpr std::chrono::milliseconds kWaitSlice { 50 };

} // namespace

void BackgroundFetch::Transfer::Reset()
{
    // Called before each call, so the counts and stop reason of the previous one do not carry
    // over.
    done_ = 0;
    total_ = 0;
    stop_ = Stop::None;
}

int BackgroundFetch::Transfer::OnTransferProgress(quint32 done, quint32 total)
{
    // Runs on the call's thread; the atomics are read by the waiting thread.
    done_ = done;
    total_ = total;
    return 0;
}

BackgroundFetch::BackgroundFetch(KbServer& server)
    : server_(server)
{
    for (Connection& connection : connections_)
        connection.server = server.OpenSibling(&connection.transfer);
    // The threads stay for the whole run: a thread made per call would cost more than the call.
    threads_.setMaxThreadCount(kConnections);
    // A negative timeout keeps idle threads alive instead of letting them expire.
    threads_.setExpiryTimeout(-1);
}

BackgroundFetch::~BackgroundFetch()
{
    AbandonAll();
}

bool BackgroundFetch::IsUsable() const
{
    return !stopped_ && !server_.GetClient().HasLostServer() && DiskProblemMet() == DiskProblem::None
        && std::ranges::any_of(connections_, [](const Connection& c) { return c.server != nullptr; });
}

int BackgroundFetch::IdleConnection() const
{
    // Nothing is fetched ahead that a full or read-only disk could not store.
    if (stopped_ || server_.GetClient().HasLostServer() || DiskProblemMet() != DiskProblem::None)
        return -1;
    const auto idle = std::ranges::find_if(
        connections_, [](const Connection& c) { return c.server != nullptr && !c.running.valid(); });
    return idle == connections_.end() ? -1 : int(idle - connections_.begin());
}

int BackgroundFetch::Start(std::function<bool(KbServer&)> call)
{
    const int ticket = IdleConnection();
    // The caller must make sure a connection is idle (HasIdleConnection) first.
    Q_ASSERT(ticket >= 0);
    Connection& connection = connections_[ticket];
    connection.transfer.Reset();
    // Held by shared_ptr because packaged_task cannot be copied, while the function the pool runs
    // must be copyable.
    auto task = std::make_shared<std::packaged_task<bool()>>(
        [call = std::move(call), &server = *connection.server] { return call(server); });
    connection.running = task->get_future();
    threads_.start([task] { (*task)(); });
    return ticket;
}

bool BackgroundFetch::Wait(int ticket, SyncEvents& events)
{
    Connection& connection = connections_[ticket];
    if (!connection.running.valid())
        return false;
    // A call lasting 2 seconds is checked about 40 times.
    while (connection.running.wait_for(kWaitSlice) != std::future_status::ready) {
        ReportTransfer(connection.transfer, events);
        if (events.IsCanceled()) {
            Cancel();
            return false;
        }
    }
    // One last report after the call ends, so its final counts are passed on too.
    ReportTransfer(connection.transfer, events);
    // get() gives the result and leaves the future invalid, which makes the connection idle again.
    return connection.running.get();
}

void BackgroundFetch::AbandonAll()
{
    StopAll(Transfer::Stop::Dropped);
}

void BackgroundFetch::Cancel()
{
    stopped_ = true;
    StopAll(Transfer::Stop::Canceled);
}

void BackgroundFetch::StopAll(Transfer::Stop stop)
{
    // All stop reasons are set before any wait, so the running calls end together rather than one
    // after another.
    for (Connection& connection : connections_) {
        if (connection.running.valid())
            connection.transfer.SetStop(stop);
    }
    for (Connection& connection : connections_) {
        if (connection.running.valid())
            connection.running.wait();
        // Also frees the futures of calls that finished but whose results were never taken.
        connection.running = {};
    }
}

void BackgroundFetch::ReportTransfer(const Transfer& transfer, SyncEvents& events)
{
    // No report is made before any byte has moved.
    if (transfer.Done() != 0)
        events.OnTransferProgress(transfer.Done(), transfer.Total());
}
