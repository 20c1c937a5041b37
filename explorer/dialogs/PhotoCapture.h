#pragma once

#include <QString>

#include <memory>

class QWidget;

// How the explorer comes by a photo: the camera where one is attached, else a picture chosen
// among the user's files.
class PhotoCapture
{
public:
    enum class Result
    {
        Taken,
        // Taken from a picture whose file held only part of it, which the person is told.
        TakenInPart,
        Cancelled,
        Failed,
    };

    virtual ~PhotoCapture() = default;

    // Taken (or TakenInPart): the picture is a JPEG file at the path. Failed: the person's words on
    // why (translated) are in the reason.
    virtual Result TakePhoto(QWidget* owner, const QString& path, QString& reason) = 0;
};

// The camera when the system lists one, else the file chooser with the title.
std::unique_ptr<PhotoCapture> CreatePhotoCapture(const QString& chooserTitle);
