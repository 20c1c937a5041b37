#pragma once

#include "platform/ReminderScheduler.h"

#include <QTimer>

#include <map>

// Reminders kept by the running explorer itself: one timer, armed for the earliest reminder, calls
// the handler for every reminder that is due when it fires. The reminders go with the process.
class TimerReminderScheduler final : public ReminderScheduler
{
public:
    using DueHandler = std::function<void(const QString& documentGuid)>;

    explicit TimerReminderScheduler(DueHandler onDue);

    void Clear() override;
    bool Schedule(const QString& documentGuid, const QDateTime& time) override;

private:
    void Arm();
    void OnTimer();

    DueHandler onDue_;
    std::multimap<QDateTime, QString> reminders_;
    QTimer timer_;
};
