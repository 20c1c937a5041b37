#pragma once

#include "explorer/core/NewDocument.h"
#include "explorer/views/ExplorerDialog.h"

#include <functional>

class QPlainTextEdit;

// Takes the text of a new note in one edit that fills the dialog; an empty text is a note too.
// OK hands the text to the filing and ends the dialog only once it is filed: a failure keeps the
// dialog and the text, with words on why above them, so the person can try again or copy it.
class NewNoteDlg final : public ExplorerDialog
{
    Q_OBJECT

public:
    using FileNote = std::function<FilingFailure(const QString& text)>;

    explicit NewNoteDlg(FileNote fileNote, QWidget* parent = nullptr);

protected:
    void OnOK() override;

private:
    FileNote fileNote_;
    QPlainTextEdit* edit_ = nullptr;
};
