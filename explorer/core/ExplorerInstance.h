#pragma once

#include <QString>
#include <QStringView>

// One explorer runs at a time: its main window carries this title, by which a second start finds
// it.
inline constexpr QStringView kMainWindowTitle = u"NuoVault";

// When an explorer runs already, a non-empty command line is handed to it (written to
// "CommandLine", announced by the registered message, which returns once the running explorer has
// read it, then deleted), the running explorer is asked to restore and raise its window, and the
// answer is true: this start has nothing more to do. False when no explorer runs.
bool HandOverToRunningExplorer(const QString& commandLine);
