#pragma once

// Pictures the tests make at run time, and how they look at what is shown.

#include "explorer/views/ImageFiles.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QPointF>

#include <gtest/gtest.h>

#include <cstdio>
#include <png.h>
#include <vector>

// A picture of one colour as a JPEG file at the path.
inline void WriteSolidJpeg(const QString& path, const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(SaveImage(image, path, "jpeg"));
}

// Compression and scaling shift a colour a little.
inline bool IsNear(const QColor& shown, const QColor& expected)
{
    return qAbs(shown.red() - expected.red()) < 40 && qAbs(shown.green() - expected.green()) < 40
        && qAbs(shown.blue() - expected.blue()) < 40;
}

// A picture that is transparent but for an opaque black bar across the middle third of its left
// half, as a PNG file written a row at a time, so a picture of any size costs the test a few rows.
// Transparent pixels are black with no alpha, as most programs write them.
inline void WriteBarPng(const QString& path, const QSize& size, bool interlaced = false)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
        interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> clear(size_t(size.width()) * 4, 0);
    std::vector<png_byte> bar = clear;
    for (int x = 0; x < size.width() / 2; ++x)
        bar[size_t(x) * 4 + 3] = 255;
    std::vector<png_bytep> rows(size_t(size.height()));
    for (int y = 0; y < size.height(); ++y)
        rows[size_t(y)] = y >= size.height() / 3 && y < 2 * size.height() / 3 ? bar.data() : clear.data();
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Where WriteBarPng's picture is black (its bar) and where it is clear, as fractions of its width
// and height.
inline constexpr QPointF kBarMiddle(0.25, 0.5);
inline constexpr QPointF kClearCorner(0.75, 0.15);

// That point of a picture of the size, or of the picture turned a quarter clockwise to that size.
inline QPoint PointAt(const QSize& size, const QPointF& at, bool turnedQuarter = false)
{
    const QPointF point = turnedQuarter ? QPointF(1 - at.y(), at.x()) : at;
    return QPoint(int(point.x() * size.width()), int(point.y() * size.height()));
}
