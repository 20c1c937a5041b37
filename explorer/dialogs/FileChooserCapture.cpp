/*
 * Lets the person pick a picture file in place of a camera photo and turns it into a JPEG at the
 * given path. TakePhoto runs a modal chooser, then hands the chosen file to CopyPictureAsJpeg.
 * That function copies a JPEG byte for byte, or loads any other picture and saves it as a JPEG,
 * and reports whether the source held only part of it.
 */
#include "explorer/dialogs/FileChooserCapture.h"

#include "common/MessageText.h"
#include "explorer/pictures/ImageFiles.h"
#include "explorer/views/WaitCursor.h"
#include "explorer/views/WindowSize.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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

PhotoCapture::Result FileChooserCapture::TakePhoto(QWidget* owner, const QString& path, QString& reason)
{
    QFileDialog chooser(owner, title_, GetStartFolder(), u"Pictures (*.jpg *.jpeg *.png *.bmp *.gif)"_s);
    chooser.setFileMode(QFileDialog::ExistingFile);
    // The toolkit's own chooser asks for more room than a small screen has.
    ResizeWithinScreen(chooser, chooser.sizeHint());
    // An accepted chooser with no file in its selection counts as a cancel too.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return Result::Cancelled;
    const WaitCursor wait;
    bool partial = false;
    if (!CopyPictureAsJpeg(chooser.selectedFiles().first(), path, partial, reason))
        return Result::Failed;
    return partial ? Result::TakenInPart : Result::Taken;
}

bool CopyPictureAsJpeg(const QString& source, const QString& target, bool& partial, QString& reason)
{
    // QFile::copy will not overwrite an existing file, so whatever is at the target goes first;
    // partial is reset so that a JPEG copied as it is reports whole.
    QFile::remove(target);
    partial = false;
    if (IsJpegFile(source)) {
        QFile file(source);
        if (file.copy(target))
            return true;
        reason = FormatMessageText(GetTranslatedText(u"The picture could not be copied: %1"_s), file.errorString());
        return false;
    }
    PictureReading picture;
    if (!LoadImageFromFile(source, picture, reason))
        return false;
    // Set only after a successful load; a failed load returns with partial still false.
    partial = picture.partial;
    if (SaveImage(picture.image, target, "jpeg"))
        return true;
    reason = GetTranslatedText(u"The picture could not be written as a JPEG; the log says why."_s);
    return false;
}
