/*
 * Takes a note's text and files it through the callback given at construction. OK ends the dialog
 * only when the callback reports no failure; otherwise a notice says why and the text stays for
 * another try.
 */
#include "explorer/dialogs/NewNoteDlg.h"

#include "common/Translator.h"
#include "explorer/core/ResourceIds.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr MenuItem kNewNoteMenu[] = { { IdOkCommand, u"OK" }, { IdCancelCommand, u"Cancel" } };

} // namespace

NewNoteDlg::NewNoteDlg(FileNote fileNote, QWidget* parent)
    : ExplorerDialog(IddNewNote, u"New Note"_s, parent)
    , fileNote_(std::move(fileNote))
    , edit_(WithControlId(new QPlainTextEdit(this), IdcNoteEdit))
{
    // Zero margins let the edit reach the dialog's edges.
    ContentLayout()->setContentsMargins(0, 0, 0, 0);
    ContentLayout()->addWidget(edit_);
    CreateDialogMenuBar(kNewNoteMenu);
    edit_->setFocus();
}

void NewNoteDlg::OnOK()
{
    const FilingFailure failure = fileNote_(edit_->toPlainText());
    if (failure == FilingFailure::None) {
        done(IdOkCommand);
        return;
    }
    ShowNotice(DescribeFilingFailure(failure) + u' '
        + GetTranslatedText(u"Your text is still here: press OK to try again, or copy it."_s));
    // Focus goes back to the edit so typing can go on after the notice.
    edit_->setFocus();
}
