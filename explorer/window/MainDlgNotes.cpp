// The main window's new notes, photo notes and calendar reminders.
#include "database/AccountDatabase.h"
#include "explorer/window/MainDlg.h"

using namespace Qt::StringLiterals;

void MainDlg::OnNewNote() { }

void MainDlg::OnPhoto() { }

void MainDlg::ScheduleReminders() { }

void MainDlg::ShowReminder(const QString& documentGuid)
{
    // A reminder is shown once per notification: a second one for the same event finds it marked.
    if (database_.GetMeta(u"EventNotified"_s, documentGuid) == u"1"_s)
        return;
    database_.SetMeta(u"EventNotified"_s, documentGuid, u"1"_s);
}
