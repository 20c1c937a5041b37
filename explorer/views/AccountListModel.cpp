/*
 * Keeps its own copy of the accounts and lists them in one flat column of user names, row for row.
 */
#include "explorer/views/AccountListModel.h"

void AccountListModel::SetAccounts(const QList<AccountInfo>& accounts)
{
    beginResetModel();
    accounts_ = accounts;
    endResetModel();
}

const AccountInfo* AccountListModel::Account(int row) const
{
    // Rows outside 0 to size − 1 give null, so data() answers an empty QVariant for them.
    return row >= 0 && row < accounts_.size() ? &accounts_[row] : nullptr;
}

int AccountListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(accounts_.size());
}

QVariant AccountListModel::data(const QModelIndex& index, int role) const
{
    const AccountInfo* account = Account(index.row());
    if (!account || role != Qt::DisplayRole)
        return {};
    return account->userName;
}
