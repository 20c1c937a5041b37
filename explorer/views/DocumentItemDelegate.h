#pragma once

#include "explorer/views/DocumentListModel.h"

#include <QDateTime>
#include <QStyledItemDelegate>

#include <functional>

// Paints a document row in two lines: the title, and below it how long ago the document was
// created with its folder at the right.
class DocumentItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    DocumentItemDelegate(const DocumentListModel& model, QObject* parent);

    // The time "ago" is counted from; the current time unless set.
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const DocumentListModel& model_;
    Clock clock_;
};
