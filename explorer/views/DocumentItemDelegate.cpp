#include "explorer/views/DocumentItemDelegate.h"

#include "common/DateTimeText.h"
#include "explorer/core/RelativeTime.h"
#include "explorer/views/ListRowPainting.h"

#include <QPainter>

namespace {

// The gap between the date and the folder on the second line.
constexpr int kFolderGap = 16;

} // namespace

DocumentItemDelegate::DocumentItemDelegate(const DocumentListModel& model, QObject* parent)
    : QStyledItemDelegate(parent)
    , model_(model)
    , clock_(&GetCurrentDateTime)
{ }

void DocumentItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    DrawListRow(*painter, option);
    const DocumentRecord* document = model_.At(index.row());
    if (!document) {
        painter->restore();
        return;
    }
    const QRect inner = option.rect.adjusted(4, 4, -4, -4);
    const QRect titleLine(inner.left(), inner.top(), inner.width(), inner.height() / 2);
    const QRect dateLine(inner.left(), titleLine.bottom() + 1, inner.width(), inner.bottom() - titleLine.bottom());
    painter->setFont(option.font);

    DrawRowText(*painter, option, titleLine, document->title, QPalette::WindowText, Qt::AlignLeft | Qt::AlignVCenter);
    const QString ago = FormatRelativeTime(document->created, clock_());
    const QRect agoRect(dateLine.left(), dateLine.top(),
        std::min(option.fontMetrics.horizontalAdvance(ago), dateLine.width()), dateLine.height());
    DrawRowText(*painter, option, agoRect, ago, QPalette::Dark, Qt::AlignLeft | Qt::AlignVCenter);
    if (agoRect.right() + kFolderGap < dateLine.right()) {
        const QRect folderRect(QPoint(agoRect.right() + kFolderGap, dateLine.top()), dateLine.bottomRight());
        DrawRowText(
            *painter, option, folderRect, document->location, QPalette::Dark, Qt::AlignRight | Qt::AlignVCenter);
    }
    painter->restore();
}

QSize DocumentItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return { option.rect.width(), 2 * MeasureLineHeight(option.fontMetrics) + 10 };
}
