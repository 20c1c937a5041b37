// The main window's new notes, photo notes and calendar reminders.
#include "common/AppEnvironment.h"
#include "common/DateTimeText.h"
#include "common/MessageText.h"
#include "common/TickCount.h"
#include "common/gui/MessageBox.h"
#include "database/AccountDatabase.h"
#include "explorer/core/CalendarEvents.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/NewDocument.h"
#include "explorer/core/ReminderSchedule.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/dialogs/NewNoteDlg.h"
#include "explorer/dialogs/PhotoCapture.h"
#include "explorer/dialogs/PhotoDlg.h"
#include "explorer/dialogs/ReminderDlg.h"
#include "explorer/views/WaitCursor.h"
#include "explorer/window/MainDlg.h"
#include "explorer/window/MainMenus.h"
#include "platform/ReminderScheduler.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// "1" once a document's reminder has been shown, "0" after it was cancelled.
const QString kEventNotified = u"EventNotified"_s;

// Dialogs belong to the window the user is in, which may be another dialog.
QWidget* DialogOwner(QWidget* window)
{
    QWidget* active = QApplication::activeWindow();
    return active ? active : window;
}

// Files the new document, then shows it in the views or says that it failed.
void FileNewDocument(MainDlg& window, const std::function<bool(DocumentRecord&)>& create)
{
    bool created = false;
    {
        const WaitCursor wait;
        DocumentRecord document;
        created = create(document);
    }
    if (created)
        window.RefreshAll();
    else
        ShowErrorBox(IdsFailedToCreateDocument, 0, &window);
}

} // namespace

void MainDlg::OnNewNote()
{
    NewNoteDlg dialog(DialogOwner(this));
    if (dialog.exec() != IdOkCommand)
        return;
    FileNewDocument(*this, [this, &dialog](DocumentRecord& document) {
        return CreateNoteDocument(
            database_, kNewDocumentsFolder.toString(), dialog.Text(), GetCurrentDateTime(), document);
    });
}

void MainDlg::OnPhoto()
{
    const QString path = GetAppEnvironment()->GetTempFolder() + u"photo_%1.jpg"_s.arg(GetTickCount());
    // The photo lives only until it is filed or given up.
    const auto removePhoto = qScopeGuard([&path] { QFile::remove(path); });
    if (!capture_)
        capture_ = CreatePhotoCapture(GetFileMenuItemText(IdmPhoto));
    if (capture_->TakePhoto(this, path) != PhotoCapture::Result::Taken)
        return;
    PhotoDlg dialog(path, DialogOwner(this));
    if (dialog.exec() != IdOkCommand)
        return;
    FileNewDocument(*this, [this, &path](DocumentRecord& document) {
        return CreatePhotoDocument(database_, kNewDocumentsFolder.toString(), path, GetCurrentDateTime(), document);
    });
}

void MainDlg::SetPhotoCapture(std::unique_ptr<PhotoCapture> capture)
{
    capture_ = std::move(capture);
}

void MainDlg::SetReminderScheduler(std::unique_ptr<ReminderScheduler> scheduler)
{
    reminders_ = std::move(scheduler);
    ScheduleReminders();
}

void MainDlg::ScheduleReminders()
{
    reminders_->Clear();
    for (const ScheduledReminder& reminder : FindReminders(database_, GetCurrentDateTime())) {
        if (!reminders_->Schedule(reminder.documentGuid, reminder.time))
            GetAppEnvironment()->WriteLog(u"Failed to set user notification!"_s);
    }
}

void MainDlg::ShowReminder(const QString& documentGuid)
{
    // A reminder is shown once per notification: a second one for the same event finds it marked.
    if (database_.GetMeta(kEventNotified, documentGuid) == u"1"_s)
        return;
    database_.SetMeta(kEventNotified, documentGuid, u"1"_s);
    DocumentRecord document;
    if (!database_.DocumentFromGuid(documentGuid, document))
        return;
    bool ensured = false;
    {
        const WaitCursor wait;
        ensured = EnsureDocumentFile(document);
    }
    if (!ensured)
        GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to download document: %1"_s, document.title));
    // Without its data file the reader would show an empty page: the dialog says why instead.
    ReminderDlg dialog(ensured ? session_.get() : nullptr, documentGuid, document.title, DialogOwner(this));
    if (dialog.exec() == IdOkCommand)
        MarkEventCompleted(database_, document);
    else
        database_.SetMeta(kEventNotified, documentGuid, u"0"_s);
}
