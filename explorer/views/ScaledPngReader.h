#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads a PNG file row by row into a picture of the given smaller size, each of whose pixels is
// the mean of the file's pixels it covers, with what is transparent lying on white. The file's
// picture is never held whole: the memory taken is the result's and a few rows, however large the
// file says it is. An interlaced file can only be read whole and is refused. False when the file
// cannot be read so.
bool ReadPngScaled(const QString& path, const QSize& size, QImage& image);
