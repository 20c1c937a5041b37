// Names from the server made safe for the account folder: never the database, its companions or a
// temporary file, always within the file system's 255 bytes with room for what the programs add.
#include "IndexTestSupport.h"

#include "database/AccountFileNames.h"

using namespace Qt::StringLiterals;

namespace {

qsizetype Bytes(const QString& text)
{
    return text.toUtf8().size();
}

// A name of the given UTF-8 size made of a three-byte character, so a cut shows whether it keeps
// whole characters.
QString Wide(int characters)
{
    return QString(characters, QChar(u'水'));
}

TEST(AccountFileNamesTest, ReservedAndUnplainNamesAreMappedAndPlainOnesKept)
{
    const struct
    {
        QString name;
        AccountEntry entry;
        bool inAccountFolder;
        QString safe;
    } cases[] = {
        { u"Welcome.ouz"_s, AccountEntry::DataFile, true, u"Welcome.ouz"_s },
        { u"index.db"_s, AccountEntry::DataFile, true, u"index_db"_s },
        { u"INDEX.DB-journal"_s, AccountEntry::DataFile, true, u"INDEX_DB-journal"_s },
        { u"index.db-wal"_s, AccountEntry::Folder, true, u"index_db-wal"_s },
        { u"index.db-shm"_s, AccountEntry::DataFile, true, u"index_db-shm"_s },
        { u"index.db"_s, AccountEntry::DataFile, false, u"index.db"_s },
        { u"index.db.ouz"_s, AccountEntry::DataFile, true, u"index.db.ouz"_s },
        { u"a.ouz.tmp"_s, AccountEntry::DataFile, false, u"a.ouz.tm_"_s },
        { u"notes.TMP"_s, AccountEntry::AttachmentFile, false, u"notes.TM_"_s },
        { u"drafts.tmp"_s, AccountEntry::Folder, false, u"drafts.tm_"_s },
        { u"../up.ouz"_s, AccountEntry::DataFile, false, u".._up.ouz"_s },
        { u"a\\b.ouz"_s, AccountEntry::DataFile, false, u"a_b.ouz"_s },
        { u"a"_s + QChar(u'\0') + u"b"_s, AccountEntry::AttachmentFile, false, u"a_b"_s },
        { u"..."_s, AccountEntry::Folder, false, u"..."_s },
        { u".."_s, AccountEntry::Folder, false, QString() },
        { u"."_s, AccountEntry::DataFile, false, QString() },
        { QString(), AccountEntry::DataFile, false, QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(MakeSafeAccountName(c.name, c.entry, c.inAccountFolder), c.safe);
        EXPECT_EQ(MakeSafeAccountName(c.safe, c.entry, c.inAccountFolder), c.safe);
    }
}

// A data file is written beside itself with the temporary suffix, and its attachments folder takes
// its title and "_Attachments": both must still be names the file system takes.
TEST(AccountFileNamesTest, LongNamesAreCutToLeaveRoomForWhatIsAdded)
{
    const struct
    {
        QString name;
        AccountEntry entry;
        qsizetype maxNameBytes;
        qsizetype maxTitleBytes;
        QString extension;
    } cases[] = {
        { Wide(100) + u".ouz"_s, AccountEntry::DataFile, 251, 243, u".ouz"_s },
        { u"x"_s + Wide(100) + u".ouz"_s, AccountEntry::DataFile, 251, 243, u".ouz"_s },
        { Wide(100) + u".txt"_s, AccountEntry::AttachmentFile, 251, 251, u".txt"_s },
        { Wide(100), AccountEntry::Folder, 255, 255, QString() },
        { u"a.tmp"_s + Wide(100) + u".tmp"_s, AccountEntry::DataFile, 251, 243, u".tm_"_s },
        { u"a."_s + Wide(100), AccountEntry::DataFile, 243, 243, QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString safe = MakeSafeAccountName(c.name, c.entry, false);
        EXPECT_LE(Bytes(safe), c.maxNameBytes);
        // Cut no further than the limits ask (a character is up to three bytes here).
        EXPECT_GT(Bytes(safe) + 3, std::min(c.maxNameBytes, c.maxTitleBytes + Bytes(c.extension)));
        EXPECT_LE(Bytes(safe.left(safe.lastIndexOf(u'.'))), c.maxTitleBytes);
        EXPECT_TRUE(safe.endsWith(c.extension));
        EXPECT_TRUE(c.name.startsWith(safe.chopped(c.extension.size()))) << "cut inside a character";
        EXPECT_EQ(MakeSafeAccountName(safe, c.entry, false), safe);

        const QString numbered = NumberedAccountName(safe, 12, c.entry);
        EXPECT_LE(Bytes(numbered), c.maxNameBytes);
        EXPECT_TRUE(numbered.contains(u"_12"_s));
    }
}

TEST(AccountFileNamesTest, NumberedNamesReplaceANumberAddedBefore)
{
    EXPECT_EQ(NumberedAccountName(u"Note.ouz"_s, 2, AccountEntry::DataFile), u"Note_2.ouz"_s);
    EXPECT_EQ(NumberedAccountName(u"Note_2.ouz"_s, 3, AccountEntry::DataFile), u"Note_3.ouz"_s);
    EXPECT_EQ(NumberedAccountName(u"Note_02.ouz"_s, 2, AccountEntry::DataFile), u"Note_02_2.ouz"_s);
    EXPECT_EQ(NumberedAccountName(u"index_db"_s, 2, AccountEntry::DataFile), u"index_db_2"_s);
    EXPECT_EQ(NumberedAccountName(u"a.ouz.tm_"_s, 2, AccountEntry::DataFile), u"a.ouz_2.tm_"_s);
}

} // namespace
