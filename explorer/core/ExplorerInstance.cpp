#include "explorer/core/ExplorerInstance.h"

#include "explorer/core/CommandLine.h"
#include "platform/WindowChannel.h"

namespace {

WindowMessage Registered(QStringView name)
{
    WindowMessage message;
    message.type = WindowMessage::Type::Registered;
    message.name = name.toString();
    return message;
}

} // namespace

bool HandOverToRunningExplorer(const QString& commandLine)
{
    const WindowHandle running = FindWindow(kMainWindowTitle.toString());
    if (running == 0)
        return false;
    qint64 result = 0;
    if (!commandLine.isEmpty()) {
        SaveCommandLine(commandLine);
        SendWindowMessage(running, Registered(kProcessCommandLineMessage), result);
        DeleteCommandLine();
    }
    SendWindowMessage(running, Registered(kRestoreWindowMessage), result);
    return true;
}
