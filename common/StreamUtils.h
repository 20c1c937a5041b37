#pragma once

#include <QIODevice>
#include <QString>

// Exact reads and writes on streams; every operation reports failure by its result.

// The size in bytes; the position stays where it was.
qint64 GetStreamSize(QIODevice& stream);
// Moves to the start.
bool RewindStream(QIODevice& stream);
// Sets the size of a memory or file stream (0 empties it); the position moves back to the new end
// when it lay beyond it. Other streams cannot be resized: false.
bool SetStreamSize(QIODevice& stream, qint64 size);

// True only when exactly count bytes were read into data.
bool ReadStreamExact(QIODevice& stream, char* data, qint64 count);
// True only when exactly count bytes were written.
bool WriteStreamExact(QIODevice& stream, const char* data, qint64 count);

// The whole stream from its start; false when it cannot be read. A memory stream's bytes are
// shared rather than copied (its position stays): they may be a large data file.
bool ReadWholeStream(QIODevice& stream, QByteArray& bytes);
// Writes the bytes into a stream just emptied and leaves the position behind them. A memory stream
// takes them as its own rather than a copy of them.
bool FillEmptyStream(QIODevice& stream, QByteArray&& bytes);

// Replaces the stream's contents with the whole file and leaves the position behind the data. An
// empty file gives an empty stream; a missing file, or one that shrinks while it is read, false.
bool LoadFileToStream(const QString& path, QIODevice& stream);
