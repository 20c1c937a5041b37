#include "explorer/dialogs/ChooseAccountDlg.h"

#include "common/gui/MessageBox.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/views/AccountListView.h"
#include "explorer/views/SoftKeyMenuBar.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr MenuItem kChooseAccountMenu[] = { { IdOkCommand, u"OK" }, { IdCancelCommand, u"Cancel" } };

} // namespace

ChooseAccountDlg::ChooseAccountDlg(QWidget* parent)
    : ExplorerDialog(IddChooseAccount, u"Choose Account"_s, parent)
    , list_(new AccountListView(this))
{
    ContentLayout()->addWidget(list_);
    // Opens on the first account, so Return opens it and Down goes on to the second.
    list_->setCurrentIndex(list_->model()->index(0, 0));
    CreateDialogMenuBar(kChooseAccountMenu);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ChooseAccountDlg::UpdateOkKey);
    UpdateOkKey();
}

void ChooseAccountDlg::OnOK()
{
    AccountInfo chosen;
    if (!list_->GetSelectedAccount(chosen))
        return;
    // Said here, where another account can be chosen still.
    if (chosen.fault.problem != IndexProblem::None) {
        ShowMessageBox(AccountOpenFailureText(chosen.folder, chosen.fault), MbIconInformation, this);
        return;
    }
    result_ = chosen;
    done(IdOkCommand);
}

void ChooseAccountDlg::UpdateOkKey()
{
    MenuBar().EnableLeftKey(list_->selectionModel()->selectedIndexes().size() == 1);
}
