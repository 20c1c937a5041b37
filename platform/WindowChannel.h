#pragma once

#include "platform/WindowMessages.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

class QSocketNotifier;

// Windows of the programs, as seen from another process. A window is a Unix-domain socket in the
// user's runtime folder whose file name carries its handle; a message is one connection: the
// sender writes a frame and waits until the receiver has handled it and answered with its result,
// so messages from one sender arrive in the order sent.

// How long a sender waits for a window to take and answer one message: long enough for any
// handler that returns promptly, short enough that a hung receiver does not stop the sender for
// good.
inline constexpr int kWindowMessageTimeoutMs = 10000;

// Where the window of this handle listens; empty for handle 0, without a safe runtime folder, or
// when the path would not fit a socket address.
QString WindowSocketPath(WindowHandle window);

// True when a window with this handle takes connections now.
bool IsWindow(WindowHandle window);

// Delivers the message and waits for the receiver's result. False when there is no such window,
// the message cannot travel, or no answer came in time; the result is then left alone.
bool SendWindowMessage(
    WindowHandle window, const WindowMessage& message, qint64& result, int timeoutMs = kWindowMessageTimeoutMs);

// The live window that carries the title (see MessageWindow::SetTitle); 0 when there is none.
WindowHandle FindWindow(const QString& title);

// What a program sends another's window to have it restored and brought to the front, as a second
// start does to the first one's main window; the receiver's handler acts on it.
inline constexpr QStringView kRestoreWindowMessage = u"RestoreWindow";

// A receiving window. It runs on the Qt event loop of the thread that creates it: the handler is
// called there for every well-formed message from a process of the same user, and its answer goes
// back to the waiting sender. Connections of other users, frames over the size limit and
// malformed frames are closed unanswered. The handler must not destroy this object.
class MessageWindow final
{
public:
    using Handler = std::function<qint64(const WindowMessage&)>;

    explicit MessageWindow(Handler handler);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // Opens the window under a fresh handle; false when no socket could be made.
    bool Create();
    // 0 before Create succeeds.
    WindowHandle Handle() const { return handle_; }
    // Makes the window the one FindWindow answers for the title, so another process of the user
    // can find it without knowing its handle. False before Create, and while another live window
    // carries the title; a title left behind by a window that died is taken over.
    bool SetTitle(const QString& title);

private:
    void HandleConnection();

    Handler handler_;
    int listenFd_ = -1;
    WindowHandle handle_ = 0;
    QString socketPath_;
    QString titlePath_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
