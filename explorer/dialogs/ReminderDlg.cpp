#include "explorer/dialogs/ReminderDlg.h"

#include "explorer/core/ResourceIds.h"
#include "explorer/dialogs/ReminderSound.h"
#include "explorer/viewer/DocumentViewer.h"

#include <QApplication>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr MenuItem kReminderMenu[] = { { IdOkCommand, u"Completed" }, { IdCancelCommand, u"Cancel" } };

} // namespace

ReminderDlg::ReminderDlg(
    DocumentProtocolSession* session, const QString& documentGuid, const QString& documentTitle, QWidget* parent)
    : ExplorerDialog(IddReminder, u"Reminder"_s, parent)
    , sound_(new ReminderSound(this))
{
    ContentLayout()->setContentsMargins(0, 0, 0, 0);
    if (session) {
        auto* viewer = WithControlId(new DocumentViewer(*session, this), IdcHtmlViewer);
        ContentLayout()->addWidget(viewer);
        viewer->ShowDocument(documentGuid, documentTitle);
    } else {
        ContentLayout()->addStretch();
    }
    CreateDialogMenuBar(kReminderMenu);
}

void ReminderDlg::showEvent(QShowEvent* event)
{
    ExplorerDialog::showEvent(event);
    raise();
    activateWindow();
    QApplication::alert(this);
    sound_->Play();
}
