#include "explorer/views/ImageFiles.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "common/Translator.h"
#include "explorer/views/ScaledPngReader.h"

#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// What the toolkit's reader refuses to hold at once, at four bytes a pixel.
constexpr qint64 kMaxReadPixels = 128LL * 1024 * 1024 / 4;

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

QImage ReadHeld(QImageReader& reader, const QString& path, const QSize& stored)
{
    const QSize held = HeldSize(stored);
    // The toolkit reads a PNG whole before it scales it; this reads it a few rows at a time, or
    // leaves it to the toolkit, within its own limit, when it cannot (an interlaced file).
    QImage image;
    if (held != stored && reader.format() == "png" && ReadPngScaled(path, held, image))
        return image;
    if (held != stored)
        reader.setScaledSize(held);
    return OnWhite(reader.read());
}

} // namespace

bool LoadImageFromFile(const QString& path, QImage& image, QString& reason)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    image = stored.isValid() ? ReadHeld(reader, path, stored) : QImage();
    if (!image.isNull())
        return true;
    GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to load image: %1"_s, path));
    if (reader.error() == QImageReader::FileNotFoundError)
        reason = GetTranslatedText(u"The picture's file could not be found."_s);
    else if (PixelCount(stored) > kMaxReadPixels)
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
