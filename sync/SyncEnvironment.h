#pragma once

#include "common/AppEnvironmentBase.h"
#include "sync/SyncEvents.h"

#include <QMutex>
#include <QStringList>

#include <thread>

// The sync program's environment: every log line of every layer is reported to the explorer and
// appended to the log file that both programs share, in both with the secrets its reporter was
// told of hidden (SyncEvents::HideSecret). The report does not depend on the file: a line the file
// cannot take (a full disk) still reaches the explorer, followed, once until the file takes lines
// again, by the reason the file failed; while the file takes none, the lines go to standard error
// as well, as an explorer may not be listening. It owns the program's one reporter, so the reporter lives
// exactly as long as the log that feeds it. Lines may come from the fetch thread as well: they go
// to the file at once and to the explorer with the main thread's next line, as the
// reporter belongs to the main thread.
class SyncEnvironment final : public AppEnvironmentBase
{
public:
    SyncEnvironment();

    // An empty text is dropped.
    void WriteLog(const QString& text) override;
    // The log file is started afresh first when it has too little room left for the lines a run
    // writes as it ends.
    void WriteLogToKeep(const QString& text) override;
    // The home's temp/ folder, as the explorer's.
    QString GetTempFolder() override;

    SyncEvents& Events() { return events_; }

private:
    // room: the bytes the log file must have left before its size limit for this line and the ones
    // after it.
    void Write(const QString& text, qint64 room);

    const QString logPath_;
    const std::thread::id mainThread_ = std::this_thread::get_id();
    QMutex logMutex_;
    QStringList heldLines_;
    bool logFailing_ = false;
    SyncEvents events_;
};
