#pragma once

#include <QPalette>
#include <QSize>
#include <QString>

class QFontMetrics;
class QPainter;
class QStyleOptionViewItem;

// What the owner-drawn lists share: every row paints its own background, selection, focus frame
// and separator, and takes its line height from the text "Kg" in the list's font. A row is as wide
// as its list, whatever it holds, and draws nothing outside itself.

int MeasureLineHeight(const QFontMetrics& metrics);

// The size a row asks for: the height, and no width of its own, so that rows take the list's
// width from the first layout on and never make it scroll sideways.
QSize ListRowSize(int height);

// Keeps what the painter draws next inside the row: a text of thousands of combining marks stacks
// them far above or below its line.
void ClipToRow(QPainter& painter, const QStyleOptionViewItem& option);

// The selection colour when the row is selected, a focus frame 1 pixel inside it when it has the
// focus, and the separator line along its bottom.
void DrawListRow(QPainter& painter, const QStyleOptionViewItem& option);

// One line of text as shown (TextForDisplay), cut with an ellipsis when too long unless the mode is
// Qt::ElideNone, in the highlighted-text colour when the row is selected, else in the palette's
// colour of the role.
void DrawRowText(QPainter& painter, const QStyleOptionViewItem& option, const QRect& rect, const QString& text,
    QPalette::ColorRole role, Qt::Alignment alignment, Qt::TextElideMode elide = Qt::ElideRight);
