#pragma once

#include "platform/ReminderScheduler.h"

#include <QStringList>

// Reminders as transient timers of the user's service manager (systemd-run): each starts the
// program at its time, also when no explorer runs then, and they stay across the explorer's runs.
// The units of one home share a name prefix made from the home, by which they are listed and
// cleared; a unit of any other prefix is never touched.
class SystemdReminderScheduler final : public ReminderScheduler
{
public:
    explicit SystemdReminderScheduler(const QString& program);

    // True where the user's service manager takes requests and systemd-run is installed.
    static bool IsAvailable();

    void Clear() override;
    // A GUID of other characters than letters, digits, '-' and '_' is refused: it would be part of
    // a unit name and of a command line the manager expands.
    bool Schedule(const QString& documentGuid, const QDateTime& time) override;

    // This home's timer units the manager holds.
    QStringList ListTimers() const;
    const QString& UnitPrefix() const { return prefix_; }

private:
    QString program_;
    QString prefix_;
};
