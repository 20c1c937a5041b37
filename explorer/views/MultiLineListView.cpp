/*
 * The view installs a delegate that calls back into it for every row: the delegate clips, paints
 * the row's frame, splits the row into LinesPerRow line rectangles and passes each to the virtual
 * DrawSubItem, so a derived view only decides what each line shows. Every row gets the same
 * height, taken from the font and the line count, which uniform item sizes lets the view rely on.
 */
#include "explorer/views/MultiLineListView.h"

#include "explorer/views/ListRowPainting.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// The line rectangles of a row: each line is h + 3 high, its text starting 3 below the line's top,
// and the row begins 8 pixels in.
class MultiLineItemDelegate final : public QStyledItemDelegate
{
public:
    // Parented to the view, so the view deletes it and view_ stays valid for as long as the
    // delegate lives; the cast is needed because a parent cannot be const.
    explicit MultiLineItemDelegate(const MultiLineListView& view)
        : QStyledItemDelegate(const_cast<MultiLineListView*>(&view))
        , view_(view)
    { }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The clip, pen and font set here would otherwise carry over to the next row painted.
        painter->save();
        ClipToRow(*painter, option);
        DrawListRow(*painter, option);
        painter->setFont(option.font);
        const int h = MeasureLineHeight(option.fontMetrics);
        const QRect& row = option.rect;
        for (int line = 0; line < view_.LinesPerRow(); ++line) {
            const QRect rect(QPoint(row.left() + 8, row.top() + (h + 3) * line + 3),
                QPoint(row.right(), row.top() + (h + 3) * (line + 1) - 1));
            view_.DrawSubItem(*painter, option, index, line, rect);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return ListRowSize((MeasureLineHeight(option.fontMetrics) + 3) * view_.LinesPerRow() + 4);
    }

private:
    const MultiLineListView& view_;
};

} // namespace

MultiLineListView::MultiLineListView(int linesPerRow, QWidget* parent)
    : QListView(parent)
    , linesPerRow_(linesPerRow)
{
    setItemDelegate(new MultiLineItemDelegate(*this));
    // Every row has the same height from sizeHint, which ignores the index, so the view may size
    // all rows by one.
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int MultiLineListView::LineHeight() const
{
    return MeasureLineHeight(fontMetrics());
}

void MultiLineListView::DrawSubItem(
    QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index, int, const QRect& rect) const
{
    // The line number is unused: the base shows the same text on every line.
    DrawRowText(painter, option, rect, index.data().toString(), QPalette::WindowText, Qt::AlignLeft | Qt::AlignTop);
}
