#include "sync/SyncEvents.h"

#include "common/Registry.h"
#include "common/SingleInstance.h"
#include "platform/WindowChannel.h"
#include "sync/SyncCancel.h"
#include "sync/SyncMessageNames.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A handle is stored as signed decimal text; like the host's reading of such texts, leading
// blanks and a sign are taken, reading stops at the first character that is no digit, and only
// the low 32 bits count. 0 when there is none.
WindowHandle ReadWindowHandle(const QString& databasePath, const QString& valueName)
{
    const QString text = GetRegString(RegRoot::CurrentUser, GetDatabaseRegistryKey(databasePath), valueName);
    return WindowHandle(std::strtoll(text.toUtf8().constData(), nullptr, 10));
}

// The values that hold no window, whatever they contain.
bool IsSyncWindowValue(const QString& valueName)
{
    return valueName.compare(u"DatabasePath"_s, Qt::CaseInsensitive) != 0
        && valueName.compare(u"StopSync"_s, Qt::CaseInsensitive) != 0;
}

} // namespace

SyncEvents::~SyncEvents()
{
    SendHeld();
    if (explorerWindow_ != 0)
        Send(explorerWindow_, RegisteredMessage(kSyncEndMessage, 0, 0));
}

void SyncEvents::FindWindows()
{
    if (!IsLiveWindow(syncDetailsWindow_))
        syncDetailsWindow_ = FindWindow(u"SyncDetails"_s);
    if (!IsLiveWindow(explorerWindow_))
        explorerWindow_ = FindWindow(u"Explorer"_s);
    broadcastWindows_.clear();
    StringArray names;
    GetRegValueNames(RegRoot::CurrentUser, GetDatabaseRegistryKey(databasePath_), names);
    for (const QString& valueName : std::as_const(names)) {
        if (!IsSyncWindowValue(valueName))
            continue;
        if (const WindowHandle window = FindWindow(valueName); window != 0)
            broadcastWindows_.append(window);
    }
    sinceLookup_.start();
}

void SyncEvents::ReportLog(const QString& text)
{
    SendHeld();
    FindWindowsIfDue();
    SendStatus(SyncStatusKind::Log, 0, 0, 0, text);
}

void SyncEvents::ReportStatus(const QString& text)
{
    heldStatus_ = text;
    SendHeldIfDue();
}

int SyncEvents::OnTransferProgress(quint32 done, quint32 total)
{
    heldTransfer_ = Counts { qint32(done), qint32(total) };
    SendHeldIfDue();
    return 0;
}

bool SyncEvents::IsTransferCanceled()
{
    return IsCanceled();
}

void SyncEvents::SetItemProgress(int done, int total)
{
    heldItems_ = Counts { done, total };
    SendHeldIfDue();
}

void SyncEvents::SetPhase(SyncPhase phase)
{
    SendHeld();
    phase_ = phase;
    FindWindows();
    SendStatus(SyncStatusKind::Phase, qint32(phase), 0, 0);
    BroadcastProgress(0, 0);
    // The first news of a phase (its first page asked for) goes out at once.
    sinceHeldSent_.invalidate();
}

bool SyncEvents::IsCanceled()
{
    if (IsDue(sinceCancelRead_))
        return ReadCanceled();
    SendHeldIfDue();
    return canceled_;
}

bool SyncEvents::ReadCanceled()
{
    canceled_ = IsSyncCanceled();
    sinceCancelRead_.start();
    SendHeldIfDue();
    return canceled_;
}

void SyncEvents::BroadcastSyncMessage(QStringView name, quint64 wParam, qint64 lParam)
{
    FindWindowsIfDue();
    const WindowMessage message = RegisteredMessage(name, wParam, lParam);
    for (const WindowHandle window : std::as_const(broadcastWindows_))
        Send(window, message);
}

void SyncEvents::BroadcastProgress(int done, int total)
{
    BroadcastSyncMessage(kSyncProgressMessage, quint64(SyncProgressPercent(phase_, done, total)), 100);
}

void SyncEvents::EndSync(bool success)
{
    SendHeld();
    FindWindows();
    if (success)
        BroadcastSyncMessage(kSyncProgressMessage, 100, 100);
    BroadcastSyncMessage(kSyncEndMessage, 0, 0);
}

bool SyncEvents::IsDue(const QElapsedTimer& since) const
{
    return !since.isValid() || since.elapsed() >= intervalMs_;
}

void SyncEvents::FindWindowsIfDue()
{
    if (IsDue(sinceLookup_))
        FindWindows();
}

void SyncEvents::SendHeldIfDue()
{
    if (IsDue(sinceHeldSent_))
        SendHeld();
}

void SyncEvents::SendHeld()
{
    if (!heldItems_ && !heldStatus_ && !heldTransfer_)
        return;
    FindWindowsIfDue();
    if (const std::optional<Counts> items = std::exchange(heldItems_, std::nullopt)) {
        SendStatus(SyncStatusKind::ItemProgress, 0, items->done, items->total);
        BroadcastProgress(items->done, items->total);
    }
    if (const std::optional<QString> status = std::exchange(heldStatus_, std::nullopt))
        SendStatus(SyncStatusKind::Status, 0, 0, 0, *status);
    if (const std::optional<Counts> transfer = std::exchange(heldTransfer_, std::nullopt))
        SendStatus(SyncStatusKind::TransferProgress, 0, transfer->done, transfer->total);
    sinceHeldSent_.start();
}

void SyncEvents::SendStatus(SyncStatusKind kind, qint32 a, qint32 b, qint32 c, const QString& text)
{
    if (syncDetailsWindow_ == 0)
        return;
    const WindowMessage message = CopyDataMessage(quint64(kind), BuildSyncStatusPacket(a, b, c, WithoutSecrets(text)));
    if (Send(syncDetailsWindow_, message))
        return;
    // The window may have closed since the last lookup, and the explorer registered a new one.
    FindWindows();
    if (syncDetailsWindow_ != 0)
        Send(syncDetailsWindow_, message);
}

bool SyncEvents::IsLiveWindow(WindowHandle window) const
{
    return window != 0 && !unanswering_.contains(window) && IsWindow(window);
}

WindowHandle SyncEvents::FindWindow(const QString& valueName) const
{
    const WindowHandle window = ReadWindowHandle(databasePath_, valueName);
    return IsLiveWindow(window) ? window : 0;
}

bool SyncEvents::Send(WindowHandle window, const WindowMessage& message)
{
    if (unanswering_.contains(window))
        return false;
    // The receiver's answer is of no use to the sync: a window can neither refuse nor cancel a
    // report. One that did not answer in time is hung or gone, and waiting on it again for every
    // report would stall the sync.
    qint64 ignored = 0;
    if (SendWindowMessage(window, message, ignored))
        return true;
    unanswering_.insert(window);
    return false;
}
