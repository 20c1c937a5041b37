#include "explorer/views/WindowSize.h"

#include "explorer/core/WindowFit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

QMargins FrameOf(const QWidget& window)
{
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

// Fits the window at its first show, when it has its screen and its native window and a dialog is
// not yet placed over its parent; and again, size and place, at the first move that comes with a
// frame, which a window manager gives the window only once it is up.
class ScreenFit final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto& window = *static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            QMargins frame = FrameOf(window);
            const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
            if (frame.isNull() && parent)
                frame = FrameOf(*parent);
            Fit(window, frame, false);
        } else if (event->type() == QEvent::Move && shown_ && !FrameOf(window).isNull()) {
            Fit(window, FrameOf(window), true);
            window.removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    static void Fit(QWidget& window, const QMargins& frame, bool place)
    {
        const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
        const QScreen* screen = (parent && !place ? parent : &window)->screen();
        if (!screen)
            return;
        const QRect outer = window.geometry().marginsAdded(frame);
        const QRect fitted = FitWindowFrame(outer, screen->availableGeometry());
        if (fitted.size() != outer.size())
            window.resize(fitted.marginsRemoved(frame).size());
        // A top-level window's position is its frame's.
        if (place && fitted.topLeft() != outer.topLeft())
            window.move(fitted.topLeft());
    }

    bool shown_ = false;
};

} // namespace

void ResizeWithinScreen(QWidget& window, const QSize& wanted)
{
    window.resize(wanted);
    window.installEventFilter(new ScreenFit(&window));
}
