#include "explorer/views/ImageFiles.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"

#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

using namespace Qt::StringLiterals;

QImage LoadImageFromFile(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to load image: %1"_s, path));
    return image;
}

bool SaveImage(const QImage& image, const QString& path, const QByteArray& format)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    return writer.write(image) && file.commit();
}
