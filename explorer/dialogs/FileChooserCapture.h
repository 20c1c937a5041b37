#pragma once

#include "explorer/dialogs/PhotoCapture.h"

// A picture chosen in the file chooser stands in for the photo: a JPEG is copied as it is, any
// other picture is written as a JPEG as LoadImageFromFile reads it (on white, scaled down when too
// large to hold whole). The chooser carries the title it is given (the command's
// caption) and opens on an empty name in the user's pictures folder, or the home folder when
// there is none, within the screen as the explorer's own windows do.
class FileChooserCapture final : public PhotoCapture
{
public:
    explicit FileChooserCapture(const QString& title);

    Result TakePhoto(QWidget* owner, const QString& path, QString& reason) override;

private:
    QString title_;
};

// The picture at the target as a JPEG file: the file itself when it is one (which is read when it is
// shown). False, with the person's words on why (translated), when it cannot be read or written;
// partial when it was made from a picture whose file holds only part of it.
bool CopyPictureAsJpeg(const QString& source, const QString& target, bool& partial, QString& reason);
