/*
 * Parses one copied-data message and routes it to exactly one sink call by its kind. Any other
 * message type, or a failed parse, returns false before the sink is touched.
 */
#include "explorer/core/SyncEventSink.h"

#include "sync/SyncStatusPacket.h"

bool DispatchSyncEvent(const WindowMessage& packet, SyncEventSink& sink)
{
    SyncStatusPacket parsed;
    if (packet.type != WindowMessage::Type::CopyData || !ParseSyncStatusPacket(packet.dataKind, packet.data, parsed))
        return false;
    switch (parsed.kind) {
    case SyncStatusKind::Log:
        sink.OnSyncLog(parsed.text);
        break;
    case SyncStatusKind::Status:
        sink.OnSyncStatus(parsed.text);
        break;
    case SyncStatusKind::ItemProgress:
        // Progress kinds pass the packet's second and third numbers as position and maximum; the
        // phase passes the first.
        sink.OnItemProgress(parsed.b, parsed.c);
        break;
    case SyncStatusKind::TransferProgress:
        sink.OnTransferProgress(parsed.b, parsed.c);
        break;
    case SyncStatusKind::Phase:
        sink.OnSyncPhase(parsed.a);
        break;
    }
    return true;
}
