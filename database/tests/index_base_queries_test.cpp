/*
 * Tests the document and single-object lookups of IndexBase. Folder lookups are checked against
 * names that differ only in case, LIKE wildcards, quotes, backslashes or non-ASCII letters, and
 * AsciiLower gives the expected matches. A folder path too long for a LIKE pattern checks that the
 * lookups still work without one. Tag and style lookups read back rows linked by GUID.
 * CheckFromGuid runs each FromGuid lookup through a missing, an empty and a stored GUID while
 * watching the test log.
 */
#include "DocumentFixtures.h"

#include "common/testing/TestEnvironment.h"

using namespace Qt::StringLiterals;

namespace {

// Adds nothing to IndexDatabase; it only names this group of tests.
class DocumentQueries : public IndexDatabase
{
};

// Folder names that a careless pattern or quoting would mix up.
const QStringList kLocations = {
    u"/Notes/"_s,
    u"/notes/"_s,
    u"/NOTES/"_s,
    u"/Notes/2009/"_s,
    u"/50%/"_s,
    u"/50X/"_s,
    u"/50%/x/"_s,
    u"/a_b/"_s,
    u"/aXb/"_s,
    u"/O'Brien's/"_s,
    u"/O''Brien''s/"_s,
    u"/back\\slash/"_s,
    u"/back/slash/"_s,
    u"/backslash/"_s,
    u"/Über/"_s,
    u"/über/"_s,
    u"/日本語/"_s,
};

// Folders are matched with the case of ASCII letters folded, and nothing else.
QString AsciiLower(const QString& text)
{
    QString lowered = text;
    for (QChar& c : lowered) {
        // Only A to Z are shifted, so "/Über/" and "/über/" stay different while "/Notes/" and
        // "/NOTES/" match.
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lowered;
}

} // namespace

TEST_F(DocumentQueries, DocumentsOfAFolderAreExactlyItsOwn)
{
    // GUIDs 100 to 116 all have three digits, so their text order is also list order.
    for (qsizetype i = 0; i < kLocations.size(); ++i)
        ASSERT_TRUE(db_.InsertDocument(StoredDocument(QString::number(100 + i), kLocations[i])));

    for (const QString& location : kLocations) {
        SCOPED_TRACE(location.toStdString());
        QStringList expected;
        for (qsizetype i = 0; i < kLocations.size(); ++i) {
            // For example "/Notes/" expects 100, 101 and 102, but neither "/Notes/2009/" nor any
            // other folder.
            if (AsciiLower(kLocations[i]) == AsciiLower(location))
                expected.append(QString::number(100 + i));
        }
        DocumentList documents;
        ASSERT_TRUE(db_.GetDocumentsByLocation(location, documents));
        // Compared as an ordered list, so results must come back in the order of these GUIDs.
        EXPECT_EQ(Guids(documents), expected);
    }
    DocumentList none;
    // An empty location succeeds and yields no documents.
    EXPECT_TRUE(db_.GetDocumentsByLocation({}, none));
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(DocumentQueries, AFolderDeeperThanAnyPatternLimitListsItsDocuments)
{
    // 30,000 levels: 90 KB of UTF-8, beyond what SQLite allows a LIKE pattern.
    const QString deep = u"/"_s + u"d/"_s.repeated(30000);
    ASSERT_TRUE(db_.InsertDocument(StoredDocument(u"deep"_s, deep)));

    DocumentList documents;
    // Asks in upper case, so case folding must also hold for a path this long.
    ASSERT_TRUE(db_.GetDocumentsByLocation(deep.toUpper(), documents));
    EXPECT_EQ(Guids(documents), QStringList { u"deep"_s });
    EXPECT_TRUE(db_.TitleExistsInLocation(deep, u"title DEEP"_s));
    // A failed query would count as taken.
    EXPECT_FALSE(db_.TitleExistsInLocation(deep, u"Another title"_s));
}

TEST_F(DocumentQueries, DocumentsByTagAndByStyle)
{
    for (const QString& guid : { u"a"_s, u"b"_s, u"c"_s }) {
        DocumentRecord document = StoredDocument(guid, u"/A/"_s);
        // Only "c" gets style-2, so the style lookup must return a and b.
        document.styleGuid = guid == u"c"_s ? u"style-2"_s : u"style-1"_s;
        ASSERT_TRUE(db_.InsertDocument(document));
    }
    // The tag GUID it's is written with its quote doubled, so GetDocumentsByTag must quote it the
    // same way.
    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_DOCUMENT_TAG values ('a', 'it''s'), ('c', 'it''s'), ('b', 'other')"_s));

    DocumentList tagged;
    ASSERT_TRUE(db_.GetDocumentsByTag(u"it's"_s, tagged));
    EXPECT_EQ(Guids(tagged), (QStringList { u"a"_s, u"c"_s }));
    DocumentList styled;
    ASSERT_TRUE(db_.GetDocumentsByStyle(u"style-1"_s, styled));
    EXPECT_EQ(Guids(styled), (QStringList { u"a"_s, u"b"_s }));
    // The element is cast to DocumentRecord to show that the location column was read too.
    EXPECT_EQ(static_cast<const DocumentRecord&>(styled.value(0)).location, u"/A/"_s);
}

// A GUID that is not stored gives false, no log line and an untouched record; an empty one is
// logged; a stored one comes back whole.
template <typename Record>
void CheckFromGuid(IndexBase& db, const QString& emptyMessage, const Record& stored,
    bool (IndexBase::*insert)(const Record&), bool (IndexBase::*find)(const QString&, Record&))
{
    Record untouched;
    // A marker GUID shows whether a failed lookup overwrote the record.
    untouched.guid = u"untouched"_s;
    Record found = untouched;
    // Cleared so that only this lookup's lines count.
    GetTestEnvironment().ClearLog();
    EXPECT_FALSE((db.*find)(stored.guid, found));
    EXPECT_EQ(found, untouched);
    EXPECT_TRUE(GetTestEnvironment().LogLines().isEmpty());
    // An empty GUID also fails, but writes exactly the given message to the log.
    EXPECT_FALSE((db.*find)({}, found));
    EXPECT_EQ(GetTestEnvironment().LogLines(), QStringList { emptyMessage });
    // Stored only now, so the first lookup above was of a row that did not exist.
    ASSERT_TRUE((db.*insert)(stored));
    EXPECT_TRUE((db.*find)(stored.guid, found));
    EXPECT_EQ(found, stored);
}

TEST_F(DocumentQueries, SingleObjectsByGuid)
{
    // The quote in the GUID tests quoting in every FromGuid query.
    const QString guid = u"it's stored"_s;
    CheckFromGuid(db_, u"TagGroupGUID is empty"_s, TagGroupRecord { guid, u"G"_s, {}, kStoredTime, 3 },
        &IndexBase::InsertTagGroup, &IndexBase::TagGroupFromGuid);
    CheckFromGuid(db_, u"TagGUID is empty"_s, TagRecord { guid, u"g"_s, u"T"_s, {}, kStoredTime, 3 },
        &IndexBase::InsertTag, &IndexBase::TagFromGuid);
    CheckFromGuid(db_, u"StyleGUID is empty"_s,
        StyleRecord { guid, u"S"_s, {}, 0x0000FF, 0xFFFFFF, 1, 2, kStoredTime, 3 }, &IndexBase::InsertStyle,
        &IndexBase::StyleFromGuid);
    CheckFromGuid(db_, u"DocumentGUID is empty"_s, StoredDocument(guid, u"/A/"_s), &IndexBase::InsertDocument,
        &IndexBase::DocumentFromGuid);
    AttachmentRecord attachment { guid, u"d"_s, u"a.txt"_s, {}, {}, kStoredTime, {}, kStoredTime, {}, 3 };
    // The digest is filled in before the insert, so the record compared after the read holds the
    // same value as the stored row.
    attachment.infoMD5 = IndexBase::CalcAttachmentInfoMD5(attachment);
    CheckFromGuid(
        db_, u"AttahcmentGUID is empty"_s, attachment, &IndexBase::InsertAttachment, &IndexBase::AttachmentFromGuid);
}
