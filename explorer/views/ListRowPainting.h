#pragma once

#include <QPalette>
#include <QString>

class QFontMetrics;
class QPainter;
class QStyleOptionViewItem;

// What the owner-drawn lists share: every row paints its own background, selection, focus frame
// and separator, and takes its line height from the text "Kg" in the list's font.

int MeasureLineHeight(const QFontMetrics& metrics);

// The selection colour when the row is selected, a focus frame 1 pixel inside it when it has the
// focus, and the separator line along its bottom.
void DrawListRow(QPainter& painter, const QStyleOptionViewItem& option);

// One line of text, cut with an ellipsis when too long, in the highlighted-text colour when the row
// is selected, else in the palette's colour of the role.
void DrawRowText(QPainter& painter, const QStyleOptionViewItem& option, const QRect& rect, const QString& text,
    QPalette::ColorRole role, Qt::Alignment alignment);
