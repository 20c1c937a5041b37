#pragma once

#include "common/AppEnvironmentBase.h"
#include "sync/SyncEvents.h"

// The sync program's environment: every log line of every layer is reported to the explorer and
// appended to the log file that both programs share. It owns the program's one reporter, so the
// reporter lives exactly as long as the log that feeds it.
class SyncEnvironment final : public AppEnvironmentBase
{
public:
    SyncEnvironment();

    // An empty text is dropped.
    void WriteLog(const QString& text) override;
    // The home's temp/ folder, as the explorer's.
    QString GetTempFolder() override;

    SyncEvents& Events() { return events_; }

private:
    const QString logPath_;
    SyncEvents events_;
};
