#include "explorer/dialogs/NewNoteDlg.h"

#include "explorer/core/ResourceIds.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr MenuItem kNewNoteMenu[] = { { IdOkCommand, u"OK" }, { IdCancelCommand, u"Cancel" } };

} // namespace

NewNoteDlg::NewNoteDlg(QWidget* parent)
    : ExplorerDialog(IddNewNote, u"New Note"_s, parent)
    , edit_(WithControlId(new QPlainTextEdit(this), IdcNoteEdit))
{
    ContentLayout()->setContentsMargins(0, 0, 0, 0);
    ContentLayout()->addWidget(edit_);
    CreateDialogMenuBar(kNewNoteMenu);
    edit_->setFocus();
}

void NewNoteDlg::OnOK()
{
    text_ = edit_->toPlainText();
    done(IdOkCommand);
}
