#pragma once

#include "explorer/pictures/PictureReading.h"

class QIODevice;

// Reads a JPEG file as it is seen: turned by the camera's orientation mark as its rows are laid
// down, at the largest of the decoder's own scales (so many eighths) that keeps at most the held
// pixels (kMaxHeldPicturePixels for a photo) and reads within kPictureReadingBytes. The decoder reads the header
// itself, so every segment is read as the decoder reads it, and what reading costs is known before any of the picture
// is decoded: a picture coded in more than one scan (progressive, or with components in scans of their own) keeps the
// coefficients of the whole picture, whatever the scale, and one that cannot be read within the bound at an eighth is
// refused. The decoder itself is held to what is left of the bound. Comments and other segments are skipped, never
// held; of the Exif segments only the first is read, for its orientation. A file that ends, or whose coded data breaks
// off, before the picture does is read with what is missing grey, and said partial.
bool ReadJpeg(QIODevice& file, qint64 heldPixels, PictureReading& reading);
