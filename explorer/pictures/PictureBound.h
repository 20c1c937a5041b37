#pragma once

#include <QSize>
#include <QtGlobal>

// What reading one picture may take, and what each way of reading takes, in one place.
//
// Reading holds, at its peak, the picture as it is kept (4 bytes a pixel, turned and on white)
// beside what the way of reading needs meanwhile: a JPEG decoder's rows and, for a JPEG coded in more
// than one scan, the coefficients of the whole picture, whatever the scale it is read at; a PNG
// reader's rows, or for an interlaced PNG the whole picture; for a BMP or GIF, which the toolkit
// reads, the whole picture in the toolkit's own format and the copy made of it. Each reader plans its
// reading against kPictureReadingBytes from the file's header before it decodes anything, and refuses
// a picture it cannot read within it. Metadata (comments, text, colour profiles) is skipped, never
// held. bench/picture_cost_bench measures the peaks against the bound.

inline constexpr qint64 kPictureReadingBytes = 128LL * 1024 * 1024;

// A picture is kept with at most this many pixels (64 MiB), so that a turn in the Photo dialog,
// which holds it twice, stays within kPictureReadingBytes too. A larger one is read scaled down.
inline constexpr qint64 kMaxHeldPicturePixels = 16LL * 1024 * 1024;

// Reading takes time with every pixel of the file, even scaled down, and a picture is read on the
// window's thread: a picture that says it has more is refused (reading this many takes about a second).
inline constexpr qint64 kMaxReadPicturePixels = 250LL * 1000 * 1000;

// A photo is filed as a JPEG, whose sides are at most this many pixels.
inline constexpr int kMaxHeldPictureSide = 65500;

inline constexpr qint64 kHeldBytesPerPixel = 4;

qint64 PixelCount(const QSize& size);

// The size a picture that can be read at any size is held at: the largest of the same shape with at
// most that many pixels and kMaxHeldPictureSide each way, the size itself when it has no more,
// never less than a pixel each way.
QSize HeldSize(const QSize& size, qint64 pixels);

// A JPEG read by its decoder at the output size (in the decoder's order of rows), with the
// coefficients it keeps for the whole picture (0 for one coded in a single scan): the decoder's rows
// for each component, the row handed over, and the picture kept.
qint64 JpegReadingBytes(const QSize& output, int components, qint64 coefficientBytes);

// The bytes a JPEG decoder keeps for the coefficients of the whole picture: two for each of the 64
// of a block, for every block of every component, each component's blocks rounded up to its sampling
// factors as the decoder lays them out.
struct JpegComponentBlocks
{
    qint64 blocksWide = 0;
    qint64 blocksHigh = 0;
    int horizontalSampling = 1;
    int verticalSampling = 1;
};
qint64 JpegCoefficientBytes(const JpegComponentBlocks* components, int count);

// A PNG read row by row into the held size: the library's two rows and the reader's own for a file
// row of the width, each 8 bytes a pixel at most, the sums of a row of the held picture, and the
// held picture.
qint64 ScaledPngReadingBytes(qint64 width, const QSize& held);

// The most pixels a PNG of the width can be held with, read row by row within the bound: 0 when its
// rows alone pass it.
qint64 ScaledPngPixelsWithinBound(qint64 width);

// An interlaced PNG read whole: the picture at 4 bytes a pixel, a pointer to each row and the
// library's rows.
qint64 WholePngReadingBytes(const QSize& size);

// A BMP the toolkit reads whole: a picture of up to 8 bits a pixel as one byte a pixel and the copy
// at 4 bytes a pixel made of it; any other at 4 bytes a pixel, laid on white in place.
qint64 BmpReadingBytes(const QSize& size, int bitsPerPixel);

// A GIF's first picture as the toolkit reads it: the whole canvas at 4 bytes a pixel, laid on white
// in place, and a copy of the frame's area when the frame asks for what was under it back.
qint64 GifReadingBytes(const QSize& canvas, const QSize& frame, bool keepsWhatWasUnder);

inline bool WithinReadingBound(qint64 bytes)
{
    return bytes <= kPictureReadingBytes;
}
