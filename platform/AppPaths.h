#pragma once

#include <QString>

// Where the programs keep their files on this system. Every folder path ends with '/'.

// The home: everything the programs write or the user sets (account data, the log, settings, the
// registry store). $NUOVAULT_HOME when set, else $XDG_DATA_HOME/NuoVault, else
// ~/.local/share/NuoVault; created owner-only (0700) when missing. Read again on every call, so a
// changed $NUOVAULT_HOME takes effect at once.
QString HomeFolder();

// A file the programs ship with (table definitions, default settings, translations): the copy in the
// home when there is one, else the one in share/nuovault/ beside the programs' bin/ folder; empty
// when neither exists.
QString ShippedFilePath(const QString& relativePath);

// The per-user owner-only folder for lock files and sockets of the current home. Its path stays
// short however deep the home lies, so socket paths fit their 108 bytes, and two homes never share
// it. Empty when no safe folder can be made.
QString RuntimeFolder();
