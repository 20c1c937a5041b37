#include "explorer/views/AccountListView.h"

#include "explorer/core/ResourceIds.h"
#include "explorer/views/ListRowPainting.h"

#include <QKeyEvent>

#include <algorithm>

AccountListView::AccountListView(QWidget* parent)
    : MultiLineListView(2, parent)
    , model_(new RecordListModel<AccountInfo>(&AccountInfo::userName, this))
{
    setObjectName(ControlName(IdcAccountList));
    setModel(model_);
    LoadAccounts();
}

void AccountListView::LoadAccounts()
{
    model_->SetRecords(AccountList().Accounts());
}

bool AccountListView::GetSelectedAccount(AccountInfo& account) const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    const AccountInfo* chosen = selected.size() == 1 ? model_->At(selected.first().row()) : nullptr;
    if (!chosen)
        return false;
    account = *chosen;
    return true;
}

void AccountListView::keyPressEvent(QKeyEvent* event)
{
    MultiLineListView::keyPressEvent(event);
    // The list moves only away from the current row, so without this the first Up on the first
    // row, where the focus starts, would choose nothing.
    static constexpr int kMovingKeys[]
        = { Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown };
    if (std::ranges::find(kMovingKeys, event->key()) != std::end(kMovingKeys) && currentIndex().isValid()
        && !selectionModel()->hasSelection())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void AccountListView::DrawSubItem(
    QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index, int line, const QRect& rect) const
{
    const AccountInfo* account = model_->At(index.row());
    if (!account)
        return;
    // An account whose index cannot be used has no user name to show: its folder's name stands
    // above why.
    const bool usable = account->fault.problem == IndexProblem::None;
    if (line == 0) {
        DrawRowText(painter, option, rect, usable ? account->userName : account->accountName, QPalette::WindowText,
            Qt::AlignLeft | Qt::AlignTop);
    } else {
        DrawRowText(painter, option, rect, usable ? account->folder : AccountProblemLine(account->fault),
            QPalette::Dark, Qt::AlignLeft | Qt::AlignTop);
    }
}
