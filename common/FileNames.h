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

// The file system's limit on one name of a path, in bytes.
inline constexpr qsizetype kMaxFileNameBytes = 255;

// The longest start of the text whose UTF-8 form has at most maxBytes, never splitting a surrogate
// pair.
QString CutToUtf8Bytes(const QString& text, qsizetype maxBytes);

// The title without a number suffix "_<n>" that a numbered name added: only a number that reads
// back unchanged counts, so "Note_3" gives "Note" while "Note_03", "Note_x" and "Note_" stay.
QString WithoutNumberSuffix(const QString& title);

// Moves a file or folder, refusing to replace anything at the target, however late it appeared.
bool MoveFileNoReplace(const QString& from, const QString& to);
