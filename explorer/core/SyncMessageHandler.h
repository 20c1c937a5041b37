#pragma once

#include "platform/WindowMessages.h"
#include "sync/SyncMessageNames.h"

// The main window's answer to the messages the sync program broadcasts: the begin has the window
// start its progress afresh (Window::OnSyncBegin), the percentage needs nothing, the end has the
// window reload and log (Window::OnSyncEnd). A mix-in of the window, holding nothing.
template <typename Window> class SyncMessageHandler
{
public:
    // True, with the result 1, for the sync program's messages; false for any other, which the
    // window handles elsewhere.
    bool ProcessWindowMessage(const WindowMessage& message, qint64& result)
    {
        if (message.type != WindowMessage::Type::Registered)
            return false;
        if (message.name == kSyncEndMessage)
            static_cast<Window&>(*this).OnSyncEnd();
        else if (message.name == kSyncBeginMessage)
            static_cast<Window&>(*this).OnSyncBegin();
        else if (message.name != kSyncProgressMessage)
            return false;
        result = 1;
        return true;
    }

protected:
    ~SyncMessageHandler() = default;
};
