#include "explorer/pictures/ScaledPngReader.h"

#include "explorer/pictures/PictureBound.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <png.h>
#include <vector>

namespace {

// The chunks beside the picture that nothing here reads, skipped rather than held: text and colour
// profiles are inflated to megabytes each, and a file may hold any number of them. tRNS, the
// transparency, is read; chunks libpng does not know (an animation's frames) are skipped too.
constexpr png_byte kSkippedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0"
                                      "sRGB\0sTER\0tEXt\0tIME\0zTXt";
constexpr int kChunkNameBytes = 5;

// The largest width and height a PNG may state.
constexpr quint32 kLargestSide = 0x7FFFFFFF;

struct PngHeader
{
    QSize size;
    bool interlaced = false;
};

// The header chunk, which a PNG file begins with after its signature: read as it is, so that what
// reading the file would cost is known before the library sets anything aside for it.
PictureRefusal PeekHeader(QIODevice& file, PngHeader& header)
{
    constexpr qint64 kHeaderEnd = 8 + 8 + 13;
    const QByteArray head = file.peek(kHeaderEnd);
    if (!head.startsWith("\x89PNG\r\n\x1A\n"))
        return PictureRefusal::NoPicture;
    if (head.size() < kHeaderEnd)
        return PictureRefusal::FileEndsEarly;
    if (head.mid(12, 4) != "IHDR")
        return PictureRefusal::NoPicture;
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
    const quint32 width = qFromBigEndian<quint32>(bytes + 16);
    const quint32 height = qFromBigEndian<quint32>(bytes + 20);
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide)
        return PictureRefusal::NoPicture;
    header.size = QSize(int(width), int(height));
    header.interlaced = bytes[28] != 0;
    return PictureRefusal::None;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// A file that can be read is read, whatever libpng would warn of.
void OnPngWarning(png_structp, png_const_charp) { }

// libpng reports failures by a long jump, which must not pass over anything with a destructor:
// every call that may fail is made in a function of its own whose locals are plain values.
class PngFile final
{
public:
    explicit PngFile(QIODevice& file)
        : file_(file)
        , png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning))
        , info_(png_ ? png_create_info_struct(png_) : nullptr)
    {
        if (!png_)
            return;
        png_set_read_fn(png_, this, &PngFile::ReadFromFile);
        png_set_read_status_fn(png_, &PngFile::OnRowRead);
        // The reader's own bounds decide what size is read, not the library's default limits.
        png_set_user_limits(png_, kLargestSide, kLargestSide);
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
        png_set_keep_unknown_chunks(
            png_, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, int(sizeof kSkippedChunks / kChunkNameBytes));
    }
    ~PngFile() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;

    enum class Rows
    {
        // The bytes of ARGB32 QRgbs, combined pass by pass for an interlaced file.
        AsQRgb,
        // 8 bits a channel, grey or RGB, with alpha after when the file has transparency.
        AsChannels,
    };

    // Reads the chunks before the picture's data and sets its rows to come so, of the channels it
    // gives. False when the file cannot be read so.
    bool ReadInfo(Rows rows, int& channels)
    {
        if (!info_ || setjmp(png_jmpbuf(png_)))
            return false;
        png_read_info(png_, info_);
        transparent_ = (png_get_color_type(png_, info_) & PNG_COLOR_MASK_ALPHA) != 0
            || png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
        png_set_expand(png_);
        png_set_strip_16(png_);
        if (rows == Rows::AsQRgb) {
            png_set_gray_to_rgb(png_);
            if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
                png_set_bgr(png_);
                png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
            } else {
                png_set_swap_alpha(png_);
                png_set_add_alpha(png_, 0xFF, PNG_FILLER_BEFORE);
            }
            if (png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE)
                png_set_interlace_handling(png_);
        }
        png_read_update_info(png_, info_);
        channels = png_get_channels(png_, info_);
        return png_get_rowbytes(png_, info_) == png_size_t(png_get_image_width(png_, info_)) * png_size_t(channels);
    }

    bool ReadRow(png_bytep row)
    {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_read_row(png_, row, nullptr);
        return true;
    }

    bool ReadImage(png_bytepp rows)
    {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_read_image(png_, rows);
        return true;
    }

    bool Transparent() const { return transparent_; }
    quint64 RowsRead() const { return rowsRead_; }
    // Why the library gave up before any of the picture: the file ended, or it is no PNG it reads.
    PictureRefusal Failure() const { return ended_ ? PictureRefusal::FileEndsEarly : PictureRefusal::NoPicture; }

private:
    static void ReadFromFile(png_structp png, png_bytep data, png_size_t length)
    {
        auto* file = static_cast<PngFile*>(png_get_io_ptr(png));
        if (file->file_.read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length)) {
            file->ended_ = true;
            png_error(png, "the file ends early");
        }
    }

    static void OnRowRead(png_structp png, png_uint_32, int)
    {
        ++static_cast<PngFile*>(png_get_io_ptr(png))->rowsRead_;
    }

    QIODevice& file_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool transparent_ = false;
    bool ended_ = false;
    quint64 rowsRead_ = 0;
};

// An interlaced file, read whole straight into the picture.
bool ReadWhole(PngFile& png, QImage& image, PictureReading& reading)
{
    int channels = 0;
    if (!png.ReadInfo(PngFile::Rows::AsQRgb, channels) || channels != 4)
        return reading.Refuse(png.Failure());
    image.fill(kMissingPixel);
    std::vector<png_bytep> rows(size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        rows[size_t(y)] = image.scanLine(y);
    if (!png.ReadImage(rows.data())) {
        if (png.RowsRead() == 0)
            return reading.Refuse(png.Failure());
        reading.partial = true;
    }
    if (png.Transparent()) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = PixelOnWhite(line[x]);
        }
    }
    return true;
}

// Adds a row of the file, of so many channels, to the sums of the held columns its pixels fall in:
// grey or red, green and blue, laid on white where there is alpha.
template <int Channels> void AddRow(const png_byte* pixel, png_uint_32 width, const int* columnOf, quint64* sums)
{
    constexpr int kSummed = Channels >= 3 ? 3 : 1;
    constexpr bool kAlpha = Channels % 2 == 0;
    for (png_uint_32 x = 0; x < width; ++x, pixel += Channels) {
        quint64* sum = sums + size_t(columnOf[x]) * kSummed;
        for (int c = 0; c < kSummed; ++c)
            sum[c] += kAlpha ? ChannelOnWhite(pixel[c], pixel[Channels - 1]) : pixel[c];
    }
}

// A file coded row after row, each of the picture's pixels the mean of the file's pixels it covers.
bool ReadScaled(PngFile& png, const QSize& stored, QImage& scaled, PictureReading& reading)
{
    int channels = 0;
    if (!png.ReadInfo(PngFile::Rows::AsChannels, channels))
        return reading.Refuse(png.Failure());
    using AddRowFunction = void (*)(const png_byte*, png_uint_32, const int*, quint64*);
    constexpr AddRowFunction kAddRow[] = { AddRow<1>, AddRow<2>, AddRow<3>, AddRow<4> };
    const AddRowFunction addRow = kAddRow[channels - 1];
    const int summed = channels >= 3 ? 3 : 1;
    const auto width = png_uint_32(stored.width());
    const auto height = png_uint_32(stored.height());
    const int columns = scaled.width();
    const int bands = scaled.height();
    // Which of the result's columns each of the file's falls in, and how many fall in each.
    std::vector<int> columnOf(width);
    std::vector<quint64> columnWidth(size_t(columns), 0);
    for (png_uint_32 x = 0; x < width; ++x) {
        columnOf[x] = int(quint64(x) * quint64(columns) / width);
        ++columnWidth[size_t(columnOf[x])];
    }
    std::vector<png_byte> row(size_t(width) * size_t(channels));
    std::vector<quint64> sums(size_t(columns) * size_t(summed), 0);
    quint64 bandHeight = 0;
    int band = 0;
    const auto emitBand = [&] {
        auto* line = reinterpret_cast<QRgb*>(scaled.scanLine(band));
        for (int x = 0; x < columns; ++x) {
            const quint64 count = columnWidth[size_t(x)] * bandHeight;
            const quint64* sum = &sums[size_t(x) * size_t(summed)];
            line[x] = summed == 3 ? qRgb(int(sum[0] / count), int(sum[1] / count), int(sum[2] / count))
                                  : qRgb(int(sum[0] / count), int(sum[0] / count), int(sum[0] / count));
        }
        std::fill(sums.begin(), sums.end(), 0);
        bandHeight = 0;
    };
    for (png_uint_32 y = 0; y < height; ++y) {
        const int rowBand = int(quint64(y) * quint64(bands) / height);
        if (rowBand != band) {
            emitBand();
            band = rowBand;
        }
        if (!png.ReadRow(row.data())) {
            if (y == 0)
                return reading.Refuse(png.Failure());
            // The band the rows so far began is shown as far as it came; the bands after are missing.
            const int firstMissing = bandHeight > 0 ? band + 1 : band;
            if (bandHeight > 0)
                emitBand();
            for (int missing = firstMissing; missing < bands; ++missing)
                std::fill_n(reinterpret_cast<QRgb*>(scaled.scanLine(missing)), columns, kMissingPixel);
            reading.partial = true;
            return true;
        }
        addRow(row.data(), width, columnOf.data(), sums.data());
        ++bandHeight;
    }
    emitBand();
    return true;
}

} // namespace

bool ReadPng(QIODevice& file, qint64 heldPixels, PictureReading& reading)
{
    PngHeader header;
    if (const PictureRefusal why = PeekHeader(file, header); why != PictureRefusal::None)
        return reading.Refuse(why);
    reading.stored = header.size;
    if (PixelCount(header.size) > kMaxReadPicturePixels)
        return reading.Refuse(PictureRefusal::TooManyPixels);
    QSize held = header.size;
    if (header.interlaced) {
        if (PixelCount(header.size) > heldPixels)
            return reading.Refuse(PictureRefusal::TooLargeToReadWhole);
        if (!WithinReadingBound(WholePngReadingBytes(header.size)))
            return reading.Refuse(PictureRefusal::BeyondBound);
    } else {
        const qint64 pixels = std::min(heldPixels, ScaledPngPixelsWithinBound(header.size.width()));
        if (pixels == 0)
            return reading.Refuse(PictureRefusal::BeyondBound);
        held = HeldSize(header.size, pixels);
    }
    QImage image(held, QImage::Format_RGB32);
    if (image.isNull())
        return reading.Refuse(PictureRefusal::BeyondBound);
    PngFile png(file);
    if (!(header.interlaced ? ReadWhole(png, image, reading) : ReadScaled(png, header.size, image, reading)))
        return false;
    reading.image = std::move(image);
    return true;
}
