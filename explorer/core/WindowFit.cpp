/*
 * Shrinks a window frame to the available area's size, then slides it inside that area.
 */
#include "explorer/core/WindowFit.h"

#include <algorithm>

QRect FitWindowFrame(const QRect& frame, const QRect& available)
{
    if (available.isEmpty())
        return frame;
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    // QRect's right() is inclusive, hence the +1: a 100-wide frame in x 0..1919 starts at most at
    // 1820.
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() - fitted.height() + 1));
    return fitted;
}
