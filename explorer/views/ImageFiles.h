#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures read from and written to files.

// The picture as it is meant to be seen: a camera's orientation mark is applied, as the reader
// applies it. Null when the file cannot be read (logged "Failed to load image: %1").
QImage LoadImageFromFile(const QString& path);

// Writes the picture in the format ("jpeg", "png", ...) to a temporary file beside the path and
// renames it over the path, so the file is never half-written.
bool SaveImage(const QImage& image, const QString& path, const QByteArray& format);
