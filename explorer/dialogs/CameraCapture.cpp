#include "explorer/dialogs/CameraCapture.h"

#include "explorer/core/ResourceIds.h"
#include "explorer/dialogs/CameraDlg.h"

CameraCapture::CameraCapture(const QCameraDevice& device)
    : device_(device)
{ }

PhotoCapture::Result CameraCapture::TakePhoto(QWidget* owner, const QString& path)
{
    CameraDlg dialog(device_, path, owner);
    if (dialog.exec() == IdOkCommand)
        return Result::Taken;
    return dialog.Failed() ? Result::Failed : Result::Cancelled;
}
