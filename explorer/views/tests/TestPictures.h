#pragma once

// Pictures the tests make at run time, and how they look at what is shown.

#include "explorer/views/ImageFiles.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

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
