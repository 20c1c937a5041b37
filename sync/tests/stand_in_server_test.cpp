// The stand-in server speaks what the sync program relies on: login, paged lists, data parts,
// uploads and injected faults. Later tests build on these answers.
#include "common/Md5.h"
#include "common/MemoryStream.h"
#include "common/testing/TestEnvironment.h"
#include "sync/XmlRpcConnection.h"
#include "sync/tests/StandInServer.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Accepts any struct reply and keeps a copy, so tests can read members that no typed result knows.
class StructResult final : public XmlRpcStructResult
{
public:
    bool SetStruct(const XmlRpcStruct& received) override
    {
        value = received;
        return true;
    }

    XmlRpcStruct value;
};

// The result of GetString is ignored, so a missing member and an empty one cannot be told apart
// here.
QString GetText(const XmlRpcStruct& value, const QString& name)
{
    QString text;
    value.GetString(name, text);
    return text;
}

QByteArray GetBytes(const XmlRpcStruct& value, const QString& name)
{
    MemoryStreamPtr stream = CreateMemoryStream();
    // Returns an empty array when the member is missing or GetBase64 fails, the same as for an
    // empty payload.
    return value.GetBase64(name, *stream) ? stream->data() : QByteArray();
}

class StandInServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.IsRunning());
        ASSERT_TRUE(accounts.Connect());
        ASSERT_TRUE(kb.Connect());
        StructResult login;
        ASSERT_TRUE(Call(accounts, u"accounts.clientLogin"_s,
            { { u"email"_s, u"demo@example.com"_s }, { u"password"_s, u"md5."_s + FormatMD5Hex("demo") },
                { u"program_type"_s, u"normal"_s }, { u"client_type"_s, u"WM"_s } },
            login));
        server.Clear();
        loginReply = login.value;
        serverText = GetText(login.value, u"server"_s);
        GetTestEnvironment().ClearLog();
    }

    // One call whose struct holds the common members and the given ones (strings, ints,
    // booleans, string arrays).
    bool Call(XmlRpcServer& endpoint, const QString& method, const QJsonObject& members, XmlRpcResult& result)
    {
        XmlRpcRequest request(method);
        XmlNode node;
        if (!request.AddParam(u"param/value/struct"_s, node))
            return false;
        // JSON types map to XML-RPC members: booleans to booleans, numbers to ints, arrays to
        // string arrays, and everything else, including strings like "2", to strings. This is how
        // the test below sends count as a string.
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (it->isBool())
                request.AddBoolMember(node, it.key(), it->toBool());
            else if (it->isDouble())
                request.AddIntMember(node, it.key(), it->toInt());
            else if (it->isArray())
                request.AddStringArrayMember(node, it.key(), it->toVariant().toStringList());
            else
                request.AddStringMember(node, it.key(), it->toString());
        }
        return CallXmlRpcResult(endpoint.GetClient(), endpoint.GetObjectPath(), request, nullptr, result);
    }

    // Adds the client type, token and kb guid that every knowledge-base call carries; a member
    // given with one of these names is overwritten.
    QJsonObject Session(QJsonObject members) const
    {
        members.insert(u"client_type"_s, u"WM"_s);
        members.insert(u"token"_s, u"token-demo"_s);
        members.insert(u"kb_guid"_s, u"kb-demo"_s);
        return members;
    }

    bool GetList(const QString& method, int count, const QString& version, QStringList& guids)
    {
        XmlRpcRequest request(method);
        XmlNode node;
        const QJsonObject members = Session({});
        if (!request.AddParam(u"param/value/struct"_s, node))
            return false;
        for (auto it = members.begin(); it != members.end(); ++it)
            request.AddStringMember(node, it.key(), it->toString());
        request.AddIntMember(node, u"count"_s, count);
        request.AddStringMember(node, u"version"_s, version);
        QList<XmlRpcStruct> structs;
        if (!CallXmlRpcStructArray(kb.GetClient(), kb.GetObjectPath(), request, nullptr, structs))
            return false;
        // guids is only cleared once the call has succeeded, so on failure it keeps the previous
        // page. Only tag_guid is read, so this helper suits tag lists only.
        guids.clear();
        for (const XmlRpcStruct& item : structs)
            guids.append(GetText(item, u"tag_guid"_s));
        return true;
    }

    StandInServer server { QStringLiteral(NUO_TEST_DATA_DIR "/sample_kb.py") };
    XmlRpcServer accounts { nullptr, u"NuoPadAccountsServer"_s, u"127.0.0.1"_s, server.Port(), u"/nuopad/xmlrpc"_s };
    XmlRpcServer kb { nullptr, u"NuoPadServer"_s, u"127.0.0.1"_s, server.Port(), u"/kb/xmlrpc"_s };
    XmlRpcStruct loginReply;
    QString serverText;
};

TEST_F(StandInServerTest, LoginNamesTheKnowledgeBaseServer)
{
    // The knowledge-base address in the login reply is host:port followed by the /kb path.
    EXPECT_EQ(serverText, u"127.0.0.1:%1/kb"_s.arg(server.Port()));
    // The sample user has no expiry of its own: the one made up must be a time the client reads.
    QDateTime expiry;
    EXPECT_TRUE(loginReply.GetTime(u"expried_time"_s, expiry));
    EXPECT_TRUE(expiry.isValid());
    EXPECT_FALSE(GetTestEnvironment().LogContains(u"Invalid date time format"_s));
}

TEST_F(StandInServerTest, ListsComeInPagesByVersion)
{
    QStringList guids;
    // With pages of two, version "0" gives t1,t2, version "3" gives t3,t4, and version "5" gives
    // t5 alone. A version of 2^32 still succeeds but returns no tags.
    ASSERT_TRUE(GetList(u"tag.getList"_s, 2, u"0"_s, guids));
    EXPECT_EQ(guids, (QStringList { u"t1"_s, u"t2"_s }));
    ASSERT_TRUE(GetList(u"tag.getList"_s, 2, u"3"_s, guids));
    EXPECT_EQ(guids, (QStringList { u"t3"_s, u"t4"_s }));
    ASSERT_TRUE(GetList(u"tag.getList"_s, 2, u"5"_s, guids));
    EXPECT_EQ(guids, QStringList { u"t5"_s });
    ASSERT_TRUE(GetList(u"tag.getList"_s, 2, u"4294967296"_s, guids));
    EXPECT_TRUE(guids.isEmpty());

    // Traced through the next three calls, the injected fault hits only the second list call after
    // injection; the first and third succeed.
    ASSERT_TRUE(server.Inject(u"tag.getList"_s, { { u"fault"_s, QJsonArray { 500, u"page lost"_s } } }, 2));
    EXPECT_TRUE(GetList(u"tag.getList"_s, 2, u"0"_s, guids));
    EXPECT_FALSE(GetList(u"tag.getList"_s, 2, u"3"_s, guids));
    EXPECT_TRUE(GetList(u"tag.getList"_s, 2, u"3"_s, guids));
}

TEST_F(StandInServerTest, RefusesBadSessionsAndMemberTypes)
{
    StructResult result;
    // A token other than the login's is refused with fault 302. A count sent as a string is
    // refused with a fault string naming the member.
    EXPECT_FALSE(Call(kb, u"tag.getList"_s,
        { { u"client_type"_s, u"WM"_s }, { u"token"_s, u"stolen"_s }, { u"kb_guid"_s, u"kb-demo"_s }, { u"count"_s, 2 },
            { u"version"_s, u"0"_s } },
        result));
    EXPECT_EQ(kb.GetClient().GetLastFault().faultCode, 302);
    EXPECT_FALSE(Call(kb, u"tag.getList"_s, Session({ { u"count"_s, u"2"_s }, { u"version"_s, u"0"_s } }), result));
    EXPECT_EQ(kb.GetClient().GetLastFault().faultString, u"Member count is not an int"_s);
}

TEST_F(StandInServerTest, DocumentAndAttachmentDataByPart)
{
    StructResult info;
    // With only the info part asked for, the reply carries title, version and tags but no zip
    // data.
    ASSERT_TRUE(Call(kb, u"document.getData"_s,
        Session({ { u"document_guid"_s, u"d1"_s }, { u"document_info"_s, true }, { u"document_data"_s, false },
            { u"document_param"_s, false } }),
        info));
    EXPECT_EQ(GetText(info.value, u"document_title"_s), u"Welcome"_s);
    EXPECT_EQ(GetText(info.value, u"version"_s), u"1"_s);
    StringArray tags;
    EXPECT_TRUE(info.value.GetStringArray(u"document_tags"_s, tags));
    EXPECT_EQ(tags, (StringArray { u"t1"_s, u"t2"_s }));
    GetTestEnvironment().ClearLog();
    EXPECT_TRUE(GetBytes(info.value, u"document_zip_data"_s).isEmpty());

    StructResult data;
    ASSERT_TRUE(Call(kb, u"document.getData"_s,
        Session({ { u"document_guid"_s, u"d1"_s }, { u"document_info"_s, false }, { u"document_data"_s, true },
            { u"document_param"_s, true } }),
        data));
    // The data part begins with the ZIP local-file-header signature, and asking for params brings
    // exactly one.
    EXPECT_TRUE(GetBytes(data.value, u"document_zip_data"_s).startsWith("PK\x03\x04"));
    QList<XmlRpcStruct> params;
    ASSERT_TRUE(data.value.GetStructArray(u"document_params"_s, params));
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(GetText(params.first(), u"param_name"_s), u"Calendar_Start"_s);

    StructResult attachment;
    ASSERT_TRUE(Call(kb, u"attachment.getData"_s,
        Session({ { u"attachment_guid"_s, u"a1"_s }, { u"attachment_info"_s, false }, { u"attachment_data"_s, true } }),
        attachment));
    EXPECT_TRUE(GetBytes(attachment.value, u"attachment_zip_data"_s).contains("notes.txt"));

    // An unknown document guid is refused with fault 404.
    EXPECT_FALSE(Call(kb, u"document.getData"_s,
        Session({ { u"document_guid"_s, u"nope"_s }, { u"document_info"_s, true }, { u"document_data"_s, true },
            { u"document_param"_s, true } }),
        data));
    EXPECT_EQ(kb.GetClient().GetLastFault().faultCode, 404);
}

TEST_F(StandInServerTest, UploadIsStoredWithTheNextVersion)
{
    // The length is given explicitly so the bytes after the embedded zero byte are kept; without
    // it the array would stop at the NUL.
    QByteArray zip("PK\x03\x04 not really a zip \x00\xff", 25);
    MemoryStreamPtr stream = CreateMemoryStream();
    stream->write(zip);

    XmlRpcRequest request(u"document.postData"_s);
    XmlNode node;
    XmlNode document;
    ASSERT_TRUE(request.AddParam(u"param/value/struct"_s, node));
    ASSERT_TRUE(request.AddStringMember(node, u"client_type"_s, u"WM"_s));
    ASSERT_TRUE(request.AddStringMember(node, u"token"_s, u"token-demo"_s));
    ASSERT_TRUE(request.AddStringMember(node, u"kb_guid"_s, u"kb-demo"_s));
    ASSERT_TRUE(request.AddStructMember(node, u"document"_s, document));
    ASSERT_TRUE(request.AddStringMember(document, u"document_guid"_s, u"d2"_s));
    ASSERT_TRUE(request.AddBoolMember(document, u"document_info"_s, false));
    ASSERT_TRUE(request.AddBoolMember(document, u"document_data"_s, true));
    ASSERT_TRUE(request.AddBoolMember(document, u"document_param"_s, false));
    ASSERT_TRUE(request.AddTimeMember(document, u"dt_data_modified"_s, QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5))));
    ASSERT_TRUE(request.AddStringMember(document, u"data_md5"_s, u"md5"_s));
    ASSERT_TRUE(request.AddBase64Member(document, u"document_zip_data"_s, *stream));
    StructResult reply;
    ASSERT_TRUE(CallXmlRpcResult(kb.GetClient(), kb.GetObjectPath(), request, nullptr, reply));
    // The reply's version is 6, and the stored record below carries the same version, the same
    // bytes after a base64 round trip, and the time in XML-RPC's compact form.
    EXPECT_EQ(GetText(reply.value, u"version"_s), u"6"_s);

    QJsonObject stored;
    // If several stored documents had guid d2, the last one would be the one checked.
    for (const QJsonValue& item : server.KnowledgeBase().value(u"documents"_s).toArray()) {
        if (item.toObject().value(u"document_guid"_s) == u"d2"_s)
            stored = item.toObject();
    }
    EXPECT_EQ(stored.value(u"version"_s), QJsonValue(6));
    EXPECT_EQ(QByteArray::fromBase64(
                  stored.value(u"document_zip_data"_s).toObject().value(u"base64"_s).toString().toLatin1()),
        zip);
    EXPECT_EQ(stored.value(u"dt_data_modified"_s).toObject().value(u"datetime"_s), u"20100102T03:04:05"_s);
}

} // namespace
