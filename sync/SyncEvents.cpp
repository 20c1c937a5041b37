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

WindowMessage Registered(QStringView name, quint64 wParam, qint64 lParam)
{
    WindowMessage message;
    message.type = WindowMessage::Type::Registered;
    message.name = name.toString();
    message.wParam = wParam;
    message.lParam = lParam;
    return message;
}

} // namespace

SyncEvents::~SyncEvents()
{
    if (explorerWindow_ != 0)
        Send(explorerWindow_, Registered(kSyncEndMessage, 0, 0));
}

void SyncEvents::FindWindows()
{
    if (!IsLiveWindow(syncDetailsWindow_))
        syncDetailsWindow_ = FindWindow(u"SyncDetails"_s);
    if (!IsLiveWindow(explorerWindow_))
        explorerWindow_ = FindWindow(u"Explorer"_s);
    sinceLookup_.start();
}

void SyncEvents::ReportLog(const QString& text)
{
    FindWindows();
    SendStatus(SyncStatusKind::Log, 0, 0, 0, text);
}

void SyncEvents::ReportStatus(const QString& text)
{
    FindWindows();
    SendStatus(SyncStatusKind::Status, 0, 0, 0, text);
}

void SyncEvents::ReportTransfer(quint32 done, quint32 total)
{
    if (!sinceLookup_.isValid() || sinceLookup_.hasExpired(kTransferLookupIntervalMs))
        FindWindows();
    SendStatus(SyncStatusKind::TransferProgress, 0, qint32(done), qint32(total));
}

int SyncEvents::OnTransferProgress(quint32 done, quint32 total)
{
    ReportTransfer(done, total);
    return 0;
}

bool SyncEvents::IsTransferCanceled()
{
    return IsSyncCanceled();
}

void SyncEvents::SetItemProgress(int done, int total)
{
    FindWindows();
    SendStatus(SyncStatusKind::ItemProgress, 0, done, total);
    BroadcastProgress(done, total);
}

void SyncEvents::SetPhase(SyncPhase phase)
{
    phase_ = phase;
    FindWindows();
    SendStatus(SyncStatusKind::Phase, qint32(phase), 0, 0);
    BroadcastProgress(0, 0);
}

void SyncEvents::BroadcastSyncMessage(QStringView name, quint64 wParam, qint64 lParam)
{
    const WindowMessage message = Registered(name, wParam, lParam);
    StringArray names;
    GetRegValueNames(RegRoot::CurrentUser, GetDatabaseRegistryKey(databasePath_), names);
    for (const QString& valueName : std::as_const(names)) {
        if (!IsSyncWindowValue(valueName))
            continue;
        if (const WindowHandle window = FindWindow(valueName); window != 0)
            Send(window, message);
    }
}

void SyncEvents::BroadcastProgress(int done, int total)
{
    BroadcastSyncMessage(kSyncProgressMessage, quint64(SyncProgressPercent(phase_, done, total)), 100);
}

void SyncEvents::EndSync(bool success)
{
    if (success)
        BroadcastSyncMessage(kSyncProgressMessage, 100, 100);
    BroadcastSyncMessage(kSyncEndMessage, 0, 0);
}

void SyncEvents::SendStatus(SyncStatusKind kind, qint32 a, qint32 b, qint32 c, const QString& text)
{
    if (syncDetailsWindow_ == 0)
        return;
    WindowMessage message;
    message.type = WindowMessage::Type::CopyData;
    message.dataKind = quint64(kind);
    message.data = BuildSyncStatusPacket(a, b, c, text);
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

void SyncEvents::Send(WindowHandle window, const WindowMessage& message)
{
    if (unanswering_.contains(window))
        return;
    // The receiver's answer is of no use to the sync: a window can neither refuse nor cancel a
    // report. One that did not answer in time is hung or gone, and waiting on it again for every
    // report would stall the sync.
    qint64 ignored = 0;
    if (!SendWindowMessage(window, message, ignored))
        unanswering_.insert(window);
}
