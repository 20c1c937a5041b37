/*
 * Computes the centred rectangle for drawing an image scaled down to fit an area.
 */
#include "explorer/core/ImageFit.h"

#include <algorithm>

QRect FitImageRect(const QSize& image, const QSize& area)
{
    if (image.isEmpty() || area.isEmpty())
        return {};
    const double rx = double(image.width()) / area.width();
    const double ry = double(image.height()) / area.height();
    if (rx < 0.01 || ry < 0.01)
        return {};
    // 400x100 in 200x200: r is 2, giving 200x50 at (0, 75).
    const double r = std::max({ rx, ry, 1.0 });
    const int width = int(image.width() / r);
    const int height = int(image.height() / r);
    return { (area.width() - width) / 2, (area.height() - height) / 2, width, height };
}
