#pragma once

#include <QSize>

class QWidget;

// Gives a window of the explorer the wanted size, and keeps it within the available area of the
// screen it opens on (FitWindowFrame): when it first shows, by its size, with its frame as far as
// it is known (a dialog takes its parent window's until it has its own); and once a window manager
// has put its frame around it, by size and place again, since only then is all of it known.
void ResizeWithinScreen(QWidget& window, const QSize& wanted);
