#pragma once

#include "sync/BackgroundFetch.h"
#include "sync/DocumentPartFlags.h"

#include <QList>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class KbServer;
class SyncEvents;

// Fetches the parts of the objects a sync is about to apply in the background, a few ahead of the
// one being stored. Applying an object takes its parts from here when exactly those were fetched;
// anything else (the local row changed in between, the same object twice in a list) is fetched by
// the caller as before, so the prefetch changes when a reply arrives, never what is stored.
template <typename Bundle> class DataPrefetch final
{
public:
    using Download = bool (*)(KbServer&, Bundle&, DocumentPartFlags);
    // The parts an object of the list will want; none: nothing to fetch.
    using Plan = std::function<DocumentPartFlags(const Bundle&)>;

    // The objects are applied in the order of the list, which outlives the prefetch.
    DataPrefetch(BackgroundFetch& fetch, Download download, Plan plan, const QList<Bundle>& objects)
        : fetch_(fetch)
        , download_(download)
        , plan_(std::move(plan))
        , objects_(objects)
    { }
    ~DataPrefetch() { fetch_.AbandonAll(); }
    DataPrefetch(const DataPrefetch&) = delete;
    DataPrefetch& operator=(const DataPrefetch&) = delete;

    // The parts of an object of the list as the server sent them, waited for when still under way;
    // nullopt when these parts of this object are not fetched here. false when the fetch failed
    // (logged) or a cancel stopped it. Objects of the list before this one whose parts were
    // fetched but never taken are dropped.
    std::optional<bool> Take(const Bundle& listed, DocumentPartFlags parts, SyncEvents& events, Bundle& bundle)
    {
        const qsizetype index = IndexOf(listed);
        if (parts == 0 || index < 0 || !fetch_.IsUsable())
            return std::nullopt;
        while (!pending_.empty() && pending_.front().index < index)
            Drop(events);
        PlanAhead(index);
        if (pending_.empty() || pending_.front().index != index || pending_.front().ticket < 0)
            return std::nullopt;
        Pending taken = std::move(pending_.front());
        pending_.pop_front();
        const bool done = fetch_.Wait(taken.ticket, events);
        StartWaiting();
        if (taken.parts != parts)
            return std::nullopt;
        bundle = std::move(*taken.result);
        return done;
    }

private:
    // How far ahead of the object being applied objects are planned: one per connection.
    static constexpr qsizetype kAhead = BackgroundFetch::kConnections;

    struct Pending
    {
        qsizetype index = 0;
        DocumentPartFlags parts = 0;
        // Written by the fetch thread while it runs; read only after the wait.
        std::unique_ptr<Bundle> result;
        int ticket = -1;
    };

    qsizetype IndexOf(const Bundle& listed) const
    {
        const Bundle* first = objects_.constData();
        if (objects_.isEmpty() || &listed < first || &listed >= first + objects_.size())
            return -1;
        return &listed - first;
    }

    void PlanAhead(qsizetype index)
    {
        planned_ = std::max(planned_, index);
        for (; planned_ < objects_.size() && planned_ <= index + kAhead; ++planned_) {
            const Bundle& object = objects_.at(planned_);
            const DocumentPartFlags parts = plan_(object);
            if (parts != 0)
                pending_.push_back({ planned_, parts, std::make_unique<Bundle>(object), -1 });
        }
        StartWaiting();
    }

    // In list order, as far as connections are idle.
    void StartWaiting()
    {
        for (Pending& pending : pending_) {
            if (pending.ticket >= 0)
                continue;
            if (!fetch_.HasIdleConnection())
                return;
            // The reply is read over the list's record, as a fetch made in place would be. Its data
            // stream is made on the fetch thread and handed to the thread that stores it.
            pending.ticket = fetch_.Start([download = download_, parts = pending.parts, result = pending.result.get(),
                                              owner = QThread::currentThread()](KbServer& server) {
                const bool done = download(server, *result, parts);
                if (result->dataStream)
                    result->dataStream->moveToThread(owner);
                return done;
            });
        }
    }

    void Drop(SyncEvents& events)
    {
        const int ticket = pending_.front().ticket;
        if (ticket >= 0)
            fetch_.Wait(ticket, events);
        pending_.pop_front();
    }

    BackgroundFetch& fetch_;
    Download download_;
    Plan plan_;
    const QList<Bundle>& objects_;
    // The objects of the list up to here have been planned.
    qsizetype planned_ = 0;
    std::deque<Pending> pending_;
};
