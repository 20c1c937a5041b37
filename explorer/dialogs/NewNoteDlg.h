#pragma once

#include "explorer/views/ExplorerDialog.h"

class QPlainTextEdit;

// Takes the text of a new note in one edit that fills the dialog; an empty text is a note too.
class NewNoteDlg final : public ExplorerDialog
{
    Q_OBJECT

public:
    explicit NewNoteDlg(QWidget* parent = nullptr);

    // Filled by OK.
    const QString& Text() const { return text_; }

protected:
    void OnOK() override;

private:
    QPlainTextEdit* edit_ = nullptr;
    QString text_;
};
