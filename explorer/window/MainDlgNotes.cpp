// The main window's new notes, photo notes and calendar reminders.
#include "common/AppEnvironment.h"
#include "common/DateTimeText.h"
#include "common/MessageText.h"
#include "common/TickCount.h"
#include "common/gui/MessageBox.h"
#include "database/AccountDatabase.h"
#include "explorer/core/NewDocument.h"
#include "explorer/core/ReminderAnswer.h"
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

using namespace Qt::StringLiterals;

namespace {

// Dialogs belong to the window the user is in, which may be another dialog.
QWidget* DialogOwner(QWidget* window)
{
    QWidget* active = QApplication::activeWindow();
    return active ? active : window;
}

using CreateDocument = bool (*)(AccountDatabase&, const QString& folder, const QString& content, const QDateTime& now,
    DocumentRecord&, FilingFailure&);

// Files the new document in the new documents' folder with the wait cursor shown.
FilingFailure FileNewDocument(AccountDatabase& database, CreateDocument create, const QString& content)
{
    const WaitCursor wait;
    DocumentRecord document;
    FilingFailure failure = FilingFailure::Other;
    create(database, kNewDocumentsFolder.toString(), content, GetCurrentDateTime(), document, failure);
    return failure;
}

} // namespace

void MainDlg::OnNewNote()
{
    NewNoteDlg dialog([this](const QString& text) { return FileNewDocument(database_, CreateNoteDocument, text); },
        DialogOwner(this));
    if (dialog.exec() == IdOkCommand)
        RefreshAll();
}

void MainDlg::OnPhoto()
{
    const QString path = GetAppEnvironment()->GetTempFolder() + u"photo_%1.jpg"_s.arg(GetTickCount());
    // The photo lives only until it is filed or given up.
    const auto removePhoto = qScopeGuard([&path] { QFile::remove(path); });
    if (!capture_)
        capture_ = CreatePhotoCapture(GetFileMenuItemText(IdmPhoto));
    QString reason;
    const PhotoCapture::Result taken = capture_->TakePhoto(this, path, reason);
    if (taken == PhotoCapture::Result::Failed)
        ShowMessageBox(reason, MbIconExclamation, this);
    if (taken != PhotoCapture::Result::Taken && taken != PhotoCapture::Result::TakenInPart)
        return;
    PhotoDlg dialog(
        path, [this, &path] { return FileNewDocument(database_, CreatePhotoDocument, path); }, DialogOwner(this),
        taken == PhotoCapture::Result::TakenInPart);
    if (dialog.exec() == IdOkCommand)
        RefreshAll();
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
    // One dialog per event: a notification while its dialog is on screen shows nothing.
    if (remindersOnScreen_.contains(documentGuid))
        return;
    DocumentRecord document;
    if (!database_.DocumentFromGuid(documentGuid, document) || IsReminderAnswered(database_, document))
        return;
    remindersOnScreen_.insert(documentGuid);
    const auto offScreen = qScopeGuard([this, &documentGuid] { remindersOnScreen_.remove(documentGuid); });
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
        AnswerReminderCompleted(database_, document);
    else
        AnswerReminderCancelled(database_, documentGuid);
}
