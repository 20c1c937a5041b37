#pragma once

#include "explorer/views/ExplorerDialog.h"

class DocumentProtocolSession;
class ReminderSound;

// A calendar event's reminder: the event's title, and below it the event's document in the reader,
// the window brought to the front with the desktop alerted and the alarm sounding. "Completed"
// ends it with OK (1), "Cancel" with Cancel (2).
class ReminderDlg final : public ExplorerDialog
{
    Q_OBJECT

public:
    // Without a session the document is not shown (its data file is not here and could not be
    // fetched): the dialog says so in words. The event is named either way.
    ReminderDlg(DocumentProtocolSession* session, const QString& documentGuid, const QString& eventTitle,
        QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    ReminderSound* sound_ = nullptr;
};
