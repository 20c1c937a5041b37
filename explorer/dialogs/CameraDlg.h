#pragma once

#include "explorer/views/ExplorerDialog.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>

class QVideoWidget;

// The camera's picture live, and "Capture" to take it as a JPEG file at the path. The dialog ends
// with OK once the file is written; a camera that fails ends it with Cancel and Failed() set.
class CameraDlg final : public ExplorerDialog
{
    Q_OBJECT

public:
    CameraDlg(const QCameraDevice& device, const QString& path, QWidget* parent = nullptr);

    bool Failed() const { return failed_; }
    // The camera's words on its failure.
    const QString& Failure() const { return failure_; }

protected:
    void OnOK() override;

private:
    void OnSaved(const QString& fileName);
    void OnError(const QString& message);

    QString path_;
    QVideoWidget* viewfinder_ = nullptr;
    QCamera camera_;
    QImageCapture capture_;
    QMediaCaptureSession session_;
    bool failed_ = false;
    QString failure_;
};
