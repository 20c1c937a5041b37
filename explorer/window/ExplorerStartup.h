#pragma once

#include "platform/PrivateFolder.h"

#include <QString>

class AccountDatabase;

// The explorer once it knows it is the only one running.

// The account folder to open: the only account at once, whether or not its index can be used;
// with none, a new one from the Create Account dialog ("Failed to create account!" when it cannot
// be made); with several, the one chosen in the Choose Account dialog. False when none is chosen or
// created.
bool ChooseAccount(QString& folder);

// Shows the main window on the open knowledge base in front, gives it the command line and runs
// until the window closes, also when SIGTERM, SIGHUP or SIGINT asks it to, whatever dialog is open;
// the result is the window's exit code.
int RunMainWindow(AccountDatabase& database, const QString& commandLine);

// Says why the explorer cannot start: on standard error, and in a message box where there is a
// display to show it on (not offscreen).
void ShowStartFailure(const QString& text);

// Says that the explorer cannot start since a folder it would keep its files or locks in cannot be
// used (the home or its Data/ folder is not the user's alone, or the runtime folder is unusable),
// naming the folder, why, and how to mend it when that is simple (ShowStartFailure); -1. Translations are read only from a home that
// may be used.
int RefuseToStart(const FolderProblem& problem);

// Texts and translations; then, unless the reader's web engine would refuse to start (as root
// without its sandbox turned off: 1, and ShowStartFailure says why and what to do), the account,
// its database ("Failed to open database: %1" when it does not open, with why and what to do), then
// the main window. -1
// when no account is opened, also when SIGTERM, SIGHUP or SIGINT comes before.
int RunExplorer(const QString& commandLine);
