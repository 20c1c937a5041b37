/*
 * Turns termination signals into a call on the event loop through a self-pipe: the handler writes
 * one byte, and a notifier on the read end calls Take, which drains the pipe and runs the action.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// Written by the handler, read on the event loop.
int gPipe[2] = { -1, -1 };

void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already has a signal waiting to be taken.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal))
{
    // Non-blocking ends keep the handler from stalling on a full pipe and let Take stop when it is
    // empty.
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Take(); });
    handlers_.emplace(OnSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (gPipe[0] < 0)
        return;
    // The handlers go first, so no signal writes to a closed pipe.
    handlers_.reset();
    notifier_.reset();
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void TerminationSignals::Take()
{
    char bytes[16];
    bool came = false;
    while (::read(gPipe[0], bytes, sizeof(bytes)) > 0)
        came = true;
    if (came)
        onSignal_();
}
