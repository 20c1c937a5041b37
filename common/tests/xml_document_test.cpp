/*
 * Tests XmlDocument and XmlNode, the writer for outgoing XML-RPC requests. Nodes are built by
 * appending children or whole slash paths from the document's root, then filled with text. GetXml
 * renders them compact or pretty printed. Two tests check the output against Python's
 * xmlrpc.client, so text must read back exactly as set. Others pin the path syntax, the
 * case-insensitive lookup, the size at which pretty printing stops, and which names and texts are
 * refused.
 */
#include "common/XmlDocument.h"
#include "common/testing/TestEnvironment.h"

#include <QFile>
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
    // AppendNodeByPath makes every step anew and hands back the last one, so structNode is the
    // struct inside param/value.
    EXPECT_TRUE(params.AppendNodeByPath(u"param/value/struct"_s, structNode));
    EXPECT_TRUE(structNode.AppendChild(u"member"_s, member));
    EXPECT_TRUE(member.SetChildText(u"name"_s, u"title"_s));
    EXPECT_TRUE(member.AppendNodeByPath(u"value/string"_s, value));
    EXPECT_TRUE(value.SetText(title));
    // member and value are reused: each append points them at the newly made node, so the second
    // member gets its own name and value.
    EXPECT_TRUE(structNode.AppendChild(u"member"_s, member));
    EXPECT_TRUE(member.SetChildText(u"name"_s, u"tags"_s));
    // data is left without children; it is written as "<data/>" and Python reads it as an empty
    // list.
    EXPECT_TRUE(member.AppendNodeByPath(u"value/array/data"_s, value));
    return document;
}

// Pretty printing puts each element on its own line with one tab per level, but leaves an
// element's text as set. The blanks stay, and the CR is written as a character reference so a
// reader does not turn CR LF into LF. A ">" in text is written as it is.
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

    // The compact form has nothing between tags.
    ASSERT_TRUE(BuildRequest(title).GetXml(xml, false));
    EXPECT_TRUE(xml.startsWith(u"<methodCall><methodName>document.postData</methodName><params>"_s)) << qPrintable(xml);
}

TEST(XmlRequestTest, PythonReadsTheValueUnchanged)
{
    QString xml;
    // The title mixes CJK, the characters XML must escape, quotes, CR LF, a tab and blanks at both
    // ends.
    const QString title = u"  \u6587\u4ef6 <a> & \"b\" > c\r\nd\t "_s;
    ASSERT_TRUE(BuildRequest(title).GetXml(xml, true));
    // The body goes out with a declaration and CR LF line ends, as the request writer sends it.
    xml = u"<?xml version=\"1.0\"?>\n"_s + xml;
    // Only the layout changes. The title's CR LF was written as "&#xd;" plus LF and now becomes
    // "&#xd;" plus CR LF. The parser reads CR LF as LF and the reference as CR, so CR LF comes
    // back.
    xml.replace(u"\n"_s, u"\r\n"_s);

    QTemporaryDir folder;
    QFile file(folder.filePath(u"request.xml"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml.toUtf8());
    file.close();
    QProcess python;
    // The script prints the method name, the title and repr of tags, joined by "|".
    python.start(QStringLiteral(NUO_PYTHON),
        { u"-c"_s,
            u"import sys, xmlrpc.client\n"
            "params, method = xmlrpc.client.loads(open(sys.argv[1], 'rb').read())\n"
            "sys.stdout.buffer.write((method + '|' + params[0]['title'] + '|' + repr(params[0]['tags'])).encode('utf-8'))"_s,
            file.fileName() });
    // Waits at most 30 seconds; if the script fails, its stderr is printed with the assertion.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()), u"document.postData|"_s + title + u"|[]"_s);
}

// 14 is the length of "<a><b></b></a>", so the compact text is exactly length characters. At
// 10240, pretty printing adds a newline, a tab and a newline: 3 characters. At 10241 it is skipped
// and the compact text is returned.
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

// A path is split at '/', each step is trimmed and empty steps are dropped, so " / a // b /" means
// "a/b". AppendNodeByPath always makes a new chain beside an existing one. GetNodeByPath matches
// names in any case and takes the first match. A path with no steps fails for both.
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

// SetChildText finds an existing child in any case and replaces its text, keeping the name it was
// made with; an empty text gives an empty element.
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
    // Clears the log first so LogContains sees only this test's lines.
    GetTestEnvironment().ClearLog();
    XmlDocument document;
    XmlNode root;
    XmlNode child;
    ASSERT_TRUE(document.AppendChild(u"root"_s, root));
    EXPECT_FALSE(document.AppendChild(u"second"_s, child)); // one root element only
    EXPECT_FALSE(root.AppendNodeByPath(u"value/two words"_s, child));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to append child node: two words"_s));
    // XML text cannot hold control characters such as BEL, so SetText refuses it.
    EXPECT_FALSE(root.SetText(u"bell \u0007"_s));
}

TEST(XmlDocumentTest, EmptyDocumentHasNoText)
{
    XmlDocument document;
    QString xml = u"unchanged"_s;
    // A document with no root gives no text and leaves the output string untouched.
    EXPECT_FALSE(document.GetXml(xml, true));
    EXPECT_EQ(xml, u"unchanged"_s);
    XmlNode node;
    EXPECT_FALSE(document.FindChild(u"methodResponse"_s, node));
    // A failed FindChild leaves the node invalid with an empty name.
    EXPECT_FALSE(node.IsValid());
    EXPECT_TRUE(node.GetName().isEmpty());
}

} // namespace
