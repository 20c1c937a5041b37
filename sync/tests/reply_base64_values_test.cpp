// The Base64 texts taken out of a data reply before its XML is read: the reply reads exactly as it
// does when its XML holds them, and only the text of real base64 elements is taken.
#include "sync/ReplyBase64Values.h"
#include "sync/XmlRpcResponse.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// A reply whose struct holds the string member "text" and the member "data" (its value element's
// content as given), with markup before its root element.
QByteArray Reply(const QByteArray& data, const QByteArray& text = "plain", const QByteArray& before = {})
{
    return "<?xml version=\"1.0\"?>\n" + before
        + "<methodResponse><params><param><value><struct>\n<member><name>text</name><value><string>" + text
        + "</string></value></member>\n<member><name>data</name><value>" + data
        + "</value></member>\n</struct></value></param></params></methodResponse>\n";
}

struct Read
{
    bool loaded = false;
    QString text;
    bool decoded = false;
    QByteArray data;

    bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Read& read)
{
    return out << read.loaded << " '" << read.text.toStdString() << "' " << read.decoded << " '"
               << read.data.toStdString() << "'";
}

Read ReadReply(const QByteArray& reply, const QSharedPointer<const ReplyBase64Values>& values)
{
    Read read;
    XmlRpcResponse response;
    XmlRpcStruct members;
    read.loaded = response.Load(QString::fromUtf8(reply), values) && response.GetStruct(members);
    if (!read.loaded)
        return read;
    members.GetString(u"text"_s, read.text);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    read.decoded = members.GetBase64(u"data"_s, stream);
    read.data = stream.data();
    return read;
}

struct TakeCase
{
    const char* name;
    QByteArray reply;
    bool taken;
    const char* data; // null: the reply or its data does not read
};

void PrintTo(const TakeCase& value, std::ostream* out)
{
    *out << value.name;
}

class ReplyBase64ValuesTest : public testing::TestWithParam<TakeCase>
{
};

TEST_P(ReplyBase64ValuesTest, TheReplyReadsAsItsWholeXmlDoes)
{
    const TakeCase& item = GetParam();
    const Read whole = ReadReply(item.reply, {});
    EXPECT_EQ(whole.decoded, item.data != nullptr);
    if (item.data != nullptr) {
        EXPECT_EQ(whole.data, item.data);
    }

    QByteArray rest = item.reply;
    const QSharedPointer<const ReplyBase64Values> values = ReplyBase64Values::TakeFrom(rest);
    EXPECT_EQ(!values.isNull(), item.taken);
    EXPECT_EQ(rest == item.reply, !item.taken);
    EXPECT_EQ(ReadReply(rest, values), whole);
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyBase64ValuesTest,
    testing::Values(TakeCase { "Lines", Reply("<base64>QUJD\nREVG\n</base64>"), true, "ABCDEF" },
        TakeCase {
            "ReferencesToSpaces", Reply("<base64>QUJD&#13;\nREVG&#xD;&#10;&#x000009;&#32;</base64>"), true, "ABCDEF" },
        TakeCase { "SpaceInTheTags", Reply("<base64 >QUJD</base64\n>"), true, "ABC" },
        TakeCase { "Empty", Reply("<base64></base64>"), true, "" },
        TakeCase { "MissingPad", Reply("<base64>QUJ</base64>"), true, nullptr },
        TakeCase { "ForeignCharacter", Reply("<base64>QU*J</base64>"), false, nullptr },
        TakeCase { "ReferenceToALetter", Reply("<base64>QUJ&#68;</base64>"), false, "ABC" },
        TakeCase { "OtherReference", Reply("<base64>QU&amp;J</base64>"), false, nullptr },
        TakeCase { "CDataInside", Reply("<base64><![CDATA[QUJD]]></base64>"), false, "ABC" },
        TakeCase { "EmptyElement", Reply("<base64/>"), false, "" },
        TakeCase { "InCData", Reply("<base64>QUJD</base64>", "<![CDATA[<base64>REVG</base64>]]>"), true, "ABC" },
        TakeCase { "InCommentAndInstruction",
            Reply("<base64>QUJD</base64>", "x", "<!-- <base64>REVG</base64> --><?pi <base64>REVG</base64>?>"), true,
            "ABC" },
        TakeCase {
            "UnclosedComment", Reply("<base64>QUJD</base64>", "x", "<!-- <base64>REVG</base64>"), false, nullptr },
        TakeCase { "DocumentType",
            Reply("<base64>QUJD</base64>").replace("<methodResponse>", "<!DOCTYPE methodResponse><methodResponse>"),
            false, nullptr },
        TakeCase {
            "EscapedTags", Reply("<string>QUJD</string>", "&lt;base64&gt;REVG&lt;/base64&gt;"), false, nullptr }),
    [](const testing::TestParamInfo<TakeCase>& info) { return std::string(info.param.name); });

// A reference is this reply's own: another text, or a reference made up by a server, stays text.
TEST(ReplyBase64Values, FindsOnlyItsOwnReferences)
{
    QByteArray first = Reply("<base64>QUJD</base64>");
    QByteArray second = Reply("<base64>REVG</base64>");
    const auto firstValues = ReplyBase64Values::TakeFrom(first);
    const auto secondValues = ReplyBase64Values::TakeFrom(second);
    ASSERT_TRUE(firstValues && secondValues);
    const QString reference = QString::fromUtf8(first).section(u"<base64>"_s, 1).section(u"</base64>"_s, 0, 0);
    QByteArrayView text;
    ASSERT_TRUE(firstValues->Find(reference, text));
    EXPECT_EQ(text, "QUJD");
    EXPECT_FALSE(secondValues->Find(reference, text));
    EXPECT_FALSE(firstValues->Find(reference + u'0', text));
    EXPECT_FALSE(firstValues->Find(reference.chopped(1) + u'1', text));
    EXPECT_FALSE(firstValues->Find(u"QUJD"_s, text));
}

} // namespace
