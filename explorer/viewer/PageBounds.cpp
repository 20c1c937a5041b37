#include "PageBounds.h"

#include "platform/ProcessLimits.h"

#include <QWebEnginePage>

namespace {

constexpr std::chrono::milliseconds kProcessWatchInterval(100);

} // namespace

PageBounds::PageBounds(QWebEnginePage& page)
    : QObject(&page)
    , page_(page)
{
    processWatch_.setInterval(kProcessWatchInterval);
    connect(&processWatch_, &QTimer::timeout, this, &PageBounds::WatchProcess);
    processWatch_.start();
    loadTime_.setSingleShot(true);
    loadTime_.setInterval(kPageLoadTime);
    connect(&loadTime_, &QTimer::timeout, this, &PageBounds::EndLoad);
    // The engine starts a page's process, or changes to another, as a load begins and commits.
    connect(&page_, &QWebEnginePage::loadStarted, this, [this] {
        loadTime_.start();
        WatchProcess();
    });
    connect(&page_, &QWebEnginePage::loadProgress, this, &PageBounds::WatchProcess);
    connect(&page_, &QWebEnginePage::loadFinished, &loadTime_, &QTimer::stop);
    connect(&page_, &QWebEnginePage::renderProcessTerminated, this,
        [this](QWebEnginePage::RenderProcessTerminationStatus status) {
            loadTime_.stop();
            limitedProcess_ = 0;
            if (status != QWebEnginePage::NormalTerminationStatus)
                Q_EMIT Exceeded();
        });
}

void PageBounds::SetBounds(qint64 residentBytes, std::chrono::milliseconds loadTime)
{
    residentBytes_ = residentBytes;
    loadTime_.setInterval(loadTime);
}

void PageBounds::WatchProcess()
{
    const qint64 process = page_.renderProcessPid();
    if (process <= 0 || process == endedProcess_)
        return;
    if (process != limitedProcess_ && LimitProcessMemoryGrowth(pid_t(process), kPageMemoryBytes))
        limitedProcess_ = process;
    if (GetProcessResidentBytes(pid_t(process)) > residentBytes_)
        EndPageProcess(process);
}

void PageBounds::EndLoad()
{
    const qint64 process = page_.renderProcessPid();
    // Its end is on its way already, or comes now.
    if (process > 0 && (process == endedProcess_ || EndPageProcess(process)))
        return;
    // Still waiting for its first bytes: there is no page process to end.
    page_.triggerAction(QWebEnginePage::Stop);
    Q_EMIT Exceeded();
}

bool PageBounds::EndPageProcess(qint64 process)
{
    if (process <= 0 || process == endedProcess_ || !EndProcess(pid_t(process)))
        return false;
    // The page tells of its end (renderProcessTerminated) once the engine has seen it.
    endedProcess_ = process;
    return true;
}
