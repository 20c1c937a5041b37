#include "sync/SyncEnvironment.h"

#include "common/FileUtils.h"
#include "common/LogFile.h"
#include "common/MessageText.h"

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Far more than the lines a run writes once it knows it ends early.
constexpr qint64 kRoomForKeptLine = 64 * 1024;

} // namespace

// Building the log path here also settles the home folder before this object is complete, so a
// program-wide environment is torn down before the home's own state, which the reporter's last
// message still needs.
SyncEnvironment::SyncEnvironment()
    : AppEnvironmentBase(u"NuoVault"_s, true)
    , logPath_(GetAppFolder() + u"NuoVault_log.txt"_s)
{ }

void SyncEnvironment::WriteLog(const QString& text)
{
    Write(text, 0);
}

void SyncEnvironment::WriteLogToKeep(const QString& text)
{
    Write(text, kRoomForKeptLine);
}

void SyncEnvironment::Write(const QString& text, qint64 room)
{
    if (text.isEmpty())
        return;
    const QString line = events_.WithoutSecrets(text);
    const QMutexLocker lock(&logMutex_);
    if (room > 0)
        MakeLogRoom(logPath_, room);
    QStringList lines { line };
    QString reason;
    const bool logged = AppendLogLine(logPath_, line, reason);
    // The explorer then shows what the log lacks, and hears once why it lacks it.
    if (!logged && !logFailing_)
        lines.append(FormatMessageText(u"Failed to write to the log file %1: %2"_s, logPath_, reason));
    logFailing_ = !logged;
    // With no explorer listening (a run from a terminal, or one that ends before it finds the
    // window), standard error is the only place left to say it.
    if (!logged) {
        for (const QString& unlogged : std::as_const(lines))
            std::fputs((u"Tidewell: "_s + unlogged + u'\n').toLocal8Bit().constData(), stderr);
    }
    if (std::this_thread::get_id() != mainThread_) {
        heldLines_.append(lines);
        return;
    }
    for (const QString& held : std::exchange(heldLines_, {}) + lines)
        events_.ReportLog(held);
}

QString SyncEnvironment::GetTempFolder()
{
    const QString folder = GetAppFolder() + u"temp/"_s;
    CreateFolderPath(folder);
    return folder;
}
