#pragma once

#include "platform/WindowMessages.h"

#include <QString>

// A window of the explorer registered under a value of an account's registry key, where the sync
// program looks for the windows it reports to. The key also gets "DatabasePath", which stays when
// the window goes.
class SyncWindowRegistration final
{
public:
    SyncWindowRegistration() = default;
    ~SyncWindowRegistration();
    SyncWindowRegistration(const SyncWindowRegistration&) = delete;
    SyncWindowRegistration& operator=(const SyncWindowRegistration&) = delete;

    // Writes "DatabasePath" and the handle as signed decimal text under the value name.
    bool Register(const QString& accountFolder, WindowHandle window, const QString& valueName);
    // Deletes the value written by Register; false when the key or the value is missing.
    bool Unregister();

private:
    QString accountFolder_;
    QString valueName_;
};

// Writes the main window's handle to "NuoPadSyncUI_HWND" as a 64-bit number. Neither program
// reads it.
bool PublishSyncUiWindow(WindowHandle window);
