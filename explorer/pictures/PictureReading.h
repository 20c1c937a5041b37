#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QSize>

// How a picture is seen: what its file does not hold shows mid grey, as a JPEG decoder shows data
// that is missing, and what is transparent lies on white, since a JPEG has no transparency.
inline constexpr QRgb kMissingPixel = 0xFF808080;

inline quint32 ChannelOnWhite(quint32 channel, quint32 alpha)
{
    return alpha == 255 ? channel : (channel * alpha + 255 * (255 - alpha) + 127) / 255;
}

inline QRgb PixelOnWhite(QRgb pixel)
{
    const auto alpha = quint32(qAlpha(pixel));
    if (alpha == 255)
        return pixel;
    return qRgb(int(ChannelOnWhite(quint32(qRed(pixel)), alpha)), int(ChannelOnWhite(quint32(qGreen(pixel)), alpha)),
        int(ChannelOnWhite(quint32(qBlue(pixel)), alpha)));
}

// Why a picture's file gave no picture.
enum class PictureRefusal
{
    None,
    FileNotFound,
    FileNotReadable,
    NoPicture,
    // The file ends before any of its picture.
    FileEndsEarly,
    // A kind of picture whose reading is not bounded here (the toolkit's name for it is given).
    OtherKind,
    TooManyPixels,
    // Reading it as it is stored would pass kPictureReadingBytes.
    BeyondBound,
    // A picture that can only be read whole (BMP, GIF, interlaced PNG) of more than it may be held with.
    TooLargeToReadWhole,
};

// What reading a picture's file came to.
struct PictureReading
{
    // As it is meant to be seen: turned by the camera's orientation mark, what is transparent on
    // white, in Format_RGB32, with at most the pixels it may be held with. Null when refused.
    QImage image;
    // The picture's size in its file, as it is seen (turned): known once its header is read.
    QSize stored;
    // The file ends, or its picture's data breaks off, before the picture does: what is missing
    // shows grey (or, in a GIF, as its background).
    bool partial = false;
    PictureRefusal refusal = PictureRefusal::None;
    QByteArray otherKind;

    bool Refuse(PictureRefusal why)
    {
        refusal = why;
        image = QImage();
        return false;
    }
};
