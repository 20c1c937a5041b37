/*
 * Tests the XML-RPC reply reader: XmlRpcResponse loads a methodResponse document and hands its
 * top-level struct to XmlRpcStruct, whose typed getters are checked both for the values they
 * return and for the warnings they write to the test environment's log. Small helpers build reply
 * text from member snippets, and LoadStruct loads one and then clears the log, so each test sees
 * only the lines its own getter calls produce. Some tests run Python's xmlrpc.client through
 * RunPython so that replies Python writes, or the text Python reads, serve as the reference. The
 * last test pins the exact compact form ParseIso8601 accepts.
 */
#include "common/MemoryStream.h"
#include "common/testing/PythonReferee.h"
#include "common/testing/TestEnvironment.h"
#include "sync/XmlRpcResponse.h"
#include "sync/XmlRpcValue.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Builds one struct member with a typed value; %2 appears twice so the closing tag matches the
// type, e.g. ("count", "i4", "25") gives
// <member><name>count</name><value><i4>25</i4></value></member>. The multi-argument arg fills all
// three markers in one pass, so a "%1" inside the text is not substituted again.
QString Member(const QString& name, const QString& type, const QString& text)
{
    return u"<member><name>%1</name><value><%2>%3</%2></value></member>"_s.arg(name, type, text);
}

// Wraps one value in a complete methodResponse, XML declaration included, with exactly one param.
QString ResponseWithValue(const QString& value)
{
    return u"<?xml version=\"1.0\"?>\n<methodResponse><params><param><value>%1</value></param></params></methodResponse>"_s
        .arg(value);
}

QString StructResponse(const QString& members)
{
    return ResponseWithValue(u"<struct>"_s + members + u"</struct>"_s);
}

// Builds a fault reply with no XML declaration; the members go straight into the fault's struct.
QString FaultResponse(const QString& members)
{
    return u"<methodResponse><fault><value><struct>%1</struct></value></fault></methodResponse>"_s.arg(members);
}

// Uses EXPECT rather than ASSERT, so a failed load still returns the possibly invalid struct and
// the test goes on. The log is cleared afterwards so messages from loading never satisfy a later
// LogContains check.
XmlRpcStruct LoadStruct(const QString& members)
{
    XmlRpcResponse response;
    XmlRpcStruct value;
    EXPECT_TRUE(response.Load(StructResponse(members)));
    EXPECT_TRUE(response.GetStruct(value));
    GetTestEnvironment().ClearLog();
    return value;
}

// A time as a record keeps it: the clock reading, without a zone.
QDateTime Reading(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// Every case still makes GetInt succeed; what changes is the number and the warnings. Only a
// double type gives the type warning, a string type reads silently, and text that does not convert
// cleanly ("25.0", "007", "12abc", empty, or too large) gives the conversion warning. The value
// that is too large saturates at 2147483647.
TEST(XmlRpcStruct, IntegerReadingIsLenientAndSaysSo)
{
    struct Case
    {
        QString type;
        QString text;
        int expected;
        bool typeWarning;
        bool conversionWarning;
    };
    const Case cases[] = {
        { u"i4"_s, u"25"_s, 25, false, false },
        { u"int"_s, u"-7"_s, -7, false, false },
        { u"string"_s, u"42"_s, 42, false, false },
        { u"double"_s, u"25"_s, 25, true, false },
        { u"double"_s, u"25.0"_s, 25, true, true },
        { u"int"_s, u"007"_s, 7, false, true },
        { u"int"_s, u"12abc"_s, 12, false, true },
        { u"int"_s, u""_s, 0, false, true },
        { u"int"_s, u"99999999999"_s, 2147483647, false, true },
    };
    for (const Case& item : cases) {
        const XmlRpcStruct value = LoadStruct(Member(u"count"_s, item.type, item.text));
        // Starts at -1 so the empty-text case shows the getter writes 0 instead of leaving the
        // output untouched.
        int number = -1;
        EXPECT_TRUE(value.GetInt(u"count"_s, number)) << qPrintable(item.text);
        EXPECT_EQ(number, item.expected) << qPrintable(item.text);
        // LoadStruct clears the log on each pass, so these checks see only this case's warnings.
        EXPECT_EQ(GetTestEnvironment().LogContains(u"it is not a integer"_s), item.typeWarning)
            << qPrintable(item.text);
        EXPECT_EQ(
            GetTestEnvironment().LogContains(u"Failed to convert %1 to int"_s.arg(item.text)), item.conversionWarning)
            << qPrintable(item.text);
    }
}

TEST(XmlRpcStruct, TypedGetters)
{
    // "bare" has no type element, and "number" appears twice to show which member a repeated name
    // keeps.
    const XmlRpcStruct value
        = LoadStruct(Member(u"flag"_s, u"boolean"_s, u"1"_s) + Member(u"word"_s, u"boolean"_s, u"true"_s)
            + Member(u"color"_s, u"string"_s, u"FF0000"_s) + Member(u"version"_s, u"string"_s, u"4294967296000"_s)
            + Member(u"icon"_s, u"int"_s, u"-1"_s) + u"<member><name>bare</name><value>plain text</value></member>"_s
            + Member(u"number"_s, u"int"_s, u"5"_s) + Member(u"number"_s, u"int"_s, u"6"_s));

    bool flag = false;
    EXPECT_TRUE(value.GetBool(u"flag"_s, flag));
    EXPECT_TRUE(flag);
    // Only "1" reads as true here; the text "true" still makes GetBool succeed, but the flag comes
    // back false and a conversion warning is logged.
    EXPECT_TRUE(value.GetBool(u"word"_s, flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to convert true to bool"_s));

    // "FF0000" reads as 0x000000FF, so the first hex pair lands in the lowest byte.
    ColorRef color = 0;
    EXPECT_TRUE(value.GetColor(u"color"_s, color));
    EXPECT_EQ(color, 0x000000FFu);

    // The value needs more than 32 bits and comes from a string-typed member.
    qint64 version = 0;
    EXPECT_TRUE(value.GetInt64(u"version"_s, version));
    EXPECT_EQ(version, 4294967296000);

    // An int of -1 read through GetUInt gives 0xFFFFFFFF, its two's-complement bit pattern.
    quint32 icon = 0;
    EXPECT_TRUE(value.GetUInt(u"icon"_s, icon));
    EXPECT_EQ(icon, 0xFFFFFFFFu);

    // A value with no type element is read as a string.
    QString text;
    EXPECT_TRUE(value.GetString(u"bare"_s, text));
    EXPECT_EQ(text, u"plain text"_s);

    // A repeated name keeps the later member.
    int number = 0;
    EXPECT_TRUE(value.GetInt(u"number"_s, number));
    EXPECT_EQ(number, 6);

    // Cleared so the type warning checked below can only come from this GetString call; reading an
    // int as a string succeeds but warns.
    GetTestEnvironment().ClearLog();
    EXPECT_TRUE(value.GetString(u"icon"_s, text));
    EXPECT_EQ(text, u"-1"_s);
    EXPECT_TRUE(
        GetTestEnvironment().LogContains(u"Warning: The type of the struct member icon is int, it is not a string."_s));

    // A missing member makes the getter fail and is logged by name.
    EXPECT_FALSE(value.GetString(u"missing"_s, text));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to find struct member missing"_s));
}

// A served time is the clock reading it names, or no date at all: nothing is rolled over, moved
// or cut short, and only a missing member is logged here (the caller names the object).
TEST(XmlRpcStruct, Times)
{
    using Read = XmlRpcStruct::TimeRead;
    // Only two forms are read: the compact form under dateTime.iso8601 and the dashed form under
    // string. A zone suffix, an impossible day or month, a nine-digit year, second 60, empty text,
    // a space for the T, and the compact form under a string type all give NotATime.
    struct Case
    {
        QString type;
        QString text;
        Read read;
    };
    const Case cases[] = {
        { u"dateTime.iso8601"_s, u"20091205T14:03:09"_s, Read::Read },
        { u"string"_s, u"2009-12-05 14:03:09"_s, Read::Read },
        { u"dateTime.iso8601"_s, u"20091205T14:03:09Z"_s, Read::NotATime },
        { u"dateTime.iso8601"_s, u"20091205T14:03:09+05:45"_s, Read::NotATime },
        { u"dateTime.iso8601"_s, u"20260230T00:00:00"_s, Read::NotATime },
        { u"dateTime.iso8601"_s, u"100000101T00:00:00"_s, Read::NotATime },
        { u"dateTime.iso8601"_s, u"20261231T23:59:60"_s, Read::NotATime },
        { u"dateTime.iso8601"_s, QString(), Read::NotATime },
        { u"dateTime.iso8601"_s, u"20091205 14:03:09"_s, Read::NotATime },
        { u"dateTime.iso8601"_s, u"20091305T14:03:09"_s, Read::NotATime },
        { u"string"_s, u"20091205T14:03:09"_s, Read::NotATime },
    };
    for (const Case& item : cases) {
        GetTestEnvironment().ClearLog();
        const XmlRpcStruct value = LoadStruct(Member(u"dt"_s, item.type, item.text));
        QDateTime time;
        QString text;
        EXPECT_EQ(value.ReadTime(u"dt"_s, time, text), item.read) << qPrintable(item.text);
        // ReadTime hands back the member's raw text even when it is not a time, so the caller can
        // report it.
        EXPECT_EQ(text, item.text);
        // ReadTime itself logs nothing for any of these cases.
        EXPECT_TRUE(GetTestEnvironment().LogLines().isEmpty()) << qPrintable(item.text);
        if (item.read == Read::Read)
            EXPECT_EQ(time, Reading(2009, 12, 5, 14, 3, 9)) << qPrintable(item.text);
        else
            EXPECT_FALSE(time.isValid()) << qPrintable(item.text);

        // GetTime succeeds exactly when ReadTime reads a time; on failure it logs the quoted text.
        // The log is still empty from the check above, so this line is its only source.
        EXPECT_EQ(value.GetTime(u"dt"_s, time), item.read == Read::Read);
        if (item.read != Read::Read) {
            EXPECT_TRUE(GetTestEnvironment().LogContains(u"The member dt is no date: \"%1\""_s.arg(item.text)))
                << qPrintable(item.text);
        }
    }
    // A struct without "dt" makes ReadTime give Missing, while GetTime logs "Failed to get member"
    // instead of the "no date" line.
    const XmlRpcStruct value = LoadStruct(Member(u"other"_s, u"string"_s, u"x"_s));
    QDateTime time;
    QString text;
    EXPECT_EQ(value.ReadTime(u"dt"_s, time, text), Read::Missing);
    EXPECT_FALSE(value.GetTime(u"dt"_s, time));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to get member dt"_s));
}

// The base64 member carries a CR LF inside its text, which the decoder must skip; the test expects
// the four bytes shown.
TEST(XmlRpcStruct, Base64NeedsItsType)
{
    const XmlRpcStruct value = LoadStruct(Member(u"data"_s, u"base64"_s, u"AAEC\r\n/w=="_s)
        + Member(u"text"_s, u"string"_s, u"AAEC"_s) + Member(u"empty"_s, u"base64"_s, {}));
    MemoryStreamPtr stream = CreateMemoryStream();
    // Writing "stale" first shows that GetBase64 replaces the stream's contents rather than
    // appending to them.
    stream->write("stale");
    ASSERT_TRUE(value.GetBase64(u"data"_s, *stream));
    EXPECT_EQ(stream->data(), QByteArray("\x00\x01\x02\xff", 4));
    // An empty base64 member succeeds and leaves the stream empty.
    ASSERT_TRUE(value.GetBase64(u"empty"_s, *stream));
    EXPECT_TRUE(stream->data().isEmpty());
    // A string-typed member is refused even though its text is valid base64.
    EXPECT_FALSE(value.GetBase64(u"text"_s, *stream));
    EXPECT_TRUE(
        GetTestEnvironment().LogContains(u"The type of the struct member text is string, it is not a base64 value."_s));
}

TEST(XmlRpcStruct, ArraysAndNestedStructs)
{
    const QString inner = Member(u"email"_s, u"string"_s, u"a@b.c"_s);
    const XmlRpcStruct value = LoadStruct(
        u"<member><name>tags</name><value><array><data><value>a</value><value><string>b</string></value>"
        "</data></array></value></member>"
        "<member><name>mixed</name><value><array><data><value>a</value><value><struct/></value><value>b</value>"
        "</data></array></value></member>"
        "<member><name>none</name><value><array><data/></array></value></member>"
        "<member><name>user</name><value><struct>%1</struct></value></member>"
        "<member><name>params</name><value><array><data><value><struct>%1</struct></value></data></array></value>"
        "</member>"_s.arg(inner));

    StringArray texts;
    EXPECT_TRUE(value.GetStringArray(u"tags"_s, texts));
    EXPECT_EQ(texts, (StringArray { u"a"_s, u"b"_s }));

    texts.clear();
    // Reading stops at the first struct element: it returns false, keeps "a", which was read
    // before the struct, and never appends the "b" that follows.
    EXPECT_FALSE(value.GetStringArray(u"mixed"_s, texts));
    EXPECT_EQ(texts, StringArray { u"a"_s });
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Array mixed element type is struct, not a simple value"_s));

    texts.clear();
    // An array with no elements reads as an empty list, not as a failure.
    EXPECT_TRUE(value.GetStringArray(u"none"_s, texts));
    EXPECT_TRUE(texts.isEmpty());

    XmlRpcStruct user;
    ASSERT_TRUE(value.GetStruct(u"user"_s, user));
    QString email;
    EXPECT_TRUE(user.GetString(u"email"_s, email));
    EXPECT_EQ(email, u"a@b.c"_s);
    // GetStruct refuses a member that holds an array.
    EXPECT_FALSE(value.GetStruct(u"tags"_s, user));

    QList<XmlRpcStruct> structs;
    ASSERT_TRUE(value.GetStructArray(u"params"_s, structs));
    ASSERT_EQ(structs.size(), 1);
    EXPECT_TRUE(structs.first().GetString(u"email"_s, email));
    // GetStructArray refuses a member that holds a struct and logs the member's actual type.
    EXPECT_FALSE(value.GetStructArray(u"user"_s, structs));
    EXPECT_TRUE(
        GetTestEnvironment().LogContains(u"The type of the struct member user is struct, it is not an array."_s));
}

TEST(XmlRpcStruct, EmptyContainersMayHoldTheSendersLineBreaks)
{
    // Python's xmlrpc writes an empty array as "<data>\n</data>" and an empty struct as
    // "<struct>\n</struct>": no changes on a page, a document without params.
    const XmlRpcStruct value
        = LoadStruct(u"<member><name>none</name><value><array><data>\n</data></array></value></member>"
                     "<member><name>empty</name><value><struct>\r\n\t</struct></value></member>"
                     "<member><name>blank</name><value><string>  </string></value></member>"_s);

    StringArray texts;
    EXPECT_TRUE(value.GetStringArray(u"none"_s, texts));
    EXPECT_TRUE(texts.isEmpty());
    QList<XmlRpcStruct> structs;
    EXPECT_TRUE(value.GetStructArray(u"none"_s, structs));
    EXPECT_TRUE(structs.isEmpty());
    XmlRpcStruct empty;
    EXPECT_TRUE(value.GetStruct(u"empty"_s, empty));
    QString blank;
    // Whitespace inside a string element is kept as it is, unlike the whitespace inside empty
    // containers above.
    EXPECT_TRUE(value.GetString(u"blank"_s, blank));
    EXPECT_EQ(blank, u"  "_s);
}

// A default-constructed struct fails every getter; GetString logs that the struct is not valid,
// while GetBase64 logs the member-not-found line instead.
TEST(XmlRpcStruct, UnloadedStruct)
{
    const XmlRpcStruct value;
    QString text;
    GetTestEnvironment().ClearLog();
    EXPECT_FALSE(value.GetString(u"token"_s, text));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"struct is not valid"_s));
    MemoryStreamPtr stream = CreateMemoryStream();
    EXPECT_FALSE(value.GetBase64(u"data"_s, *stream));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to find struct member data"_s));
}

// Each malformed member makes GetStruct fail and leaves the value invalid. The log lines are
// matched as substrings, so their wording must stay exactly as the reader writes it.
TEST(XmlRpcStruct, MalformedMembersFailTheStruct)
{
    struct Case
    {
        QString members;
        QString logLine;
    };
    const Case cases[] = {
        { u"<member><value><string>x</string></value></member>"_s, u"struct dose not contain a valid name!"_s },
        { u"<member><name>a</name></member>"_s, u"struct dose not contain a valid type!"_s },
        { u"<member><name>a</name><extra/></member>"_s, u"extra is not a valid value node:"_s },
        { u"<item/>"_s, u"item is ot a valid struct member node!"_s },
    };
    for (const Case& item : cases) {
        XmlRpcResponse response;
        // Loading still succeeds; the members are checked only when GetStruct is called.
        ASSERT_TRUE(response.Load(StructResponse(item.members)));
        GetTestEnvironment().ClearLog();
        XmlRpcStruct value;
        EXPECT_FALSE(response.GetStruct(value)) << qPrintable(item.members);
        EXPECT_FALSE(value.IsValid());
        EXPECT_TRUE(GetTestEnvironment().LogContains(item.logLine)) << qPrintable(item.members);
    }
}

// A complete fault loads successfully and exposes its code and string, but GetStruct then fails
// and logs.
TEST(XmlRpcResponse, Faults)
{
    XmlRpcResponse response;
    EXPECT_TRUE(response.Load(FaultResponse(
        Member(u"faultCode"_s, u"int"_s, u"301"_s) + Member(u"faultString"_s, u"string"_s, u"Invalid password"_s))));
    EXPECT_TRUE(response.IsFault());
    EXPECT_EQ(response.GetFault().faultCode, 301);
    EXPECT_EQ(response.GetFault().faultString, u"Invalid password"_s);
    XmlRpcStruct value;
    EXPECT_FALSE(response.GetStruct(value));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Xmlrpc failed!"_s));

    GetTestEnvironment().ClearLog();
    // A fault without faultString makes Load fail, yet IsFault stays true and the code that was
    // read is kept.
    EXPECT_FALSE(response.Load(FaultResponse(Member(u"faultCode"_s, u"int"_s, u"7"_s))));
    EXPECT_TRUE(response.IsFault());
    EXPECT_EQ(response.GetFault().faultCode, 7);
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to load fault struct!"_s));
}

// At the top level the value must have a type element, unlike a struct member, where bare text
// reads as a string. A param with no value, a wrong root, truncated XML and a DTD that declares an
// entity are all rejected at load.
TEST(XmlRpcResponse, ShapeMustBeExact)
{
    struct Case
    {
        QString text;
        QString logLine;
    };
    const Case cases[] = {
        { u"<methodResponse><params><param><value>bare</value></param></params></methodResponse>"_s,
            u"Failed to find methodResponse value type node!"_s },
        { u"<methodResponse><params><param/></params></methodResponse>"_s,
            u"Failed to find methodResponse value node!"_s },
        { u"<methodCall><params/></methodCall>"_s, u"Failed to get root node name: methodResponse"_s },
        { u"<methodResponse><params>"_s, u"Failed to load result xml text"_s },
        { u"<?xml version=\"1.0\"?><!DOCTYPE methodResponse [<!ENTITY x \"boom\">]>"
          "<methodResponse><params><param><value><string>&x;</string></value></param></params></methodResponse>"_s,
            u"Failed to load result xml text"_s },
    };
    for (const Case& item : cases) {
        GetTestEnvironment().ClearLog();
        XmlRpcResponse response;
        EXPECT_FALSE(response.Load(item.text)) << qPrintable(item.text);
        EXPECT_TRUE(GetTestEnvironment().LogContains(item.logLine)) << qPrintable(item.text);
    }
}

// Python's own client is the referee: each reply it reads, we read to the same text.
TEST(XmlRpcResponse, ReadsStringsAsPythonsClientDoes)
{
    // Covers entities, CDATA, mixed CDATA and text, comments and processing instructions, CR LF
    // together with an escaped CR, an empty string, and untyped text with surrounding spaces.
    const QStringList values = {
        u"<string>a &amp; b &lt;c&gt; &#233;&#x263A; &quot;q&quot; &apos;</string>"_s,
        u"<string><![CDATA[<b>&amp;</b>]]></string>"_s,
        u"<string>x<![CDATA[ <y> ]]>z</string>"_s,
        u"<string>a<!-- note -->b<?pi data?>c</string>"_s,
        u"<string>line\r\nbreak&#13;\n</string>"_s,
        u"<string></string>"_s,
        u"  bare &amp; <![CDATA[text]]>  "_s,
    };
    QJsonArray replies;
    for (const QString& value : values)
        replies.append(StructResponse(u"<member><name>v</name><value>%1</value></member>"_s.arg(value)));
    // The script reads the replies as a JSON list on stdin and prints the "v" member of each reply
    // as JSON, in the same order.
    const QByteArray read = RunPython(u"import sys, json, xmlrpc.client\n"
                                      "replies = json.load(sys.stdin)\n"
                                      "print(json.dumps([xmlrpc.client.loads(r)[0][0]['v'] for r in replies]))"_s,
        QJsonDocument(replies).toJson());
    const QJsonArray expected = QJsonDocument::fromJson(read).array();
    // Comparing counts first shows Python's raw output when the script fails or prints something
    // unexpected.
    ASSERT_EQ(expected.size(), values.size()) << read.toStdString();
    for (qsizetype i = 0; i < values.size(); ++i) {
        XmlRpcResponse response;
        XmlRpcStruct value;
        QString text;
        ASSERT_TRUE(response.Load(replies[i].toString())) << qPrintable(values[i]);
        ASSERT_TRUE(response.GetStruct(value));
        ASSERT_TRUE(value.GetString(u"v"_s, text));
        EXPECT_EQ(text, expected[i].toString()) << qPrintable(values[i]);
    }
}

// A document's data as the server sends it: Python writes base64 in lines of 76 characters, and
// structs and arrays inside each other.
TEST(XmlRpcResponse, ReadsWhatPythonsServerWrites)
{
    // The payload is 256 × 60 = 15360 bytes, long enough for Python to wrap the base64 text over
    // many lines.
    const QByteArray reply
        = RunPython(u"import sys, xmlrpc.client\n"
                    "value = {'data': xmlrpc.client.Binary(bytes(range(256)) * 60), 'title': ' <t> & \"u\" ',\n"
                    "         'docs': [{'guid': 'g1', 'tags': ['a&b', '<c>']}, {'guid': 'g2', 'tags': []}]}\n"
                    "sys.stdout.buffer.write(xmlrpc.client.dumps((value,), methodresponse=True).encode('utf-8'))"_s);
    // Makes sure the reply really contains line breaks, so the base64 test covers wrapped input.
    ASSERT_TRUE(reply.contains("\n")) << reply.left(200).toStdString();

    XmlRpcResponse response;
    XmlRpcStruct value;
    ASSERT_TRUE(response.Load(QString::fromUtf8(reply))) << reply.left(200).toStdString();
    ASSERT_TRUE(response.GetStruct(value));
    MemoryStreamPtr stream = CreateMemoryStream();
    ASSERT_TRUE(value.GetBase64(u"data"_s, *stream));
    QByteArray bytes(256, Qt::Uninitialized);
    // Fills the buffer with byte values counting up from zero, matching Python's
    // bytes(range(256)).
    std::iota(bytes.begin(), bytes.end(), '\0');
    EXPECT_EQ(stream->data(), bytes.repeated(60));
    QString title;
    ASSERT_TRUE(value.GetString(u"title"_s, title));
    EXPECT_EQ(title, u" <t> & \"u\" "_s);

    QList<XmlRpcStruct> docs;
    ASSERT_TRUE(value.GetStructArray(u"docs"_s, docs));
    ASSERT_EQ(docs.size(), 2);
    const QStringList expectedTags[] = { { u"a&b"_s, u"<c>"_s }, {} };
    for (qsizetype i = 0; i < docs.size(); ++i) {
        QString guid;
        StringArray tags;
        ASSERT_TRUE(docs[i].GetString(u"guid"_s, guid));
        EXPECT_EQ(guid, u"g%1"_s.arg(i + 1));
        ASSERT_TRUE(docs[i].GetStringArray(u"tags"_s, tags));
        EXPECT_EQ(tags, expectedTags[i]);
    }
}

// Captures the token from a delivered struct; SetStruct reports whether the token was found, which
// DeliverResult passes back.
class CapturingResult final : public XmlRpcStructResult
{
public:
    bool SetStruct(const XmlRpcStruct& value) override { return value.GetString(u"token"_s, token); }

    QString token;
};

TEST(XmlRpcResponse, DeliverResult)
{
    XmlRpcResponse response;
    ASSERT_TRUE(response.Load(StructResponse(Member(u"token"_s, u"string"_s, u"T-1"_s))));
    CapturingResult result;
    EXPECT_TRUE(response.DeliverResult(result));
    EXPECT_EQ(result.token, u"T-1"_s);

    // Any reply that is not a fault satisfies a call that wants nothing.
    ASSERT_TRUE(response.Load(ResponseWithValue(u"<int>1</int>"_s)));
    XmlRpcNoResult none;
    EXPECT_TRUE(response.DeliverResult(none));
    // The same int reply fails a result that needs a struct, and the value's actual type is
    // logged.
    EXPECT_FALSE(response.DeliverResult(result));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Type is not a struct value: int"_s));
}

// Only YYYYMMDDTHH:MM:SS is accepted. Dashes, a missing seconds field, a lowercase t, a space, or
// empty text give the generic format error, and an out-of-range hour gives the hour-specific
// error.
TEST(ParseIso8601, NeedsExactlySeventeenCharacters)
{
    QDateTime time;
    QString error;
    EXPECT_TRUE(ParseIso8601(u"20091205T14:03:09"_s, time, error));
    EXPECT_EQ(time, Reading(2009, 12, 5, 14, 3, 9));
    for (const QString& text :
        { u"2009-12-05T14:03:09"_s, u"20091205T14:03"_s, u"20091205t14:03:09"_s, u"20091205 14:03:09"_s, QString() }) {
        // Reset on each pass so the isValid check shows that every failure leaves no time behind.
        time = {};
        EXPECT_FALSE(ParseIso8601(text, time, error)) << qPrintable(text);
        EXPECT_EQ(error, u"Invalid date time format"_s);
        EXPECT_FALSE(time.isValid());
    }
    EXPECT_FALSE(ParseIso8601(u"20091205T25:03:09"_s, time, error));
    EXPECT_EQ(error, u"Invalid date time format (hour)"_s);
}

} // namespace
