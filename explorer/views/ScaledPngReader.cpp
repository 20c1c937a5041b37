#include "explorer/views/ScaledPngReader.h"

#include <QFile>

#include <csetjmp>
#include <png.h>
#include <vector>

namespace {

[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// A file that can be read is read, whatever libpng would warn of.
void OnPngWarning(png_structp, png_const_charp) { }

// libpng reports failures by a long jump, which must not pass over anything with a destructor:
// every call that may fail is made in a function of its own whose locals are plain values.
class PngRows final
{
public:
    explicit PngRows(QFile& file)
        : file_(file)
        , png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning))
        , info_(png_ ? png_create_info_struct(png_) : nullptr)
    {
        if (png_)
            png_set_read_fn(png_, this, &PngRows::ReadFromFile);
    }
    ~PngRows() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // Reads the header and sets the rows to come as 8-bit RGBA. False for an interlaced file.
    bool ReadHeader(png_uint_32& width, png_uint_32& height)
    {
        if (!info_ || setjmp(png_jmpbuf(png_)))
            return false;
        png_read_info(png_, info_);
        width = png_get_image_width(png_, info_);
        height = png_get_image_height(png_, info_);
        if (png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE)
            return false;
        png_set_expand(png_);
        png_set_strip_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png_, info_);
        return png_get_rowbytes(png_, info_) == png_size_t(width) * 4;
    }

    bool ReadRow(png_bytep row)
    {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_read_row(png_, row, nullptr);
        return true;
    }

private:
    static void ReadFromFile(png_structp png, png_bytep data, png_size_t length)
    {
        auto* rows = static_cast<PngRows*>(png_get_io_ptr(png));
        if (rows->file_.read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
            png_error(png, "the file ends early");
    }

    QFile& file_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// One channel of a pixel as it shows on white.
quint32 OnWhite(quint32 channel, quint32 alpha)
{
    return alpha == 255 ? channel : (channel * alpha + 255 * (255 - alpha) + 127) / 255;
}

} // namespace

bool ReadPngScaled(const QString& path, const QSize& size, QImage& image)
{
    QFile file(path);
    if (size.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    PngRows rows(file);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!rows.ReadHeader(width, height) || width < png_uint_32(size.width()) || height < png_uint_32(size.height()))
        return false;
    const int columns = size.width();
    // Which of the result's columns each of the file's falls in, and how many fall in each.
    std::vector<int> columnOf(width);
    std::vector<quint64> columnWidth(columns, 0);
    for (png_uint_32 x = 0; x < width; ++x) {
        columnOf[x] = int(quint64(x) * columns / width);
        ++columnWidth[columnOf[x]];
    }
    QImage scaled(size, QImage::Format_RGB32);
    if (scaled.isNull())
        return false;
    std::vector<png_byte> row(png_size_t(width) * 4);
    std::vector<quint64> sums(size_t(columns) * 3, 0);
    quint64 bandHeight = 0;
    int band = 0;
    const auto emitBand = [&] {
        auto* line = reinterpret_cast<QRgb*>(scaled.scanLine(band));
        for (int x = 0; x < columns; ++x) {
            const quint64 count = columnWidth[x] * bandHeight;
            const quint64* sum = &sums[size_t(x) * 3];
            line[x] = qRgb(int(sum[0] / count), int(sum[1] / count), int(sum[2] / count));
        }
        std::fill(sums.begin(), sums.end(), 0);
        bandHeight = 0;
    };
    for (png_uint_32 y = 0; y < height; ++y) {
        const int rowBand = int(quint64(y) * size.height() / height);
        if (rowBand != band) {
            emitBand();
            band = rowBand;
        }
        if (!rows.ReadRow(row.data()))
            return false;
        for (png_uint_32 x = 0; x < width; ++x) {
            const png_byte* pixel = &row[size_t(x) * 4];
            quint64* sum = &sums[size_t(columnOf[x]) * 3];
            for (int channel = 0; channel < 3; ++channel)
                sum[channel] += OnWhite(pixel[channel], pixel[3]);
        }
        ++bandHeight;
    }
    emitBand();
    image = std::move(scaled);
    return true;
}
