/*
 * The Accounts Manager shows the account list under a menu of New Account and Close. New Account
 * asks for a user name and password in a modal dialog, then creates the account. The list reloads
 * only when creation succeeds; otherwise an error box is shown.
 */
#include "explorer/dialogs/AccountsManagerDlg.h"

#include "common/gui/MessageBox.h"
#include "explorer/core/Accounts.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/dialogs/CreateAccountDlg.h"
#include "explorer/views/AccountListView.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Close carries the cancel command, which falls through to the base dialog.
constexpr MenuItem kAccountsManagerMenu[] = { { IdmNewAccount, u"New Account" }, { IdCancelCommand, u"Close" } };

} // namespace

AccountsManagerDlg::AccountsManagerDlg(QWidget* parent)
    : ExplorerDialog(IddAccountsManager, u"Accounts Manager"_s, parent)
    , list_(new AccountListView(this))
{
    ContentLayout()->addWidget(list_);
    CreateDialogMenuBar(kAccountsManagerMenu);
}

// Only the new-account command is handled here; every other command goes to ExplorerDialog.
void AccountsManagerDlg::OnCommand(int commandId)
{
    if (commandId == IdmNewAccount)
        OnNewAccount();
    else
        ExplorerDialog::OnCommand(commandId);
}

void AccountsManagerDlg::OnNewAccount()
{
    CreateAccountDlg dialog(this);
    // Anything but the OK result means the user backed out, and nothing is created.
    if (dialog.exec() != IdOkCommand)
        return;
    // On failure the list is left as it was and the error is shown over this dialog.
    if (AccountList().CreateAccount(dialog.UserName(), dialog.Password()))
        list_->LoadAccounts();
    else
        ShowErrorBox(IdsFailedToCreateAccount, 0, this);
}
