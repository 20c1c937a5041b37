#include "explorer/pictures/ScaledJpegReader.h"

#include "explorer/pictures/PictureBound.h"
#include "explorer/pictures/PictureOrientation.h"

#include <QIODevice>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h> // after cstdio, which declares the FILE it names
#include <memory>
#include <vector>

namespace {

// The decoder writes each pixel as the bytes of a QRgb of Format_RGB32, opaque.
constexpr J_COLOR_SPACE kRgb32ColorSpace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

constexpr size_t kFileBufferBytes = 64 * 1024;
constexpr size_t kLongestSegment = 65535;

// The decoder's state and what it reads. The decoder reports a failure by a long jump, which must not
// pass over anything with a destructor: each call that may fail is made in a function of its own whose
// locals are plain values, and this holds only plain values.
struct Decoder
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    jpeg_source_mgr source {};
    std::jmp_buf jump {};
    QIODevice* file = nullptr;
    // The decoder asked for more than the file holds: it was given an end of picture instead.
    bool fileEnded = false;
    // A scan's coded data ended before its blocks did.
    bool dataBrokeOff = false;
    bool exifRead = false;
    int orientation = 1;
    std::array<JOCTET, kFileBufferBytes> buffer {};
    std::array<JOCTET, kLongestSegment> segment {};
};

Decoder& DecoderOf(j_common_ptr info)
{
    return *static_cast<Decoder*>(info->client_data);
}

Decoder& DecoderOf(j_decompress_ptr info)
{
    return *static_cast<Decoder*>(info->client_data);
}

[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(DecoderOf(info).jump, 1);
}

// Warnings are what the decoder went on past; only data that broke off leaves part of the picture out.
void OnMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
        DecoderOf(info).dataBrokeOff = true;
}

void OnSourceStartOrEnd(j_decompress_ptr) { }

boolean FillBuffer(j_decompress_ptr info)
{
    Decoder& decoder = DecoderOf(info);
    qint64 read = decoder.file->read(reinterpret_cast<char*>(decoder.buffer.data()), qint64(decoder.buffer.size()));
    if (read <= 0) {
        // As the decoder's own file readers do: an end of picture stands in for what is missing.
        decoder.fileEnded = true;
        decoder.buffer[0] = 0xFF;
        decoder.buffer[1] = JPEG_EOI;
        read = 2;
    }
    decoder.source.next_input_byte = decoder.buffer.data();
    decoder.source.bytes_in_buffer = size_t(read);
    return TRUE;
}

void SkipBytes(j_decompress_ptr info, long count)
{
    Decoder& decoder = DecoderOf(info);
    if (count <= 0)
        return;
    const size_t buffered = decoder.source.bytes_in_buffer;
    if (size_t(count) <= buffered) {
        decoder.source.next_input_byte += count;
        decoder.source.bytes_in_buffer -= size_t(count);
        return;
    }
    decoder.source.next_input_byte += buffered;
    decoder.source.bytes_in_buffer = 0;
    // Past the end of the file, the next read finds the end.
    decoder.file->skip(qint64(size_t(count) - buffered));
}

JOCTET NextByte(Decoder& decoder)
{
    if (decoder.source.bytes_in_buffer == 0)
        FillBuffer(&decoder.info);
    --decoder.source.bytes_in_buffer;
    return *decoder.source.next_input_byte++;
}

// An APP1 segment: the first that is Exif is read for its orientation, any other skipped.
boolean ReadApp1(j_decompress_ptr info)
{
    Decoder& decoder = DecoderOf(info);
    const int high = NextByte(decoder);
    const long length = long(high << 8 | NextByte(decoder)) - 2;
    // A length below 2 leaves the segment empty, as the decoder reads every segment.
    if (length <= 0)
        return TRUE;
    if (decoder.exifRead) {
        SkipBytes(info, length);
        return TRUE;
    }
    size_t copied = 0;
    while (copied < size_t(length)) {
        if (decoder.source.bytes_in_buffer == 0)
            FillBuffer(info);
        const size_t take = std::min(decoder.source.bytes_in_buffer, size_t(length) - copied);
        std::memcpy(decoder.segment.data() + copied, decoder.source.next_input_byte, take);
        decoder.source.next_input_byte += take;
        decoder.source.bytes_in_buffer -= take;
        copied += take;
    }
    if (copied >= 6 && std::memcmp(decoder.segment.data(), "Exif\0\0", 6) == 0) {
        decoder.orientation = ExifOrientation(decoder.segment.data(), qsizetype(copied));
        decoder.exifRead = true;
    }
    return TRUE;
}

bool Create(Decoder& decoder)
{
    if (setjmp(decoder.jump))
        return false;
    jpeg_create_decompress(&decoder.info);
    return true;
}

bool ReadHeader(Decoder& decoder)
{
    if (setjmp(decoder.jump))
        return false;
    jpeg_read_header(&decoder.info, TRUE);
    return true;
}

bool ComputeOutputSize(Decoder& decoder, int eighths)
{
    if (setjmp(decoder.jump))
        return false;
    decoder.info.scale_num = unsigned(eighths);
    decoder.info.scale_denom = 8;
    jpeg_calc_output_dimensions(&decoder.info);
    return true;
}

bool Start(Decoder& decoder)
{
    if (setjmp(decoder.jump))
        return false;
    jpeg_start_decompress(&decoder.info);
    return true;
}

// The decoder's rows, as the picture is seen: CMYK made RGB as the toolkit's reader makes it (the
// inks as Adobe's programs store them, inverted), then laid down turned.
class RowWriter final
{
public:
    RowWriter(QImage& image, const QSize& decoded, int orientation, bool cmyk)
        : row_(size_t(decoded.width()))
        , rows_(image, decoded, orientation)
        , height_(decoded.height())
        , cmyk_(cmyk)
    { }

    JSAMPROW Row() { return reinterpret_cast<JSAMPROW>(row_.data()); }

    void Put(int y)
    {
        if (cmyk_) {
            const JSAMPLE* ink = Row();
            for (QRgb& pixel : row_) {
                const int k = ink[3];
                pixel = qRgb(ink[0] * k / 255, ink[1] * k / 255, ink[2] * k / 255);
                ink += 4;
            }
        }
        rows_.Put(y, row_.data());
    }

    void PutMissingFrom(int y)
    {
        std::fill(row_.begin(), row_.end(), kMissingPixel);
        for (; y < height_; ++y)
            rows_.Put(y, row_.data());
    }

private:
    std::vector<QRgb> row_;
    OrientedRows rows_;
    int height_;
    bool cmyk_;
};

// False when the decoder failed before the last row: the rows before the one it failed on are laid down.
bool ReadRows(Decoder& decoder, RowWriter& writer)
{
    if (setjmp(decoder.jump))
        return false;
    while (decoder.info.output_scanline < decoder.info.output_height) {
        JSAMPROW row = writer.Row();
        const int y = int(decoder.info.output_scanline);
        if (jpeg_read_scanlines(&decoder.info, &row, 1) != 1)
            return false;
        writer.Put(y);
    }
    return true;
}

// Reads on to the end of the picture, so a file that ends before it is known.
void Finish(Decoder& decoder)
{
    if (setjmp(decoder.jump))
        return;
    jpeg_finish_decompress(&decoder.info);
}

// The decoder keeps the coefficients of the whole picture when it cannot decode the picture in one
// pass: when it is coded progressively, or when the first scan holds fewer components than the frame.
qint64 CoefficientBytes(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components)
        return 0;
    std::array<JpegComponentBlocks, MAX_COMPONENTS> blocks {};
    const int count = std::min(info.num_components, MAX_COMPONENTS);
    for (int c = 0; c < count; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        blocks[size_t(c)] = { component.width_in_blocks, component.height_in_blocks, component.h_samp_factor,
            component.v_samp_factor };
    }
    return JpegCoefficientBytes(blocks.data(), count);
}

// The largest scale at which the picture is read within the bounds, as the decoder's output size
// with the scale set in the decoder; empty when there is none, or when the decoder fails.
QSize ChooseOutputSize(Decoder& decoder, qint64 heldPixels, qint64 coefficientBytes, bool& failed)
{
    for (int eighths = 8; eighths >= 1; --eighths) {
        if (!ComputeOutputSize(decoder, eighths)) {
            failed = true;
            return {};
        }
        const QSize output(int(decoder.info.output_width), int(decoder.info.output_height));
        if (PixelCount(output) <= heldPixels
            && WithinReadingBound(JpegReadingBytes(output, decoder.info.num_components, coefficientBytes)))
            return output;
    }
    return {};
}

} // namespace

bool ReadJpeg(QIODevice& file, qint64 heldPixels, PictureReading& reading)
{
    const auto decoder = std::make_unique<Decoder>();
    decoder->file = &file;
    jpeg_decompress_struct& info = decoder->info;
    info.err = jpeg_std_error(&decoder->errors);
    decoder->errors.error_exit = OnError;
    decoder->errors.emit_message = OnMessage;
    info.client_data = decoder.get();
    if (!Create(*decoder))
        return reading.Refuse(PictureRefusal::NoPicture);
    const auto destroy = qScopeGuard([&info] { jpeg_destroy_decompress(&info); });
    decoder->source.init_source = OnSourceStartOrEnd;
    decoder->source.fill_input_buffer = FillBuffer;
    decoder->source.skip_input_data = SkipBytes;
    decoder->source.resync_to_restart = jpeg_resync_to_restart;
    decoder->source.term_source = OnSourceStartOrEnd;
    info.src = &decoder->source;
    jpeg_set_marker_processor(&info, JPEG_APP0 + 1, ReadApp1);

    // Why the decoder gave up: the file ended after the picture's frame but before the decoder had
    // read enough of it, or the file is no JPEG the decoder reads.
    const auto failure = [&decoder] {
        return decoder->fileEnded && decoder->info.image_width > 0 ? PictureRefusal::FileEndsEarly
                                                                   : PictureRefusal::NoPicture;
    };
    if (!ReadHeader(*decoder))
        return reading.Refuse(failure());
    const int orientation = decoder->orientation;
    reading.stored = OrientedSize(QSize(int(info.image_width), int(info.image_height)), orientation);
    if (PixelCount(reading.stored) > kMaxReadPicturePixels)
        return reading.Refuse(PictureRefusal::TooManyPixels);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : kRgb32ColorSpace;
    bool failed = false;
    const QSize output = ChooseOutputSize(*decoder, heldPixels, CoefficientBytes(info), failed);
    if (failed)
        return reading.Refuse(PictureRefusal::NoPicture);
    if (output.isEmpty())
        return reading.Refuse(PictureRefusal::BeyondBound);
    // The decoder is held to what is left of the bound beside the picture and the row it hands over,
    // should it ever need more than was reckoned.
    const qint64 held = PixelCount(output) * kHeldBytesPerPixel + qint64(output.width()) * kHeldBytesPerPixel;
    info.mem->max_memory_to_use = long(kPictureReadingBytes - held);

    QImage image(OrientedSize(output, orientation), QImage::Format_RGB32);
    if (image.isNull())
        return reading.Refuse(PictureRefusal::BeyondBound);
    RowWriter writer(image, output, orientation, cmyk);
    if (!Start(*decoder)) {
        const int code = decoder->errors.msg_code;
        return reading.Refuse(
            code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY ? PictureRefusal::BeyondBound : failure());
    }
    if (ReadRows(*decoder, writer)) {
        Finish(*decoder);
    } else {
        if (info.output_scanline == 0)
            return reading.Refuse(failure());
        writer.PutMissingFrom(int(info.output_scanline));
        reading.partial = true;
    }
    reading.partial = reading.partial || decoder->fileEnded || decoder->dataBrokeOff;
    reading.image = std::move(image);
    return true;
}
