#include "explorer/views/JpegFrame.h"

#include <QIODevice>

#include <algorithm>
#include <array>

namespace {

bool ReadBytes(QIODevice& file, uchar* bytes, qint64 count)
{
    return file.read(reinterpret_cast<char*>(bytes), count) == count;
}

int BigEndian16(const uchar* bytes)
{
    return (bytes[0] << 8) | bytes[1];
}

// Start-of-frame markers: 0xC0 to 0xCF but for the Huffman and arithmetic tables (0xC4, 0xCC) and
// the reserved 0xC8. Those of 0xC2, 0xC6, 0xCA and 0xCE code the picture progressively.
bool IsFrameMarker(uchar marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

qint64 DivideRoundingUp(qint64 value, qint64 divisor)
{
    return (value + divisor - 1) / divisor;
}

bool ReadFrameHeader(QIODevice& file, int length, bool progressive, qint64& bytes)
{
    std::array<uchar, 6> head {};
    if (length < 8 || !ReadBytes(file, head.data(), 6))
        return false;
    const int height = BigEndian16(&head[1]);
    const int width = BigEndian16(&head[3]);
    const int components = head[5];
    if (components < 1 || components > 4 || length < 8 + 3 * components)
        return false;
    std::array<uchar, 12> specs {};
    if (!ReadBytes(file, specs.data(), 3 * components))
        return false;
    bytes = 0;
    if (!progressive)
        return true;
    int maxH = 1;
    int maxV = 1;
    for (int c = 0; c < components; ++c) {
        maxH = std::max(maxH, specs[3 * c + 1] >> 4);
        maxV = std::max(maxV, specs[3 * c + 1] & 0x0F);
    }
    for (int c = 0; c < components; ++c) {
        const int h = std::max(1, specs[3 * c + 1] >> 4);
        const int v = std::max(1, specs[3 * c + 1] & 0x0F);
        const qint64 blocksWide = DivideRoundingUp(DivideRoundingUp(qint64(width) * h, maxH), 8);
        const qint64 blocksHigh = DivideRoundingUp(DivideRoundingUp(qint64(height) * v, maxV), 8);
        bytes += blocksWide * blocksHigh * 64 * 2;
    }
    return true;
}

} // namespace

bool ReadJpegCoefficientBytes(QIODevice& file, qint64& bytes)
{
    std::array<uchar, 2> start {};
    if (!ReadBytes(file, start.data(), 2) || start[0] != 0xFF || start[1] != 0xD8)
        return false;
    for (;;) {
        uchar byte = 0;
        if (!ReadBytes(file, &byte, 1))
            return false;
        if (byte != 0xFF)
            continue;
        uchar marker = 0xFF;
        // Any number of 0xFF may pad before a marker.
        while (marker == 0xFF) {
            if (!ReadBytes(file, &marker, 1))
                return false;
        }
        // Markers without a length: the restart markers, and a data byte 0xFF escaped as 0xFF00.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        // The picture's data begins, or ends, before any frame header: no JPEG that can be read.
        if (marker == 0xDA || marker == 0xD9)
            return false;
        std::array<uchar, 2> size {};
        if (!ReadBytes(file, size.data(), 2))
            return false;
        const int length = BigEndian16(size.data());
        if (IsFrameMarker(marker)) {
            const bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            return ReadFrameHeader(file, length, progressive, bytes);
        }
        if (length < 2 || file.skip(length - 2) != length - 2)
            return false;
    }
}
