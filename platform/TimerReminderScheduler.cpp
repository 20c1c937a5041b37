/*
 * Keeps reminders in a time-ordered multimap with one single-shot timer aimed at the earliest;
 * OnTimer takes out every reminder due by now, re-arms, then calls the handler for each.
 */
#include "platform/TimerReminderScheduler.h"

#include <QStringList>

#include <algorithm>
#include <chrono>

TimerReminderScheduler::TimerReminderScheduler(DueHandler onDue, Clock clock, std::chrono::milliseconds recheck)
    : onDue_(std::move(onDue))
    , clock_(std::move(clock))
    , recheck_(recheck)
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { OnTimer(); });
}

void TimerReminderScheduler::Clear()
{
    reminders_.clear();
    timer_.stop();
}

bool TimerReminderScheduler::Schedule(const QString& documentGuid, const QDateTime& time)
{
    reminders_.emplace(time, documentGuid);
    Arm();
    return true;
}

void TimerReminderScheduler::Arm()
{
    if (reminders_.empty()) {
        timer_.stop();
        return;
    }
    const qint64 wait = clock_().msecsTo(reminders_.begin()->first);
    // The wait is clamped to 0..recheck: a passed time fires at once, and one due in an hour waits
    // 60 s with the default, then re-reads the clock.
    timer_.start(std::chrono::milliseconds(std::clamp<qint64>(wait, 0, recheck_.count())));
}

void TimerReminderScheduler::OnTimer()
{
    // upper_bound includes reminders set for exactly now.
    const auto due = reminders_.upper_bound(clock_());
    QStringList guids;
    std::transform(reminders_.begin(), due, std::back_inserter(guids), [](const auto& item) { return item.second; });
    reminders_.erase(reminders_.begin(), due);
    Arm();
    // The handler may show a dialog, during which the reminders can be set anew.
    for (const QString& guid : std::as_const(guids))
        onDue_(guid);
}
