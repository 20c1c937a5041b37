#pragma once

#include <QRect>
#include <QSize>

// Where a picture fitted to an area is drawn: scaled down to fit, never enlarged, centred. Empty
// when there is nothing to draw: an empty picture or area, or a picture under a hundredth of the
// area's width or height.
QRect FitImageRect(const QSize& image, const QSize& area);
