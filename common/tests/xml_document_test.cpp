#include "common/XmlDocument.h"
#include "common/testing/TestEnvironment.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A request built the way the XML-RPC layer builds one.
XmlDocument BuildRequest(const QString& title)
{
    XmlDocument document;
    document.Reset();
    XmlNode call;
    XmlNode methodName;
    XmlNode params;
    XmlNode structNode;
    XmlNode member;
    XmlNode value;
    EXPECT_TRUE(document.AppendChild(u"methodCall"_s, call));
    EXPECT_TRUE(call.AppendChild(u"methodName"_s, methodName));
    EXPECT_TRUE(methodName.SetText(u"document.postData"_s));
    EXPECT_TRUE(call.AppendChild(u"params"_s, params));
    EXPECT_TRUE(params.AppendNodeByPath(u"param/value/struct"_s, structNode));
    EXPECT_TRUE(structNode.AppendChild(u"member"_s, member));
    EXPECT_TRUE(member.SetChildText(u"name"_s, u"title"_s));
    EXPECT_TRUE(member.AppendNodeByPath(u"value/string"_s, value));
    EXPECT_TRUE(value.SetText(title));
    EXPECT_TRUE(structNode.AppendChild(u"member"_s, member));
    EXPECT_TRUE(member.SetChildText(u"name"_s, u"tags"_s));
    EXPECT_TRUE(member.AppendNodeByPath(u"value/array/data"_s, value));
    return document;
}

TEST(XmlRequestTest, PrettyTextIndentsElementsAndKeepsCharacterData)
{
    const QString title = u"  Leading blanks, a > and a CR\r\n "_s;
    QString xml;
    ASSERT_TRUE(BuildRequest(title).GetXml(xml, true));
    EXPECT_EQ(xml,
        u"<methodCall>\n"
        "\t<methodName>document.postData</methodName>\n"
        "\t<params>\n"
        "\t\t<param>\n"
        "\t\t\t<value>\n"
        "\t\t\t\t<struct>\n"
        "\t\t\t\t\t<member>\n"
        "\t\t\t\t\t\t<name>title</name>\n"
        "\t\t\t\t\t\t<value>\n"
        "\t\t\t\t\t\t\t<string>  Leading blanks, a > and a CR&#xd;\n </string>\n"
        "\t\t\t\t\t\t</value>\n"
        "\t\t\t\t\t</member>\n"
        "\t\t\t\t\t<member>\n"
        "\t\t\t\t\t\t<name>tags</name>\n"
        "\t\t\t\t\t\t<value>\n"
        "\t\t\t\t\t\t\t<array>\n"
        "\t\t\t\t\t\t\t\t<data/>\n"
        "\t\t\t\t\t\t\t</array>\n"
        "\t\t\t\t\t\t</value>\n"
        "\t\t\t\t\t</member>\n"
        "\t\t\t\t</struct>\n"
        "\t\t\t</value>\n"
        "\t\t</param>\n"
        "\t</params>\n"
        "</methodCall>"_s);

    ASSERT_TRUE(BuildRequest(title).GetXml(xml, false));
    EXPECT_TRUE(xml.startsWith(u"<methodCall><methodName>document.postData</methodName><params>"_s)) << qPrintable(xml);
}

TEST(XmlRequestTest, PythonReadsTheValueUnchanged)
{
    QString xml;
    const QString title = u"  \u6587\u4ef6 <a> & \"b\" > c\r\nd\t "_s;
    ASSERT_TRUE(BuildRequest(title).GetXml(xml, true));
    // The body goes out with a declaration and CR LF line ends, as the request writer sends it.
    xml = u"<?xml version=\"1.0\"?>\n"_s + xml;
    xml.replace(u"\n"_s, u"\r\n"_s);

    QTemporaryDir folder;
    QFile file(folder.filePath(u"request.xml"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml.toUtf8());
    file.close();
    QProcess python;
    python.start(QStringLiteral(NUO_PYTHON),
        { u"-c"_s,
            u"import sys, xmlrpc.client\n"
            "params, method = xmlrpc.client.loads(open(sys.argv[1], 'rb').read())\n"
            "sys.stdout.buffer.write((method + '|' + params[0]['title'] + '|' + repr(params[0]['tags'])).encode('utf-8'))"_s,
            file.fileName() });
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()), u"document.postData|"_s + title + u"|[]"_s);
}

TEST(XmlRequestTest, PrettyPrintingStopsAtTenThousandTwoHundredFortyCharacters)
{
    for (const qsizetype length : { 10240, 10241 }) {
        XmlDocument document;
        XmlNode root;
        XmlNode child;
        ASSERT_TRUE(document.AppendChild(u"a"_s, root));
        ASSERT_TRUE(root.AppendChild(u"b"_s, child));
        ASSERT_TRUE(child.SetText(QString(length - 14, u'x'))); // <a><b>...</b></a>
        QString plain;
        QString pretty;
        ASSERT_TRUE(document.GetXml(plain, false));
        ASSERT_TRUE(document.GetXml(pretty, true));
        ASSERT_EQ(plain.size(), length);
        EXPECT_EQ(pretty == plain, length == 10241) << length;
        EXPECT_EQ(pretty.size(), length == 10241 ? length : length + 3);
    }
}

TEST(XmlNodeTest, PathsSkipEmptyStepsAndAppendAlwaysAddsNewChains)
{
    XmlDocument document;
    XmlNode root;
    ASSERT_TRUE(document.AppendChild(u"root"_s, root));
    XmlNode first;
    XmlNode second;
    ASSERT_TRUE(root.AppendNodeByPath(u"a/b"_s, first));
    ASSERT_TRUE(root.AppendNodeByPath(u" / a // b /"_s, second));
    ASSERT_TRUE(first.SetText(u"1"_s));
    ASSERT_TRUE(second.SetText(u"2"_s));

    QString xml;
    ASSERT_TRUE(document.GetXml(xml, false));
    EXPECT_EQ(xml, u"<root><a><b>1</b></a><a><b>2</b></a></root>"_s);

    for (const QString& path : { u"a/b"_s, u"/A//B/"_s, u"a/ b "_s }) {
        XmlNode found;
        QString text;
        ASSERT_TRUE(root.GetNodeByPath(path, found)) << qPrintable(path);
        ASSERT_TRUE(found.GetText(text));
        EXPECT_EQ(text, u"1"_s);
    }
    XmlNode found;
    EXPECT_FALSE(root.GetNodeByPath(u"a/c"_s, found));
    for (const QString& path : { QString(), u"/"_s, u" // "_s }) {
        EXPECT_FALSE(root.GetNodeByPath(path, found)) << qPrintable(path);
        EXPECT_FALSE(root.AppendNodeByPath(path, found)) << qPrintable(path);
    }
}

TEST(XmlNodeTest, SetChildTextReplacesTheTextOfAnExistingChild)
{
    XmlDocument document;
    XmlNode member;
    ASSERT_TRUE(document.AppendChild(u"member"_s, member));
    ASSERT_TRUE(member.SetChildText(u"name"_s, u"first"_s));
    ASSERT_TRUE(member.SetChildText(u"NAME"_s, u"second"_s));
    ASSERT_TRUE(member.SetChildText(u"value"_s, QString()));
    QString xml;
    ASSERT_TRUE(document.GetXml(xml, false));
    EXPECT_EQ(xml, u"<member><name>second</name><value/></member>"_s);
}

TEST(XmlNodeTest, RefusesNamesAndTextsXmlCannotHold)
{
    GetTestEnvironment().ClearLog();
    XmlDocument document;
    XmlNode root;
    XmlNode child;
    ASSERT_TRUE(document.AppendChild(u"root"_s, root));
    EXPECT_FALSE(document.AppendChild(u"second"_s, child)); // one root element only
    EXPECT_FALSE(root.AppendNodeByPath(u"value/two words"_s, child));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to append child node: two words"_s));
    EXPECT_FALSE(root.SetText(u"bell \u0007"_s));
}

TEST(XmlDocumentTest, EmptyDocumentHasNoText)
{
    XmlDocument document;
    QString xml = u"unchanged"_s;
    EXPECT_FALSE(document.GetXml(xml, true));
    EXPECT_EQ(xml, u"unchanged"_s);
    XmlNode node;
    EXPECT_FALSE(document.FindChild(u"methodResponse"_s, node));
    EXPECT_FALSE(node.IsValid());
    EXPECT_TRUE(node.GetName().isEmpty());
}

// A reply as servers send it: indented, with names in any case.
const QString kReply = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       "<MethodResponse>\r\n"
                       "  <PARAMS>\r\n"
                       "    <param>\r\n"
                       "      <Value>\r\n"
                       "        <struct>\r\n"
                       "          <member><name>title</name><value><string>  two  words </string></value></member>\r\n"
                       "          <member>\r\n"
                       "            <name>bare</name>\r\n"
                       "            <value>text &amp; &#13;more</value>\r\n"
                       "          </member>\r\n"
                       "          <member><name>commented</name><value><!-- note --><i4>1</i4></value></member>\r\n"
                       "        </struct>\r\n"
                       "      </Value>\r\n"
                       "    </param>\r\n"
                       "  </PARAMS>\r\n"
                       "</MethodResponse>\r\n"_s;

TEST(XmlReplyTest, SpaceBetweenElementsIsNotANodeAndNamesMatchInAnyCase)
{
    XmlDocument document;
    ASSERT_TRUE(document.LoadXml(kReply));
    XmlNode root;
    ASSERT_TRUE(document.FindChild(u"methodResponse"_s, root));
    EXPECT_EQ(root.GetName(), u"MethodResponse"_s);
    XmlNode value;
    ASSERT_TRUE(root.GetNodeByPath(u"params/PARAM/value"_s, value));
    XmlNode structNode;
    ASSERT_TRUE(value.GetFirstChildElement(structNode));
    EXPECT_EQ(structNode.GetName(), u"struct"_s);

    QList<XmlNode> members;
    ASSERT_TRUE(structNode.GetChildNodes(members));
    ASSERT_EQ(members.size(), 3);
    QStringList texts;
    for (const XmlNode& member : members) {
        EXPECT_EQ(member.GetName(), u"member"_s);
        XmlNode memberValue;
        ASSERT_TRUE(member.FindChild(u"value"_s, memberValue));
        QString text;
        ASSERT_TRUE(memberValue.GetText(text));
        texts.append(text);
    }
    EXPECT_EQ(texts, (QStringList { u"  two  words "_s, u"text & \rmore"_s, u"1"_s }));

    // A value holding bare text has a "#text" child and no first child element; neither has one
    // whose first child is a comment.
    XmlNode bare;
    XmlNode child;
    ASSERT_TRUE(members[1].FindChild(u"value"_s, bare));
    EXPECT_FALSE(bare.GetFirstChildElement(child));
    ASSERT_TRUE(bare.FindChild(u"#text"_s, child));
    EXPECT_EQ(child.GetName(), u"#text"_s);
    XmlNode commented;
    ASSERT_TRUE(members[2].FindChild(u"value"_s, commented));
    EXPECT_FALSE(commented.GetFirstChildElement(child));

    // Written again, the reply has no declaration.
    QString xml;
    ASSERT_TRUE(document.GetXml(xml, false));
    EXPECT_TRUE(xml.startsWith(u"<MethodResponse><PARAMS><param><Value><struct><member>"_s)) << qPrintable(xml);
}

// Space between elements is layout, but the whole text of an element without child elements is
// its value, blanks and all.
TEST(XmlReplyTest, KeepsTheTextOfElementsWithoutChildElements)
{
    struct Case
    {
        QString xml; // inside a root element <r>
        QString path;
        QString text;
        QStringList children;
    };
    const QString nested = u"<struct>\r\n <member>\r\n  <name> </name>\r\n  <value>\r\n   <struct>\r\n"
                           "    <member><name>in</name><value><string>\t \t</string></value></member>\r\n"
                           "   </struct>\r\n  </value>\r\n </member>\r\n</struct>"_s;
    const Case cases[] = {
        { u"<value><string>   </string></value>"_s, u"value/string"_s, u"   "_s, { u"#text"_s } },
        { u"<member><name>\t</name></member>"_s, u"member/name"_s, u"\t"_s, { u"#text"_s } },
        // Line ends in the text become LF, as XML reads them; only a reference keeps a CR.
        { u"<string>a\r\nb\rc&#13;&#10;d\r\n</string>"_s, u"string"_s, u"a\nb\nc\r\nd\n"_s, { u"#text"_s } },
        { u"<value>\r\n\t <string>x</string> \n</value>"_s, u"value"_s, u"x"_s, { u"string"_s } },
        { nested, u"struct/member"_s, u" in\t \t"_s, { u"name"_s, u"value"_s } },
        { nested, u"struct/member/name"_s, u" "_s, { u"#text"_s } },
        { nested, u"struct/member/value/struct/member/value/string"_s, u"\t \t"_s, { u"#text"_s } },
        // Space before a comment goes once an element follows it, and stays when none does.
        { u"<value> <!-- note --> <i4>1</i4></value>"_s, u"value"_s, u"1"_s, { u"#comment"_s, u"i4"_s } },
        { u"<value> <!-- note --> </value>"_s, u"value"_s, u"  "_s, { u"#text"_s, u"#comment"_s, u"#text"_s } },
        // Only XML's own white space is layout; a no-break space is text.
        { u"<a><b/>\u00a0</a>"_s, u"a"_s, u"\u00a0"_s, { u"b"_s, u"#text"_s } },
        { u"<a> x <b/> </a>"_s, u"a"_s, u" x "_s, { u"#text"_s, u"b"_s } },
    };
    for (const Case& item : cases) {
        XmlDocument document;
        ASSERT_TRUE(document.LoadXml(u"<r>"_s + item.xml + u"</r>"_s)) << qPrintable(item.xml);
        XmlNode root;
        XmlNode node;
        ASSERT_TRUE(document.FindChild(u"r"_s, root));
        ASSERT_TRUE(root.GetNodeByPath(item.path, node)) << qPrintable(item.path);
        QString text;
        ASSERT_TRUE(node.GetText(text));
        EXPECT_EQ(text, item.text) << qPrintable(item.path);
        QList<XmlNode> children;
        ASSERT_TRUE(node.GetChildNodes(children));
        QStringList names;
        for (const XmlNode& child : children)
            names.append(child.GetName());
        EXPECT_EQ(names, item.children) << qPrintable(item.path);
    }
}

QByteArray RunPython(const QString& script, const QByteArray& input = {})
{
    QProcess python;
    python.start(QStringLiteral(NUO_PYTHON), { u"-c"_s, script });
    python.write(input);
    python.closeWriteChannel();
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return "python failed: " + python.readAllStandardError();
    return python.readAllStandardOutput();
}

// Python writes the reply, we read it, write it out pretty and Python reads that back.
TEST(XmlReplyTest, StringsOfBlanksSurviveARoundTripThroughPython)
{
    const QString values = uR"({"blanks": "   ", "tab": "\t", "padded": " a ", "marks": "&<>'\""})"_s;
    const QByteArray reply = RunPython(
        u"import sys, xmlrpc.client\n"
        "sys.stdout.buffer.write(xmlrpc.client.dumps((%1,), methodresponse=True).encode('utf-8'))"_s.arg(values));

    XmlDocument document;
    ASSERT_TRUE(document.LoadXml(QString::fromUtf8(reply))) << reply.toStdString();
    XmlNode root;
    XmlNode structNode;
    ASSERT_TRUE(document.FindChild(u"methodResponse"_s, root));
    ASSERT_TRUE(root.GetNodeByPath(u"params/param/value/struct"_s, structNode));
    QList<XmlNode> members;
    ASSERT_TRUE(structNode.GetChildNodes(members));
    QMap<QString, QString> read;
    for (const XmlNode& member : members) {
        XmlNode name;
        XmlNode value;
        QString key;
        QString text;
        ASSERT_TRUE(member.FindChild(u"name"_s, name));
        ASSERT_TRUE(name.GetText(key));
        ASSERT_TRUE(member.GetNodeByPath(u"value/string"_s, value));
        ASSERT_TRUE(value.GetText(text));
        read.insert(key, text);
    }
    const QMap<QString, QString> expected { { u"blanks"_s, u"   "_s }, { u"tab"_s, u"\t"_s }, { u"padded"_s, u" a "_s },
        { u"marks"_s, u"&<>'\""_s } };
    EXPECT_EQ(read, expected);

    QString xml;
    ASSERT_TRUE(document.GetXml(xml, true));
    const QByteArray same = RunPython(u"import sys, xmlrpc.client\n"
                                      "params, _ = xmlrpc.client.loads(sys.stdin.buffer.read())\n"
                                      "print(params == (%1,))"_s.arg(values),
        xml.toUtf8());
    EXPECT_EQ(same.trimmed(), "True") << xml.toStdString();
}

TEST(XmlReplyTest, RefusesDocumentTypesAndWhatIsNotWellFormed)
{
    GetTestEnvironment().ClearLog();
    const QString refused[] = {
        u"<!DOCTYPE r [<!ENTITY e \"expanded\">]><r>&e;</r>"_s,
        u"<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>"_s,
        u"<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><r>&b;</r>"_s,
        u"<r>&undeclared;</r>"_s,
        u"<r><a></r>"_s,
        u"<a/><b/>"_s,
        u"   "_s,
        QString(),
    };
    for (const QString& text : refused) {
        XmlDocument document;
        XmlNode root;
        ASSERT_TRUE(document.AppendChild(u"old"_s, root));
        EXPECT_FALSE(document.LoadXml(text)) << qPrintable(text);
        // Nothing of the text, and nothing of what was there before, is left.
        EXPECT_FALSE(document.FindChild(u"r"_s, root));
        EXPECT_FALSE(document.FindChild(u"old"_s, root));
    }
    EXPECT_TRUE(GetTestEnvironment().LogLines().isEmpty());
}

TEST(XmlReplyTest, RefusesElementsNestedTooDeeply)
{
    // The deepest fits in the length limit; the DOM would free it recursively and overflow the stack.
    for (const int depth : { 1024, 1025, 149796 }) {
        XmlDocument document;
        EXPECT_EQ(document.LoadXml(u"<a>"_s.repeated(depth) + u"</a>"_s.repeated(depth)), depth == 1024) << depth;
    }
}

TEST(XmlReplyTest, TakesTextsUpToOneMebiCharacter)
{
    const QString wrapper = u"<r></r>"_s;
    for (const qsizetype length : { 1048576, 1048577 }) {
        const QString data(length - wrapper.size(), u'\u00e9');
        XmlDocument document;
        const bool loaded = document.LoadXml(u"<r>"_s + data + u"</r>"_s);
        EXPECT_EQ(loaded, length == 1048576) << length;
        XmlNode root;
        QString text;
        if (loaded) {
            ASSERT_TRUE(document.FindChild(u"r"_s, root));
            ASSERT_TRUE(root.GetText(text));
            EXPECT_EQ(text, data);
        }
    }
}

} // namespace
