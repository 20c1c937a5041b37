#pragma once

#include "platform/PrivateFolder.h"

#include <QString>
#include <QStringView>

// Where the programs keep their files on this system. Every folder path ends with '/'.

// The home: everything the programs write or the user sets (account data, the log, settings, the
// registry store). $NUOVAULT_HOME when set, else $XDG_DATA_HOME/NuoVault, else
// ~/.local/share/NuoVault; created when missing, with each missing parent (~/.local, say), owner-only
// (0700) whatever the umask. Read again on every call, so a changed $NUOVAULT_HOME takes effect at
// once.
QString HomeFolder();

// The home's folder of the account folders.
inline constexpr QStringView kAccountsFolderName = u"Data/";

// Whether the home may be used: it and its Data/ folder, when there, must each be private, or a link
// of the user's to a private folder (IsPrivateDataFolder). Otherwise false with the folder that is
// not, why, and the fix. Both programs ask before they read or write anything in the home.
bool IsHomePrivate(FolderProblem& problem);

// A file the programs ship with (table definitions, default settings, translations): the copy in the
// home when there is one, else the one in share/nuovault/ beside the programs' bin/ folder; empty
// when neither exists.
QString ShippedFilePath(const QString& relativePath);

// The per-user owner-only folder for lock files and sockets of the current home, created when
// missing; two homes never share it. Its path is short enough for socket paths (108 bytes): a
// folder below $XDG_RUNTIME_DIR, else the home's "run/" when that is short enough, else a folder
// below the temporary folder. The choice depends only on the environment and the home, so every
// program of the home finds the same folder. A folder that is not private (IsPrivateFolder: another
// user made it first, or it is a link) is never used, nor is one that cannot be made (a read-only
// file system): then false, with the folder and why.
bool MakeRuntimeFolder(QString& folder, FolderProblem& problem);
// The same folder, or empty when it cannot be used.
QString RuntimeFolder();

// The runtime folder as RuntimeFolder gives it, but only when it is there already: for looking up
// what a running program made, which must leave nothing behind when nothing runs. Makes nothing.
QString ExistingRuntimeFolder();

// Removes the runtime folder (and the per-user folder it lies in) when nothing is left in it, so
// that ended programs leave nothing behind. Another program may use it again at once: it is
// created anew by RuntimeFolder.
void RemoveRuntimeFolderIfEmpty();
