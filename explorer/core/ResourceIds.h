#pragma once

#include <QString>

// The numbers by which the explorer's windows, controls, menus and commands are known. A control
// carries its number as its object name, so tests and the page table find it.

enum WindowId : int
{
    IddAbout = 100,
    IddMain = 129,
    IddNewNote = 203,
    IddReminder = 204,
    IddPhoto = 205,
    IddCreateAccount = 206,
    IddAccountsManager = 207,
    IddChooseAccount = 208,
    // The camera's window, where the system would show its own.
    IddCamera = 209,
};

// A dialog's soft keys come from the menu of its own number.
enum MenuId : int
{
    IdrMainMenu = 201,
    IdrFileMenu = 202,
    IdrCreateAccountMenu = 206,
    IdrAccountsManagerMenu = 207,
    IdrChooseAccountMenu = 208,
};

enum ControlId : int
{
    IdcTab = 1000,
    IdcFolderTree = 1001,
    IdcUserNameLabel = 1002,
    IdcUserNameEdit = 1003,
    IdcPasswordLabel = 1004,
    IdcPasswordEdit = 1005,
    IdcDocumentList = 1006,
    IdcSyncNow = 1008,
    IdcDownloadAll = 1009,
    IdcNoteEdit = 1010,
    IdcRotate90 = 1011,
    IdcRotate180 = 1012,
    // The account dialogs' list; on the status page the same number is the "Objects:" label, in
    // the Photo dialog the button that switches between fitting and actual size.
    IdcAccountList = 1013,
    IdcObjectsLabel = 1013,
    IdcAutoFit = 1013,
    IdcObjectsProgress = 1014,
    IdcTransferLabel = 1015,
    IdcTransferProgress = 1016,
    IdcLog = 1017,
    // The reader is no dialog control; this number only names it.
    IdcHtmlViewer = 1100,
    // The Reminder dialog's event title, and its words in place of a document it cannot show.
    IdcReminderEvent = 1101,
    IdcReminderNotShown = 1102,
    // A dialog's words on why it did not end, or what it could not do (ExplorerDialog).
    IdcNotice = 1103,
};

enum CommandId : int
{
    IdOkCommand = 1,
    IdCancelCommand = 2,
    IdmExit = 32774,
    IdmAbout = 32775,
    IdmLeftKey = 32776,
    IdmFile = 32778,
    IdmStopSync = 32779,
    IdmNewNote = 32780,
    IdmPhoto = 32781,
    IdmAccountManager = 32782,
    IdmNewAccount = 32783,
    IdmRefreshAll = 32786,
};

// The object name of the control, window or command with this number.
inline QString ControlName(int id)
{
    return QString::number(id);
}

// The control, named by its number.
template <typename Control> Control* WithControlId(Control* control, int id)
{
    control->setObjectName(ControlName(id));
    return control;
}
