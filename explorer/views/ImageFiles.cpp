#include "explorer/views/ImageFiles.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "common/Translator.h"
#include "explorer/views/JpegFrame.h"
#include "explorer/views/ScaledPngReader.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// What the toolkit's reader refuses to hold at once for one picture.
constexpr qint64 kMaxReadBytes = 128LL * 1024 * 1024;
constexpr qint64 kBytesPerPixel = 4;

qint64 PixelCount(const QSize& size)
{
    return qint64(size.width()) * size.height();
}

// The largest size of the same shape within kMaxHeldPicturePixels.
QSize HeldSize(const QSize& stored)
{
    if (PixelCount(stored) <= kMaxHeldPicturePixels)
        return stored;
    const double scale = std::sqrt(double(kMaxHeldPicturePixels) / double(PixelCount(stored)));
    return QSize(std::max(1, int(stored.width() * scale)), std::max(1, int(stored.height() * scale)));
}

// The JPEG decoder scales by halves without holding more than the result; any other size it reaches
// through a copy at the nearest half above, which can take twice the memory.
QSize HeldJpegSize(const QSize& stored)
{
    for (int halves = 1; halves <= 3; ++halves) {
        const int divisor = 1 << halves;
        const QSize half((stored.width() + divisor - 1) / divisor, (stored.height() + divisor - 1) / divisor);
        if (PixelCount(half) <= kMaxHeldPicturePixels)
            return half;
    }
    return HeldSize(stored);
}

QImage OnWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return {};
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

// Null, with tooLarge set, when the picture could only be read at a cost beyond the bound.
QImage ReadHeld(QImageReader& reader, const QString& path, const QSize& stored, bool& tooLarge)
{
    QSize held = HeldSize(stored);
    if (held == stored)
        return OnWhite(reader.read());
    // The toolkit reads a PNG whole before it scales it; this reads it a few rows at a time, or
    // leaves it to the toolkit, within its own limit, when it cannot (an interlaced file).
    QImage image;
    if (reader.format() == "png" && ReadPngScaled(path, held, image))
        return image;
    if (reader.format() == "jpeg") {
        // A progressive JPEG is decoded from coefficients the decoder holds for the whole picture.
        QFile file(path);
        qint64 coefficientBytes = 0;
        held = HeldJpegSize(stored);
        if (file.open(QIODevice::ReadOnly) && ReadJpegCoefficientBytes(file, coefficientBytes)
            && coefficientBytes + PixelCount(held) * kBytesPerPixel > kMaxReadBytes) {
            tooLarge = true;
            return {};
        }
    }
    reader.setScaledSize(held);
    return OnWhite(reader.read());
}

} // namespace

bool LoadImageFromFile(const QString& path, QImage& image, QString& reason)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    bool tooLarge = PixelCount(stored) * kBytesPerPixel > kMaxReadBytes;
    image = stored.isValid() ? ReadHeld(reader, path, stored, tooLarge) : QImage();
    if (!image.isNull())
        return true;
    GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to load image: %1"_s, path));
    if (reader.error() == QImageReader::FileNotFoundError)
        reason = GetTranslatedText(u"The picture's file could not be found."_s);
    else if (tooLarge)
        reason = FormatMessageText(GetTranslatedText(u"This picture is too large to read: %1 x %2 pixels."_s),
            QString::number(stored.width()), QString::number(stored.height()));
    else
        reason = GetTranslatedText(u"This file holds no picture that can be read."_s);
    return false;
}

bool SaveImage(const QImage& image, const QString& path, const QByteArray& format)
{
    QSaveFile file(path);
    QImageWriter writer(&file, format);
    if (file.open(QIODevice::WriteOnly) && writer.write(image) && file.commit())
        return true;
    const QString why = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
    GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to save image: %1 (%2)"_s, path, why));
    return false;
}
