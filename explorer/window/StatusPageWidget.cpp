#include "explorer/window/StatusPageWidget.h"

#include "explorer/core/DisplayText.h"
#include "explorer/core/ResourceIds.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Often enough for the eye.
constexpr int kReportIntervalMs = 50;

QProgressBar* MakeProgress(int id, QWidget* parent)
{
    auto* bar = WithControlId(new QProgressBar(parent), id);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

} // namespace

StatusPageWidget::StatusPageWidget(QWidget* parent)
    : QWidget(parent)
    , objects_(MakeProgress(IdcObjectsProgress, this))
    , transfer_(MakeProgress(IdcTransferProgress, this))
    , log_(WithControlId(new QPlainTextEdit(this), IdcLog))
    , reportTimer_(new QTimer(this))
{
    setObjectName(u"StatusPage"_s);
    reportTimer_->setSingleShot(true);
    reportTimer_->setInterval(kReportIntervalMs);
    connect(reportTimer_, &QTimer::timeout, this, &StatusPageWidget::ShowReports);
    log_->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(WithControlId(new QLabel(u"Objects:"_s, this), IdcObjectsLabel));
    layout->addWidget(objects_);
    layout->addWidget(WithControlId(new QLabel(u"Download/Upload"_s, this), IdcTransferLabel));
    layout->addWidget(transfer_);
    layout->addWidget(log_, 1);
}

void StatusPageWidget::AppendLog(const QString& text)
{
    ShowReports();
    log_->appendPlainText(TextForDisplay(text));
    log_->moveCursor(QTextCursor::End);
}

void StatusPageWidget::AppendReportedLog(const QString& text)
{
    reportedLines_.append(text);
    ScheduleReports();
}

void StatusPageWidget::ShowReports()
{
    reportTimer_->stop();
    Show(*objects_, objectsReport_);
    Show(*transfer_, transferReport_);
    if (reportedLines_.isEmpty())
        return;
    // Reported lines name the server's documents, so they are shown as titles are.
    log_->appendPlainText(TextForDisplay(reportedLines_.join(u'\n')));
    log_->moveCursor(QTextCursor::End);
    reportedLines_.clear();
}

void StatusPageWidget::ResetProgress()
{
    for (auto [bar, report] : { std::pair { objects_, &objectsReport_ }, std::pair { transfer_, &transferReport_ } }) {
        report->pending = false;
        bar->setValue(0);
    }
}

void StatusPageWidget::ClearLog()
{
    reportedLines_.clear();
    log_->clear();
}

void StatusPageWidget::Report(ProgressReport& report, int position, int maximum)
{
    report = { position, maximum, true };
    ScheduleReports();
}

void StatusPageWidget::ScheduleReports()
{
    if (!reportTimer_->isActive())
        reportTimer_->start();
}

void StatusPageWidget::Show(QProgressBar& bar, ProgressReport& report)
{
    if (!report.pending)
        return;
    report.pending = false;
    // The bar is never busy: Qt draws a range of 0 to 0 as endless work, and a maximum of 0 (a reply
    // of unknown length) means that nothing can be shown. A position outside the range shows at its
    // nearer end, as a value outside it would otherwise be dropped.
    const int maximum = std::max(report.maximum, 0);
    const int drawnMaximum = std::max(maximum, 1);
    if (bar.maximum() != drawnMaximum)
        bar.setRange(0, drawnMaximum);
    bar.setValue(std::clamp(report.position, 0, maximum));
}
