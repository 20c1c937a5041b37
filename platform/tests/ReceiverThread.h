#pragma once

#include "platform/WindowChannel.h"

#include <QMutex>
#include <QThread>

#include <functional>
#include <future>
#include <vector>

// A receiving window on the event loop of a thread of its own, as the explorer's window lives on
// its main thread while the sync program sends from another process. It keeps every message it
// handled, in order, and answers with the reply function's result (1 by default). With a title it
// is found by that title too, as the explorer's main window is.
class ReceiverThread final : private QThread
{
public:
    using Reply = std::function<qint64(const WindowMessage&)>;

    explicit ReceiverThread(Reply reply = {}, QString title = {})
        : reply_(std::move(reply))
        , title_(std::move(title))
    {
        std::future<WindowHandle> created = created_.get_future();
        start();
        handle_ = created.get();
    }

    ~ReceiverThread() override
    {
        quit();
        wait();
    }

    // 0 when the window could not be made.
    WindowHandle Handle() const { return handle_; }

    std::vector<WindowMessage> Messages() const
    {
        QMutexLocker lock(&mutex_);
        return messages_;
    }

private:
    void run() override
    {
        MessageWindow window([this](const WindowMessage& message) {
            QMutexLocker lock(&mutex_);
            messages_.push_back(message);
            return reply_ ? reply_(message) : 1;
        });
        const bool created = window.Create() && (title_.isEmpty() || window.SetTitle(title_));
        created_.set_value(created ? window.Handle() : 0);
        // A quit() that comes before the loop runs still ends it.
        exec();
    }

    const Reply reply_;
    const QString title_;
    std::promise<WindowHandle> created_;
    WindowHandle handle_ = 0;
    mutable QMutex mutex_;
    std::vector<WindowMessage> messages_;
};
