/*
 * Helpers each owner-drawn list delegate calls while painting a row: it clips to the row, paints
 * the row's background, focus frame and separator, then draws its text into line rectangles spaced
 * by MeasureLineHeight.
 */
#include "explorer/views/ListRowPainting.h"

#include "explorer/core/DisplayText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionViewItem>

using namespace Qt::StringLiterals;

int MeasureLineHeight(const QFontMetrics& metrics)
{
    // The height of one line of the font, measured on a fixed text so that every row of a list
    // gets the same height whatever it holds.
    return metrics.size(Qt::TextSingleLine, u"Kg"_s).height();
}

QSize ListRowSize(int height)
{
    return { 0, height };
}

void ClipToRow(QPainter& painter, const QStyleOptionViewItem& option)
{
    // IntersectClip narrows any clip the painter already has instead of replacing it.
    painter.setClipRect(option.rect, Qt::IntersectClip);
}

void DrawListRow(QPainter& painter, const QStyleOptionViewItem& option)
{
    const QRect& rect = option.rect;
    if (option.state & QStyle::State_Selected)
        painter.fillRect(rect, option.palette.brush(QPalette::Highlight));
    if (option.state & QStyle::State_HasFocus) {
        painter.setPen(QPen(option.palette.color(QPalette::Mid), 1, Qt::DotLine));
        painter.drawRect(rect.adjusted(1, 1, -2, -3));
    }
    painter.setPen(option.palette.color(QPalette::Button));
    // Drawn last, so the separator lies over the selection fill.
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
}

void DrawRowText(QPainter& painter, const QStyleOptionViewItem& option, const QRect& rect, const QString& text,
    QPalette::ColorRole role, Qt::Alignment alignment, Qt::TextElideMode elide)
{
    painter.setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : role));
    const QString shown = TextForDisplay(text);
    // The ellipsis is measured with the option's font metrics, so the painter must draw in the
    // option's font for the cut to fit the rectangle.
    painter.drawText(rect, alignment | Qt::TextSingleLine,
        elide == Qt::ElideNone ? shown : option.fontMetrics.elidedText(shown, elide, rect.width()));
}
