#include "explorer/core/ExplorerInstance.h"

#include "explorer/core/CommandLine.h"
#include "platform/NamedMutex.h"
#include "platform/WindowChannel.h"

#include <QThread>

#include <cstdio>

namespace {

void HandOver(WindowHandle running, const QString& commandLine)
{
    qint64 result = 0;
    if (!commandLine.isEmpty()) {
        SaveCommandLine(commandLine);
        SendWindowMessage(running, RegisteredMessage(kProcessCommandLineMessage), result);
        DeleteCommandLine();
    }
    SendWindowMessage(running, RegisteredMessage(kRestoreWindowMessage), result);
}

} // namespace

bool HandOverToRunningExplorer(const QString& commandLine, NamedMutex& instance)
{
    bool said = false;
    for (;;) {
        // The lock is held before the window is made and given up after it is gone, so a start
        // that finds neither is the only one.
        if (const WindowHandle running = FindWindow(kMainWindowTitle.toString())) {
            HandOver(running, commandLine);
            return true;
        }
        if (instance.TryAcquire(kExplorerLockName.toString()) != NamedMutex::Result::HeldElsewhere)
            return false;
        if (!said) {
            std::fputs("Quillmere is starting already and has not opened its window yet; waiting for it.\n", stderr);
            std::fflush(stderr);
            said = true;
        }
        QThread::msleep(kExplorerStartPoll.count());
    }
}
