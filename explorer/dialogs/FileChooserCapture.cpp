#include "explorer/dialogs/FileChooserCapture.h"

#include "explorer/views/ImageFiles.h"

#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

PhotoCapture::Result FileChooserCapture::TakePhoto(QWidget* owner, const QString& path)
{
    const QString chosen = QFileDialog::getOpenFileName(owner, u"NuoVault"_s,
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        u"Pictures (*.jpg *.jpeg *.png *.bmp *.gif *.webp)"_s);
    if (chosen.isEmpty())
        return Result::Cancelled;
    return CopyPictureAsJpeg(chosen, path) ? Result::Taken : Result::Failed;
}

bool CopyPictureAsJpeg(const QString& source, const QString& target)
{
    QFile::remove(target);
    if (QImageReader(source).format() == "jpeg")
        return QFile::copy(source, target);
    const QImage image = LoadImageFromFile(source);
    return !image.isNull() && SaveImage(image, target, "jpeg");
}
