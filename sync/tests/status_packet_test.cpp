/*
 * Checks the status packet that BuildSyncStatusPacket writes byte for byte, that
 * ParseSyncStatusPacket reads back each kind 0 to 4 and rejects malformed input, and that
 * SyncProgressPercent maps a phase's done and total onto the whole run's percentage. The layout
 * the hex cases pin down is three little-endian 32-bit numbers, the text as UTF-16LE, its two-byte
 * zero, then four zero bytes.
 */
#include "sync/SyncPhase.h"
#include "sync/SyncStatusPacket.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(SyncStatusPacket, LayoutIsThreeNumbersTheTextItsZeroAndFourZeroBytes)
{
    const struct
    {
        qint32 a, b, c;
        QString text;
        const char* hex;
    } cases[] = {
        { 0, 0, 0, u"abc"_s,
            "000000000000000000000000"
            "610062006300"
            "0000"
            "00000000" },
        { 7, 0, 0, {},
            "070000000000000000000000"
            "0000"
            "00000000" },
        { -2, 1024, 0x01020304, u"\u00e9"_s,
            "feffffff0004000004030201"
            "e900"
            "0000"
            "00000000" },
    };
    for (const auto& item : cases) {
        const QByteArray packet = BuildSyncStatusPacket(item.a, item.b, item.c, item.text);
        // Twelve number bytes, two per UTF-16 unit, two for the zero and four trailing: "abc"
        // gives 12 + 6 + 2 + 4 = 24, which is 2 * (3 + 9).
        EXPECT_EQ(packet.size(), 2 * (item.text.size() + 9));
        EXPECT_EQ(packet.toHex(), QByteArray(item.hex)) << item.text.toStdString();
    }
}

TEST(SyncStatusPacket, ParsesWhatIsBuiltForEveryKind)
{
    // The last text holds a character outside the BMP, so it spans two UTF-16 units, and the round
    // trip must keep the surrogate pair.
    const QString texts[] = { {}, u"Sync Document"_s, u"Ünïcödé \U0001F600 \u4e2d"_s };
    // Kind 5 is refused by the malformed cases, so 0 to 4 are all the kinds accepted.
    for (quint64 kind = 0; kind <= 4; ++kind) {
        for (const QString& text : texts) {
            SyncStatusPacket parsed;
            ASSERT_TRUE(ParseSyncStatusPacket(kind, BuildSyncStatusPacket(-1, 2, 3, text), parsed));
            EXPECT_EQ(quint64(parsed.kind), kind);
            EXPECT_EQ(parsed.a, -1);
            EXPECT_EQ(parsed.b, 2);
            EXPECT_EQ(parsed.c, 3);
            EXPECT_EQ(parsed.text, text);
        }
    }
}

TEST(SyncStatusPacket, TextEndsAtItsFirstZeroAndNeedsNoTrailer)
{
    SyncStatusPacket parsed;
    // The built text holds a zero unit; parsing keeps only what comes before the first one.
    ASSERT_TRUE(ParseSyncStatusPacket(0, BuildSyncStatusPacket(0, 0, 0, u"ab\0cd"_s), parsed));
    EXPECT_EQ(parsed.text, u"ab"_s);
    // Dropping the four trailer bytes still leaves the text's own zero, which is all the parser
    // needs.
    const QByteArray withoutTrailer = BuildSyncStatusPacket(0, 0, 0, u"ab"_s).chopped(4);
    ASSERT_TRUE(ParseSyncStatusPacket(1, withoutTrailer, parsed));
    EXPECT_EQ(parsed.text, u"ab"_s);
}

TEST(SyncStatusPacket, MalformedPacketsAreDropped)
{
    const QByteArray abc = BuildSyncStatusPacket(0, 0, 0, u"abc"_s);
    // With "abc", bytes 0 to 11 are the numbers, 12 to 17 the text and 18 to 19 its zero, so each
    // cut stops just before or inside one of these parts.
    const struct
    {
        const char* what;
        quint64 kind;
        QByteArray packet;
    } cases[] = {
        { "unknown kind", 5, abc },
        { "kind beyond 32 bits", 0x100000000ull, abc },
        { "empty", 0, {} },
        { "shorter than the numbers", 2, abc.left(11) },
        { "numbers only", 2, abc.left(12) },
        { "text without its zero", 0, abc.left(18) },
        { "zero only half inside", 0, abc.left(19) },
        { "one stray byte after the numbers", 4, abc.left(13) },
    };
    for (const auto& item : cases) {
        SyncStatusPacket parsed;
        EXPECT_FALSE(ParseSyncStatusPacket(item.kind, item.packet, parsed)) << item.what;
    }
}

// Going by the cases, a total of zero gives the phase's starting percentage, e.g. 16 for
// Documents, halfway through Documents gives 48, and a phase outside the known ones gives 0.
TEST(SyncPhase, PercentageLiesInThePhasesShare)
{
    const struct
    {
        SyncPhase phase;
        qint64 done, total;
        int percent;
    } cases[] = {
        { SyncPhase::Documents, 32, 64, 48 },
        { SyncPhase::DeletedGuids, 1, 3, 6 },
        { SyncPhase::Documents, 0, 0, 16 },
        { SyncPhase::ConnectServer, 0, 0, 3 },
        { SyncPhase::Attachments, 20, 20, 100 },
        { SyncPhase::Attachments, 19, 20, 99 },
        { SyncPhase::TagGroups, 1, 3, 10 },
        { SyncPhase::OpenDatabase, 1, 1, 1 },
        { SyncPhase::LogOn, 1, 2, 2 },
        // More items than fit a 32-bit product with the span.
        { SyncPhase::Documents, 100000000, 200000000, 48 },
        { SyncPhase(9), 1, 2, 0 },
        { SyncPhase(-1), 0, 0, 0 },
    };
    for (const auto& item : cases)
        EXPECT_EQ(SyncProgressPercent(item.phase, item.done, item.total), item.percent)
            << int(item.phase) << " " << item.done << "/" << item.total;
}

} // namespace
