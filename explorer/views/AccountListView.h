#pragma once

#include "explorer/core/Accounts.h"
#include "explorer/views/MultiLineListView.h"
#include "explorer/views/RecordListModel.h"

// The accounts, two lines each: the stored user name above the account folder, or, for an account
// whose index cannot be used, the folder's name above why. The first key that
// moves in the list selects the row it lands on, also when that is the row that only had the focus.
class AccountListView final : public MultiLineListView
{
    Q_OBJECT

public:
    explicit AccountListView(QWidget* parent = nullptr);

    // Lists the accounts afresh.
    void LoadAccounts();
    // The selected account; false unless exactly one row is selected.
    bool GetSelectedAccount(AccountInfo& account) const;

    void DrawSubItem(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index, int line,
        const QRect& rect) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    RecordListModel<AccountInfo>* model_ = nullptr;
};
