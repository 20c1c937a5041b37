#pragma once

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QProgressBar;
class QTimer;

// Page 4: how far a sync has come (objects, bytes) and its log.
//
// The sync program reports by the hundred a second and waits until each report is taken, while
// drawing a log line or a moved bar takes far longer than taking the report. So its reports are
// kept and shown together a moment later, and the explorer's own lines go to the log at once,
// after the reports still waiting.
class StatusPageWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit StatusPageWidget(QWidget* parent = nullptr);

    QProgressBar& ObjectsProgress() const { return *objects_; }
    QProgressBar& TransferProgress() const { return *transfer_; }
    QPlainTextEdit& Log() const { return *log_; }

    // One line at the end of the log now, which is scrolled to it.
    void AppendLog(const QString& text);
    // A line the sync program reported, shown with the next reports.
    void AppendReportedLog(const QString& text);
    // A bar takes the maximum as its range only when that changed, then the position.
    void SetObjectsProgress(int position, int maximum) { Report(objectsReport_, position, maximum); }
    void SetTransferProgress(int position, int maximum) { Report(transferReport_, position, maximum); }
    // Shows the reports kept so far.
    void ShowReports();
    // Both bars empty, and the progress reports not shown yet dropped: a run starts, or one ended
    // that did not do all it had to, which a full bar would belie.
    void ResetProgress();
    // Empties the log, reported lines not yet shown included.
    void ClearLog();

private:
    struct ProgressReport
    {
        int position = 0;
        int maximum = 0;
        bool pending = false;
    };

    void Report(ProgressReport& report, int position, int maximum);
    void ScheduleReports();
    static void Show(QProgressBar& bar, ProgressReport& report);

    QProgressBar* objects_ = nullptr;
    QProgressBar* transfer_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QTimer* reportTimer_ = nullptr;
    ProgressReport objectsReport_;
    ProgressReport transferReport_;
    QStringList reportedLines_;
};
