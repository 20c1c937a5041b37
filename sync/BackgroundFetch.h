#pragma once

#include "sync/ProgressSink.h"

#include <QThreadPool>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <memory>

class KbServer;
class SyncEvents;

// More connections to the knowledge-base server of the run, whose calls run on threads of their
// own, one call per connection at a time: the server prepares the next objects' replies while
// this program reads and stores the one before. A call's thread touches nothing but its
// connection and what its call is given; byte counts and the cancel reach the sync's events from
// the thread that waits. The connections share the run's own connection's state: once any of them
// finds the server gone, the calls under way on the others stop and no more are made.
class BackgroundFetch final
{
public:
    static constexpr int kConnections = 2;

    // Opens the connections with the session of the server; those that cannot be opened stay
    // unused, and without any the sync makes every call itself.
    explicit BackgroundFetch(KbServer& server);
    // Calls still running are stopped and waited for.
    ~BackgroundFetch();
    BackgroundFetch(const BackgroundFetch&) = delete;
    BackgroundFetch& operator=(const BackgroundFetch&) = delete;

    // False without a connection, once a cancel has stopped a call, and once the server has stopped
    // answering: nothing is started then.
    bool IsUsable() const;
    bool HasIdleConnection() const { return IdleConnection() >= 0; }

    // Runs the call on an idle connection; the ticket names it to Wait. Only when one is idle.
    int Start(std::function<bool(KbServer&)> call);
    // Waits for the call and gives its result. Meanwhile its byte counts go to the events, and when
    // the explorer asks the sync to stop, every call is stopped and the result is false.
    bool Wait(int ticket, SyncEvents& events);
    // Stops the calls still running and waits for them to end; their results are dropped. Their
    // requests end without a log line: their replies are just no longer wanted.
    void AbandonAll();
    // The explorer asked the sync to stop: the calls still running stop, one log line each says so,
    // and nothing more is started.
    void Cancel();

private:
    // What a call's thread tells the waiting one, and the reverse.
    class Transfer final : public ProgressSink
    {
    public:
        enum class Stop
        {
            None,
            Canceled,
            Dropped,
        };

        void Reset();
        int OnTransferProgress(quint32 done, quint32 total) override;
        bool IsTransferCanceled() override { return stop_ == Stop::Canceled; }
        bool IsTransferDropped() override { return stop_ == Stop::Dropped; }
        void SetStop(Stop stop) { stop_ = stop; }
        quint32 Done() const { return done_; }
        quint32 Total() const { return total_; }

    private:
        std::atomic<quint32> done_ = 0;
        std::atomic<quint32> total_ = 0;
        std::atomic<Stop> stop_ = Stop::None;
    };

    struct Connection
    {
        Transfer transfer;
        std::unique_ptr<KbServer> server;
        std::future<bool> running;
    };

    int IdleConnection() const;
    // Stops the calls still running for the reason given and waits for them to end.
    void StopAll(Transfer::Stop stop);
    static void ReportTransfer(const Transfer& transfer, SyncEvents& events);

    KbServer& server_;
    std::array<Connection, kConnections> connections_;
    bool stopped_ = false;
    // Last, so that its threads end before the connections they use go.
    QThreadPool threads_;
};
