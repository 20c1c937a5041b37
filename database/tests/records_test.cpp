/*
 * Checks the plain record types: the values a new record starts with, how integers become a
 * GuidType, how lists of records sort by name, and how bundle copies share one data stream. Two
 * local helpers build the sorting cases: Named makes a record that differs from the others only by
 * name, and SortedNames sorts a copy of a list with the record type's own ordering and returns the
 * names in that order.
 */
#include "database/Records.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

TEST(Records, NewRecordsStartAsUnsetLocalChanges)
{
    // Every record kind checked here starts with version -1 except DeletedGuidRecord, which starts
    // at 0 with an Unknown kind.
    EXPECT_EQ(TagGroupRecord().version, -1);
    EXPECT_EQ(TagRecord().version, -1);
    EXPECT_EQ(StyleRecord().version, -1);
    EXPECT_EQ(AttachmentRecord().version, -1);
    const DocumentRecord document;
    EXPECT_EQ(document.version, -1);
    EXPECT_FALSE(document.created.isValid());
    EXPECT_EQ(document.attachmentCount, 0);
    const DeletedGuidRecord deleted;
    EXPECT_EQ(deleted.version, 0);
    EXPECT_EQ(deleted.guidType, GuidType::Unknown);
}

TEST(Records, GuidTypeFromIntKeepsOnlyKnownKinds)
{
    // Only 0 through 4 name a kind; anything below 0 or above 4, here -2, -1, 5 and 7, falls to
    // Unknown.
    const std::pair<int, GuidType> cases[] = {
        { -2, GuidType::Unknown },
        { -1, GuidType::Unknown },
        { 0, GuidType::TagGroup },
        { 1, GuidType::Tag },
        { 2, GuidType::Style },
        { 3, GuidType::Attachment },
        { 4, GuidType::Document },
        { 5, GuidType::Unknown },
        { 7, GuidType::Unknown },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(GuidTypeFromInt(value), expected) << value;
}

namespace {

template <typename List> QStringList SortedNames(List list)
{
    // The list is taken by value, so sorting leaves the caller's list as it was.
    std::sort(list.begin(), list.end());
    QStringList names;
    for (const auto& item : list)
        names.append(item.name);
    return names;
}

template <typename Record> Record Named(const QString& name)
{
    Record record;
    record.name = name;
    return record;
}

} // namespace

TEST(Records, SortedListsOrderByNameIgnoringCase)
{
    // Alpha and alpha are equal once case is ignored, so only their folded text is checked, not
    // which of them comes first.
    const TagList tags { Named<TagRecord>(u"beta"_s), Named<TagRecord>(u"Alpha"_s), Named<TagRecord>(u"alpha"_s) };
    const QStringList names = SortedNames(tags);
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0].toLower(), u"alpha"_s);
    EXPECT_EQ(names[1].toLower(), u"alpha"_s);
    EXPECT_EQ(names[2], u"beta"_s);

    // Case folding is not limited to ASCII.
    const TagGroupList groups { Named<TagGroupRecord>(u"\u00fcber"_s), Named<TagGroupRecord>(u"\u00c4pfel"_s),
        Named<TagGroupRecord>(u"Zebra"_s), Named<TagGroupRecord>(u"\u00e4nderung"_s) };
    // Ä and ä fold together, so änderung and Äpfel are ordered by their second letters, n before
    // p, and all three accented names come after Zebra.
    EXPECT_EQ(SortedNames(groups), QStringList({ u"Zebra"_s, u"\u00e4nderung"_s, u"\u00c4pfel"_s, u"\u00fcber"_s }));

    const StyleList styles { Named<StyleRecord>(u"b"_s), Named<StyleRecord>(u"A"_s) };
    EXPECT_EQ(SortedNames(styles), QStringList({ u"A"_s, u"b"_s }));
    // An AttachmentBundle sorts by the name of the record it wraps.
    const AttachmentList attachments { AttachmentBundle(Named<AttachmentRecord>(u"z.pdf"_s)),
        AttachmentBundle(Named<AttachmentRecord>(u"B.txt"_s)) };
    EXPECT_EQ(SortedNames(attachments), QStringList({ u"B.txt"_s, u"z.pdf"_s }));
}

TEST(Records, BundleCopiesShareTheirStream)
{
    DocumentRecord record;
    record.guid = u"g"_s;
    record.title = u"t"_s;
    std::weak_ptr<QBuffer> watch;
    {
        // A bundle made from a record carries that record's fields, with no tags, no params and no
        // stream.
        DocumentBundle bundle(record);
        EXPECT_EQ(static_cast<const DocumentRecord&>(bundle), record);
        EXPECT_TRUE(bundle.tagGuids.isEmpty());
        EXPECT_TRUE(bundle.params.isEmpty());
        EXPECT_EQ(bundle.dataStream, nullptr);

        bundle.dataStream = CreateMemoryStream();
        bundle.tagGuids.append(u"tag"_s);
        watch = bundle.dataStream;
        // Copying shares the stream rather than duplicating it: bytes written through the copy are
        // read back through the original.
        DocumentBundle copy = bundle;
        EXPECT_EQ(copy, bundle);
        copy.dataStream->write("zip");
        EXPECT_EQ(bundle.dataStream->data(), QByteArray("zip"));
        // Replacing the original drops its reference, but the copy still holds the buffer; the
        // buffer goes only when the copy leaves the block.
        bundle = DocumentBundle(record);
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());

    AttachmentBundle attachment(AttachmentRecord {});
    attachment.dataStream = CreateMemoryStream();
    const AttachmentBundle copy = attachment;
    EXPECT_EQ(copy.dataStream.get(), attachment.dataStream.get());
}
