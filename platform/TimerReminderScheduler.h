#pragma once

#include "platform/ReminderScheduler.h"

#include <QTimer>

#include <chrono>
#include <map>

// Reminders kept by the running explorer itself: one timer calls the handler for every reminder
// that is due when it fires. The timer counts time the machine is awake, while reminders are set
// on the wall clock, which a suspend and resume, a clock set by hand or a time synchronisation
// moves apart from it: so the timer never waits longer than the re-check interval before the wall
// clock is read again, and a reminder such a change made due comes within that interval. The
// reminders go with the process.
class TimerReminderScheduler final : public ReminderScheduler
{
public:
    using DueHandler = std::function<void(const QString& documentGuid)>;
    // The moment now.
    using Clock = std::function<QDateTime()>;

    static constexpr std::chrono::milliseconds kRecheckInterval = std::chrono::minutes(1);

    explicit TimerReminderScheduler(DueHandler onDue, Clock clock = &QDateTime::currentDateTime,
        std::chrono::milliseconds recheck = kRecheckInterval);

    void Clear() override;
    bool Schedule(const QString& documentGuid, const QDateTime& time) override;

private:
    void Arm();
    void OnTimer();

    DueHandler onDue_;
    Clock clock_;
    std::chrono::milliseconds recheck_;
    std::multimap<QDateTime, QString> reminders_;
    QTimer timer_;
};
