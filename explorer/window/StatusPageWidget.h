#pragma once

#include <QWidget>

class QPlainTextEdit;
class QProgressBar;

// Page 4: how far a sync has come (objects, bytes) and its log.
class StatusPageWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit StatusPageWidget(QWidget* parent = nullptr);

    QProgressBar& ObjectsProgress() const { return *objects_; }
    QProgressBar& TransferProgress() const { return *transfer_; }
    QPlainTextEdit& Log() const { return *log_; }

    // One line at the end of the log, which is scrolled to it.
    void AppendLog(const QString& text);
    // A bar takes the maximum as its range only when that changed, then the position.
    void SetObjectsProgress(int position, int maximum) { SetProgress(*objects_, position, maximum); }
    void SetTransferProgress(int position, int maximum) { SetProgress(*transfer_, position, maximum); }

private:
    static void SetProgress(QProgressBar& bar, int position, int maximum);

    QProgressBar* objects_ = nullptr;
    QProgressBar* transfer_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
};
