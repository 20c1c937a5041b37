/*
 * Reads the Exif orientation (1 to 8) from an Exif segment and writes decoded rows into the
 * picture as it is meant to be seen. OrientedSize gives the size the target must have, swapping
 * sides for values 5 to 8. OrientedRows then takes each stored row through Put and places its
 * pixels at their turned or mirrored positions. Missing, malformed or out-of-range data yields 1,
 * which leaves the picture as stored.
 */
#include "explorer/pictures/PictureOrientation.h"

#include <cstring>

namespace {

constexpr int kOrientationTag = 0x0112;
constexpr int kShortType = 3;

} // namespace

int ExifOrientation(const uchar* data, qsizetype size)
{
    constexpr qsizetype kExifHeader = 6;
    // Needs the six-byte Exif header plus eight bytes of TIFF header: byte order, 42 and the first
    // directory's offset.
    if (size < kExifHeader + 8 || std::memcmp(data, "Exif\0\0", kExifHeader) != 0)
        return 1;
    const uchar* tiff = data + kExifHeader;
    const qint64 length = size - kExifHeader;
    bool little = false;
    // "II" marks little-endian and "MM" big-endian; anything else is not read.
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] != 'M' || tiff[1] != 'M')
        return 1;
    const auto read16 = [&](qint64 at) { return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1]; };
    const auto read32 = [&](qint64 at) {
        return little ? quint32(read16(at)) | quint32(read16(at + 2)) << 16
                      : quint32(read16(at)) << 16 | quint32(read16(at + 2));
    };
    if (read16(2) != 42)
        return 1;
    const qint64 directory = read32(4);
    // The directory's two-byte entry count must lie inside the data.
    if (directory + 2 > length)
        return 1;
    const int entries = read16(directory);
    for (int i = 0; i < entries; ++i) {
        // Entries are 12 bytes each after the count; one running past the end stops the search.
        const qint64 entry = directory + 2 + 12 * qint64(i);
        if (entry + 12 > length)
            break;
        if (read16(entry) != kOrientationTag)
            continue;
        const int value = read16(entry + 8);
        // Only a SHORT value from 1 to 8 is taken; any other type or value counts as 1.
        return read16(entry + 2) == kShortType && value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

QSize OrientedSize(const QSize& stored, int orientation)
{
    // For example, a 60 x 30 stored picture with orientation 6 is seen as 30 x 60.
    return orientation >= 5 ? stored.transposed() : stored;
}

// Keeps a reference, so the target must outlive this object, be OrientedSize(stored, orientation)
// in size, and hold 4-byte pixels.
OrientedRows::OrientedRows(QImage& target, const QSize& stored, int orientation)
    : target_(target)
    , stored_(stored)
    , orientation_(orientation)
{ }

// Example, orientation 6 with 60 x 30 stored: row y = 0 starts at seen (29, 0) and steps one line
// down per pixel, so pixel x lands at (29, x), filling the right column top to bottom.
void OrientedRows::Put(int y, const QRgb* row)
{
    const int width = stored_.width();
    const int height = stored_.height();
    const qptrdiff line = target_.bytesPerLine();
    // Where the row's first pixel goes in the picture as seen, and how far on the next one goes.
    int seenX = 0;
    int seenY = 0;
    qptrdiff step = qptrdiff(sizeof(QRgb));
    switch (orientation_) {
    case 2: // (width - 1 - x, y)
        seenX = width - 1;
        seenY = y;
        step = -step;
        break;
    case 3: // (width - 1 - x, height - 1 - y)
        seenX = width - 1;
        seenY = height - 1 - y;
        step = -step;
        break;
    case 4: // (x, height - 1 - y)
        seenY = height - 1 - y;
        break;
    case 5: // (y, x)
        seenX = y;
        step = line;
        break;
    case 6: // (height - 1 - y, x)
        seenX = height - 1 - y;
        step = line;
        break;
    case 7: // (height - 1 - y, width - 1 - x)
        seenX = height - 1 - y;
        seenY = width - 1;
        step = -line;
        break;
    case 8: // (y, width - 1 - x)
        seenX = y;
        seenY = width - 1;
        step = -line;
        break;
    default:
        // Orientation 1, or any unknown value, copies the row straight into place.
        std::memcpy(target_.scanLine(y), row, size_t(width) * sizeof(QRgb));
        return;
    }
    // Offsets rather than pointers: a pointer stepped back past the first row would not be valid.
    uchar* bits = target_.bits();
    qptrdiff offset = seenY * line + qptrdiff(seenX) * qptrdiff(sizeof(QRgb));
    for (int x = 0; x < width; ++x, offset += step)
        std::memcpy(bits + offset, &row[x], sizeof(QRgb));
}
