#include "explorer/views/DocumentListView.h"

#include "database/AccountDatabase.h"
#include "explorer/core/DocumentOrder.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/views/DocumentItemDelegate.h"
#include "explorer/views/DocumentListModel.h"

#include <QKeyEvent>

DocumentListView::DocumentListView(AccountDatabase& database, QWidget* parent)
    : QListView(parent)
    , database_(database)
    , model_(new DocumentListModel(&DocumentBundle::title, this))
    , delegate_(new DocumentItemDelegate(*model_, this))
{
    setObjectName(ControlName(IdcDocumentList));
    setModel(model_);
    setItemDelegate(delegate_);
    // Every row is as high as the others: a folder of thousands of documents lays out at once.
    setUniformItemSizes(true);
    // Rows are as wide as the list: the folder path gives way, nothing is scrolled to.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Return and the left key act on the selected row, which must be the one with the focus frame:
    // taking the focus, the list frames its first row without selecting it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &DocumentListView::SelectCurrentRow);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &DocumentListView::SelectCurrentRow);
}

void DocumentListView::ShowLocation(const QString& location)
{
    if (location.isEmpty() || location == currentLocation_)
        return;
    currentLocation_ = location;
    DocumentList documents;
    database_.GetDocumentsByLocation(location, documents);
    SortNewestFirst(documents);
    model_->SetRecords(std::move(documents));
    // Taking the focus, the list frames its first row; read afresh while it has the focus (it may
    // have taken it while still empty), it does the same.
    if (hasFocus() && !currentIndex().isValid() && model_->rowCount() > 0)
        setCurrentIndex(model_->index(0, 0));
}

void DocumentListView::Refresh()
{
    const QString location = std::exchange(currentLocation_, QString());
    ShowLocation(location);
}

int DocumentListView::GetSelectedIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

bool DocumentListView::GetSelectedDocument(DocumentRecord& document) const
{
    const DocumentRecord* selected = model_->At(GetSelectedIndex());
    if (!selected)
        return false;
    document = *selected;
    return true;
}

void DocumentListView::SelectCurrentRow()
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && !selectionModel()->isSelected(current))
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
}

void DocumentListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT ReturnPressed();
        return;
    }
    QListView::keyPressEvent(event);
}
