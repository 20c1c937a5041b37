/*
 * Runs the Camera dialog: a session links the camera, a JPEG image capture and the viewfinder, and
 * the camera starts once the signals are connected. Capture writes the picture to the given path.
 * A saved image closes the dialog with OK, while any camera or capture error is logged, kept as
 * the failure and closes it with Cancel. The camera is stopped before either close.
 */
#include "explorer/dialogs/CameraDlg.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "explorer/core/ResourceIds.h"

#include <QFile>
#include <QVBoxLayout>
#include <QVideoWidget>

using namespace Qt::StringLiterals;

namespace {

// Capture uses the OK command id and Cancel the cancel id.
constexpr MenuItem kCameraMenu[] = { { IdOkCommand, u"Capture" }, { IdCancelCommand, u"Cancel" } };

} // namespace

CameraDlg::CameraDlg(const QCameraDevice& device, const QString& path, QWidget* parent)
    : ExplorerDialog(IddCamera, u"NuoVault"_s, parent)
    , path_(path)
    , viewfinder_(new QVideoWidget(this))
    , camera_(device)
{
    viewfinder_->setObjectName(u"Viewfinder"_s);
    ContentLayout()->setContentsMargins(0, 0, 0, 0);
    ContentLayout()->addWidget(viewfinder_);
    // Pictures are saved as JPEG files.
    capture_.setFileFormat(QImageCapture::JPEG);
    session_.setCamera(&camera_);
    session_.setImageCapture(&capture_);
    session_.setVideoOutput(viewfinder_);
    // Queued: the dialog may end only from its own event loop, never while it is being shown.
    connect(
        &capture_, &QImageCapture::imageSaved, this, [this](int, const QString& fileName) { OnSaved(fileName); },
        Qt::QueuedConnection);
    connect(
        &capture_, &QImageCapture::errorOccurred, this,
        [this](int, QImageCapture::Error, const QString& message) { OnError(message); }, Qt::QueuedConnection);
    connect(
        &camera_, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& message) { OnError(message); },
        Qt::QueuedConnection);
    CreateDialogMenuBar(kCameraMenu);
    // Started last, after the error signals are connected, so a failure to start reaches OnError.
    camera_.start();
}

void CameraDlg::OnOK()
{
    // A press before the capture is ready does nothing, and the dialog stays open.
    if (capture_.isReadyForCapture())
        capture_.captureToFile(path_);
}

void CameraDlg::OnSaved(const QString& fileName)
{
    // The camera may have added an extension of its own; the picture is expected at the path.
    if (fileName != path_) {
        // The old file is removed first, because QFile::rename does not overwrite an existing
        // file.
        QFile::remove(path_);
        QFile::rename(fileName, path_);
    }
    // Stopped before the dialog ends, so the camera is not left running after it closes.
    camera_.stop();
    done(IdOkCommand);
}

void CameraDlg::OnError(const QString& message)
{
    // The untranslated message goes to the log, and failure_ keeps it for the caller to word.
    GetAppEnvironment()->WriteLog(FormatMessageText(u"Camera failed: %1"_s, message));
    failed_ = true;
    failure_ = message;
    camera_.stop();
    done(IdCancelCommand);
}
