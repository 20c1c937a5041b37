// The knowledge-base calls against the stand-in server: paging as the sync asks for it, replies
// loaded into records exactly, uploads as Python reads them, and replies or requests that must
// fail without leaving anything behind.
#include "common/Base64.h"
#include "common/testing/TestEnvironment.h"
#include "sync/AccountsServer.h"
#include "sync/KbServer.h"
#include "sync/ServerResults.h"
#include "sync/tests/StandInServer.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A time as a record keeps it: the clock reading, without a zone.
QDateTime Reading(int year, int month, int day, int hour, int minute, int second)
{
    // Pinning the time to UTC keeps the value independent of the machine's zone, so Reading(2010,
    // 1, 2, 3, 4, 5) is expected to go out as 20100102T03:04:05 in the upload test.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

QString Str(const QString& name, const QString& text)
{
    // The text is put in as is through arg(), with no XML escaping, so callers pass only plain
    // text such as GUIDs and times.
    return u"<member><name>%1</name><value><string>%2</string></value></member>"_s.arg(name, text);
}

QString ArrayReply(const QStringList& structs)
{
    // Each entry becomes one struct value, so an empty QString gives an empty struct: ArrayReply({
    // QString(), QString() }) holds two structs with no members at all.
    QString values;
    for (const QString& members : structs)
        values += u"<value><struct>"_s + members + u"</struct></value>"_s;
    return u"<?xml version=\"1.0\"?>\n<methodResponse><params><param><value><array><data>"_s + values
        + u"</data></array></value></param></params></methodResponse>"_s;
}

QString TagMembers(const QString& guid, bool withName = true)
{
    // A tag is five members, or six with tag_name. The time and the ">1<" of the version are the
    // exact texts the unreadable-element cases replace. ">1<" matches only the version, because
    // the GUID t1 and the group g1 appear as ">t1<" and ">g1<".
    return Str(u"tag_guid"_s, guid) + Str(u"tag_group_guid"_s, u"g1"_s)
        + (withName ? Str(u"tag_name"_s, u"n"_s) : QString()) + Str(u"tag_description"_s, QString())
        + Str(u"dt_info_modified"_s, u"2009-12-05 14:03:09"_s) + Str(u"version"_s, u"1"_s);
}

QByteArray Base64Member(const QJsonValue& value)
{
    // Binary members are read from the object's "base64" field. A missing field decodes to an
    // empty array.
    return QByteArray::fromBase64(value.toObject().value(u"base64"_s).toString().toLatin1());
}

class KbServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The setup logs in, asks for the knowledge-base address, builds the client from the
        // login's token and kb GUID, and then connects.
        ASSERT_TRUE(server.IsRunning());
        ASSERT_TRUE(accounts.Connect());
        ASSERT_TRUE(accounts.Login(u"kb@example.com"_s, u"kb"_s, u"normal"_s));
        QString host;
        int port = 80;
        QString path;
        ASSERT_TRUE(accounts.GetKbServerAddress(host, port, path));
        kb = std::make_unique<KbServer>(nullptr, host, port, path, accounts.GetToken(), accounts.GetKbGuid());
        ASSERT_TRUE(kb->Connect());
        // Clearing the recorded requests and the log only after the login and connect means each
        // test sees just its own calls. The paging test's exact count of three requests depends on
        // this.
        server.Clear();
        GetTestEnvironment().ClearLog();
    }

    QJsonObject StoredDocument(const QString& guid)
    {
        for (const QJsonValue& item : server.KnowledgeBase().value(u"documents"_s).toArray()) {
            if (item.toObject().value(u"document_guid"_s) == guid)
                return item.toObject();
        }
        // No match gives an empty object, which the failed-upload test uses to show that d9 was
        // never stored.
        return {};
    }

    void ExpectLogged(const QStringList& lines) const
    {
        // Each line only has to appear somewhere in the log, in any order. The failed-upload test
        // instead compares the whole log exactly.
        for (const QString& line : lines)
            EXPECT_TRUE(GetTestEnvironment().LogContains(line)) << line.toStdString();
    }

    // Members are built in declaration order, so the server is running before accounts reads
    // server.Port() on the next line.
    StandInServer server { QStringLiteral(NUO_TEST_DATA_DIR "/kb_calls.py") };
    AccountsServer accounts { nullptr, u"127.0.0.1"_s, server.Port(), u"/nuopad/xmlrpc"_s };
    // The client is made in SetUp, because its host, port and path come from the login.
    std::unique_ptr<KbServer> kb;
};

// One kind's paged list: the page's GUIDs and versions.
using PageCall = std::function<bool(KbServer&, qint64 start, QStringList& guids, QList<qint64>& versions)>;

template <typename List> PageCall Pages(bool (KbServer::*call)(qint32, qint64, List&))
{
    // The adapter always asks for pages of two records. It appends each record's GUID and version
    // to the caller's lists rather than replacing them.
    return [call](KbServer& kb, qint64 start, QStringList& guids, QList<qint64>& versions) {
        List page;
        // On failure it returns before touching guids or versions, so whatever the caller gathered
        // from earlier pages is left as it was.
        if (!(kb.*call)(2, start, page))
            return false;
        for (const auto& record : page) {
            guids.append(record.guid);
            versions.append(record.version);
        }
        return true;
    };
}

struct ListCase
{
    // The name becomes the suffix of the generated test name.
    const char* name;
    // The XML-RPC method the requests must name, also used to build the expected log lines.
    QString method;
    PageCall call;
    QString prefix; // of the GUIDs
};

// Runs the paging test once for each kind of list given in the instantiation below.
class KbListTest : public KbServerTest, public testing::WithParamInterface<ListCase>
{
};

TEST_P(KbListTest, PagesFromTheNextVersionOn)
{
    // As the sync pages: from version 0, then one above the highest version seen, until a page
    // comes back shorter than asked for.
    QStringList guids;
    QList<qint64> versions;
    qint64 start = 0;
    for (;;) {
        QStringList page;
        QList<qint64> pageVersions;
        ASSERT_TRUE(GetParam().call(*kb, start, page, pageVersions));
        guids += page;
        versions += pageVersions;
        // A full page always leads to one more request. With five records the third page holds one
        // record, and that is what ends the loop.
        if (page.size() < 2)
            break;
        // Trace: from 0 the page has versions 1 and 2, so the next start is 3. That page has 3 and
        // 4, so the next start is 5. That page has only 5, so the start versions sent are "0", "3"
        // and "5".
        start = *std::max_element(pageVersions.cbegin(), pageVersions.cend()) + 1;
    }
    const QString prefix = GetParam().prefix;
    EXPECT_EQ(guids, (QStringList { prefix + u'1', prefix + u'2', prefix + u'3', prefix + u'4', prefix + u'5' }));
    EXPECT_EQ(versions, (QList<qint64> { 1, 2, 3, 4, 5 }));

    const QList<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3);
    // The version goes out as a string, while count goes out as the number 2.
    const QStringList expectedVersions { u"0"_s, u"3"_s, u"5"_s };
    for (int i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, GetParam().method);
        // MemberNames checks the order of the members, not just which ones are present.
        EXPECT_EQ(requests[i].MemberNames(),
            (QStringList { u"client_type"_s, u"token"_s, u"kb_guid"_s, u"count"_s, u"version"_s }));
        EXPECT_EQ(requests[i].Struct(),
            (QJsonObject { { u"client_type"_s, u"WM"_s }, { u"token"_s, u"token-kb"_s },
                { u"kb_guid"_s, u"kb-calls"_s }, { u"count"_s, 2 }, { u"version"_s, expectedVersions[i] } }));
    }

    // A fault on a later page fails that page alone: what the caller kept of the earlier ones stays.
    ASSERT_TRUE(server.Inject(GetParam().method, { { u"fault"_s, QJsonArray { 500, u"page lost"_s } } }, 2));
    QStringList kept;
    QList<qint64> keptVersions;
    // From version 0 the first page adds prefix1 and prefix2.
    ASSERT_TRUE(GetParam().call(*kb, 0, kept, keptVersions));
    // The failing page from version 3 adds nothing to what was kept.
    EXPECT_FALSE(GetParam().call(*kb, 3, kept, keptVersions));
    EXPECT_EQ(kept, (QStringList { prefix + u'1', prefix + u'2' }));
    ExpectLogged({ u"Failed to call %1"_s.arg(GetParam().method), GetParam().method + u" failure!"_s });
}

// Six kinds, each with its own method name and GUID prefix. The lambda turns ListCase::name into
// the test name.
INSTANTIATE_TEST_SUITE_P(Kinds, KbListTest,
    testing::Values(ListCase { "Deleted", u"deleted.getList"_s, Pages(&KbServer::GetDeletedGuidList), u"x"_s },
        ListCase { "TagGroups", u"tag.getGroupList"_s, Pages(&KbServer::GetTagGroupList), u"g"_s },
        ListCase { "Tags", u"tag.getList"_s, Pages(&KbServer::GetTagList), u"t"_s },
        ListCase { "Styles", u"style.getList"_s, Pages(&KbServer::GetStyleList), u"s"_s },
        ListCase { "Documents", u"document.getList"_s, Pages(&KbServer::GetDocumentList), u"d"_s },
        ListCase { "Attachments", u"attachment.getList"_s, Pages(&KbServer::GetAttachmentList), u"a"_s }),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

TEST_F(KbServerTest, StartVersionGoesOutWhole)
{
    TagList tags;
    // 4294967296 is 2^32, one past the 32-bit range. The check shows the start version is sent as
    // the whole decimal text, and that an empty page loads as an empty list.
    ASSERT_TRUE(kb->GetTagList(200, 4294967296LL, tags));
    EXPECT_TRUE(tags.isEmpty());
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(server.Requests().first().Struct().value(u"version"_s), u"4294967296"_s);
}

// A login over https hands a knowledge-base server that is spoken to over https too: the token
// never reaches a server that speaks plain HTTP, which sees only a TLS greeting it cannot read.
TEST_F(KbServerTest, OverHttpsTheTokenNeverTravelsInTheClear)
{
    QString host;
    int port = 0;
    QString path;
    ASSERT_TRUE(accounts.GetKbServerAddress(host, port, path));
    // Same address, token and kb GUID as the setup uses, with only the trailing true added. Any
    // failure below therefore comes from that flag.
    KbServer secure(nullptr, host, port, path, accounts.GetToken(), accounts.GetKbGuid(), true);
    ASSERT_TRUE(secure.Connect());
    TagList tags;
    EXPECT_FALSE(secure.GetTagList(200, 0, tags));
    EXPECT_TRUE(server.Requests().isEmpty());
}

// d1 as the server holds it, read into a bundle.
DocumentBundle ExpectedDocument()
{
    DocumentBundle document;
    document.guid = u"d1"_s;
    // Leading spaces, XML markup characters, CR LF and non-ASCII text must all survive loading
    // unchanged.
    document.title = u"  lead & < > ' \" \r\n 中文 end"_s;
    // The ".." parts of the location and the name are expected back as given, not resolved.
    document.location = u"/My Notes/../中文/"_s;
    document.name = u"../Welcome <1>.ouz"_s;
    document.seo = u"seo"_s;
    document.url = u"http://example.com/?a=1&b=2"_s;
    document.author = u"Zoë"_s;
    document.keywords = u"k1, k2"_s;
    document.type = u"note"_s;
    document.owner = u"kb@example.com"_s;
    document.fileType = u".htm"_s;
    document.styleGuid = u"s1"_s;
    document.created = Reading(2009, 12, 1, 1, 2, 3);
    document.modified = Reading(2009, 12, 2, 1, 2, 3);
    document.accessed = Reading(2009, 12, 3, 1, 2, 3);
    document.iconIndex = 2;
    document.protect = 1;
    document.attachmentCount = 1;
    document.infoModified = Reading(2009, 12, 4, 1, 2, 3);
    document.infoMD5 = u"info-md5"_s;
    document.dataModified = Reading(2009, 12, 5, 1, 2, 3);
    document.dataMD5 = u"data-md5"_s;
    document.paramModified = Reading(2009, 12, 6, 1, 2, 3);
    document.paramMD5 = u"param-md5"_s;
    document.version = 1;
    document.tagGuids = StringArray { u"t1"_s, u"t2"_s };
    // The first field of each loaded parameter is expected to be empty, while the name and value
    // carry the text exactly, including the escaped markup.
    document.params = DocumentParamList { { {}, u"Calendar_Start"_s, u"2009-12-05 14:03:09"_s },
        { {}, u"NOTE"_s, u" <b>&amp;</b> \r 中文 '\""_s } };
    return document;
}

TEST_F(KbServerTest, DocumentRepliesLoadExactly)
{
    const QByteArray zip = Base64Member(StoredDocument(u"d1"_s).value(u"document_zip_data"_s));
    ASSERT_TRUE(zip.startsWith("PK\x03\x04"));

    DocumentDataResult data;
    ASSERT_TRUE(kb->GetDocumentData(u"d1"_s, DocumentPartAll, data));
    // With every part asked for, every part is reported as received.
    EXPECT_EQ(data.receivedParts, quint32(DocumentPartAll));
    ASSERT_TRUE(data.bundle.dataStream);
    EXPECT_EQ(data.bundle.dataStream->data(), zip);
    DocumentBundle expected = ExpectedDocument();
    // The stream is taken from the result, so the whole-bundle comparison turns on the other
    // fields. Its bytes were already checked against the stored zip.
    expected.dataStream = data.bundle.dataStream;
    EXPECT_EQ(data.bundle, expected);

    // The list elements carry the part stamps only.
    DocumentBundle listed;
    // The loop copies five string fields through pointers to members. Every other field of listed
    // stays default, so a list element that carried more would fail the comparison.
    for (QString DocumentRecord::*field : { &DocumentRecord::guid, &DocumentRecord::title, &DocumentRecord::infoMD5,
             &DocumentRecord::dataMD5, &DocumentRecord::paramMD5 })
        listed.*field = expected.*field;
    listed.infoModified = expected.infoModified;
    listed.dataModified = expected.dataModified;
    listed.paramModified = expected.paramModified;
    listed.version = 1;
    DocumentList documents;
    // The unknown GUID "none" is dropped, and the two known documents come back in the order
    // asked: d3, then d1.
    ASSERT_TRUE(kb->DownloadDocumentList({ u"d3"_s, u"d1"_s, u"none"_s }, documents));
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(documents[0].guid, u"d3"_s);
    EXPECT_EQ(documents[1], listed);
    const RecordedRequest download = server.Requests().last();
    EXPECT_EQ(download.method, u"document.downloadList"_s);
    EXPECT_EQ(
        download.MemberNames(), (QStringList { u"client_type"_s, u"token"_s, u"kb_guid"_s, u"document_guids"_s }));
    EXPECT_EQ(download.Struct().value(u"document_guids"_s), (QJsonArray { u"d3"_s, u"d1"_s, u"none"_s }));

    // Only the GUID of the record is set, and that is enough for the data to come back.
    DocumentRecord stored;
    stored.guid = u"d1"_s;
    EXPECT_EQ(kb->DownloadDocumentData(stored)->data(), zip);
}

TEST_F(KbServerTest, DataCallsAskForTheFlaggedParts)
{
    DocumentBundle local;
    local.title = u"local"_s;
    // The result starts from a local bundle. The server's reply replaces the parts it covers.
    DocumentDataResult result(local);
    ASSERT_TRUE(kb->GetDocumentData(u"d1"_s, DocumentPartInfo | DocumentPartParams, result));
    EXPECT_EQ(result.receivedParts, quint32(DocumentPartInfo | DocumentPartParams));
    // Data was not asked for, so no stream is attached.
    EXPECT_FALSE(result.bundle.dataStream);
    const RecordedRequest request = server.Requests().last();
    // Here the document fields come first and the auth members last, the reverse of the list
    // calls' order.
    EXPECT_EQ(request.MemberNames(),
        (QStringList { u"document_guid"_s, u"document_info"_s, u"document_data"_s, u"document_param"_s,
            u"client_type"_s, u"token"_s, u"kb_guid"_s }));
    EXPECT_EQ(request.Struct(),
        (QJsonObject { { u"document_guid"_s, u"d1"_s }, { u"document_info"_s, true }, { u"document_data"_s, false },
            { u"document_param"_s, true }, { u"client_type"_s, u"WM"_s }, { u"token"_s, u"token-kb"_s },
            { u"kb_guid"_s, u"kb-calls"_s } }));

    // A document without parameters gets an empty array for them.
    DocumentBundle withParams = local;
    // The stale local parameter must not survive a reply for a document that has none.
    withParams.params = DocumentParamList { { u"d2"_s, u"OLD"_s, u"1"_s } };
    DocumentDataResult plain(withParams);
    ASSERT_TRUE(kb->GetDocumentData(u"d2"_s, DocumentPartInfo | DocumentPartParams, plain));
    // The info part is read from the server, replacing the local title.
    EXPECT_EQ(plain.bundle.title, u"Document 2"_s);
    EXPECT_TRUE(plain.bundle.params.isEmpty());

    AttachmentDataResult attachment;
    ASSERT_TRUE(kb->GetAttachmentData(u"a1"_s, DocumentPartData, attachment));
    EXPECT_EQ(attachment.bundle.guid, u"a1"_s);
    // The explicit length of 14 keeps the NUL and the 0xff byte, which a plain C-string
    // constructor would stop at. Splitting the literal keeps the "e" of "entry" out of the \xff
    // escape. The bytes are 5 + 2 + 1 + 1 + 5.
    EXPECT_EQ(attachment.bundle.dataStream->data(),
        QByteArray("first\r\n\x00\xff"
                   "entry",
            14));
    EXPECT_EQ(server.Requests().last().MemberNames(),
        (QStringList { u"attachment_guid"_s, u"attachment_info"_s, u"attachment_data"_s, u"client_type"_s, u"token"_s,
            u"kb_guid"_s }));
    // Only data was asked for, so the info flag goes out false.
    EXPECT_EQ(server.Requests().last().Struct().value(u"attachment_info"_s), false);
    AttachmentRecord stored;
    stored.guid = u"a1"_s;
    EXPECT_EQ(kb->DownloadAttachmentData(stored)->data(), attachment.bundle.dataStream->data());

    AttachmentList attachments;
    // A page of one from version 0 returns just the first attachment, with its markup and
    // non-ASCII text kept.
    ASSERT_TRUE(kb->GetAttachmentList(1, 0, attachments));
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].name, u"../notes <1>.txt"_s);
    EXPECT_EQ(attachments[0].description, u" & 中文"_s);
    EXPECT_EQ(attachments[0].documentGuid, u"d1"_s);
}

TEST_F(KbServerTest, DataCallFailuresKeepTheLocalBundle)
{
    DocumentBundle local;
    local.guid = u"d1"_s;
    local.title = u"local"_s;
    DocumentDataResult missing(local);
    EXPECT_FALSE(kb->GetDocumentData(u"nope"_s, DocumentPartAll, missing));
    // A failed call leaves the bundle exactly as the caller passed it in.
    EXPECT_EQ(missing.bundle, local);
    EXPECT_EQ(kb->GetClient().GetLastFault().faultCode, 404);
    ExpectLogged({ u"Failed to call document.getData"_s, u"document.getData failure!"_s });

    GetTestEnvironment().ClearLog();
    AttachmentRecord unknown;
    unknown.guid = u"nope"_s;
    // A failed download yields no stream.
    EXPECT_FALSE(kb->DownloadAttachmentData(unknown));
    ExpectLogged({ u"attachment.getData failure!"_s, u"Failed to download attachment data: nope"_s });

    // A reply whose data member has the wrong type.
    ASSERT_TRUE(server.Inject(u"document.getData"_s,
        { { u"body"_s,
            u"<methodResponse><params><param><value><struct>"_s + Str(u"document_guid"_s, u"d1"_s)
                + u"<member><name>document_data</name><value><boolean>1</boolean></value></member>"_s
                + Str(u"document_zip_data"_s, u"UEsDBA=="_s)
                + u"</struct></value></param></params></methodResponse>"_s } }));
    // Clearing the log here keeps the earlier getData failure's lines from satisfying the checks
    // below.
    GetTestEnvironment().ClearLog();
    DocumentDataResult wrongType(local);
    EXPECT_FALSE(kb->GetDocumentData(u"d1"_s, DocumentPartData, wrongType));
    EXPECT_EQ(wrongType.bundle, local);
    ExpectLogged({ u"The type of the struct member document_zip_data is string, it is not a base64 value."_s,
        u"Failed to get document data!"_s, u"document.getData failure!"_s });
}

// An element its loader refuses holds back none beside it: it is skipped, logged with its GUID
// after the loader's own line, and counted.
TEST_F(KbServerTest, UnreadableListElementsAreSkippedWithTheirGuid)
{
    // Results are appended to a list that already holds "kept", so that entry must stay first in
    // every case.
    const TagList before { TagRecord { u"kept"_s, {}, u"Kept"_s, {}, {}, 1 } };
    const struct
    {
        const char* name;
        QString body;
        QStringList kept;
        QString wrong;
        QString guid;
    } cases[] = {
        { "third tag without its name",
            ArrayReply({ TagMembers(u"t1"_s), TagMembers(u"t2"_s), TagMembers(u"t3"_s, false) }),
            { u"kept"_s, u"t1"_s, u"t2"_s }, u"Failed to find struct member tag_name"_s, u"t3"_s },
        { "time of the wrong type",
            ArrayReply({ TagMembers(u"t1"_s).replace(u"2009-12-05 14:03:09"_s, u"yesterday"_s), TagMembers(u"t2"_s) }),
            { u"kept"_s, u"t2"_s }, u"The dt_info_modified of t1 is no date: \"yesterday\""_s, u"t1"_s },
        { "version beyond 64 bits", ArrayReply({ TagMembers(u"t1"_s).replace(u">1<"_s, u">18446744073709551616<"_s) }),
            { u"kept"_s }, u"Invalid version: 18446744073709551616"_s, u"t1"_s },
    };
    // Trace of the cases: t3 without a name leaves kept, t1 and t2. A bad time on t1 leaves kept
    // and t2. A version of 2^64 cannot fit in 64 bits, so t1 is skipped and only kept remains.
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        GetTestEnvironment().ClearLog();
        ASSERT_TRUE(server.Inject(u"tag.getList"_s, { { u"body"_s, item.body } }));
        TagList tags = before;
        // Skipping an element does not make the whole call fail.
        EXPECT_TRUE(kb->GetTagList(200, 0, tags));
        QStringList kept;
        for (const TagRecord& tag : std::as_const(tags))
            kept.append(tag.guid);
        EXPECT_EQ(kept, item.kept);
        // Each case expects exactly 1, so the count covers only the latest call and not the
        // earlier cases.
        EXPECT_EQ(kb->GetUnreadableCount(), 1);
        const QStringList lines = GetTestEnvironment().LogLines();
        const qsizetype skipped
            = lines.indexOf(u"Skipped an object of tag.getList that cannot be read: "_s + item.guid);
        // The skip line must exist and must have a line before it, which has to be the loader's
        // own message.
        ASSERT_GT(skipped, 0) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.at(skipped - 1), item.wrong);
    }
    ASSERT_TRUE(server.Inject(u"tag.getList"_s, { { u"fault"_s, QJsonArray { 500, u"busy"_s } } }));
    TagList tags;
    EXPECT_FALSE(kb->GetTagList(200, 0, tags));
    // A failed call reports zero unreadable elements.
    EXPECT_EQ(kb->GetUnreadableCount(), 0);
}

TEST_F(KbServerTest, BadListRepliesStoreNothing)
{
    // Unlike skipped elements, these replies fail the whole call.
    const TagList before { TagRecord { u"kept"_s, {}, u"Kept"_s, {}, {}, 1 } };
    const struct
    {
        const char* name;
        QString body;
        QStringList lines;
    } cases[] = {
        { "a struct for the list",
            u"<methodResponse><params><param><value><struct>"_s + TagMembers(u"t1"_s)
                + u"</struct></value></param></params></methodResponse>"_s,
            { u"Type is not an array value: struct"_s, u"Failed to call xm-rpc."_s } },
        { "an element that is no struct",
            u"<methodResponse><params><param><value><array><data><value>t1</value></data></array></value>"
            "</param></params></methodResponse>"_s,
            { u"Failed to call xm-rpc."_s } },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        GetTestEnvironment().ClearLog();
        ASSERT_TRUE(server.Inject(u"tag.getList"_s, { { u"body"_s, item.body } }));
        TagList tags = before;
        // The call fails and the caller's list comes back equal to before, with nothing appended.
        EXPECT_FALSE(kb->GetTagList(200, 0, tags));
        EXPECT_EQ(tags, before);
        // Each case's own lines are followed by the lines common to every failed tag.getList.
        ExpectLogged(item.lines + QStringList { u"Failed to call tag.getList"_s, u"tag.getList failure!"_s });
    }

    // Deleted objects load whatever they lack.
    ASSERT_TRUE(server.Inject(u"deleted.getList"_s, { { u"body"_s, ArrayReply({ QString(), QString() }) } }));
    DeletedGuidList deleted;
    ASSERT_TRUE(kb->GetDeletedGuidList(200, 0, deleted));
    EXPECT_EQ(deleted, (DeletedGuidList { DeletedGuidRecord {}, DeletedGuidRecord {} }));

    // Without GUIDs there is nothing to ask.
    server.Clear();
    DocumentList documents;
    EXPECT_TRUE(kb->DownloadDocumentList({}, documents));
    EXPECT_TRUE(documents.isEmpty());
    EXPECT_TRUE(server.Requests().isEmpty());
}

class KbUploadTest : public KbServerTest
{
protected:
    KbUploadTest()
    {
        local.guid = u"d9"_s;
        local.title = u"  <Upload> & \"quotes\" 'single' \r\n 中文"_s;
        local.location = u"/My Notes/"_s;
        local.name = u"Upload.ouz"_s;
        local.type = u"note"_s;
        local.created = Reading(2010, 1, 2, 3, 4, 5);
        local.modified = Reading(2010, 1, 2, 3, 4, 6);
        local.accessed = Reading(2010, 1, 2, 3, 4, 7);
        local.iconIndex = 4;
        local.readCount = 6;
        local.attachmentCount = 1;
        local.infoModified = Reading(2010, 1, 3, 0, 0, 0);
        local.infoMD5 = u"i"_s;
        local.dataModified = Reading(2010, 1, 4, 0, 0, 0);
        local.dataMD5 = u"d"_s;
        local.paramModified = Reading(2010, 1, 5, 0, 0, 0);
        local.paramMD5 = u"p"_s;
        // With version -1 the upload test checks that no version member is sent at all.
        local.version = -1;
        local.tagGuids = StringArray { u"t1"_s, u"t 2"_s };
        local.params = DocumentParamList { { u"d9"_s, u"NOTE"_s, u" a & <b> \r 中"_s } };
        // Because 37 and 256 share no factor, the first 256 values of (i * 37) % 256 cover every
        // byte value, and 1000 bytes repeat them.
        for (int i = 0; i < 1000; ++i)
            zip.append(char((i * 37) % 256));
        local.dataStream = CreateMemoryStream();
        local.dataStream->write(zip);
    }

    DocumentBundle local;
    QByteArray zip;
};

TEST_F(KbUploadTest, EveryPartArrivesAsSent)
{
    // Every member name appears in one flat list in document order. param_name and param_value
    // come from inside document_params, and the auth members come before the nested document
    // struct.
    ASSERT_TRUE(kb->PostDocumentData(local, DocumentPartAll));
    const RecordedRequest upload = server.Requests().last();
    EXPECT_EQ(upload.method, u"document.postData"_s);
    EXPECT_EQ(upload.MemberNames(),
        (QStringList { u"client_type"_s, u"token"_s, u"kb_guid"_s, u"document"_s, u"document_guid"_s,
            u"document_info"_s, u"document_data"_s, u"document_param"_s, u"document_title"_s, u"document_category"_s,
            u"document_filename"_s, u"document_seo"_s, u"document_url"_s, u"document_author"_s, u"document_keywords"_s,
            u"document_type"_s, u"document_owner"_s, u"document_filetype"_s, u"document_styleguid"_s, u"dt_created"_s,
            u"dt_modified"_s, u"dt_accessed"_s, u"document_iconindex"_s, u"document_protected"_s,
            u"document_readcount"_s, u"document_attachment_count"_s, u"dt_info_modified"_s, u"info_md5"_s,
            u"dt_data_modified"_s, u"data_md5"_s, u"dt_param_modified"_s, u"param_md5"_s, u"document_tags"_s,
            u"document_params"_s, u"param_name"_s, u"param_value"_s, u"document_zip_data"_s }));

    // The document's fields sit inside its own struct member, not at the top level.
    const QJsonObject sent = upload.Struct().value(u"document"_s).toObject();
    EXPECT_EQ(sent.value(u"document_guid"_s), u"d9"_s);
    EXPECT_EQ(sent.value(u"document_info"_s), true);
    EXPECT_EQ(sent.value(u"document_title"_s), local.title);
    // Times go out in the compact XML-RPC form, with no dashes in the date.
    EXPECT_EQ(sent.value(u"dt_created"_s), (QJsonObject { { u"datetime"_s, u"20100102T03:04:05"_s } }));
    EXPECT_EQ(sent.value(u"dt_param_modified"_s), (QJsonObject { { u"datetime"_s, u"20100105T00:00:00"_s } }));
    EXPECT_EQ(sent.value(u"document_iconindex"_s), 4);
    EXPECT_EQ(sent.value(u"document_readcount"_s), 6);
    EXPECT_EQ(sent.value(u"document_tags"_s), (QJsonArray { u"t1"_s, u"t 2"_s }));
    EXPECT_EQ(sent.value(u"document_params"_s),
        (QJsonArray { QJsonObject { { u"param_name"_s, u"NOTE"_s }, { u"param_value"_s, u" a & <b> \r 中"_s } } }));
    EXPECT_FALSE(sent.contains(u"version"_s));
    // Tags go as untyped values.
    EXPECT_TRUE(upload.body.contains("<value>t 2</value>"));

    // Base64 in lines of 76 characters, each line ended by CR LF but the last.
    const QRegularExpression base64(u"<base64>([^<]*)</base64>"_s);
    const QRegularExpressionMatch match = base64.match(QString::fromLatin1(upload.body));
    ASSERT_TRUE(match.hasMatch());
    const QStringList lines = match.captured(1).split(u"\r\n"_s);
    // 1000 bytes give ceil(1000 / 3) * 4 = 1336 base64 characters. That is 17 full lines of 76
    // characters (1292) plus a last line of 44, so 18 lines in all.
    ASSERT_EQ(lines.size(), 18);
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 76) << i;
    EXPECT_EQ(lines.last().size(), 1336 - 17 * 76);

    const QJsonObject stored = StoredDocument(u"d9"_s);
    EXPECT_EQ(Base64Member(stored.value(u"document_zip_data"_s)), zip);
    EXPECT_EQ(stored.value(u"version"_s), 6);
}

TEST_F(KbUploadTest, PartsWithoutTheInfo)
{
    const struct
    {
        const char* name;
        DocumentPartFlags parts;
        QStringList members;
    } cases[] = {
        { "data", DocumentPartData, { u"dt_data_modified"_s, u"data_md5"_s, u"document_zip_data"_s } },
        { "params", DocumentPartParams,
            { u"dt_param_modified"_s, u"param_md5"_s, u"document_params"_s, u"param_name"_s, u"param_value"_s } },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ASSERT_TRUE(kb->PostDocumentData(local, item.parts));
        // The GUID and the three part flags always go out. After them come only the chosen part's
        // members, and none of the info fields.
        EXPECT_EQ(server.Requests().last().MemberNames(),
            (QStringList { u"client_type"_s, u"token"_s, u"kb_guid"_s, u"document"_s, u"document_guid"_s,
                 u"document_info"_s, u"document_data"_s, u"document_param"_s }
                + item.members));
    }
    EXPECT_EQ(Base64Member(StoredDocument(u"d9"_s).value(u"document_zip_data"_s)), zip);
}

TEST_F(KbUploadTest, FailedUploads)
{
    ASSERT_TRUE(server.Inject(u"document.postData"_s, { { u"fault"_s, QJsonArray { 500, u"Quota"_s } } }));
    EXPECT_FALSE(kb->PostDocumentData(local, DocumentPartAll));
    const QStringList lines = GetTestEnvironment().LogLines();
    // The whole log is compared in order, from the XML-RPC fault up to the method's failure line,
    // with no other lines allowed.
    EXPECT_EQ(lines,
        (QStringList { u"Failed to call xml rpc: 500, Quota"_s, u"Failed to call xm-rpc."_s,
            u"Failed to call document.postData"_s, u"document.postData failure!"_s }));

    // Data that cannot be read: nothing at all goes out.
    server.Clear();
    DocumentBundle noData = local;
    noData.dataStream.reset();
    // A missing stream fails the call before any request is made.
    EXPECT_FALSE(kb->PostDocumentData(noData, DocumentPartAll));
    DocumentBundle closed = local;
    closed.dataStream = CreateMemoryStream();
    // A closed stream fails the same way.
    closed.dataStream->close();
    EXPECT_FALSE(kb->PostDocumentData(closed, DocumentPartData));
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(StoredDocument(u"d9"_s).isEmpty());

    // The token never reaches the log.
    for (const QString& line : GetTestEnvironment().LogLines())
        EXPECT_FALSE(line.contains(u"token-kb"_s)) << line.toStdString();
}

} // namespace
