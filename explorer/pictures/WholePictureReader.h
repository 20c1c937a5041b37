#pragma once

#include "explorer/pictures/PictureReading.h"

class QIODevice;

// BMP and GIF files, which the toolkit reads whole, in a format of its own, before anything can
// scale them: their headers are read here first, for the size the toolkit will hold (a GIF's whole
// canvas, which its header may make far larger than its picture) and for whether the file holds the
// whole picture, which the toolkit does not say. One of more than the held pixels
// (kMaxHeldPicturePixels for a photo) is refused.
// What is transparent is laid on white in place.
bool ReadBmp(QIODevice& file, qint64 heldPixels, PictureReading& reading);
// The first picture of a GIF, the one the toolkit reads.
bool ReadGif(QIODevice& file, qint64 heldPixels, PictureReading& reading);
