#pragma once

#include <QString>

// Path texts, split the way the rest of the system expects: the folder part runs up to and
// including the last '/' or '\', the extension from the last '.' of the name on, and the title is
// what lies between. None of these touches the file system.

// The folder part with its trailing separator; empty when the path has none.
QString ExtractFileFolder(const QString& path);
// The name with its extension.
QString ExtractFileName(const QString& path);
// The extension with its leading '.'; empty when the name has no '.'.
QString ExtractFileExt(const QString& path);
// The name without its extension.
QString ExtractFileTitle(const QString& path);
// The last folder name of a folder path, with or without its trailing separator.
QString ExtractFolderName(const QString& folderPath);

// Makes a non-empty path a folder path: appends '/' unless it already ends in '/' or '\'.
void AppendTrailingBackslash(QString& path);
// Removes one trailing '/' or '\'.
void RemoveTrailingSlash(QString& path);
// Turns the path into its parent folder, with a trailing separator.
void TrimToParentFolder(QString& path);
