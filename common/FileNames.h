#pragma once

#include <QString>

// File names made from user or server text (titles, document names).

// True when the name holds none of / \ " ? : * | < > CR LF TAB , % ' and the zero character, and
// its UTF-8 form leaves room within the file system's 255 bytes for "_<n>" and an extension.
bool IsValidFileName(const QString& name);

// A valid name: cut to fit (at a character boundary), each invalid character replaced by '-', runs
// of dashes made one, then white space and dashes trimmed off both ends. May be empty.
QString MakeValidFileName(const QString& name);

// Changes the path until nothing exists there: a path of 250 characters or more first has its title
// cut to reach 250; then, while the path is taken, a numbered suffix "_2", "_3", ... goes before the
// extension (a title that already ends in "_<n>" loses it first). The name stays within 255 bytes.
void MakeUniqueFileName(QString& path);

// Moves a file or folder, refusing to replace anything at the target, however late it appeared.
bool MoveFileNoReplace(const QString& from, const QString& to);
