#pragma once

// Picture files made at run time, in every kind and layout the explorer reads, for its tests and
// benchmarks. Each shows the same bar: a colour (black unless said) across the middle third of the
// left half, clear elsewhere (transparent where the kind has transparency, else white). Rows are
// made as they are written, so a large picture costs a few rows beside its file.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h> // after cstdio, which declares the FILE it names
#include <png.h>
#include <random>
#include <vector>

// Where the bar is, and a point where the picture is clear, as fractions of its width and height.
inline constexpr QPointF kBarMiddle(0.25, 0.5);
inline constexpr QPointF kClearCorner(0.75, 0.15);

inline bool InBar(int x, int y, const QSize& size)
{
    return x < size.width() / 2 && y >= size.height() / 3 && y < 2 * size.height() / 3;
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// JPEG

struct JpegLayout
{
    bool progressive = false;
    bool arithmetic = false;
    // Each component in a scan of its own, coded sequentially.
    bool separateScans = false;
    bool grey = false;
    // Stored as CMYK, the inks inverted as Adobe's programs store them.
    bool cmyk = false;
    // Every component sampled at every pixel (else chroma at a quarter of them, as cameras do).
    bool fullChroma = false;
    // An Exif segment with this orientation mark, when not 0.
    int orientation = 0;
    // Comment segments of 65,533 bytes each before the picture.
    int comments = 0;
    QColor bar = Qt::black;
    // A red mark in the top left corner, an eighth of the width and height, so every turn shows.
    bool cornerMark = false;
    // Grey noise across each row (the same in every row) rather than the bar: coded as a photo's
    // detail is, in many bytes.
    bool noise = false;
    int quality = 90;
};

inline QByteArray ExifSegment(int orientation)
{
    // "Exif\0\0", a little-endian TIFF header, one directory of one entry: the orientation, a SHORT.
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif.append(char(orientation)).append(QByteArray(3, '\0')).append(QByteArray(4, '\0'));
    return exif;
}

inline QByteArray MakeJpeg(const QSize& size, const JpegLayout& layout = {})
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long bytes = 0;
    jpeg_mem_dest(&info, &buffer, &bytes);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = layout.grey ? 1 : layout.cmyk ? 4 : 3;
    info.in_color_space = layout.grey ? JCS_GRAYSCALE : layout.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, layout.quality, TRUE);
    info.arith_code = layout.arithmetic ? TRUE : FALSE;
    if (layout.fullChroma)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (layout.progressive)
        jpeg_simple_progression(&info);
    std::vector<jpeg_scan_info> scans;
    if (layout.separateScans) {
        for (int c = 0; c < info.num_components; ++c) {
            jpeg_scan_info scan {};
            scan.comps_in_scan = 1;
            scan.component_index[0] = c;
            scan.Se = 63;
            scans.push_back(scan);
        }
        info.scan_info = scans.data();
        info.num_scans = int(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    if (layout.orientation != 0) {
        const QByteArray exif = ExifSegment(layout.orientation);
        jpeg_write_marker(
            &info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()), unsigned(exif.size()));
    }
    const QByteArray comment(65533, 'c');
    for (int i = 0; i < layout.comments; ++i)
        jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.constData()), 65533);
    // Every row is clear, or crosses the bar; the corner mark's rows cross that too.
    const int components = info.input_components;
    std::minstd_rand noise(1);
    const auto makeRow = [&](bool bar, bool mark) {
        std::vector<JSAMPLE> row(size_t(size.width()) * size_t(components));
        if (layout.noise) {
            std::generate(row.begin(), row.end(), [&noise] { return JSAMPLE(noise() & 0xFF); });
            return row;
        }
        for (int x = 0; x < size.width(); ++x) {
            const QColor colour = mark && x < size.width() / 8 ? QColor(Qt::red)
                : bar && x < size.width() / 2                  ? layout.bar.toRgb()
                                                               : QColor(Qt::white);
            JSAMPLE* pixel = &row[size_t(x) * size_t(components)];
            if (layout.grey) {
                pixel[0] = JSAMPLE(qGray(colour.rgb()));
                continue;
            }
            pixel[0] = JSAMPLE(colour.red());
            pixel[1] = JSAMPLE(colour.green());
            pixel[2] = JSAMPLE(colour.blue());
            // Inverted inks: the colour is each of the first three times the last.
            if (layout.cmyk)
                pixel[3] = 255;
        }
        return row;
    };
    std::vector<JSAMPLE> rows[2][2]
        = { { makeRow(false, false), makeRow(false, true) }, { makeRow(true, false), makeRow(true, true) } };
    for (int y = 0; y < size.height(); ++y) {
        const bool bar = InBar(0, y, size);
        const bool mark = layout.cornerMark && y < size.height() / 8;
        JSAMPROW row[] = { rows[bar ? 1 : 0][mark ? 1 : 0].data() };
        jpeg_write_scanlines(&info, row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray file(reinterpret_cast<const char*>(buffer), qsizetype(bytes));
    std::free(buffer);
    return file;
}

inline QByteArray JpegSegment(char marker, const QByteArray& body)
{
    const int length = int(body.size()) + 2;
    return QByteArray("\xFF") + marker + char(length >> 8) + char(length & 0xFF) + body;
}

// The head of a JPEG up to its first scan and a few bytes of it, then its end: what the decoder
// reads before it decodes anything, so what it would cost is known. The frame marker says how the
// picture is coded (0xC0 baseline, 0xC2 progressive, 0xCA progressive arithmetic, which needs no
// tables, so its head can be decoded too, all grey); the first scan
// holds every component, or only the first when they come in scans of their own. Segments can be
// put before the frame.
inline QByteArray JpegHead(uchar frameMarker, const QSize& size, int components = 3, bool separateScans = false,
    int lumaSampling = 2, const QByteArray& beforeFrame = {})
{
    const QByteArray quantization = QByteArray(1, '\0') + QByteArray(64, '\x01');
    QByteArray frame;
    frame.append(char(8)).append(char(size.height() >> 8)).append(char(size.height() & 0xFF));
    frame.append(char(size.width() >> 8)).append(char(size.width() & 0xFF)).append(char(components));
    for (int c = 0; c < components; ++c) {
        const int sampling = c == 0 ? lumaSampling : 1;
        frame.append(char(c + 1)).append(char(sampling << 4 | sampling)).append(char(0));
    }
    const bool progressive = frameMarker == 0xC2 || frameMarker == 0xCA;
    const int inScan = separateScans ? 1 : components;
    QByteArray scan(1, char(inScan));
    for (int c = 0; c < inScan; ++c)
        scan.append(char(c + 1)).append(char(0));
    scan.append(char(0)).append(char(progressive ? 0 : 63)).append(char(0));
    return QByteArray("\xFF\xD8") + JpegSegment('\xDB', quantization) + beforeFrame
        + JpegSegment(char(frameMarker), frame) + JpegSegment('\xDA', scan) + QByteArray(16, '\0')
        + QByteArray("\xFF\xD9");
}

// PNG

struct PngLayout
{
    enum Pixels
    {
        Rgba8,
        Rgba16,
        // A palette with a transparent entry.
        Palette,
        GreyAlpha,
        // One bit a pixel, grey: the clear part white.
        Bilevel,
    };
    Pixels pixels = Rgba8;
    bool interlaced = false;
    // Compressed text chunks of a mebibyte each beside the picture.
    int textChunks = 0;
    // An animation's control chunk before the picture, which is then its first frame.
    bool animated = false;
    // The data stored rather than compressed, so it comes in many chunks, as a large picture's does.
    bool stored = false;
};

inline void OnPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

inline void OnPngFlush(png_structp) { }

inline QByteArray MakePng(const QSize& size, const PngLayout& layout = {})
{
    QByteArray file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &file, OnPngBytes, OnPngFlush);
    png_set_compression_level(png, layout.stored ? 0 : 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int depth = 8;
    int bytesPerPixel = 4;
    switch (layout.pixels) {
    case PngLayout::Rgba8:
        break;
    case PngLayout::Rgba16:
        depth = 16;
        bytesPerPixel = 8;
        break;
    case PngLayout::Palette:
        colourType = PNG_COLOR_TYPE_PALETTE;
        bytesPerPixel = 1;
        break;
    case PngLayout::GreyAlpha:
        colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        bytesPerPixel = 2;
        break;
    case PngLayout::Bilevel:
        colourType = PNG_COLOR_TYPE_GRAY;
        depth = 1;
        bytesPerPixel = 1;
        break;
    }
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), depth, colourType,
        layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    if (layout.pixels == PngLayout::Palette) {
        png_color palette[2] = { { 0, 0, 0 }, { 0, 0, 0 } };
        png_set_PLTE(png, info, palette, 2);
        png_byte transparency[1] = { 0 };
        png_set_tRNS(png, info, transparency, 1, nullptr);
    }
    png_write_info(png, info);
    // A byte a pixel in, packed eight to a byte in the file.
    if (layout.pixels == PngLayout::Bilevel)
        png_set_packing(png);
    // Each chunk is written as it is, so that a gibibyte of text costs the maker a mebibyte.
    if (layout.textChunks > 0) {
        const QByteArray text(1 << 20, 'x');
        QByteArray chunk = QByteArray("Comment\0\0", 9) + qCompress(text).mid(4);
        for (int i = 0; i < layout.textChunks; ++i)
            png_write_chunk(png, reinterpret_cast<png_const_bytep>("zTXt"),
                reinterpret_cast<png_const_bytep>(chunk.constData()), png_size_t(chunk.size()));
    }
    if (layout.animated) {
        // acTL: one frame, played once.
        const png_byte animation[8] = { 0, 0, 0, 1, 0, 0, 0, 0 };
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("acTL"), animation, sizeof animation);
    }
    const auto makeRow = [&](bool inBar) {
        std::vector<png_byte> row(size_t(size.width()) * size_t(bytesPerPixel), 0);
        for (int x = 0; x < size.width(); ++x) {
            const bool bar = inBar && x < size.width() / 2;
            png_byte* pixel = &row[size_t(x) * size_t(bytesPerPixel)];
            switch (layout.pixels) {
            case PngLayout::Rgba8:
                pixel[3] = bar ? 255 : 0;
                break;
            case PngLayout::Rgba16:
                pixel[6] = pixel[7] = bar ? 255 : 0;
                break;
            case PngLayout::Palette:
                pixel[0] = bar ? 1 : 0;
                break;
            case PngLayout::GreyAlpha:
                pixel[1] = bar ? 255 : 0;
                break;
            case PngLayout::Bilevel:
                pixel[0] = bar ? 0 : 1;
                break;
            }
        }
        return row;
    };
    const std::vector<png_byte> clearRow = makeRow(false);
    const std::vector<png_byte> barRow = makeRow(true);
    const int passes = layout.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < size.height(); ++y)
            png_write_row(png, (InBar(0, y, size) ? barRow : clearRow).data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

// Only the signature and the header chunk of a PNG: what a reader learns the picture's size from.
inline QByteArray PngHead(const QSize& size, bool interlaced = false)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    header[8] = 8;
    header[9] = PNG_COLOR_TYPE_RGB_ALPHA;
    header[12] = interlaced ? 1 : 0;
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(13, chunk.data());
    chunk += "IHDR" + header + QByteArray(4, '\0');
    return QByteArray("\x89PNG\r\n\x1A\n") + chunk;
}

// BMP

// Bottom row first, as BMP files are; 8 bits a pixel through a palette of white and black, or
// 24 bits a pixel. The pixels can be left out for a file that is only a header.
inline QByteArray MakeBmp(const QSize& size, int bitsPerPixel, bool withPixels = true)
{
    const int paletteEntries = bitsPerPixel == 8 ? 256 : 0;
    const qint64 rowBytes = (qint64(size.width()) * bitsPerPixel + 31) / 32 * 4;
    const qint64 dataStart = 14 + 40 + paletteEntries * 4;
    QByteArray file(int(dataStart), '\0');
    auto* bytes = reinterpret_cast<uchar*>(file.data());
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian<quint32>(quint32(dataStart + rowBytes * size.height()), bytes + 2);
    qToLittleEndian<quint32>(quint32(dataStart), bytes + 10);
    qToLittleEndian<quint32>(40, bytes + 14);
    qToLittleEndian<qint32>(size.width(), bytes + 18);
    qToLittleEndian<qint32>(size.height(), bytes + 22);
    qToLittleEndian<quint16>(1, bytes + 26);
    qToLittleEndian<quint16>(quint16(bitsPerPixel), bytes + 28);
    for (int i = 0; i < paletteEntries; ++i)
        bytes[54 + 4 * i] = bytes[55 + 4 * i] = bytes[56 + 4 * i] = uchar(i == 0 ? 255 : 0);
    if (!withPixels)
        return file;
    const auto makeRow = [&](bool inBar) {
        QByteArray row(int(rowBytes), '\0');
        const int bytesPerPixel = bitsPerPixel / 8;
        for (int x = 0; x < size.width(); ++x) {
            const bool bar = inBar && x < size.width() / 2;
            const char value = bitsPerPixel == 8 ? char(bar ? 1 : 0) : char(bar ? 0 : 255);
            for (int b = 0; b < bytesPerPixel; ++b)
                row[x * bytesPerPixel + b] = value;
        }
        return row;
    };
    const QByteArray clearRow = makeRow(false);
    const QByteArray barRow = makeRow(true);
    file.reserve(file.size() + rowBytes * size.height());
    for (int y = size.height() - 1; y >= 0; --y)
        file += InBar(0, y, size) ? barRow : clearRow;
    return file;
}

// GIF

// A GIF of one frame at the rectangle of the canvas: the bar black and the rest the colour of entry
// 0, transparent when asked. The frame can ask for what was under it back (disposal 3), and its
// data can be left out for a file that is only a header. Coded with 9-bit codes that start the
// table again before it grows, so each pixel takes 9 bits.
inline QByteArray MakeGif(
    const QSize& canvas, const QRect& frame, bool transparent, bool restoreUnder = false, bool withData = true)
{
    QByteArray gif("GIF89a");
    const auto word = [&gif](int value) { gif.append(char(value & 0xFF)).append(char(value >> 8)); };
    word(canvas.width());
    word(canvas.height());
    gif.append(char(0xF7)).append(char(0)).append(char(0));
    for (int i = 0; i < 256; ++i)
        gif.append(QByteArray(3, char(i == 1 ? 0 : 255)));
    gif.append("\x21\xF9\x04", 3).append(char((restoreUnder ? 3 << 2 : 0) | (transparent ? 1 : 0)));
    gif.append(QByteArray(3, '\0')).append(char(0));
    gif.append(char(0x2C));
    word(frame.x());
    word(frame.y());
    word(frame.width());
    word(frame.height());
    gif.append(char(0)).append(char(8));
    if (!withData)
        return gif;
    QByteArray codes;
    quint32 pending = 0;
    int pendingBits = 0;
    const auto put = [&](int code) {
        pending |= quint32(code) << pendingBits;
        pendingBits += 9;
        while (pendingBits >= 8) {
            codes.append(char(pending & 0xFF));
            pending >>= 8;
            pendingBits -= 8;
        }
    };
    constexpr int kClear = 256;
    constexpr int kEnd = 257;
    put(kClear);
    int sinceClear = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            put(InBar(frame.x() + x, frame.y() + y, canvas) ? 1 : 0);
            if (++sinceClear == 254) {
                put(kClear);
                sinceClear = 0;
            }
        }
    }
    put(kEnd);
    if (pendingBits > 0)
        codes.append(char(pending & 0xFF));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const qsizetype take = std::min<qsizetype>(255, codes.size() - at);
        gif.append(char(take)).append(codes.mid(at, take));
    }
    return gif.append(char(0)).append(char(0x3B));
}
