#include "explorer/pictures/PictureBound.h"

#include <algorithm>
#include <cmath>

namespace {

// What every way of reading holds however small the picture: the decoder's tables and state, its
// buffer of the file (64 KiB), an Exif segment read for its orientation (64 KiB), zlib's window.
constexpr qint64 kDecoderBytes = 1024 * 1024;

// A JPEG decoder's rows for each component at the output width: the row groups of its main
// buffer with their context, and the upsampler's rows, for sampling factors of up to 4.
constexpr qint64 kJpegRowBytesPerComponentPixel = 64;

// A PNG row as the library and the reader hold it, per pixel of the file's width: the library's
// row as it is transformed (up to 8 bytes: 16-bit RGBA) and the row before it, unfiltered (up to 8),
// the reader's row as RGBA (4) and which held column each pixel goes to (4).
constexpr qint64 kPngRowBytesPerPixel = 24;

// The sums of a row of the held picture: three channels of 8 bytes.
constexpr qint64 kPngSumBytesPerPixel = 24;

// An interlaced PNG read whole: the library's two rows at up to 8 bytes a pixel.
constexpr qint64 kWholePngRowBytesPerPixel = 16;

qint64 HeldBytes(const QSize& size)
{
    return PixelCount(size) * kHeldBytesPerPixel;
}

} // namespace

qint64 PixelCount(const QSize& size)
{
    return size.isEmpty() ? 0 : qint64(size.width()) * size.height();
}

QSize HeldSize(const QSize& size, qint64 pixels)
{
    const double side = double(std::max(size.width(), size.height()));
    const double scale = std::min({ 1.0, std::sqrt(double(pixels) / double(std::max<qint64>(1, PixelCount(size)))),
        double(kMaxHeldPictureSide) / side });
    if (scale >= 1.0)
        return size;
    QSize held(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
    // A side held at a single pixel leaves the other too long.
    if (PixelCount(held) > pixels)
        held = held.width() > held.height() ? QSize(int(std::max<qint64>(1, pixels / held.height())), held.height())
                                            : QSize(held.width(), int(std::max<qint64>(1, pixels / held.width())));
    return held;
}

qint64 JpegReadingBytes(const QSize& output, int components, qint64 coefficientBytes)
{
    const qint64 width = output.width();
    return kDecoderBytes + coefficientBytes + kJpegRowBytesPerComponentPixel * components * width
        + width * kHeldBytesPerPixel + HeldBytes(output);
}

qint64 JpegCoefficientBytes(const JpegComponentBlocks* components, int count)
{
    const auto roundUp = [](qint64 value, qint64 multiple) { return (value + multiple - 1) / multiple * multiple; };
    qint64 bytes = 0;
    for (int c = 0; c < count; ++c) {
        const JpegComponentBlocks& blocks = components[c];
        bytes += roundUp(blocks.blocksWide, std::max(1, blocks.horizontalSampling))
            * roundUp(blocks.blocksHigh, std::max(1, blocks.verticalSampling)) * 64 * 2;
    }
    return bytes;
}

qint64 ScaledPngReadingBytes(qint64 width, const QSize& held)
{
    return kDecoderBytes + kPngRowBytesPerPixel * width + kPngSumBytesPerPixel * held.width() + HeldBytes(held);
}

qint64 ScaledPngPixelsWithinBound(qint64 width)
{
    // The held picture is never wider than the file, so its sums take at most a row of the file's width.
    const qint64 left = kPictureReadingBytes - kDecoderBytes - (kPngRowBytesPerPixel + kPngSumBytesPerPixel) * width;
    return std::max<qint64>(0, left / kHeldBytesPerPixel);
}

qint64 WholePngReadingBytes(const QSize& size)
{
    return kDecoderBytes + kWholePngRowBytesPerPixel * size.width() + qint64(sizeof(void*)) * size.height()
        + HeldBytes(size);
}

qint64 BmpReadingBytes(const QSize& size, int bitsPerPixel)
{
    const qint64 read = bitsPerPixel <= 8 ? PixelCount(size) + HeldBytes(size) : HeldBytes(size);
    // The toolkit reads a row at a time through a row of its own.
    return kDecoderBytes + qint64(size.width()) * kHeldBytesPerPixel + read;
}

qint64 GifReadingBytes(const QSize& canvas, const QSize& frame, bool keepsWhatWasUnder)
{
    return kDecoderBytes + HeldBytes(canvas) + (keepsWhatWasUnder ? HeldBytes(frame) : 0);
}
