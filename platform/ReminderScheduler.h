#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

// Reminders of calendar events. At its time a reminder starts the explorer with the command line
// "/ReminderDocumentGUID=<GUID>", which a running explorer takes over; a time already passed is
// due at once.
class ReminderScheduler
{
public:
    virtual ~ReminderScheduler() = default;

    // Removes every reminder of this home's explorer, and no other.
    virtual void Clear() = 0;
    // False when the reminder cannot be set.
    virtual bool Schedule(const QString& documentGuid, const QDateTime& time) = 0;
};

// The command line a reminder starts the explorer with.
QString ReminderCommandLine(const QString& documentGuid);

// Where the user's service manager runs, its timers, which start the program at the time whether
// or not an explorer runs then; elsewhere timers of this process, which call onDue with the
// document's GUID.
std::unique_ptr<ReminderScheduler> CreateReminderScheduler(
    const QString& program, std::function<void(const QString& documentGuid)> onDue);
