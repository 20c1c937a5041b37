#pragma once

#include <QtGlobal>

class QIODevice;

// What a JPEG file's frame header says of how it is coded, read without decoding anything: enough
// to know what its decoder will hold.
struct JpegFrame
{
    int width = 0;
    int height = 0;
    // Coded in successive scans: the decoder then keeps every coefficient of the whole picture, at
    // whatever scale the picture is read.
    bool progressive = false;
    // The bytes those coefficients take (two per coefficient, 64 to a block of each component).
    qint64 coefficientBytes = 0;
};

// Reads the markers from the start of the file up to its frame header. False when the file is no
// JPEG or ends before its frame header.
bool ReadJpegFrame(QIODevice& file, JpegFrame& frame);
