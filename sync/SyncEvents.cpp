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
// the low 32 bits count. Anything that does not name a live window is 0.
WindowHandle ReadWindowHandle(const QString& databasePath, const QString& valueName)
{
    const QString text = GetRegString(RegRoot::CurrentUser, GetDatabaseRegistryKey(databasePath), valueName);
    const auto window = WindowHandle(std::strtoll(text.toUtf8().constData(), nullptr, 10));
    return window != 0 && IsWindow(window) ? window : 0;
}

// The values that hold no window, whatever they contain.
bool IsSyncWindowValue(const QString& valueName)
{
    return valueName.compare(u"DatabasePath"_s, Qt::CaseInsensitive) != 0
        && valueName.compare(u"StopSync"_s, Qt::CaseInsensitive) != 0;
}

QList<WindowHandle> EnumSyncWindows(const QString& databasePath)
{
    StringArray names;
    GetRegValueNames(RegRoot::CurrentUser, GetDatabaseRegistryKey(databasePath), names);
    QList<WindowHandle> windows;
    for (const QString& name : std::as_const(names)) {
        if (!IsSyncWindowValue(name))
            continue;
        if (const WindowHandle window = ReadWindowHandle(databasePath, name); window != 0)
            windows.append(window);
    }
    return windows;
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

// The receiver's answer is of no use to the sync: a window can neither refuse nor cancel a report.
void Send(WindowHandle window, const WindowMessage& message)
{
    qint64 ignored = 0;
    SendWindowMessage(window, message, ignored);
}

} // namespace

SyncEvents::~SyncEvents()
{
    if (explorerWindow_ != 0)
        Send(explorerWindow_, Registered(kSyncEndMessage, 0, 0));
}

void SyncEvents::FindWindows()
{
    if (!IsWindow(syncDetailsWindow_))
        syncDetailsWindow_ = ReadWindowHandle(databasePath_, u"SyncDetails"_s);
    if (!IsWindow(explorerWindow_))
        explorerWindow_ = ReadWindowHandle(databasePath_, u"Explorer"_s);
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
    for (const WindowHandle window : EnumSyncWindows(databasePath_))
        Send(window, message);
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
