#include "explorer/dialogs/FileChooserCapture.h"

#include "explorer/views/ImageFiles.h"
#include "explorer/views/WindowSize.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// A folder that does not exist would open the chooser on its parent with its name typed in.
QString GetStartFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

} // namespace

FileChooserCapture::FileChooserCapture(const QString& title)
    : title_(title)
{ }

PhotoCapture::Result FileChooserCapture::TakePhoto(QWidget* owner, const QString& path)
{
    QFileDialog chooser(owner, title_, GetStartFolder(), u"Pictures (*.jpg *.jpeg *.png *.bmp *.gif *.webp)"_s);
    chooser.setFileMode(QFileDialog::ExistingFile);
    // The toolkit's own chooser asks for more room than a small screen has.
    ResizeWithinScreen(chooser, chooser.sizeHint());
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return Result::Cancelled;
    return CopyPictureAsJpeg(chooser.selectedFiles().first(), path) ? Result::Taken : Result::Failed;
}

bool CopyPictureAsJpeg(const QString& source, const QString& target)
{
    QFile::remove(target);
    if (QImageReader(source).format() == "jpeg")
        return QFile::copy(source, target);
    const QImage image = LoadImageFromFile(source);
    return !image.isNull() && SaveImage(image, target, "jpeg");
}
