#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures read from and written to files.

// The most pixels a picture is held with: a turn holds it twice, 64 MiB each, which together stay
// within the 128 MiB any one picture may take as it is read (the toolkit's allocation limit).
inline constexpr qint64 kMaxHeldPicturePixels = 16 * 1024 * 1024;

// The picture as it is meant to be seen: a camera's orientation mark is applied, as the reader
// applies it, and what is transparent lies on white, as a JPEG has no transparency and the reader
// shows pages on white. A picture of more than kMaxHeldPicturePixels is read scaled down within
// them, never whole: a JPEG by halves, which its decoder reaches without a copy. False, with the
// person's words on why (translated), when the file holds no picture that can be read so (logged
// "Failed to load image: %1"): one too large for the toolkit to read even scaled (an interlaced PNG,
// other formats read whole, past 128 MiB) or whose decoder would hold more (a progressive JPEG keeps
// the coefficients of the whole picture).
bool LoadImageFromFile(const QString& path, QImage& image, QString& reason);

// Writes the picture in the format ("jpeg", "png", ...) to a temporary file beside the path and
// renames it over the path, so the file is never half-written. A failure is logged with why.
bool SaveImage(const QImage& image, const QString& path, const QByteArray& format);
