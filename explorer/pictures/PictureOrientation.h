#pragma once

#include <QImage>
#include <QSize>

// A camera's orientation mark, numbered as Exif numbers it: 1 as stored, 2 mirrored, 3 turned half
// round, 4 flipped, 5 to 8 the same turned a quarter (6 clockwise, 8 anticlockwise).

// The orientation an Exif segment gives (the bytes of a JPEG's APP1 segment after its length,
// "Exif\0\0" and a TIFF header with its first directory), 1 when it gives none.
int ExifOrientation(const uchar* data, qsizetype size);

// The size a picture stored at the size is seen at.
QSize OrientedSize(const QSize& stored, int orientation);

// Lays the rows of a picture as stored straight into the picture as it is seen, so that a turn takes
// no copy of the picture.
class OrientedRows final
{
public:
    // The target is in Format_RGB32 at OrientedSize(stored, orientation).
    OrientedRows(QImage& target, const QSize& stored, int orientation);

    // Row y of the stored picture, stored.width() pixels.
    void Put(int y, const QRgb* row);

private:
    QImage& target_;
    QSize stored_;
    int orientation_;
};
