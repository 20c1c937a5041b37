#pragma once

#include <QIODevice>
#include <QString>

// Writes the whole stream to the path with kTempFileSuffix beside the target and renames it over
// the target, so the target holds the old or the new bytes, never a part. False (the old file
// untouched, no temporary file left) when the path is empty or a read, write or close fails. A
// program killed while it writes leaves the temporary file, which the next write to the path, or
// the settling of the note of its object's file moves, removes.
bool SaveStreamToFile(QIODevice& stream, const QString& path);
