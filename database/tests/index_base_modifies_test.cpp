/*
 * Checks that each IndexBase update method rewrites a stored row in full, for tag groups, tags,
 * styles, documents and attachments. Every test passes its records and the matching insert, update
 * and lookup member pointers to CheckUpdate, which runs one insert, update and read cycle on the
 * fixture's db_. A second stored row shows that the update touched only its own GUID. An unknown
 * GUID shows that updating a missing row is no error. Where the stored form differs from the
 * record sent, the test passes a separate expected record or reads the raw column through
 * PythonQuery.
 */
#include "DocumentFixtures.h"

using namespace Qt::StringLiterals;

namespace {

// Adds only the shared update check; db_ and the helpers come from IndexDatabase.
class IndexUpdates : public IndexDatabase
{
protected:
    // Stores `before` and a neighbour, updates with `after` (same GUID), and reads back: the row
    // holds `expected` and the neighbour is untouched. An update of a GUID that is not stored
    // succeeds and adds no row.
    template <typename Record>
    void CheckUpdate(const Record& before, const Record& after, const Record& expected, const Record& neighbour,
        bool (IndexBase::*insert)(const Record&), bool (IndexBase::*update)(const Record&),
        bool (IndexBase::*find)(const QString&, Record&), const QString& typeName)
    {
        // Both rows are stored before the update, so an update that reached more rows than its
        // GUID would show on the neighbour.
        ASSERT_TRUE((db_.*insert)(before));
        ASSERT_TRUE((db_.*insert)(neighbour));
        ASSERT_TRUE((db_.*update)(after));
        Record found;
        // `after` carries the same GUID as `before`, so this reads the updated row.
        ASSERT_TRUE((db_.*find)(before.guid, found));
        EXPECT_EQ(found, expected);
        // `found` is reused; the whole-record comparison shows that no field of the neighbour
        // changed.
        ASSERT_TRUE((db_.*find)(neighbour.guid, found));
        EXPECT_EQ(found, neighbour);

        // Copying `after` keeps every field valid, so only the missing GUID can make this update
        // differ.
        Record stranger = after;
        stranger.guid = u"not stored"_s;
        EXPECT_TRUE((db_.*update)(stranger));
        // Starts true so that a call which never writes `exists` fails the check below.
        bool exists = true;
        ASSERT_TRUE(db_.ObjectExists(stranger.guid, typeName, exists));
        EXPECT_FALSE(exists);
    }
};

// 40 days and 7 seconds on, so both the date and the time of day differ from kStoredTime.
const QDateTime kLater = kStoredTime.addDays(40).addSecs(7);

} // namespace

TEST_F(IndexUpdates, TagGroupsAndTags)
{
    const TagGroupRecord group { u"g1"_s, u"Group"_s, u"about"_s, kStoredTime, 3 };
    const TagGroupRecord changedGroup { u"g1"_s, u"Group's new name"_s, {}, kLater, 57 };
    CheckUpdate(group, changedGroup, changedGroup, TagGroupRecord { u"g2"_s, u"Other"_s, u"x"_s, kStoredTime, 1 },
        &IndexBase::InsertTagGroup, &IndexBase::UpdateTagGroup, &IndexBase::TagGroupFromGuid, u"tag_group"_s);
    // The empty description of changedGroup is stored as SQL NULL, which the Python read shows as
    // "<null>".
    EXPECT_EQ(Column(PythonQuery(u"select TAG_GROUP_DESCRIPTION from NUO_TAG_GROUP where TAG_GROUP_GUID='g1'"_s)),
        QStringList { u"<null>"_s });

    const TagRecord tag { u"t1"_s, u"g1"_s, u"Tag"_s, u"about"_s, kStoredTime, 3 };
    // "%1", "%s" and a quote in the texts would be altered by any formatting or bad quoting of
    // values; -1 checks a negative version.
    const TagRecord changedTag { u"t1"_s, u"g2"_s, u"Tag %1 %s"_s, u"it's"_s, kLater, -1 };
    CheckUpdate(tag, changedTag, changedTag, TagRecord { u"t2"_s, u"g1"_s, u"Other"_s, {}, kStoredTime, 1 },
        &IndexBase::InsertTag, &IndexBase::UpdateTag, &IndexBase::TagFromGuid, u"tag"_s);
}

TEST_F(IndexUpdates, StylesStoreBoldAsOneOrZero)
{
    const StyleRecord style { u"s1"_s, u"Red"_s, {}, 0x0000FF, 0xFFFFFF, 0, 1, kStoredTime, 3 };
    // A version of 2^62 needs more than 32 bits; the bold value sent is non-zero but not 1.
    StyleRecord changed { u"s1"_s, u"Blue"_s, u"d"_s, 0xFF0000, 0x00FF00, 7, -2, kLater, Q_INT64_C(1) << 62 };
    StyleRecord expected = changed;
    expected.bold = 1;
    CheckUpdate(style, changed, expected, StyleRecord { u"s2"_s, u"X"_s, {}, 0, 0, 1, 0, kStoredTime, 1 },
        &IndexBase::InsertStyle, &IndexBase::UpdateStyle, &IndexBase::StyleFromGuid, u"style"_s);
    // The reader takes any non-zero value for bold, so the stored number is read by Python.
    const QJsonValue rows
        = PythonQuery(u"select STYLE_TEXT_BOLD, cast(NUO_VERSION as text) from NUO_STYLE where STYLE_GUID='s1'"_s);
    EXPECT_EQ(Column(rows, 0), QStringList { u"1"_s });
    // Cast to text in the query, so the version is compared as its exact digits.
    EXPECT_EQ(Column(rows, 1), QStringList { u"4611686018427387904"_s });
}

TEST_F(IndexUpdates, DocumentsStoreEveryColumnInItsPlace)
{
    const DocumentRecord document = StoredDocument(u"d1"_s, u"/A/"_s);
    // Every field differs from the stored one, so a column written from the wrong field shows.
    const DocumentRecord changed = DistinctDocument(document.guid, u"changed "_s, kLater, 11, 57);
    CheckUpdate(document, changed, changed, StoredDocument(u"d2"_s, u"/A/"_s), &IndexBase::InsertDocument,
        &IndexBase::UpdateDocument, &IndexBase::DocumentFromGuid, u"document"_s);
}

TEST_F(IndexUpdates, AttachmentsStayWithTheirDocument)
{
    AttachmentRecord attachment { u"a1"_s, u"d1"_s, u"a.txt"_s, u"u"_s, u"d"_s, kStoredTime, u"i"_s, kStoredTime,
        u"m"_s, 3 };
    // Every field changes, including the document GUID, which moves from d1 to d2.
    AttachmentRecord changed { u"a1"_s, u"d2"_s, u"b.txt"_s, u"u2"_s, u"d2"_s, kLater, u"i2"_s, kLater.addSecs(1),
        u"m2"_s, 0 };
    AttachmentRecord expected = changed;
    // The update leaves the document link as stored, so the expected record keeps d1.
    expected.documentGuid = u"d1"_s;
    CheckUpdate(attachment, changed, expected,
        AttachmentRecord { u"a2"_s, u"d1"_s, u"c.txt"_s, {}, {}, kStoredTime, {}, kStoredTime, {}, 1 },
        &IndexBase::InsertAttachment, &IndexBase::UpdateAttachment, &IndexBase::AttachmentFromGuid, u"attachment"_s);
}
