#pragma once

#include "common/StringUtils.h"

#include <QString>

// How the explorer starts the sync program: Tidewell from the explorer's own folder, with one
// argument per item, so a folder with blanks stays one item and no shell reads it.

QString GetSyncProgramPath();

// A full sync of the account in the folder (with its trailing '/').
StringArray FullSyncCommandLine(const QString& accountFolder);

// The data file of one document, fetched alone. Empty for a GUID that is not plain (IsPlainGuid):
// one from the server could otherwise carry a blank, a '/' or "/ObjectType=" into the sync
// program's options.
StringArray DocumentDownloadCommandLine(const QString& accountFolder, const QString& documentGuid);
