#pragma once

#include "explorer/pictures/PictureReading.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures read from and written to files.

// The picture as it is meant to be seen (see PictureReading), read within kPictureReadingBytes
// (PictureBound.h): a JPEG, a PNG, a BMP or a GIF, told by its first bytes whatever the file's name.
// False, with the person's words on why (translated), when the file gives no picture so (logged
// "Failed to load image: %1"): none at all, a kind of picture not read here, or one too large to
// read within the bounds.
bool LoadImageFromFile(const QString& path, PictureReading& picture, QString& reason);

// Whether the file begins as a JPEG does.
bool IsJpegFile(const QString& path);

// Writes the picture in the format ("jpeg", "png", ...) to a temporary file beside the path and
// renames it over the path, so the file is never half-written. A failure is logged with why.
bool SaveImage(const QImage& image, const QString& path, const QByteArray& format);
