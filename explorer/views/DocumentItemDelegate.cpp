/*
 * Paints a document row from the record the model holds at that row: the row background, the title
 * in the upper half, and below it the creation date relative to the clock with the folder after
 * it. Every row gets the same height of two text lines.
 */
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
    ClipToRow(*painter, option);
    DrawListRow(*painter, option);
    const DocumentRecord* document = model_.At(index.row());
    // The painter state was saved above, so it is restored on this early return too.
    if (!document) {
        painter->restore();
        return;
    }
    const QRect inner = option.rect.adjusted(4, 4, -4, -4);
    const QRect titleLine(inner.left(), inner.top(), inner.width(), inner.height() / 2);
    const QRect dateLine(inner.left(), titleLine.bottom() + 1, inner.width(), inner.bottom() - titleLine.bottom());
    painter->setFont(option.font);

    DrawRowText(*painter, option, titleLine, document->title, QPalette::WindowText, Qt::AlignLeft | Qt::AlignVCenter);
    // The date is drawn whole, measured as the painter lays it out; the folder takes what is left.
    const QString ago = FormatRelativeTime(document->created, clock_());
    const Qt::Alignment dateAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QRect agoRect = painter->boundingRect(dateLine, int(dateAlignment | Qt::TextSingleLine), ago);
    DrawRowText(*painter, option, dateLine, ago, QPalette::Dark, dateAlignment, Qt::ElideNone);
    // The folder is drawn only when room is left past the gap: a date ending at x 100 starts the
    // folder at 116, drawn only if the line ends beyond that.
    if (agoRect.right() + kFolderGap < dateLine.right()) {
        const QRect folderRect(QPoint(agoRect.right() + kFolderGap, dateLine.top()), dateLine.bottomRight());
        DrawRowText(
            *painter, option, folderRect, document->location, QPalette::Dark, Qt::AlignRight | Qt::AlignVCenter);
    }
    painter->restore();
}

QSize DocumentItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return ListRowSize(2 * MeasureLineHeight(option.fontMetrics) + 10);
}
