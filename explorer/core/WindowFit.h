#pragma once

#include <QRect>

// Where a window of the explorer goes on the screen: its frame (the window with what the window
// manager puts around it) no larger than the screen's available area, and moved in where it stands
// out, so that no part of the window, its soft keys least of all, lies beyond the screen's edge. A
// screen scaled to twice the size of its pixels has half as many to offer. A frame that fits stays
// as it is.
QRect FitWindowFrame(const QRect& frame, const QRect& available);
