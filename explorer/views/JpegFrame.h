#pragma once

#include <QtGlobal>

class QIODevice;

// The bytes a decoder holds for the coefficients of a JPEG, read from the markers up to its frame
// header without decoding anything. A progressive JPEG is coded in successive scans, so its decoder
// keeps every coefficient of the whole picture, at whatever scale the picture is read: two bytes per
// coefficient, 64 to a block of each component. One coded in one scan holds none of them: 0.
// False when the file is no JPEG or ends before its frame header.
bool ReadJpegCoefficientBytes(QIODevice& file, qint64& bytes);
