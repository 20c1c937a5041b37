/*
 * Tests how IndexBase turns query results into records and single values: NULL columns, sorting of
 * name-ordered lists, reads that fail partway, single-value queries, tag GUID texts, logging of
 * deleted GUIDs, and the tags of one group. Most tests write rows straight through ExecSQL so the
 * readers meet values that the insert methods would not produce. Each then checks the output list,
 * the returned flag and the lines of Log().
 */
#include "IndexTestSupport.h"

#include "database/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace {

// Keeps list order, so the tests can check how the readers sorted.
QStringList Names(const TagGroupList& groups)
{
    QStringList names;
    for (const TagGroupRecord& group : groups)
        names.append(group.name);
    return names;
}

} // namespace

TEST_F(IndexDatabase, NullColumnsReadAsTheDefaults)
{
    // The tag group row holds only its GUID; one deleted GUID has a NULL type.
    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_TAG_GROUP (TAG_GROUP_GUID) values ('g');"
                            u"insert into NUO_DELETED_GUID (DELETED_GUID, GUID_TYPE) values ('d0', NULL);"
                            u"insert into NUO_DELETED_GUID (DELETED_GUID, GUID_TYPE) values ('d7', 7);"
                            u"insert into NUO_DELETED_GUID (DELETED_GUID, GUID_TYPE) values ('d4', 4);"_s));
    TagGroupList groups;
    ASSERT_TRUE(db_.SQLToTagGroupList(u"select * from NUO_TAG_GROUP"_s, groups));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].guid, u"g"_s);
    EXPECT_TRUE(groups[0].name.isEmpty());
    // A NULL version column reads as 0.
    EXPECT_EQ(groups[0].version, 0);
    // An empty time column reads as unset, never as the time it was read.
    EXPECT_FALSE(groups[0].modified.isValid());

    DeletedGuidList deleted;
    ASSERT_TRUE(db_.GetAllDeletedGuids(deleted));
    // Every stored type number, NULL included, comes back as a GuidType, and an absent version
    // reads as 0.
    ASSERT_EQ(deleted.size(), 3);
    EXPECT_EQ(deleted[0].guidType, GuidType::TagGroup);
    EXPECT_EQ(deleted[1].guidType, GuidType::Unknown);
    EXPECT_EQ(deleted[2].guidType, GuidType::Document);
    EXPECT_EQ(deleted[2].version, 0);
}

TEST_F(IndexDatabase, NameOrderedReadersSortOldAndNewRecordsTogether)
{
    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_TAG_GROUP (TAG_GROUP_GUID, TAG_GROUP_NAME) values ('1', 'gamma');"
                            u"insert into NUO_TAG_GROUP (TAG_GROUP_GUID, TAG_GROUP_NAME) values ('2', 'Alpha')"_s));
    TagGroupList groups;
    TagGroupRecord old;
    old.name = u"beta"_s;
    // The reader appends to a list that already holds a record, and the check below shows that old
    // entry sorted in among the new ones.
    groups.append(old);
    ASSERT_TRUE(db_.SQLToTagGroupList(u"select * from NUO_TAG_GROUP"_s, groups));
    EXPECT_EQ(Names(groups), (QStringList { u"Alpha"_s, u"beta"_s, u"gamma"_s }));
}

TEST_F(IndexDatabase, FailedReadKeepsTheRowsBeforeItUnsortedAndLogsTheStatement)
{
    // A year 0 is outside what the time texts accept, so the second row fails the read.
    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_TAG_GROUP values ('1', 'zeta', NULL, '2009-03-01 10:00:00', 1);"
                            u"insert into NUO_TAG_GROUP values ('2', 'alpha', NULL, '0000-01-01 00:00:00', 1);"
                            u"insert into NUO_TAG_GROUP values ('3', 'beta', NULL, NULL, 1)"_s));
    TagGroupList groups;
    TagGroupRecord old;
    old.name = u"omega"_s;
    groups.append(old);
    const QString sql = u"select * from NUO_TAG_GROUP order by TAG_GROUP_GUID"_s;
    // The read stops at the failing row and returns false.
    EXPECT_FALSE(db_.SQLToTagGroupList(sql, groups));
    // Rows read before the failure stay appended after the old entry, and the row after it is
    // never read.
    EXPECT_EQ(Names(groups), (QStringList { u"omega"_s, u"zeta"_s }));
    // A failed read logs the error first and then the statement that failed.
    EXPECT_EQ(Log(), (QStringList { u"UNKNOWN_ERROR[-1]: Invalid date time format (year)"_s, sql }));
}

TEST_F(IndexDatabase, SmallQueriesTellRowsFromNoRowsFromFailures)
{
    // META_VALUE is NULL in the only row.
    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_META values ('N', 'K', NULL, NULL)"_s));
    QString text = u"untouched"_s;
    // No row: false, and the output text is left as it was.
    EXPECT_FALSE(db_.SQLToString(u"select META_VALUE from NUO_META where META_NAME='X'"_s, 0, text));
    EXPECT_EQ(text, u"untouched"_s);
    // A NULL value counts as found and reads as an empty text.
    EXPECT_TRUE(db_.SQLToString(u"select META_VALUE from NUO_META"_s, 0, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(db_.HasRecord(u"select 1 from NUO_META"_s));
    EXPECT_FALSE(db_.HasRecord(u"select 1 from NUO_META where META_KEY='X'"_s));
    // No row is not a failure, so none of these calls logs.
    EXPECT_TRUE(Log().isEmpty());

    // A missing table is a failure: both calls return false and log four lines between them.
    EXPECT_FALSE(db_.HasRecord(u"select 1 from NUO_NOTHING"_s));
    EXPECT_FALSE(db_.SQLToString(u"select 1 from NUO_NOTHING"_s, 0, text));
    EXPECT_EQ(Log().size(), 4);
}

TEST_F(IndexDatabase, TagGuidsTextIsSortedByCodeUnitAndJoinedWithSemicolons)
{
    const QString document = u"it's a document"_s;
    for (const QString& tag : { u"b"_s, u"A"_s, u"a"_s, u"Ä"_s }) {
        // FillSQL with SqlValue::Text quotes the document GUID, which contains a quote.
        ASSERT_TRUE(db_.ExecSQL(FillSQL(
            u"insert into NUO_DOCUMENT_TAG values (%s, %s)"_s, { SqlValue::Text(document), SqlValue::Text(tag) })));
    }
    // A tag of another document must not appear in the text below.
    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_DOCUMENT_TAG values ('other', 'c')"_s));
    // In code-unit order 'A' (0x41) < 'a' (0x61) < 'b' (0x62) < 'Ä' (0xC4).
    EXPECT_EQ(db_.GetDocumentTagGuidsText(document), u"A;a;b;Ä"_s);
    // A document without tags gives a null QString.
    EXPECT_EQ(db_.GetDocumentTagGuidsText(u"none"_s), QString());

    StringArray tags { u"kept"_s };
    ASSERT_TRUE(db_.GetDocumentTagGuids(u"other"_s, tags));
    // The list form appends to what the array already holds.
    EXPECT_EQ(tags, (StringArray { u"kept"_s, u"c"_s }));
}

TEST_F(IndexDatabase, LogDeletedGuidsGoesOnPastAFailureWithAWarning)
{
    // The trigger aborts only the insert of 'bad', so the other two rows are written.
    ASSERT_TRUE(db_.ExecSQL(u"create trigger refuse before insert on NUO_DELETED_GUID when new.DELETED_GUID='bad' "
                            u"begin select raise(abort, 'refused'); end"_s));
    // One second earlier in whole seconds, because stored times carry no fractions.
    const QDateTime before = NowInWholeSeconds().addSecs(-1);
    // Returns true even though one GUID was refused.
    EXPECT_TRUE(db_.LogDeletedGuids({ u"first"_s, u"bad"_s, u"third"_s }, GuidType::Attachment));

    const QStringList log = Log();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0], u"SQLITE_CONSTRAINT[19]: refused"_s);
    EXPECT_EQ(log[2], u"Warning: Failed to log deleted guid bad"_s);

    DeletedGuidList deleted;
    ASSERT_TRUE(db_.GetAllDeletedGuids(deleted));
    // The refused GUID is not stored; the rows on either side of it are.
    ASSERT_EQ(deleted.size(), 2);
    EXPECT_EQ(deleted[0].guid, u"first"_s);
    EXPECT_EQ(deleted[1].guid, u"third"_s);
    EXPECT_EQ(deleted[1].guidType, GuidType::Attachment);
    EXPECT_GE(deleted[1].deleted, before);
    // Stored times are 19 characters long, the form "yyyy-MM-dd hh:mm:ss".
    EXPECT_EQ(PythonQuery(u"select count(*) from NUO_DELETED_GUID where length(DT_DELETED) = 19"_s),
        QJsonValue(QJsonArray { QJsonArray { 2 } }));
}

TEST_F(IndexDatabase, TagsOfAGroupAreFoundByTheQuotedGuid)
{
    // The group GUID g'1 holds a quote, and one tag belongs to the group g instead.
    for (const auto& [guid, group, name] : { std::tuple { u"t1"_s, u"g'1"_s, u"one"_s },
             std::tuple { u"t2"_s, u"g"_s, u"two"_s }, std::tuple { u"t3"_s, u"g'1"_s, u"Three"_s } }) {
        TagRecord tag;
        tag.guid = guid;
        tag.groupGuid = group;
        tag.name = name;
        ASSERT_TRUE(db_.InsertTag(tag));
    }
    TagList tags;
    ASSERT_TRUE(db_.GetTagGroupTags(u"g'1"_s, tags));
    // Only t1 and t3 are in g'1; they come back in this order.
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0].name, u"one"_s);
    EXPECT_EQ(tags[1].name, u"Three"_s);
}
