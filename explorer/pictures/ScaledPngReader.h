#pragma once

#include "explorer/pictures/PictureReading.h"

class QIODevice;

// Reads a PNG file as it is seen, what is transparent on white, within the held pixels
// (kMaxHeldPicturePixels for a photo) and kPictureReadingBytes, whatever its kind of pixel (palette, grey, 16 bits a
// channel...). A file coded row after row is read a few rows at a time and scaled as it is read: each pixel kept is the
// mean of the file's pixels it covers, so the memory taken is the result's and a few rows, however
// large the file says it is. An interlaced file comes in seven passes over the whole picture, so it
// is read whole, and refused beyond the held pixels. Text, colour profiles, an animation's
// frames and every other chunk beside the picture are skipped, never held. A file whose data ends or
// breaks off before the picture does is read with what is missing grey, and said partial.
bool ReadPng(QIODevice& file, qint64 heldPixels, PictureReading& reading);
