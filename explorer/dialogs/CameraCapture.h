#pragma once

#include "explorer/dialogs/PhotoCapture.h"

#include <QCameraDevice>

// A photo taken with the camera in the Camera dialog.
class CameraCapture final : public PhotoCapture
{
public:
    explicit CameraCapture(const QCameraDevice& device);

    Result TakePhoto(QWidget* owner, const QString& path, QString& reason) override;

private:
    QCameraDevice device_;
};
