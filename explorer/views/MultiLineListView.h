#pragma once

#include <QListView>

// A list whose rows each show a fixed number of text lines, painted by the list itself. A derived
// list decides what each line shows; the base shows the row's text on every line.
class MultiLineListView : public QListView
{
    Q_OBJECT

public:
    MultiLineListView(int linesPerRow, QWidget* parent = nullptr);

    int LinesPerRow() const { return linesPerRow_; }
    // The height of "Kg" in the list's font.
    int LineHeight() const;

    virtual void DrawSubItem(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index, int line,
        const QRect& rect) const;

private:
    const int linesPerRow_;
};
