#pragma once

#include "explorer/views/ExplorerDialog.h"

class AccountListView;

// Lists the accounts and creates new ones; the open account does not change.
class AccountsManagerDlg final : public ExplorerDialog
{
    Q_OBJECT

public:
    explicit AccountsManagerDlg(QWidget* parent = nullptr);

protected:
    void OnCommand(int commandId) override;

private:
    void OnNewAccount();

    AccountListView* list_ = nullptr;
};
