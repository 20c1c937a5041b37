#include "explorer/views/ListRowPainting.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionViewItem>

using namespace Qt::StringLiterals;

int MeasureLineHeight(const QFontMetrics& metrics)
{
    return metrics.size(Qt::TextSingleLine, u"Kg"_s).height();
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
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
}

void DrawRowText(QPainter& painter, const QStyleOptionViewItem& option, const QRect& rect, const QString& text,
    QPalette::ColorRole role, Qt::Alignment alignment)
{
    painter.setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : role));
    painter.drawText(
        rect, alignment | Qt::TextSingleLine, option.fontMetrics.elidedText(text, Qt::ElideRight, rect.width()));
}
