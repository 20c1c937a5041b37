// What reaches the main window from the sync program: packets of copied data handed to the sink
// by their kind, and the broadcast messages the window answers.
#include "explorer/core/SyncEventSink.h"
#include "explorer/core/SyncMessageHandler.h"
#include "sync/SyncStatusPacket.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every call, one line each.
class RecordingSink final : public SyncEventSink
{
public:
    // Each sink call is recorded as one readable line, so a case compares the whole sequence of
    // calls at once.
    void OnSyncLog(const QString& text) override { calls.append(u"log '%1'"_s.arg(text)); }
    void OnSyncStatus(const QString& text) override { calls.append(u"status '%1'"_s.arg(text)); }
    void OnTransferProgress(int position, int maximum) override
    {
        calls.append(u"transfer %1/%2"_s.arg(position).arg(maximum));
    }
    void OnItemProgress(int position, int maximum) override
    {
        calls.append(u"items %1/%2"_s.arg(position).arg(maximum));
    }
    void OnSyncPhase(int phase) override { calls.append(u"phase %1"_s.arg(phase)); }

    QStringList calls;
};

// Kinds 0 to 4 go to log, status, items, transfer and phase. Kind 5 and packets cut short (11 and
// 18 bytes) reach no operation.
TEST(DispatchSyncEvent, EachKindReachesItsOperationWithItsFields)
{
    const struct
    {
        // The kind given to CopyDataMessage, which chooses the operation; the packet carries the
        // fields.
        quint64 kind;
        QByteArray packet;
        QString call; // empty: not dispatched
    } cases[] = {
        { 0, BuildSyncStatusPacket(0, 0, 0, u"Start Version: 1"_s), u"log 'Start Version: 1'"_s },
        { 0, BuildSyncStatusPacket(0, 0, 0), u"log ''"_s },
        { 1, BuildSyncStatusPacket(0, 0, 0, u"Welcome"_s), u"status 'Welcome'"_s },
        // Counts are b of c; a means nothing for them.
        { 2, BuildSyncStatusPacket(9, 1, 5), u"items 1/5"_s },
        { 3, BuildSyncStatusPacket(9, 1024, 3000), u"transfer 1024/3000"_s },
        // The phase is a; it is handed on whatever its value.
        { 4, BuildSyncStatusPacket(7, 1, 2), u"phase 7"_s },
        { 4, BuildSyncStatusPacket(9, 0, 0), u"phase 9"_s },
        { 5, BuildSyncStatusPacket(0, 0, 0, u"x"_s), {} },
        { 2, BuildSyncStatusPacket(0, 1, 5).left(11), {} },
        { 0, BuildSyncStatusPacket(0, 0, 0, u"abc"_s).left(18), {} },
    };
    for (const auto& item : cases) {
        RecordingSink sink;
        // DispatchSyncEvent returns true exactly when it called the sink, and then the sink holds
        // that one call and nothing else.
        EXPECT_EQ(DispatchSyncEvent(CopyDataMessage(item.kind, item.packet), sink), !item.call.isEmpty())
            << item.call.toStdString();
        EXPECT_EQ(sink.calls, item.call.isEmpty() ? QStringList() : QStringList { item.call });
    }

    // A named window message is not a copy-data packet, so dispatch leaves it and the sink alone.
    WindowMessage registered;
    registered.name = u"NuoPadSyncEnd"_s;
    RecordingSink sink;
    EXPECT_FALSE(DispatchSyncEvent(registered, sink));
    EXPECT_TRUE(sink.calls.isEmpty());
}

// The handler is templated on the window, which supplies OnSyncBegin and OnSyncEnd; the counters
// record how often each ran.
class FakeWindow final : public SyncMessageHandler<FakeWindow>
{
public:
    void OnSyncBegin() { ++begins; }
    void OnSyncEnd() { ++ends; }

    int begins = 0;
    int ends = 0;
};

TEST(SyncMessageHandler, AnswersTheSyncProgramsMessagesAndActsOnTheBeginAndTheEnd)
{
    const struct
    {
        const char* name;
        bool handled;
        int begins;
        int ends;
    } cases[] = {
        { "NuoPadSyncBegin", true, 1, 0 },
        { "NuoPadSyncProgress", true, 0, 0 },
        { "NuoPadSyncEnd", true, 0, 1 },
        { "NuoPadExplorerWM_ProcessCommandLine", false, 0, 0 },
    };
    for (const auto& item : cases) {
        FakeWindow window;
        WindowMessage message;
        message.name = QString::fromLatin1(item.name);
        // Arbitrary parameters: the expected outcome depends only on the message name.
        message.wParam = 48;
        message.lParam = 100;
        // A sentinel value, to show that a message not handled leaves the result untouched.
        qint64 result = -7;
        EXPECT_EQ(window.ProcessWindowMessage(message, result), item.handled) << item.name;
        // Each of the three sync messages is answered with 1; only Begin and End also call into
        // the window.
        EXPECT_EQ(result, item.handled ? 1 : -7) << item.name;
        EXPECT_EQ(window.begins, item.begins) << item.name;
        EXPECT_EQ(window.ends, item.ends) << item.name;
    }

    FakeWindow window;
    qint64 result = 0;
    // Copy-data packets are not the handler's to answer; they go to DispatchSyncEvent instead.
    EXPECT_FALSE(window.ProcessWindowMessage(CopyDataMessage(0, BuildSyncStatusPacket(0, 0, 0)), result));
}

} // namespace
