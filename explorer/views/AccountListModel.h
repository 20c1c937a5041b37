#pragma once

#include "explorer/core/Accounts.h"

#include <QAbstractListModel>

// The accounts, one row each, shown by their user names.
class AccountListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void SetAccounts(const QList<AccountInfo>& accounts);
    // Null for a row that does not exist.
    const AccountInfo* Account(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<AccountInfo> accounts_;
};
