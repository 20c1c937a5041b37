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

private:
    QProgressBar* objects_ = nullptr;
    QProgressBar* transfer_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
};
