#include "explorer/dialogs/PhotoCapture.h"

#include "explorer/dialogs/CameraCapture.h"
#include "explorer/dialogs/FileChooserCapture.h"

#include <QMediaDevices>

std::unique_ptr<PhotoCapture> CreatePhotoCapture(const QString& chooserTitle)
{
    // Without a camera, or without the multimedia back end that would list one.
    const QCameraDevice camera = QMediaDevices::defaultVideoInput();
    if (camera.isNull())
        return std::make_unique<FileChooserCapture>(chooserTitle);
    return std::make_unique<CameraCapture>(camera);
}
