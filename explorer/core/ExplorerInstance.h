#pragma once

#include <QString>
#include <QStringView>

#include <chrono>

class NamedMutex;

// One explorer runs per home at a time, from its first moment to its last: it holds the lock of
// this name in the home's runtime folder while it runs, and its main window carries the title, by
// which a second start finds it.
inline constexpr QStringView kMainWindowTitle = u"NuoVault";
inline constexpr QStringView kExplorerLockName = u"Quillmere";

// How often a second start looks again while the explorer it waits for has no main window yet.
inline constexpr std::chrono::milliseconds kExplorerStartPoll { 100 };

// When an explorer runs already, a non-empty command line is handed to it (written to
// "CommandLine", announced by the registered message, which returns once the running explorer has
// read it, then deleted), the running explorer is asked to restore and raise its window, and the
// answer is true: this start has nothing more to do.
// While another start holds the explorer's lock but has no main window yet (it asks for the
// account, say), this start waits for the one or the other: for its window, to hand over to, or
// for the lock, should that start end without one. False once this start holds the lock
// (`instance`), which it keeps until it ends; false too, with `instance` not held, where no lock can
// be made at all (its Problem says which folder and why).
bool HandOverToRunningExplorer(const QString& commandLine, NamedMutex& instance);
