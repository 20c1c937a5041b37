#pragma once

#include "platform/WindowMessages.h"
#include "sync/ProgressSink.h"
#include "sync/SyncPhase.h"
#include "sync/SyncStatusPacket.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QStringView>

// The sync program's reports to the explorer. Packets (log and status lines, item and byte counts,
// the phase) go to the window registered as "SyncDetails" under the account's registry key; the
// percentage and the begin and end of a sync go to every window registered there. Each report
// waits until its window has handled it. A missing or closed window is skipped, and the sync goes
// on: nothing here fails or logs. A window that has not answered one report in time gets nothing
// more in this run.
class SyncEvents final : public ProgressSink
{
public:
    static constexpr qint64 kTransferLookupIntervalMs = 250;

    SyncEvents() = default;
    // Tells the "Explorer" window last found that the program ends, without looking it up again.
    ~SyncEvents() override;
    SyncEvents(const SyncEvents&) = delete;
    SyncEvents& operator=(const SyncEvents&) = delete;

    // The account folder, whose registry key names the windows.
    void SetDatabasePath(const QString& databasePath) { databasePath_ = databasePath; }
    const QString& GetDatabasePath() const { return databasePath_; }

    // Reads "SyncDetails" and "Explorer" again, each only when its last handle is no longer a
    // window, so an explorer started anew during a sync gets the next report.
    void FindWindows();

    void ReportLog(const QString& text);
    void ReportStatus(const QString& text);
    // Byte counts come for every kilobyte moved: they look the windows up again only when the
    // last lookup is older than kTransferLookupIntervalMs, so a window registered meanwhile gets
    // them from then on.
    void ReportTransfer(quint32 done, quint32 total);
    // Reports the bytes and never asks the transfer to stop.
    int OnTransferProgress(quint32 done, quint32 total) override;
    // A request stops when the explorer asks the sync to stop.
    bool IsTransferCanceled() override;
    // The count to "SyncDetails", then the percentage to every window.
    void SetItemProgress(int done, int total);
    // The phase to "SyncDetails", then its starting percentage to every window.
    void SetPhase(SyncPhase phase);

    // To every window of the account's key but "DatabasePath" and "StopSync", read afresh.
    void BroadcastSyncMessage(QStringView name, quint64 wParam, qint64 lParam);
    void BroadcastProgress(int done, int total);
    // (100, 100) after a successful run, then the end of the sync, to every window.
    void EndSync(bool success);

private:
    void SendStatus(SyncStatusKind kind, qint32 a, qint32 b, qint32 c, const QString& text = {});
    // A window that takes connections and has not failed to answer before.
    bool IsLiveWindow(WindowHandle window) const;
    // The window of the registry value when it is live, else 0.
    WindowHandle FindWindow(const QString& valueName) const;
    void Send(WindowHandle window, const WindowMessage& message);

    QString databasePath_;
    WindowHandle syncDetailsWindow_ = 0;
    WindowHandle explorerWindow_ = 0;
    QElapsedTimer sinceLookup_;
    SyncPhase phase_ = SyncPhase::OpenDatabase;
    QSet<WindowHandle> unanswering_;
};
