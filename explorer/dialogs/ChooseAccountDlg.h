#pragma once

#include "explorer/core/Accounts.h"
#include "explorer/views/ExplorerDialog.h"

class AccountListView;

// Chooses the account to open when there are several; the first is chosen when it opens. OK is
// enabled only while one account is selected; it ends the dialog when that account's index can be
// used, and otherwise says why it cannot and what to do, and the dialog stays.
class ChooseAccountDlg final : public ExplorerDialog
{
    Q_OBJECT

public:
    explicit ChooseAccountDlg(QWidget* parent = nullptr);

    // The account chosen with OK.
    const AccountInfo& Result() const { return result_; }

protected:
    void OnOK() override;

private:
    void UpdateOkKey();

    AccountListView* list_ = nullptr;
    AccountInfo result_;
};
