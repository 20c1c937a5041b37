#pragma once

// Pictures the tests make at run time, and how they look at what is shown.

#include "explorer/pictures/ImageFiles.h"
#include "explorer/pictures/tests/MadePictures.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QPointF>

#include <gtest/gtest.h>

// A picture whose left half is red and right half blue, so a turn shows.
inline QImage TwoColourPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < height; ++y) {
        for (int x = width / 2; x < width; ++x)
            image.setPixelColor(x, y, Qt::blue);
    }
    return image;
}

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
// half (MadePictures.h), as a PNG file. Transparent pixels are black with no alpha, as most programs
// write them.
inline void WriteBarPng(const QString& path, const QSize& size, bool interlaced = false)
{
    PngLayout layout;
    layout.interlaced = interlaced;
    ASSERT_TRUE(WriteFileBytes(path, MakePng(size, layout)));
}

// That point of a picture of the size, or of the picture turned a quarter clockwise to that size.
inline QPoint PointAt(const QSize& size, const QPointF& at, bool turnedQuarter = false)
{
    const QPointF point = turnedQuarter ? QPointF(1 - at.y(), at.x()) : at;
    return QPoint(int(point.x() * size.width()), int(point.y() * size.height()));
}
