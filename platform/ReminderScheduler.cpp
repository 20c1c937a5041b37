/*
 * Builds the reminder command line and picks a scheduler: service-manager timers when usable,
 * otherwise in-process timers.
 */
#include "platform/ReminderScheduler.h"

#include "platform/SystemdReminderScheduler.h"
#include "platform/TimerReminderScheduler.h"

using namespace Qt::StringLiterals;

QString ReminderCommandLine(const QString& documentGuid)
{
    return u"/ReminderDocumentGUID="_s + documentGuid;
}

std::unique_ptr<ReminderScheduler> CreateReminderScheduler(
    const QString& program, std::function<void(const QString& documentGuid)> onDue)
{
    // Here onDue goes unused; the started program gets the command line instead.
    if (SystemdReminderScheduler::IsAvailable())
        return std::make_unique<SystemdReminderScheduler>(program);
    return std::make_unique<TimerReminderScheduler>(std::move(onDue));
}
