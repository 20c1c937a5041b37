#pragma once

#include "explorer/dialogs/PhotoCapture.h"

// A picture chosen in the file chooser stands in for the photo: a JPEG is copied as it is, any
// other picture is written as a JPEG.
class FileChooserCapture final : public PhotoCapture
{
public:
    Result TakePhoto(QWidget* owner, const QString& path) override;
};

// The picture at the target as a JPEG file: the file itself when it is one.
bool CopyPictureAsJpeg(const QString& source, const QString& target);
