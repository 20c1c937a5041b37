#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/Registry.h"
#include "common/SingleInstance.h"
#include "common/testing/FileSizeLimit.h"
#include "platform/tests/ReceiverThread.h"
#include "sync/SyncCancel.h"
#include "sync/SyncEnvironment.h"
#include "sync/SyncEvents.h"
#include "sync/SyncMessageNames.h"
#include "sync/SyncStatusPacket.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What a window received, one line per message, as the explorer will read it.
std::vector<std::string> Describe(const ReceiverThread& window)
{
    std::vector<std::string> lines;
    for (const WindowMessage& message : window.Messages()) {
        if (message.type == WindowMessage::Type::Registered) {
            lines.push_back(u"%1 %2 %3"_s.arg(message.name).arg(message.wParam).arg(message.lParam).toStdString());
            continue;
        }
        SyncStatusPacket packet;
        if (!ParseSyncStatusPacket(message.dataKind, message.data, packet)) {
            lines.push_back("unreadable packet");
            continue;
        }
        const bool wellFormed
            = message.data.size() == 2 * (packet.text.size() + 9) && message.data.endsWith(QByteArray(6, '\0'));
        lines.push_back(u"packet %1: %2 %3 %4 '%5'%6"_s.arg(quint64(packet.kind))
                            .arg(packet.a)
                            .arg(packet.b)
                            .arg(packet.c)
                            .arg(packet.text, wellFormed ? QString() : u" (bad size or tail)"_s)
                            .toStdString());
    }
    return lines;
}

// The per-account registry key as the explorer fills it, for an account folder of the test's own.
class SyncReportsTest : public testing::Test
{
protected:
    SyncReportsTest()
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        databasePath_ = u"/home/someone/Data/%1/"_s.arg(QString::fromLatin1(test->name()));
        key_ = GetDatabaseRegistryKey(databasePath_);
        EXPECT_TRUE(WriteRegString(RegRoot::CurrentUser, key_, u"DatabasePath"_s, databasePath_));
        events_.SetDatabasePath(databasePath_);
    }

    void Register(const QString& valueName, const QString& text)
    {
        ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, key_, valueName, text));
    }
    void Register(const QString& valueName, const ReceiverThread& window)
    {
        ASSERT_NE(window.Handle(), 0u);
        Register(valueName, QString::number(window.Handle()));
    }

    QString databasePath_;
    QString key_;
    SyncEvents events_;
};

TEST_F(SyncReportsTest, PacketsGoToSyncDetailsAndBroadcastsToEveryRegisteredWindow)
{
    ReceiverThread details;
    ReceiverThread helper;
    ReceiverThread stopSync;
    ReceiverThread databasePath;
    Register(u"SyncDetails"_s, details);
    Register(u"Helper"_s, helper);
    Register(u"StopSync"_s, stopSync);
    // Names are matched without regard to case; this replaces the folder the explorer wrote.
    Register(u"databasepath"_s, databasePath);

    events_.BroadcastSyncMessage(kSyncBeginMessage, 0, 0);
    events_.SetPhase(SyncPhase::Documents);
    events_.SetItemProgress(32, 64);
    events_.ReportStatus(u"Meeting notes"_s);
    events_.ReportLog(u"abc"_s);
    EXPECT_EQ(events_.OnTransferProgress(1024, 4096), 0);
    events_.EndSync(true);

    const std::vector<std::string> toDetails = {
        "NuoPadSyncBegin 0 0",
        "packet 4: 7 0 0 ''",
        "NuoPadSyncProgress 16 100",
        "packet 2: 0 32 64 ''",
        "NuoPadSyncProgress 48 100",
        "packet 1: 0 0 0 'Meeting notes'",
        "packet 0: 0 0 0 'abc'",
        "packet 3: 0 1024 4096 ''",
        "NuoPadSyncProgress 100 100",
        "NuoPadSyncEnd 0 0",
    };
    EXPECT_EQ(Describe(details), toDetails);
    const std::vector<std::string> toOthers = {
        "NuoPadSyncBegin 0 0",
        "NuoPadSyncProgress 16 100",
        "NuoPadSyncProgress 48 100",
        "NuoPadSyncProgress 100 100",
        "NuoPadSyncEnd 0 0",
    };
    EXPECT_EQ(Describe(helper), toOthers);
    EXPECT_TRUE(stopSync.Messages().empty());
    EXPECT_TRUE(databasePath.Messages().empty());
}

TEST_F(SyncReportsTest, PhasesOfARunArriveInOrderWithTheirStartingPercentages)
{
    ReceiverThread details;
    Register(u"SyncDetails"_s, details);
    for (int phase = int(SyncPhase::ConnectServer); phase <= int(SyncPhase::Attachments); ++phase)
        events_.SetPhase(SyncPhase(phase));
    events_.EndSync(false);
    const std::vector<std::string> expected = {
        "packet 4: 2 0 0 ''",
        "NuoPadSyncProgress 3 100",
        "packet 4: 3 0 0 ''",
        "NuoPadSyncProgress 5 100",
        "packet 4: 4 0 0 ''",
        "NuoPadSyncProgress 10 100",
        "packet 4: 5 0 0 ''",
        "NuoPadSyncProgress 12 100",
        "packet 4: 6 0 0 ''",
        "NuoPadSyncProgress 14 100",
        "packet 4: 7 0 0 ''",
        "NuoPadSyncProgress 16 100",
        "packet 4: 8 0 0 ''",
        "NuoPadSyncProgress 80 100",
        "NuoPadSyncEnd 0 0",
    };
    EXPECT_EQ(Describe(details), expected);
}

TEST_F(SyncReportsTest, WithoutSyncDetailsTheExplorerWindowGetsBroadcastsAndTheLastEnd)
{
    ReceiverThread explorer;
    Register(u"Explorer"_s, explorer);
    {
        SyncEvents events;
        events.SetDatabasePath(databasePath_);
        events.SetPhase(SyncPhase::Tags);
        events.ReportLog(u"not for the explorer window"_s);
        events.EndSync(false);
        // The window found during the run gets the last end even when its value has gone since.
        ASSERT_TRUE(DeleteRegValue(RegRoot::CurrentUser, key_, u"Explorer"_s));
    }
    const std::vector<std::string> expected = {
        "NuoPadSyncProgress 12 100",
        "NuoPadSyncEnd 0 0",
        "NuoPadSyncEnd 0 0",
    };
    EXPECT_EQ(Describe(explorer), expected);
}

TEST_F(SyncReportsTest, AWindowIsLookedUpAgainOnlyOnceItHasClosed)
{
    ReceiverThread replacement;
    {
        ReceiverThread first;
        Register(u"SyncDetails"_s, first);
        events_.ReportLog(u"one"_s);
        // While the first window lives, the value is not read again.
        Register(u"SyncDetails"_s, replacement);
        events_.ReportLog(u"two"_s);
        EXPECT_EQ(Describe(first), (std::vector<std::string> { "packet 0: 0 0 0 'one'", "packet 0: 0 0 0 'two'" }));
    }
    events_.ReportLog(u"three"_s);
    EXPECT_EQ(Describe(replacement), std::vector<std::string> { "packet 0: 0 0 0 'three'" });
}

// Byte counts come too often to read the registry for each; an explorer opened during a long
// transfer still gets them once a short while has passed, and the last count at the end.
TEST_F(SyncReportsTest, TransferReportsFindAWindowRegisteredDuringTheTransfer)
{
    events_.OnTransferProgress(1024, 4096);
    ReceiverThread details;
    Register(u"SyncDetails"_s, details);
    QThread::msleep(SyncEvents::kReportIntervalMs + 50);
    events_.OnTransferProgress(2048, 4096);
    events_.OnTransferProgress(4096, 4096);
    events_.EndSync(false);
    const std::vector<std::string> expected
        = { "packet 3: 0 2048 4096 ''", "packet 3: 0 4096 4096 ''", "NuoPadSyncEnd 0 0" };
    EXPECT_EQ(Describe(details), expected);
}

// Counts and status texts come for every object and every kilobyte: the explorer gets them
// thinned out, but every phase, log line and end in order, each after the latest values.
TEST_F(SyncReportsTest, FrequentReportsAreThinnedOutAndTheirLatestValuesPrecedeEveryOtherReport)
{
    ReceiverThread details;
    Register(u"SyncDetails"_s, details);
    constexpr int kObjects = 2000;
    for (const SyncPhase phase : { SyncPhase::Tags, SyncPhase::Documents }) {
        events_.SetPhase(phase);
        for (int i = 1; i <= kObjects; ++i) {
            events_.ReportStatus(u"Note %1"_s.arg(i));
            events_.OnTransferProgress(quint32(i), kObjects);
            events_.SetItemProgress(i, kObjects);
        }
        events_.ReportLog(u"phase %1 done"_s.arg(int(phase)));
    }
    events_.EndSync(true);

    const std::string items = u"packet 2: 0 %1 %1 ''"_s.arg(kObjects).toStdString();
    const std::string status = u"packet 1: 0 0 0 'Note %1'"_s.arg(kObjects).toStdString();
    const std::string bytes = u"packet 3: 0 %1 %1 ''"_s.arg(kObjects).toStdString();
    std::vector<std::string> ordered;
    std::map<char, std::string> latest;
    size_t thinned = 0;
    for (const std::string& line : Describe(details)) {
        if (line.starts_with("packet 1") || line.starts_with("packet 2") || line.starts_with("packet 3")) {
            latest[line[7]] = line;
            ++thinned;
            continue;
        }
        if (line.starts_with("NuoPadSyncProgress"))
            continue;
        ordered.push_back(line);
        if (line.starts_with("packet 0") || line.starts_with("NuoPadSyncEnd")) {
            EXPECT_EQ(latest['2'], items) << line;
            EXPECT_EQ(latest['1'], status) << line;
            EXPECT_EQ(latest['3'], bytes) << line;
        }
    }
    const std::vector<std::string> expected = {
        "packet 4: 5 0 0 ''",
        "packet 0: 0 0 0 'phase 5 done'",
        "packet 4: 7 0 0 ''",
        "packet 0: 0 0 0 'phase 7 done'",
        "NuoPadSyncEnd 0 0",
    };
    EXPECT_EQ(ordered, expected);
    // Far fewer than the 12,000 reports made; the bound leaves room for a slow machine.
    EXPECT_LT(thinned, 600u);
}

TEST_F(SyncReportsTest, OnlyAHandleOfALiveWindowInTheValueCounts)
{
    ReceiverThread details;
    ASSERT_NE(details.Handle(), 0u);
    const QString handle = QString::number(details.Handle());
    WindowHandle closed = 0;
    {
        ReceiverThread gone;
        closed = gone.Handle();
    }
    const struct
    {
        QString text;
        bool reaches;
    } cases[] = {
        { handle, true },
        { u"  "_s + handle, true },
        { u"+"_s + handle, true },
        { handle + u"junk"_s, true },
        // Only the low 32 bits are the handle.
        { QString::number(qint64(details.Handle()) + (qint64(1) << 32)), true },
        { u"-"_s + handle, false },
        { QString::number(closed), false },
        { u"junk"_s, false },
        { u"0"_s, false },
        { {}, false },
    };
    for (const auto& item : cases) {
        Register(u"SyncDetails"_s, item.text);
        const size_t before = details.Messages().size();
        SyncEvents events;
        events.SetDatabasePath(databasePath_);
        events.ReportLog(item.text);
        EXPECT_EQ(details.Messages().size() - before, item.reaches ? 1u : 0u) << '"' << item.text.toStdString() << '"';
    }
}

// The shared log file, UTF-16LE after its byte order mark.
QString ReadLogFile()
{
    QFile log(GetAppFolder() + u"NuoVault_log.txt"_s);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QByteArray logged = log.readAll();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(logged.constData()), logged.size() / 2);
}

TEST_F(SyncReportsTest, LogLinesReachTheExplorerAndTheLogFile)
{
    ReceiverThread details;
    Register(u"SyncDetails"_s, details);
    SyncEnvironment environment;
    environment.Events().SetDatabasePath(databasePath_);
    const QString logPath = GetAppFolder() + u"NuoVault_log.txt"_s;
    const QString line = u"Failed to open database: /home/someone/Data/Zoë \u4e2d/"_s;

    environment.WriteLog(line);
    const qint64 loggedSize = QFile(logPath).size();
    EXPECT_TRUE(ReadLogFile().contains(line));
    ASSERT_EQ(details.Messages().size(), 1u);
    const WindowMessage packet = details.Messages()[0];
    EXPECT_EQ(packet.dataKind, quint64(SyncStatusKind::Log));
    const QByteArray utf16le(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
    EXPECT_EQ(packet.data.mid(12, utf16le.size()), utf16le);

    environment.WriteLog({});
    EXPECT_EQ(details.Messages().size(), 1u);
    EXPECT_EQ(QFile(logPath).size(), loggedSize);
}

// A log file that takes no more lines (a full disk) loses them, but the explorer still gets every
// one, and hears once why the log lacks them; once the file takes lines again, so does the log.
TEST_F(SyncReportsTest, LinesTheLogFileCannotTakeStillReachTheExplorerWithTheReason)
{
    ReceiverThread details;
    Register(u"SyncDetails"_s, details);
    SyncEnvironment environment;
    environment.Events().SetDatabasePath(databasePath_);
    const QString logPath = GetAppFolder() + u"NuoVault_log.txt"_s;
    environment.WriteLog(u"Sync Document"_s);
    const qint64 loggedSize = QFile(logPath).size();
    {
        const FileSizeLimit full(static_cast<rlim_t>(loggedSize + 1));
        ASSERT_TRUE(full.IsActive());
        environment.WriteLog(u"Failed to write file /a/Note.ouz.tmp: No space left on device"_s);
        environment.WriteLog(u"Failed to download object: Note"_s);
    }
    EXPECT_EQ(QFile(logPath).size(), loggedSize);
    environment.WriteLog(u"Sync Attachment"_s);
    EXPECT_EQ(Describe(details),
        (std::vector<std::string> { "packet 0: 0 0 0 'Sync Document'",
            "packet 0: 0 0 0 'Failed to write file /a/Note.ouz.tmp: No space left on device'",
            u"packet 0: 0 0 0 'Failed to write to the log file %1: %2'"_s.arg(logPath, GetSystemErrorText(EFBIG))
                .toStdString(),
            "packet 0: 0 0 0 'Failed to download object: Note'", "packet 0: 0 0 0 'Sync Attachment'" }));
    EXPECT_TRUE(ReadLogFile().contains(u"Sync Attachment"_s));
}

// A fetch thread's line is in the file at once; the explorer gets it from the main thread, first
// thing with the next line written there.
TEST_F(SyncReportsTest, LogLinesOfAnotherThreadReachTheExplorerWithTheNextLine)
{
    ReceiverThread details;
    Register(u"SyncDetails"_s, details);
    SyncEnvironment environment;
    environment.Events().SetDatabasePath(databasePath_);

    std::thread([&] { environment.WriteLog(u"Failed to call xml rpc: 404, No such document"_s); }).join();
    EXPECT_TRUE(ReadLogFile().contains(u"Failed to call xml rpc: 404, No such document"_s));
    EXPECT_TRUE(details.Messages().empty());

    environment.WriteLog(u"Failed to download object: Note 3"_s);
    EXPECT_EQ(Describe(details),
        (std::vector<std::string> { "packet 0: 0 0 0 'Failed to call xml rpc: 404, No such document'",
            "packet 0: 0 0 0 'Failed to download object: Note 3'" }));
}

TEST(SyncCancel, IsReadAfreshEachTime)
{
    const QString key = kAppRegistryKey.toString();
    DeleteRegValue(RegRoot::CurrentUser, key, u"Canceled"_s);
    EXPECT_FALSE(IsSyncCanceled());
    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, key, u"Canceled"_s, true));
    EXPECT_TRUE(IsSyncCanceled());
    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, key, u"Canceled"_s, false));
    EXPECT_FALSE(IsSyncCanceled());
}

} // namespace
