#pragma once

#include "explorer/core/Accounts.h"
#include "explorer/views/MultiLineListView.h"
#include "explorer/views/RecordListModel.h"

// The accounts, two lines each: the stored user name above the account folder.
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

private:
    RecordListModel<AccountInfo>* model_ = nullptr;
};
