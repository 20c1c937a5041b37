/*
 * Starts child programs through ChildProcess and runs pending events in place, without leaving the
 * application.
 */
#include "common/Process.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

namespace {

class QuitFilter final : public QObject
{
protected:
    // Swallows each Quit event so that pumping cannot end the application; every other event
    // passes on.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Quit; }
};

} // namespace

ProcessHandle ShellExecuteProcess(const QString& file, const StringArray& parameters, const QString& folder)
{
    return ChildProcess::Start(file, parameters, folder);
}

void PumpMessages()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QCoreApplication* application = QCoreApplication::instance();
    if (dispatcher == nullptr || application == nullptr)
        return;
    QuitFilter filter;
    application->installEventFilter(&filter);
    // Keeps going until a pass finds no event to process, so events posted in the meantime also
    // run.
    while (dispatcher->processEvents(QEventLoop::AllEvents)) { }
}
