/*
 * Shows one picture, either fitted to the viewport or at actual size with scroll bars. Loading,
 * turning, switching mode and resizing all end in ResetScrollSizes, which sets the scroll ranges
 * for the current mode and returns to the top left.
 */
#include "explorer/views/ImageView.h"

#include "explorer/core/ImageFit.h"
#include "explorer/pictures/ImageFiles.h"

#include <QPainter>
#include <QScrollBar>
#include <QTransform>

using namespace Qt::StringLiterals;

ImageView::ImageView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(u"ImageView"_s);
    ResetScrollSizes();
}

bool ImageView::LoadImage(const QString& path, QString& reason)
{
    PictureReading picture;
    if (!LoadImageFromFile(path, picture, reason))
        return false;
    image_ = std::move(picture.image);
    storedSize_ = picture.stored;
    partial_ = picture.partial;
    modified_ = false;
    ResetScrollSizes();
    return true;
}

bool ImageView::Rotate(double angle)
{
    if (image_.isNull())
        return false;
    QImage turned = image_.transformed(QTransform().rotate(angle));
    // A turn that yields no image leaves the current picture unchanged.
    if (turned.isNull())
        return false;
    image_ = std::move(turned);
    modified_ = true;
    ResetScrollSizes();
    return true;
}

void ImageView::SetActualSize(bool actualSize)
{
    actualSize_ = actualSize;
    ResetScrollSizes();
}

void ImageView::ResetScrollSizes()
{
    const QSize page = viewport()->size();
    // At actual size the range is what the picture exceeds the viewport by: 800x600 in a 500x400
    // viewport gives 300x200; a smaller picture's negative range is clamped to 0 below.
    const QSize range = actualSize_ && !image_.isNull() ? image_.size() - page : QSize(0, 0);
    horizontalScrollBar()->setPageStep(page.width());
    verticalScrollBar()->setPageStep(page.height());
    horizontalScrollBar()->setRange(0, std::max(0, range.width()));
    verticalScrollBar()->setRange(0, std::max(0, range.height()));
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void ImageView::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter painter(viewport());
    if (actualSize_) {
        painter.drawImage(QPoint(-horizontalScrollBar()->value(), -verticalScrollBar()->value()), image_);
        return;
    }
    const QRect target = FitImageRect(image_.size(), viewport()->size());
    if (target.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
}

void ImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    ResetScrollSizes();
}

void ImageView::scrollContentsBy(int, int)
{
    // Painting reads the scroll values itself, so a scroll only needs a repaint.
    viewport()->update();
}
