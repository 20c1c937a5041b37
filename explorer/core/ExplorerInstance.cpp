#include "explorer/core/ExplorerInstance.h"

#include "explorer/core/CommandLine.h"
#include "platform/WindowChannel.h"

bool HandOverToRunningExplorer(const QString& commandLine)
{
    const WindowHandle running = FindWindow(kMainWindowTitle.toString());
    if (running == 0)
        return false;
    qint64 result = 0;
    if (!commandLine.isEmpty()) {
        SaveCommandLine(commandLine);
        SendWindowMessage(running, RegisteredMessage(kProcessCommandLineMessage), result);
        DeleteCommandLine();
    }
    SendWindowMessage(running, RegisteredMessage(kRestoreWindowMessage), result);
    return true;
}
