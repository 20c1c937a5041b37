/*
 * Takes a photo with the given camera device through a modal Camera dialog. It turns the way the
 * dialog ended into Taken, Cancelled or Failed, and a failure fills in a translated reason.
 */
#include "explorer/dialogs/CameraCapture.h"

#include "common/MessageText.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/dialogs/CameraDlg.h"

using namespace Qt::StringLiterals;

CameraCapture::CameraCapture(const QCameraDevice& device)
    : device_(device)
{ }

PhotoCapture::Result CameraCapture::TakePhoto(QWidget* owner, const QString& path, QString& reason)
{
    CameraDlg dialog(device_, path, owner);
    if (dialog.exec() == IdOkCommand)
        return Result::Taken;
    // Closed without a picture and without an error, so the user cancelled; reason is left
    // untouched.
    if (!dialog.Failed())
        return Result::Cancelled;
    // The camera's own message is wrapped in a translated line for the caller.
    reason = FormatMessageText(GetTranslatedText(u"The camera failed: %1"_s), dialog.Failure());
    return Result::Failed;
}
