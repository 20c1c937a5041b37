// Server structs read into records: which members each kind needs, what the data calls replace
// and keep, and attachments taken out of the zip archives they travel in.
#include "archive/tests/CraftedZip.h"
#include "common/Base64.h"
#include "common/testing/TestEnvironment.h"
#include "sync/AttachmentZip.h"
#include "sync/ServerResults.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds one XML-RPC struct member with the value wrapped in its type tag. The text is inserted as
// it stands, so callers pass XML entities already escaped, such as "&amp;". Both uses of %2 are
// replaced, which gives the matching open and close tags.
QString Member(const QString& name, const QString& type, const QString& text)
{
    return u"<member><name>%1</name><value><%2>%3</%2></value></member>"_s.arg(name, type, text);
}

// Most members in these tests are string-typed; this saves repeating the type name.
QString Str(const QString& name, const QString& text)
{
    return Member(name, u"string"_s, text);
}

// The struct of a methodResponse holding the members; the response keeps its document alive.
struct ParsedStruct
{
    // The members are spliced raw into a one-parameter methodResponse. Each test then reads value
    // the way the loaders would see a real reply.
    explicit ParsedStruct(const QString& members)
    {
        response.Load(u"<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>"_s + members
            + u"</struct></value></param></params></methodResponse>"_s);
        response.GetStruct(value);
    }

    // Declared before value and kept alongside it, since value is read out of this response.
    XmlRpcResponse response;
    XmlRpcStruct value;
};

// A time as a record keeps it: the clock reading, without a zone.
QDateTime Reading(int year, int month, int day, int hour, int minute, int second)
{
    // The zone is fixed to UTC so that comparisons with loaded times do not depend on the machine
    // running the tests.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// The members of a full tag, in the order the loader reads them.
const QList<QPair<QString, QString>> kTagMembers = {
    { u"tag_guid"_s, Str(u"tag_guid"_s, u"t1"_s) },
    { u"tag_group_guid"_s, Str(u"tag_group_guid"_s, u"g1"_s) },
    { u"tag_name"_s, Str(u"tag_name"_s, u"Home &amp; Work"_s) },
    { u"tag_description"_s, Str(u"tag_description"_s, u"  lead"_s) },
    { u"dt_info_modified"_s, Str(u"dt_info_modified"_s, u"2009-12-05 14:03:09"_s) },
    { u"version"_s, Str(u"version"_s, u"4294967297"_s) },
};

// Style members mix typed values: boolean, int and dateTime.iso8601. A tag carries its time as a
// plain string, yet both load to the same Reading. No style_description is listed, because the
// test shows it is optional.
const QList<QPair<QString, QString>> kStyleMembers = {
    { u"style_guid"_s, Str(u"style_guid"_s, u"s1"_s) },
    { u"style_name"_s, Str(u"style_name"_s, u"Red"_s) },
    { u"style_textcolor"_s, Str(u"style_textcolor"_s, u"FF8000"_s) },
    { u"style_backcolor"_s, Str(u"style_backcolor"_s, u"0000FF"_s) },
    { u"style_text_bold"_s, Member(u"style_text_bold"_s, u"boolean"_s, u"1"_s) },
    { u"style_flagindex"_s, Member(u"style_flagindex"_s, u"int"_s, u"3"_s) },
    { u"dt_info_modified"_s, Member(u"dt_info_modified"_s, u"dateTime.iso8601"_s, u"20091205T14:03:09"_s) },
    { u"version"_s, Str(u"version"_s, u"7"_s) },
};

// Concatenates every member's XML except the one named skipped. Passing an empty name keeps them
// all, since no member has an empty name.
QString Without(const QList<QPair<QString, QString>>& members, const QString& skipped)
{
    QString text;
    for (const auto& member : members) {
        if (member.first != skipped)
            text += member.second;
    }
    return text;
}

// The full tag shows the details kept while loading: "&amp;" becomes "&", the description's
// leading spaces are kept, and version 4294967297, which is 2^32 + 1, survives. That shows the
// version is held in more than 32 bits.
TEST(RecordLoaderTest, TagNeedsEveryMember)
{
    TagRecord tag;
    // The ParsedStruct temporary lives to the end of the full expression, so value and its
    // response stay alive for the whole load call.
    ASSERT_TRUE(LoadTagFromStruct(tag, ParsedStruct(Without(kTagMembers, {})).value));
    EXPECT_EQ(tag.guid, u"t1"_s);
    EXPECT_EQ(tag.groupGuid, u"g1"_s);
    EXPECT_EQ(tag.name, u"Home & Work"_s);
    EXPECT_EQ(tag.description, u"  lead"_s);
    EXPECT_EQ(tag.modified, Reading(2009, 12, 5, 14, 3, 9));
    EXPECT_EQ(tag.version, 4294967297LL);

    // Each member is dropped in turn; every drop must fail, and the log must name the missing
    // member.
    for (const auto& member : kTagMembers) {
        SCOPED_TRACE(member.first.toStdString());
        GetTestEnvironment().ClearLog();
        TagRecord partial;
        EXPECT_FALSE(LoadTagFromStruct(partial, ParsedStruct(Without(kTagMembers, member.first)).value));
        EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to find struct member "_s + member.first));
    }

    // A time member that is present but not a date and time still fails the load.
    TagRecord badTime;
    EXPECT_FALSE(LoadTagFromStruct(badTime,
        ParsedStruct(Without(kTagMembers, u"dt_info_modified"_s) + Str(u"dt_info_modified"_s, u"yesterday"_s)).value));
}

// A group needs its version. A present but empty description counts as present, and a non-Latin
// name comes back unchanged.
TEST(RecordLoaderTest, TagGroupNeedsEveryMember)
{
    const QString members = Str(u"tag_group_guid"_s, u"g1"_s) + Str(u"tag_group_name"_s, u"中文"_s)
        + Str(u"tag_group_description"_s, u""_s) + Str(u"dt_info_modified"_s, u"2009-12-05 14:03:09"_s);
    TagGroupRecord group;
    ASSERT_TRUE(LoadTagGroupFromStruct(group, ParsedStruct(members + Str(u"version"_s, u"2"_s)).value));
    EXPECT_EQ(group.name, u"中文"_s);
    EXPECT_EQ(group.version, 2);
    TagGroupRecord partial;
    EXPECT_FALSE(LoadTagGroupFromStruct(partial, ParsedStruct(members).value));
}

// Only the description may be missing, and then it loads as a null QString. The boolean "1" loads
// as 1, and the hex colour strings load as StringToColor would read them.
TEST(RecordLoaderTest, StyleNeedsAllButItsDescription)
{
    StyleRecord style;
    ASSERT_TRUE(LoadStyleFromStruct(style, ParsedStruct(Without(kStyleMembers, {})).value));
    EXPECT_EQ(style.description, QString());
    EXPECT_EQ(style.name, u"Red"_s);
    EXPECT_EQ(style.textColor, StringToColor(u"FF8000"_s));
    EXPECT_EQ(style.backColor, StringToColor(u"0000FF"_s));
    EXPECT_EQ(style.bold, 1);
    EXPECT_EQ(style.flagIndex, 3);
    EXPECT_EQ(style.modified, Reading(2009, 12, 5, 14, 3, 9));
    EXPECT_EQ(style.version, 7);

    StyleRecord described;
    ASSERT_TRUE(LoadStyleFromStruct(
        described, ParsedStruct(Str(u"style_description"_s, u"warm"_s) + Without(kStyleMembers, {})).value));
    EXPECT_EQ(described.description, u"warm"_s);

    for (const auto& member : kStyleMembers) {
        SCOPED_TRACE(member.first.toStdString());
        StyleRecord partial;
        EXPECT_FALSE(LoadStyleFromStruct(partial, ParsedStruct(Without(kStyleMembers, member.first)).value));
    }
}

// This loader returned true in every case shown here: a full struct, one with no dt_deleted, and
// an empty struct. In the second case the fields after the missing time keep their defaults, and
// "tag" in lower case still maps to GuidType::Tag. With an empty struct the record stays default,
// and the log shows the type was looked up with empty text.
TEST(RecordLoaderTest, DeletedGuidAlwaysLoads)
{
    DeletedGuidRecord record;
    EXPECT_TRUE(LoadDeletedGuidFromStruct(record,
        ParsedStruct(Str(u"deleted_guid"_s, u"d1"_s) + Str(u"guid_type"_s, u"Document"_s)
            + Member(u"dt_deleted"_s, u"dateTime.iso8601"_s, u"20091205T14:03:09"_s) + Str(u"version"_s, u"9"_s))
            .value));
    EXPECT_EQ(record, (DeletedGuidRecord { u"d1"_s, GuidType::Document, Reading(2009, 12, 5, 14, 3, 9), 9 }));

    // Reading stops at the missing time, so the version after it is not taken either.
    DeletedGuidRecord stopped;
    EXPECT_TRUE(LoadDeletedGuidFromStruct(stopped,
        ParsedStruct(Str(u"deleted_guid"_s, u"d2"_s) + Str(u"guid_type"_s, u"tag"_s) + Str(u"version"_s, u"9"_s))
            .value));
    EXPECT_EQ(stopped, (DeletedGuidRecord { u"d2"_s, GuidType::Tag, QDateTime(), 0 }));

    GetTestEnvironment().ClearLog();
    DeletedGuidRecord empty;
    EXPECT_TRUE(LoadDeletedGuidFromStruct(empty, ParsedStruct(QString()).value));
    EXPECT_EQ(empty, DeletedGuidRecord {});
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Unknown guid type: "_s));
}

// Matching ignores case ("TAG", "Style") but not surrounding whitespace. A plural name or an empty
// one gives Unknown.
TEST(RecordLoaderTest, GuidTypeNames)
{
    const struct
    {
        QString text;
        GuidType type;
    } cases[] = {
        { u"tag_group"_s, GuidType::TagGroup },
        { u"TAG"_s, GuidType::Tag },
        { u"Style"_s, GuidType::Style },
        { u"attachment"_s, GuidType::Attachment },
        { u"document"_s, GuidType::Document },
        { u"documents"_s, GuidType::Unknown },
        { u" tag"_s, GuidType::Unknown },
        { QString(), GuidType::Unknown },
    };
    for (const auto& item : cases)
        EXPECT_EQ(GuidTypeFromText(item.text), item.type) << item.text.toStdString();
}

// A document list element needs only document_guid and version; the loaded record equals a bundle
// with just those two set. An attachment element needs its own guid, its document's guid and a
// version, and its name is kept with any "../" parts as sent.
TEST(RecordLoaderTest, ListElementsNeedTheirGuidsAndVersions)
{
    const QString version = Str(u"version"_s, u"3"_s);
    DocumentInfoResult document;
    EXPECT_TRUE(document.SetStruct(ParsedStruct(Str(u"document_guid"_s, u"d1"_s) + version).value));
    DocumentBundle expected;
    expected.guid = u"d1"_s;
    expected.version = 3;
    EXPECT_EQ(document.record, expected);
    DocumentInfoResult untitled;
    EXPECT_FALSE(untitled.SetStruct(ParsedStruct(Str(u"document_title"_s, u"t"_s) + version).value));
    // Without its version the document would be stored as changed here.
    DocumentInfoResult unversioned;
    EXPECT_FALSE(unversioned.SetStruct(ParsedStruct(Str(u"document_guid"_s, u"d1"_s)).value));

    const QString attachmentMembers = Str(u"attachment_guid"_s, u"a1"_s) + Str(u"attachment_document_guid"_s, u"d1"_s)
        + Str(u"attachment_name"_s, u"../../notes.txt"_s);
    AttachmentInfoResult attachment;
    EXPECT_TRUE(attachment.SetStruct(ParsedStruct(attachmentMembers + version).value));
    EXPECT_EQ(attachment.record.name, u"../../notes.txt"_s);
    EXPECT_EQ(attachment.record.version, 3);
    AttachmentInfoResult orphan;
    EXPECT_FALSE(orphan.SetStruct(ParsedStruct(Str(u"attachment_guid"_s, u"a1"_s) + version).value));
    AttachmentInfoResult unversionedAttachment;
    EXPECT_FALSE(unversionedAttachment.SetStruct(ParsedStruct(attachmentMembers).value));
}

// -1 marks a local change here, and a number beyond 64 bits would be stored as another one: an
// object with either is malformed, whatever its kind.
TEST(RecordLoaderTest, VersionsTheClientUsesItselfOrCannotHoldAreRefused)
{
    // A version is read from its leading digits after whitespace, so " 12abc" gives 12 and "-2" is
    // accepted. -1 is refused even when padded with spaces, as are values one past the signed
    // 64-bit limits and a 30-digit number. All four loaders apply the same rule.
    const struct
    {
        QString text;
        bool loads;
        qint64 version;
    } cases[] = {
        { u"0"_s, true, 0 },
        { u"9223372036854775807"_s, true, 9223372036854775807LL },
        { u" 12abc"_s, true, 12 },
        { u"-2"_s, true, -2 },
        { u"-1"_s, false, 0 },
        { u" -1 "_s, false, 0 },
        { u"9223372036854775808"_s, false, 0 },
        { u"-9223372036854775809"_s, false, 0 },
        { u"123456789012345678901234567890"_s, false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString version = Str(u"version"_s, c.text);
        TagRecord tag;
        EXPECT_EQ(LoadTagFromStruct(tag, ParsedStruct(Without(kTagMembers, u"version"_s) + version).value), c.loads);
        StyleRecord style;
        EXPECT_EQ(
            LoadStyleFromStruct(style, ParsedStruct(Without(kStyleMembers, u"version"_s) + version).value), c.loads);
        DocumentInfoResult document;
        EXPECT_EQ(document.SetStruct(ParsedStruct(Str(u"document_guid"_s, u"d1"_s) + version).value), c.loads);
        DeletedGuidRecord deleted;
        EXPECT_EQ(LoadDeletedGuidFromStruct(deleted,
                      ParsedStruct(Str(u"deleted_guid"_s, u"x"_s) + Str(u"guid_type"_s, u"tag"_s)
                          + Member(u"dt_deleted"_s, u"dateTime.iso8601"_s, u"20091205T14:03:09"_s) + version)
                          .value),
            c.loads);
        // The loaded values are compared only for the tag, the document and the deleted guid; the
        // style row checks only whether it loads.
        if (c.loads) {
            EXPECT_EQ(tag.version, c.version);
            EXPECT_EQ(document.record.version, c.version);
            EXPECT_EQ(deleted.version, c.version);
        }
    }
}

// The fixture's local bundle stands for the stored copy of document d1, with its own title,
// location, read count 5, one tag, one param and a data stream. Each test can then see which of
// these a reply replaced and which it kept.
class DocumentDataTest : public testing::Test
{
protected:
    DocumentDataTest()
    {
        local.guid = u"d1"_s;
        local.title = u"Local title"_s;
        local.location = u"/Local/"_s;
        local.readCount = 5;
        local.version = -1;
        local.tagGuids = StringArray { u"t0"_s };
        local.params = DocumentParamList { { u"d1"_s, u"OLD"_s, u"1"_s } };
        // This stream holds "local zip", so the tests can tell whether a reply wrote into it or
        // gave the bundle a new stream.
        local.dataStream = CreateMemoryStream();
        local.dataStream->write("local zip");
    }

    // The three booleans say which parts the reply carries. Version 12 and guid d1 always follow;
    // the guid matches local.guid, so the reply counts as the one asked for.
    static QString Flags(bool info, bool data, bool params)
    {
        return Member(u"document_info"_s, u"boolean"_s, info ? u"1"_s : u"0"_s)
            + Member(u"document_data"_s, u"boolean"_s, data ? u"1"_s : u"0"_s)
            + Member(u"document_param"_s, u"boolean"_s, params ? u"1"_s : u"0"_s) + Str(u"version"_s, u"12"_s)
            + Str(u"document_guid"_s, u"d1"_s);
    }

    // Wraps already-built param elements in the document_params array member.
    static QString Params(const QString& elements)
    {
        return u"<member><name>document_params</name><value><array><data>"_s + elements
            + u"</data></array></value></member>"_s;
    }

    static QString Param(const QString& members) { return u"<value><struct>"_s + members + u"</struct></value>"_s; }

    DocumentBundle local;
};

// With all flags off only the version, 12, is taken. The title sent anyway is ignored and no part
// is counted as received.
TEST_F(DocumentDataTest, OnlyTheSentPartsReplaceTheLocalOnes)
{
    DocumentDataResult infoOff(local);
    ASSERT_TRUE(infoOff.SetStruct(ParsedStruct(Flags(false, false, false) + Str(u"document_title"_s, u"X"_s)).value));
    DocumentBundle expected = local;
    expected.version = 12;
    EXPECT_EQ(infoOff.bundle, expected);
    EXPECT_EQ(infoOff.receivedParts, 0u);

    // The info part decodes entities, including "&#13;" to "\r". The reply's read count of 99 is
    // not taken, so the local 5 stays.
    const QString info = Str(u"document_title"_s, u"&amp; &lt; &gt; ' \" &#13; 中文"_s)
        + Str(u"document_category"_s, u"/../../etc/"_s) + Str(u"document_filename"_s, u"../passwd"_s)
        + Member(u"dt_created"_s, u"dateTime.iso8601"_s, u"20100102T03:04:05"_s)
        + Member(u"document_iconindex"_s, u"int"_s, u"2"_s) + Member(u"document_protected"_s, u"int"_s, u"1"_s)
        + Member(u"document_attachment_count"_s, u"int"_s, u"3"_s) + Member(u"document_readcount"_s, u"int"_s, u"99"_s)
        + Str(u"info_md5"_s, u"i5"_s);
    const QString tags = u"<member><name>document_tags</name><value><array><data><value>t1</value>"
                         "<value><string>t2</string></value></data></array></value></member>"_s;

    DocumentDataResult untagged(local);
    ASSERT_TRUE(untagged.SetStruct(ParsedStruct(Flags(true, false, false) + info).value));
    EXPECT_EQ(untagged.receivedParts, quint32(DocumentPartInfo));
    EXPECT_EQ(untagged.bundle.title, u"& < > ' \" \r 中文"_s);
    // Names from the server are kept as sent; the account database decides what they become on disk.
    EXPECT_EQ(untagged.bundle.location, u"/../../etc/"_s);
    EXPECT_EQ(untagged.bundle.name, u"../passwd"_s);
    EXPECT_EQ(untagged.bundle.created, Reading(2010, 1, 2, 3, 4, 5));
    EXPECT_EQ(untagged.bundle.iconIndex, 2);
    EXPECT_EQ(untagged.bundle.protect, 1);
    EXPECT_EQ(untagged.bundle.attachmentCount, 3);
    EXPECT_EQ(untagged.bundle.readCount, 5);
    EXPECT_EQ(untagged.bundle.infoMD5, u"i5"_s);
    // When no document_tags member is sent, the info part leaves the local tags and data stream as
    // they were.
    EXPECT_EQ(untagged.bundle.tagGuids, local.tagGuids);
    EXPECT_EQ(untagged.bundle.dataStream, local.dataStream);

    DocumentDataResult tagged(local);
    ASSERT_TRUE(tagged.SetStruct(ParsedStruct(Flags(true, false, false) + info + tags).value));
    // Sent tags are added after the local "t0" rather than replacing it. An array value with no
    // type tag, such as t1, is read as a string.
    EXPECT_EQ(tagged.bundle.tagGuids, (StringArray { u"t0"_s, u"t1"_s, u"t2"_s }));
}

// The smallest zip archive: its end record alone, with no entries.
const QByteArray kEmptyZip = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');

// The base64 data goes into a new stream, and the local stream still reads "local zip". The params
// replace the whole local list: the OLD param is gone, and the new one has an empty document guid
// and keeps its value's spaces. The title is untouched because the info flag is off.
TEST_F(DocumentDataTest, DataAndParamsReplaceTheirParts)
{
    const QByteArray zip = kEmptyZip;
    DocumentDataResult result(local);
    ASSERT_TRUE(result.SetStruct(
        ParsedStruct(Flags(false, true, true) + Member(u"document_zip_data"_s, u"base64"_s, EncodeBase64(zip))
            + Params(Param(Str(u"param_name"_s, u"Calendar_Start"_s) + Str(u"param_value"_s, u" 2009 "_s))))
            .value));
    EXPECT_EQ(result.receivedParts, quint32(DocumentPartData | DocumentPartParams));
    ASSERT_TRUE(result.bundle.dataStream);
    EXPECT_NE(result.bundle.dataStream, local.dataStream);
    EXPECT_EQ(result.bundle.dataStream->data(), zip);
    EXPECT_EQ(local.dataStream->data(), "local zip");
    EXPECT_EQ(result.bundle.params, (DocumentParamList { { QString(), u"Calendar_Start"_s, u" 2009 "_s } }));
    EXPECT_EQ(result.bundle.title, local.title);
}

// Every case would also carry a valid info part with a new title. Even so, the bundle must equal
// local afterwards and no part may be counted, so a reply is applied only when all its parts load.
// kEmptyZip.first(20) cuts two bytes off the 22-byte end record, so the archive is incomplete.
TEST_F(DocumentDataTest, AFailedPartLeavesTheBundleAlone)
{
    const QString title = Str(u"document_title"_s, u"New"_s);
    const struct
    {
        const char* name;
        QString members;
        QString line;
    } cases[] = {
        { "data as a string", Flags(true, true, false) + title + Str(u"document_zip_data"_s, u"UEsDBA=="_s),
            u"Failed to get document data!"_s },
        { "data not a zip archive",
            Flags(true, true, false) + title
                + Member(u"document_zip_data"_s, u"base64"_s, EncodeBase64(kEmptyZip.first(20))),
            u"Document data is not a zip archive!"_s },
        { "data with a character outside Base64",
            Flags(true, true, false) + title
                + Member(u"document_zip_data"_s, u"base64"_s, EncodeBase64(kEmptyZip).insert(8, u'!')),
            u"The struct member document_zip_data is not valid base64."_s },
        { "reply for another document", Flags(true, false, false).replace(u">d1<"_s, u">d2<"_s) + title,
            u"The reply is for d2, not for d1 as asked"_s },
        { "data missing", Flags(true, true, false) + title, u"Failed to get document data!"_s },
        { "param without value", Flags(true, false, true) + title + Params(Param(Str(u"param_name"_s, u"A"_s))),
            u"Failed to load array element: document_params"_s },
        { "params not an array", Flags(true, false, true) + title + Str(u"document_params"_s, u"x"_s),
            u"Failed to get value array: document_params"_s },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        GetTestEnvironment().ClearLog();
        DocumentDataResult result(local);
        EXPECT_FALSE(result.SetStruct(ParsedStruct(item.members).value));
        EXPECT_TRUE(GetTestEnvironment().LogContains(item.line));
        EXPECT_EQ(result.bundle, local);
        EXPECT_EQ(result.receivedParts, 0u);
    }

    // A default-constructed result receiving a reply without document_guid fails, and its bundle
    // stays default.
    DocumentDataResult nameless;
    EXPECT_FALSE(nameless.SetStruct(ParsedStruct(Member(u"document_info"_s, u"boolean"_s, u"1"_s) + title).value));
    EXPECT_EQ(nameless.bundle, DocumentBundle {});
}

// The zip fixtures are written once for the whole suite by a Python script into a temporary
// folder, which is deleted at teardown. Fixture returns an empty array when a file is missing or
// unreadable; the tests check for that explicitly.
class AttachmentZipTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder->isValid());
        // QProcess::execute returns the script's exit code, and anything but 0 stops the suite
        // setup.
        ASSERT_EQ(QProcess::execute(QStringLiteral(NUO_PYTHON),
                      { QStringLiteral(NUO_TEST_DATA_DIR "/attachment_zips.py"), folder->path() }),
            0);
    }
    static void TearDownTestSuite() { folder.reset(); }

    static QByteArray Fixture(const QString& name)
    {
        QFile file(folder->filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static inline std::unique_ptr<QTemporaryDir> folder;
};

// On success the stream is replaced by the first entry's bytes, whether stored or deflated. An
// empty first entry leaves an empty stream.
TEST_F(AttachmentZipTest, FirstEntryReplacesTheArchive)
{
    const struct
    {
        QString archive;
        QString expected; // the file holding the first entry's bytes; empty: an empty entry
    } cases[] = {
        { u"two_entries.zip"_s, u"first.bin"_s },
        { u"large_first.zip"_s, u"large.bin"_s },
        { u"empty_first_deflated.zip"_s, {} },
        { u"empty_first_stored.zip"_s, {} },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.archive.toStdString());
        MemoryStreamPtr stream = CreateMemoryStream();
        stream->write(Fixture(item.archive));
        ASSERT_TRUE(ExtractFirstZipItem(stream));
        const QByteArray expected = item.expected.isEmpty() ? QByteArray() : Fixture(item.expected);
        // Guards against a missing fixture file: it would read as empty and wrongly match an empty
        // extraction.
        EXPECT_FALSE(!item.expected.isEmpty() && expected.isEmpty());
        EXPECT_EQ(stream->data(), expected);
    }
}

// Every failure leaves the stream's bytes as they were. The generic log line appears only once the
// bytes opened as an archive, so a plain file such as first.bin fails without it. The size case
// also logs the size it refused. A null stream, and a null source for UnzipItemToStream, both
// fail.
TEST_F(AttachmentZipTest, DamagedArchivesLeaveTheStreamAlone)
{
    const struct
    {
        QString archive;
        bool logged; // the archive opened, so the failed extraction has its line
        QString reason;
    } cases[] = {
        { u"wrong_crc.zip"_s, true, {} },
        { u"size_too_large.zip"_s, true, {} },
        { u"size_too_small.zip"_s, true, {} },
        { u"size_beyond_bound.zip"_s, true, u"Zip entry is too large: 2147483647 bytes"_s },
        { u"no_entries.zip"_s, true, {} },
        { u"first.bin"_s, false, {} },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.archive.toStdString());
        GetTestEnvironment().ClearLog();
        const QByteArray bytes = Fixture(item.archive);
        ASSERT_FALSE(bytes.isEmpty());
        MemoryStreamPtr stream = CreateMemoryStream();
        stream->write(bytes);
        EXPECT_FALSE(ExtractFirstZipItem(stream));
        EXPECT_EQ(stream->data(), bytes);
        EXPECT_EQ(GetTestEnvironment().LogContains(u"Failed to extract attachment from zip file!"_s), item.logged);
        if (!item.reason.isEmpty()) {
            EXPECT_TRUE(GetTestEnvironment().LogContains(item.reason));
        }
    }
    EXPECT_FALSE(ExtractFirstZipItem(nullptr));
    MemoryStreamPtr target = CreateMemoryStream();
    EXPECT_FALSE(UnzipItemToStream(nullptr, 0, *target));
}

// Only the first entry is taken, yet the whole directory is listed: it is bounded as a data file's
// is, by its entries and by its bytes.
TEST_F(AttachmentZipTest, TheDirectoryIsBoundedAsADataFilesIs)
{
    // Builds an archive with one stored entry's data and a chosen number of directory entries that
    // all point at it under the same name. The directory can then grow without adding data.
    const auto listing = [](qint64 entries, const QByteArray& name) {
        CraftedZip zip;
        const qint64 data = zip.AddData(name, CraftedContent::Stored("first"));
        for (qint64 i = 0; i < entries; ++i)
            zip.AddEntry(name, data);
        return zip.Finish();
    };
    const QByteArray longName(60000, 'n');
    // 46 is the fixed size of a zip central directory header, so each entry costs 46 bytes plus
    // its name. That is 60046 bytes here; against the 8388608 bytes named in the log line, 139
    // entries (8346394 bytes) fit and 140 (8406440 bytes) do not.
    const qint64 longEntry = 46 + longName.size();
    const struct
    {
        const char* name;
        QByteArray archive;
        bool taken;
    } cases[] = {
        { "entries past the bound", listing(kDocumentDirectoryBounds.entries + 1, "page.htm"), false },
        { "bytes at the bound", listing(kDocumentDirectoryBounds.bytes / longEntry, longName), true },
        { "bytes past the bound", listing(kDocumentDirectoryBounds.bytes / longEntry + 1, longName), false },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        GetTestEnvironment().ClearLog();
        MemoryStreamPtr stream = CreateMemoryStream();
        stream->write(item.archive);
        EXPECT_EQ(ExtractFirstZipItem(stream), item.taken);
        // On success the stream holds the first entry's text; on refusal it keeps the whole
        // archive.
        EXPECT_EQ(stream->data(), item.taken ? QByteArray("first") : item.archive);
        EXPECT_EQ(GetTestEnvironment().LogContains(
                      u"The attachment's zip lists more than 65535 entries or 8388608 bytes of them"_s),
            !item.taken);
    }
}

// Attachment data is a zip archive whose first file replaces it. The version comes from the reply,
// while the name and other fields stay as in the local bundle.
TEST_F(AttachmentZipTest, AttachmentDataIsTheFirstFile)
{
    AttachmentBundle local;
    local.guid = u"a1"_s;
    local.name = u"notes.txt"_s;
    // The guid matches local.guid, so the reply is accepted as the one asked for.
    const QString header = Str(u"attachment_guid"_s, u"a1"_s) + Str(u"version"_s, u"8"_s);

    AttachmentDataResult result(local);
    ASSERT_TRUE(result.SetStruct(ParsedStruct(
        header + Member(u"attachment_zip_data"_s, u"base64"_s, EncodeBase64(Fixture(u"two_entries.zip"_s))))
                                     .value));
    ASSERT_TRUE(result.bundle.dataStream);
    EXPECT_EQ(result.bundle.dataStream->data(), Fixture(u"first.bin"_s));
    EXPECT_EQ(result.bundle.version, 8);
    EXPECT_EQ(result.bundle.name, u"notes.txt"_s);

    const struct
    {
        const char* name;
        QString members;
        QString line;
    } failures[] = {
        { "not a zip", header + Member(u"attachment_zip_data"_s, u"base64"_s, EncodeBase64("plain text")),
            u"Failed to uncompress attachment stream!"_s },
        { "data as a string", header + Str(u"attachment_zip_data"_s, EncodeBase64(Fixture(u"two_entries.zip"_s))),
            u"Failed to get attachment data!"_s },
        { "no data", header, u"Failed to get attachment data!"_s },
        { "data with a character outside Base64",
            header
                + Member(u"attachment_zip_data"_s, u"base64"_s,
                    EncodeBase64(Fixture(u"two_entries.zip"_s)).insert(100, u'*')),
            u"The struct member attachment_zip_data is not valid base64."_s },
        { "reply for another attachment",
            QString(header).replace(u">a1<"_s, u">a2<"_s)
                + Member(u"attachment_zip_data"_s, u"base64"_s, EncodeBase64(Fixture(u"two_entries.zip"_s))),
            u"The reply is for a2, not for a1 as asked"_s },
    };
    // Each failure must log its own line and leave the bundle equal to local. A non-zip payload
    // logs a different line here than a document's does.
    for (const auto& item : failures) {
        SCOPED_TRACE(item.name);
        GetTestEnvironment().ClearLog();
        AttachmentDataResult failed(local);
        EXPECT_FALSE(failed.SetStruct(ParsedStruct(item.members).value));
        EXPECT_TRUE(GetTestEnvironment().LogContains(item.line));
        EXPECT_EQ(failed.bundle, local);
    }
}

} // namespace
