#pragma once

#include "platform/WindowMessages.h"
#include "sync/ProgressSink.h"
#include "sync/SecretMask.h"
#include "sync/SyncPhase.h"
#include "sync/SyncStatusPacket.h"

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

// The sync program's reports to the explorer. Packets (log and status lines, item and byte counts,
// the phase) go to the window registered as "SyncDetails" under the account's registry key; the
// percentage and the begin and end of a sync go to every window registered there. Each report
// waits until its window has handled it. A missing or closed window is skipped, and the sync goes
// on: nothing here fails or logs. A window that has not answered one report in time gets nothing
// more in this run.
//
// A sync makes several reports per object, each a round trip to the explorer, so the frequent ones
// are thinned out: item and byte counts and status texts (with the percentage that goes with the
// item count) are sent at most once per report interval, each as its latest value. The values
// held back go out before the next phase, log line or end, and at the end of a run, so the
// explorer sees every phase, log line and end in order and its bars end where the sync ended. The
// registry values read per object (the windows, the cancel flag) are read at most once per
// interval as well.
class SyncEvents final : public ProgressSink
{
public:
    static constexpr qint64 kReportIntervalMs = 100;

    SyncEvents() = default;
    // Sends what is held back, then tells the "Explorer" window last found that the program ends.
    ~SyncEvents() override;
    SyncEvents(const SyncEvents&) = delete;
    SyncEvents& operator=(const SyncEvents&) = delete;

    // The account folder, whose registry key names the windows.
    void SetDatabasePath(const QString& databasePath) { databasePath_ = databasePath; }
    const QString& GetDatabasePath() const { return databasePath_; }
    // 0 sends every report at once and reads the registry for every question.
    void SetReportInterval(qint64 milliseconds) { intervalMs_ = milliseconds; }

    // Reads "SyncDetails" and "Explorer" again, each only when its last handle is no longer a
    // window, so an explorer started anew during a sync gets the next report; and the windows
    // that broadcasts go to.
    void FindWindows();

    // Every text reported, a log or a status line, goes out with the secrets hidden.
    void ReportLog(const QString& text);
    void ReportStatus(const QString& text);
    // From now on the secret shows as "***" in every report, and in the log file that the sync
    // program's environment writes through WithoutSecrets.
    void HideSecret(const QString& secret) { secrets_.Add(secret); }
    QString WithoutSecrets(const QString& text) const { return secrets_.Apply(text); }
    // Reports the bytes and never asks the transfer to stop.
    int OnTransferProgress(quint32 done, quint32 total) override;
    // A request stops when the explorer asks the sync to stop.
    bool IsTransferCanceled() override;
    // The count to "SyncDetails", then the percentage to every window.
    void SetItemProgress(int done, int total);
    // The phase to "SyncDetails", then its starting percentage to every window.
    void SetPhase(SyncPhase phase);
    // True once the explorer has asked the sync to stop; the flag is read at most once per
    // interval, for the checks made per object. Reports held back whose time has come go out
    // here, so they follow the sync while it works through objects without reporting.
    bool IsCanceled();
    // The same, reading the flag now: for the checks made once per page or kind, after a server
    // call that may have taken long.
    bool ReadCanceled();

    // To every window of the account's key but "DatabasePath" and "StopSync".
    void BroadcastSyncMessage(QStringView name, quint64 wParam, qint64 lParam);
    // (100, 100) after a successful run, then the end of the sync, to every window.
    void EndSync(bool success);

private:
    struct Counts
    {
        qint32 done = 0;
        qint32 total = 0;
    };

    bool IsDue(const QElapsedTimer& since) const;
    void FindWindowsIfDue();
    // Sends what is held back when its time has come.
    void SendHeldIfDue();
    // Sends what is held back, item count first, then the status text and the byte count.
    void SendHeld();
    void BroadcastProgress(int done, int total);
    void SendStatus(SyncStatusKind kind, qint32 a, qint32 b, qint32 c, const QString& text = {});
    // A window that takes connections and has not failed to answer before.
    bool IsLiveWindow(WindowHandle window) const;
    // The window of the registry value when it is live, else 0.
    WindowHandle FindWindow(const QString& valueName) const;
    // False when the window did not take or answer the message; it gets nothing more then.
    bool Send(WindowHandle window, const WindowMessage& message);

    QString databasePath_;
    qint64 intervalMs_ = kReportIntervalMs;
    WindowHandle syncDetailsWindow_ = 0;
    WindowHandle explorerWindow_ = 0;
    QList<WindowHandle> broadcastWindows_;
    QElapsedTimer sinceLookup_;
    QElapsedTimer sinceHeldSent_;
    QElapsedTimer sinceCancelRead_;
    bool canceled_ = false;
    SyncPhase phase_ = SyncPhase::OpenDatabase;
    QSet<WindowHandle> unanswering_;
    std::optional<Counts> heldItems_;
    std::optional<QString> heldStatus_;
    std::optional<Counts> heldTransfer_;
    SecretMask secrets_;
};
