/*
 * Reads BMP and GIF files whole through the toolkit's reader, but only after the file's own header
 * has given the picture's size, so a picture beyond the held pixels or the reading bound is
 * refused before anything is decoded. PeekBmpHeader peeks without moving the file, while WalkGif
 * reads through to the end of the first frame's data, so ReadGif seeks back to the start before
 * the toolkit reads. ReadWhole then lays the result on white in Format_RGB32. Partial is judged
 * from the header: a BMP's file size against where its pixels should end, a GIF by whether its
 * first frame's data runs past the end.
 */
#include "explorer/pictures/WholePictureReader.h"

#include "explorer/pictures/PictureBound.h"

#include <QIODevice>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// The picture in Format_RGB32 as it shows on white: in place when the toolkit read it at 4 bytes a
// pixel, else through one copy.
void LayOnWhite(QImage& image)
{
    // Any other format is converted once, keeping alpha only when the picture has it, so the loop
    // below sees 4 bytes a pixel.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.format() != QImage::Format_ARGB32)
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::transform(line, line + image.width(), line, PixelOnWhite);
    }
    // Every pixel is opaque after PixelOnWhite, and both formats share one layout, so the format
    // changes without a copy.
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

bool ReadWhole(QIODevice& file, const char* format, PictureReading& reading)
{
    // The reader goes before the picture is laid on white: its handler may keep the picture too,
    // and a change would then copy it.
    QImage image = [&file, format] {
        QImageReader reader(&file, format);
        // The size read is reported as stored, so the toolkit must not turn the picture first.
        reader.setAutoTransform(false);
        return reader.read();
    }();
    if (image.isNull())
        return reading.Refuse(PictureRefusal::NoPicture);
    LayOnWhite(image);
    // The conversion in LayOnWhite gives a null picture when it cannot allocate the copy.
    if (image.isNull())
        return reading.Refuse(PictureRefusal::BeyondBound);
    reading.stored = image.size();
    reading.image = std::move(image);
    return true;
}

// BMP

enum BmpCompression : quint32
{
    BmpRgb = 0,
    BmpRle8 = 1,
    BmpRle4 = 2,
    BmpBitFields = 3,
    BmpAlphaBitFields = 6,
};

struct BmpHeader
{
    QSize size;
    bool topDown = false;
    int bitsPerPixel = 0;
    // The bytes of a row, for a file that is not compressed; 0 for one that is.
    qint64 rowBytes = 0;
    // Where the pixels begin and how many bytes they take, as far as the header says.
    qint64 dataStart = 0;
    qint64 dataBytes = 0;
};

PictureRefusal PeekBmpHeader(QIODevice& file, BmpHeader& header)
{
    constexpr qint64 kFileHeader = 14;
    const QByteArray head = file.peek(kFileHeader + 40);
    if (!head.startsWith("BM"))
        return PictureRefusal::NoPicture;
    // The 12 bytes asked for are the smallest information header, the one with 16-bit sizes.
    if (head.size() < kFileHeader + 12)
        return PictureRefusal::FileEndsEarly;
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
    header.dataStart = qFromLittleEndian<quint32>(bytes + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(bytes + 14);
    qint64 width = 0;
    qint64 height = 0;
    quint32 compression = BmpRgb;
    // A 12-byte header holds unsigned 16-bit sizes; a header of 40 bytes or more holds signed
    // 32-bit ones, where a negative height means rows stored top first.
    if (infoSize == 12) {
        width = qFromLittleEndian<quint16>(bytes + 18);
        height = qFromLittleEndian<quint16>(bytes + 20);
        header.bitsPerPixel = qFromLittleEndian<quint16>(bytes + 24);
    } else if (infoSize >= 40) {
        if (head.size() < kFileHeader + 40)
            return PictureRefusal::FileEndsEarly;
        width = qFromLittleEndian<qint32>(bytes + 18);
        height = qFromLittleEndian<qint32>(bytes + 22);
        header.bitsPerPixel = qFromLittleEndian<quint16>(bytes + 28);
        compression = qFromLittleEndian<quint32>(bytes + 30);
        // For a compressed file this is all that says how many bytes the pixels take; an
        // uncompressed one has it worked out below instead.
        header.dataBytes = qFromLittleEndian<quint32>(bytes + 34);
    } else {
        return PictureRefusal::NoPicture;
    }
    header.topDown = height < 0;
    height = std::abs(height);
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX || header.bitsPerPixel <= 0)
        return PictureRefusal::NoPicture;
    header.size = QSize(int(width), int(height));
    if (compression == BmpRgb || compression == BmpBitFields || compression == BmpAlphaBitFields) {
        // Rows are padded to 4 bytes: a width of 10 at 24 bits gives (240 + 31) / 32 * 4 = 32
        // bytes.
        header.rowBytes = (width * header.bitsPerPixel + 31) / 32 * 4;
        header.dataBytes = header.rowBytes * height;
    }
    return PictureRefusal::None;
}

// The rows the file holds no pixels for, which the toolkit leaves as they were, show grey.
void MarkMissingRows(QImage& image, const BmpHeader& header, qint64 fileSize)
{
    // Only whole rows count; a file shorter than dataStart clamps to no rows. Called only when
    // rowBytes is above zero.
    const qint64 whole = std::max<qint64>(0, fileSize - header.dataStart) / header.rowBytes;
    const int height = image.height();
    // A bottom-up file stores its last row first, so what is missing is at the top: with 100 rows
    // and 30 whole, rows 0 to 69 go grey; top down, rows 30 to 99.
    const int first = header.topDown ? int(std::min<qint64>(whole, height)) : 0;
    const int end = header.topDown ? height : int(std::max<qint64>(0, height - whole));
    for (int y = first; y < end; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), image.width(), kMissingPixel);
}

// GIF

struct GifHeader
{
    QSize canvas;
    QSize frame;
    // The frame asks for what was under it back once it has been shown, which the toolkit keeps.
    bool keepsWhatWasUnder = false;
    // The file ends before the frame's data does.
    bool ended = false;
};

class ByteReader final
{
public:
    explicit ByteReader(QIODevice& file)
        : file_(file)
    { }

    bool Byte(int& value)
    {
        char byte = 0;
        if (!file_.getChar(&byte)) {
            ended_ = true;
            return false;
        }
        value = uchar(byte);
        return true;
    }

    bool Word(int& value)
    {
        int low = 0;
        int high = 0;
        if (!Byte(low) || !Byte(high))
            return false;
        value = low | high << 8;
        return true;
    }

    bool Skip(qint64 count)
    {
        // Once set, ended_ stays set, so later calls still report the end.
        ended_ = ended_ || file_.skip(count) != count;
        return !ended_;
    }

    // A read or skip passed the end of the file.
    bool Ended() const { return ended_; }

    // A run of sub-blocks up to the empty one that ends it.
    bool SkipSubBlocks()
    {
        for (int size = 0;;) {
            if (!Byte(size))
                return false;
            if (size == 0)
                return true;
            if (!Skip(size))
                return false;
        }
    }

private:
    QIODevice& file_;
    bool ended_ = false;
};

// Through the blocks before the first frame and its data, without decoding any of it.
PictureRefusal WalkGif(QIODevice& file, GifHeader& header)
{
    ByteReader in(file);
    const auto failure = [&in] { return in.Ended() ? PictureRefusal::FileEndsEarly : PictureRefusal::NoPicture; };
    int width = 0;
    int height = 0;
    int flags = 0;
    // Skips the signature and version, then after the flags the background index and aspect ratio.
    if (!in.Skip(6) || !in.Word(width) || !in.Word(height) || !in.Byte(flags) || !in.Skip(2))
        return failure();
    // The colour table has 2 to the power (n + 1) entries of 3 bytes: n = 7 gives 768 bytes.
    if ((flags & 0x80) != 0 && !in.Skip(3LL << ((flags & 7) + 1)))
        return failure();
    const QSize screen(width, height);
    for (;;) {
        int introducer = 0;
        if (!in.Byte(introducer))
            return failure();
        if (introducer == 0x21) {
            int label = 0;
            if (!in.Byte(label))
                return failure();
            if (label == 0xF9) {
                int size = 0;
                int packed = 0;
                // The packed byte counts against the block's size, so a size below 1 cannot hold
                // it.
                if (!in.Byte(size) || size < 1 || !in.Byte(packed) || !in.Skip(size - 1))
                    return failure();
                // Disposal method 3 is the one that restores what was under the frame.
                header.keepsWhatWasUnder = ((packed >> 2) & 7) == 3;
            }
            if (!in.SkipSubBlocks())
                return failure();
            continue;
        }
        if (introducer != 0x2C)
            return failure();
        int left = 0;
        int top = 0;
        if (!in.Word(left) || !in.Word(top) || !in.Word(width) || !in.Word(height) || !in.Byte(flags))
            return failure();
        header.frame = QSize(width, height);
        // A logical screen of zero size is taken as just large enough to hold the frame where it
        // lies.
        header.canvas = screen.isEmpty() ? QSize(left + width, top + height) : screen;
        int codeSize = 0;
        // The walk stops at the first frame; only whether its data runs past the end of the file
        // is kept.
        header.ended
            = ((flags & 0x80) != 0 && !in.Skip(3LL << ((flags & 7) + 1))) || !in.Byte(codeSize) || !in.SkipSubBlocks();
        return PictureRefusal::None;
    }
}

} // namespace

bool ReadBmp(QIODevice& file, qint64 heldPixels, PictureReading& reading)
{
    BmpHeader header;
    if (const PictureRefusal why = PeekBmpHeader(file, header); why != PictureRefusal::None)
        return reading.Refuse(why);
    reading.stored = header.size;
    if (PixelCount(header.size) > heldPixels)
        return reading.Refuse(PictureRefusal::TooLargeToReadWhole);
    if (!WithinReadingBound(BmpReadingBytes(header.size, header.bitsPerPixel)))
        return reading.Refuse(PictureRefusal::BeyondBound);
    // Taken before the toolkit reads, while the file is still unread.
    const qint64 fileSize = file.size();
    if (!ReadWhole(file, "bmp", reading))
        return false;
    // A compressed BMP whose header gives no data size is never said partial.
    reading.partial = header.dataBytes > 0 && fileSize < header.dataStart + header.dataBytes;
    // MarkMissingRows counts rows by the header, so it runs only when the toolkit gave the picture
    // at that size.
    if (reading.partial && header.rowBytes > 0 && reading.image.size() == header.size)
        MarkMissingRows(reading.image, header, fileSize);
    return true;
}

bool ReadGif(QIODevice& file, qint64 heldPixels, PictureReading& reading)
{
    GifHeader header;
    if (const PictureRefusal why = WalkGif(file, header); why != PictureRefusal::None)
        return reading.Refuse(why);
    // WalkGif has read past the first frame; the toolkit must read the file from its start.
    if (!file.seek(0))
        return reading.Refuse(PictureRefusal::NoPicture);
    reading.stored = header.canvas;
    if (PixelCount(header.canvas) > heldPixels || PixelCount(header.frame) > heldPixels) {
        // When refused, the larger of frame and canvas is reported, since either may be what went
        // beyond.
        reading.stored = PixelCount(header.frame) > PixelCount(header.canvas) ? header.frame : header.canvas;
        return reading.Refuse(PictureRefusal::TooLargeToReadWhole);
    }
    if (!WithinReadingBound(GifReadingBytes(header.canvas, header.frame, header.keepsWhatWasUnder)))
        return reading.Refuse(PictureRefusal::BeyondBound);
    if (!ReadWhole(file, "gif", reading))
        return false;
    reading.partial = header.ended;
    return true;
}
