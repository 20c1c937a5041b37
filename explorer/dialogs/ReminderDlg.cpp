/*
 * Builds a reminder window: the event's title on top in bold plain text, shortened, then either a
 * DocumentViewer for the event's document or a wrapped notice when no session is given. Each time
 * the window is shown it comes to the front, takes activation, asks the desktop for attention and
 * plays the alarm through its ReminderSound.
 */
#include "explorer/dialogs/ReminderDlg.h"

#include "common/Translator.h"
#include "explorer/core/DisplayText.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/dialogs/ReminderSound.h"
#include "explorer/viewer/DocumentViewer.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr MenuItem kReminderMenu[] = { { IdOkCommand, u"Completed" }, { IdCancelCommand, u"Cancel" } };
constexpr int kTextMargin = 8;

QLabel* MakeText(const QString& text, int id, QWidget* parent)
{
    auto* label = WithControlId(new QLabel(text, parent), id);
    // Titles come from the server: shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMargin(kTextMargin);
    return label;
}

} // namespace

ReminderDlg::ReminderDlg(
    DocumentProtocolSession* session, const QString& documentGuid, const QString& eventTitle, QWidget* parent)
    : ExplorerDialog(IddReminder, u"Reminder"_s, parent)
    , sound_(new ReminderSound(this))
{
    // The title and viewer sit flush, so the title's own margin is the only inset.
    ContentLayout()->setContentsMargins(0, 0, 0, 0);
    ContentLayout()->setSpacing(0);
    // The person learns what the alarm is for whatever became of the event's document, and from
    // the first moment, before its page is drawn.
    QLabel* event = MakeText(ShortenForDisplay(TextForDisplay(eventTitle)), IdcReminderEvent, this);
    QFont bold = event->font();
    bold.setBold(true);
    event->setFont(bold);
    ContentLayout()->addWidget(event);
    if (session) {
        auto* viewer = WithControlId(new DocumentViewer(*session, this), IdcHtmlViewer);
        ContentLayout()->addWidget(viewer, 1);
        // The viewer gets the full title; only the label's copy is shortened.
        viewer->ShowDocument(documentGuid, eventTitle);
    } else {
        QLabel* notShown = MakeText(GetTranslatedText(u"This document could not be shown: its data file is not here "
                                                      u"and could not be downloaded."_s),
            IdcReminderNotShown, this);
        // Stretch factor 1 below gives this label the viewer's space, and the alignment keeps its
        // text at the top instead of centred in that space.
        notShown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        ContentLayout()->addWidget(notShown, 1);
    }
    CreateDialogMenuBar(kReminderMenu);
}

void ReminderDlg::showEvent(QShowEvent* event)
{
    // The base class runs first, so the window is shown before it is raised and activated.
    ExplorerDialog::showEvent(event);
    raise();
    activateWindow();
    QApplication::alert(this);
    sound_->Play();
}
