#pragma once

#include "common/StringUtils.h"

#include <QString>
#include <QStringView>

// The explorer's command line is empty or "/ReminderDocumentGUID=<GUID>", as a reminder starts it.
// A second start hands its command line to the running explorer through the "CommandLine" value
// and the registered message below.

inline constexpr QStringView kProcessCommandLineMessage = u"NuoPadExplorerWM_ProcessCommandLine";

// The arguments after the program's name joined by blanks, the command line a program was given.
QString JoinCommandLine(const StringArray& arguments);

// The rest of the first item that begins with "ReminderDocumentGUID=" in any letter case, up to
// the next '/' and untrimmed; empty when there is none.
QString GetReminderDocumentGuid(const QString& commandLine);

bool SaveCommandLine(const QString& commandLine);
bool DeleteCommandLine();
// Empty when the value is missing.
QString LoadCommandLine();
