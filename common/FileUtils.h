#pragma once

#include "common/StringUtils.h"

#include <QString>

// True when a file or folder exists at the path.
bool PathExists(const QString& path);
// Whether anything is at the path, a link that points nowhere included: writing through it would
// still land somewhere.
bool IsTakenPath(const QString& path);
// True when nothing at all, hidden entries included, is in the folder.
bool IsEmptyFolder(const QString& folder);

// The size of the file in bytes, taken from the opened file; 0 when it cannot be opened, is a
// folder or is empty.
qint64 GetFileLength(const QString& path);

// Creates every missing folder along the path; true when the whole path exists afterwards. An empty
// path names no folder and succeeds.
bool CreateFolderPath(const QString& path);

// True when this process may make and change files in the folder; else false, with the system's
// reason (a read-only file system, no permission, no such folder).
bool CanWriteFolder(const QString& folder, QString& reason);

// Flags of EnumFiles and EnumFolders.
enum FolderEnumFlags : unsigned
{
    IncludeHidden = 1, // also list names that begin with '.'
    Recursive = 2, // descend into the subfolders
};

// The full paths of the files in the folder and, with Recursive, below it, in the order the file
// system gives them. A filter other than "*.*" selects the files whose "*" + extension occurs in it
// without regard to case ("*.htm;*.txt"), never a file without extension. Symbolic links are
// listed as files and never entered, so a listing stays inside the folder.
StringArray EnumFiles(const QString& folder, const QString& filter, unsigned flags);

// The full paths of the subfolders (no trailing '/'), each followed by its own subfolders with
// Recursive. Symbolic links are not folders here.
StringArray EnumFolders(const QString& folder, unsigned flags);

// Deletes everything inside the folder; the folder itself stays. Symbolic links are removed, never
// followed. Failures are ignored.
void DeleteFolderContents(const QString& folder);

// The running program file.
QString GetAppFilePath();
// The programs' home folder (see platform/AppPaths.h), ending with '/'.
QString GetAppFolder();
// The system's folder for temporary files, ending with '/'.
QString GetSystemTempFolder();
