/*
 * Tests XmlTree, the reader for incoming XML-RPC replies. LoadXml parses a whole text, and
 * XmlTreeNode lookups by child name or slash path match names in any case while reporting them as
 * written. White space between elements is dropped as layout, but an element's text, gathered from
 * its descendants, keeps its blanks. A reply made by Python's xmlrpc.client is read and echoed
 * back through XmlDocument, so both sides must agree. The last tests pin what LoadXml refuses and
 * that a refused load leaves nothing behind.
 */
#include "common/XmlDocument.h"
#include "common/XmlTree.h"
#include "common/testing/PythonReferee.h"
#include "common/testing/TestEnvironment.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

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

// FindChild matches "methodResponse" to "MethodResponse", but GetName returns the name as the
// reply spells it.
TEST(XmlReplyTest, SpaceBetweenElementsIsNotANodeAndNamesMatchInAnyCase)
{
    XmlTree document;
    ASSERT_TRUE(document.LoadXml(kReply));
    XmlTreeNode root;
    ASSERT_TRUE(document.FindChild(u"methodResponse"_s, root));
    EXPECT_EQ(root.GetName(), u"MethodResponse"_s);
    XmlTreeNode value;
    ASSERT_TRUE(root.GetNodeByPath(u"params/PARAM/value"_s, value));
    XmlTreeNode structNode;
    ASSERT_TRUE(value.GetFirstChildElement(structNode));
    EXPECT_EQ(structNode.GetName(), u"struct"_s);

    QList<XmlTreeNode> members;
    // Only the three member elements come back; the indentation between them is no node.
    ASSERT_TRUE(structNode.GetChildNodes(members));
    ASSERT_EQ(members.size(), 3);
    QStringList texts;
    for (const XmlTreeNode& member : members) {
        EXPECT_EQ(member.GetName(), u"member"_s);
        XmlTreeNode memberValue;
        ASSERT_TRUE(member.FindChild(u"value"_s, memberValue));
        QString text;
        ASSERT_TRUE(memberValue.GetText(text));
        texts.append(text);
    }
    // The first text keeps its blanks, and "&amp;" and "&#13;" become "&" and a CR. The third is
    // the text of the i4 element inside value, to which the comment adds nothing.
    EXPECT_EQ(texts, (QStringList { u"  two  words "_s, u"text & \rmore"_s, u"1"_s }));

    // A value holding bare text has a "#text" child and no first child element; neither has one
    // whose first child is a comment.
    XmlTreeNode bare;
    XmlTreeNode child;
    ASSERT_TRUE(members[1].FindChild(u"value"_s, bare));
    EXPECT_FALSE(bare.GetFirstChildElement(child));
    ASSERT_TRUE(bare.FindChild(u"#text"_s, child));
    EXPECT_EQ(child.GetName(), u"#text"_s);
    XmlTreeNode commented;
    ASSERT_TRUE(members[2].FindChild(u"value"_s, commented));
    // Fails when the first child node is a comment, even though an i4 element follows it.
    EXPECT_FALSE(commented.GetFirstChildElement(child));
}

// Space between elements is layout, but the whole text of an element without child elements is
// its value, blanks and all.
TEST(XmlReplyTest, KeepsTheTextOfElementsWithoutChildElements)
{
    // path starts below the root <r>; text is what GetText must give, and children the names
    // GetChildNodes must give, in order.
    struct Case
    {
        QString xml; // inside a root element <r>
        QString path;
        QString text;
        QStringList children;
    };
    // The outer member's text is the name's " " plus "in" plus the string's "\t \t", giving " in\t
    // \t": the texts of its descendants joined, with the indentation between elements left out.
    const QString nested = u"<struct>\r\n <member>\r\n  <name> </name>\r\n  <value>\r\n   <struct>\r\n"
                           "    <member><name>in</name><value><string>\t \t</string></value></member>\r\n"
                           "   </struct>\r\n  </value>\r\n </member>\r\n</struct>"_s;
    // Blanks around a comment go when an element follows, leaving only "1". When none follows,
    // they stay as two text nodes around it. A no-break space is not XML white space, so it stays
    // as a text node beside b.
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
        XmlTree document;
        // Each fragment is wrapped in <r> so it has a single root.
        ASSERT_TRUE(document.LoadXml(u"<r>"_s + item.xml + u"</r>"_s)) << qPrintable(item.xml);
        XmlTreeNode root;
        XmlTreeNode node;
        ASSERT_TRUE(document.FindChild(u"r"_s, root));
        ASSERT_TRUE(root.GetNodeByPath(item.path, node)) << qPrintable(item.path);
        QString text;
        ASSERT_TRUE(node.GetText(text));
        EXPECT_EQ(text, item.text) << qPrintable(item.path);
        QList<XmlTreeNode> children;
        ASSERT_TRUE(node.GetChildNodes(children));
        QStringList names;
        for (const XmlTreeNode& child : children)
            names.append(child.GetName());
        EXPECT_EQ(names, item.children) << qPrintable(item.path);
    }
}

// Python writes the reply, we read it, send the texts back pretty printed and Python reads them.
TEST(XmlReplyTest, StringsOfBlanksSurviveARoundTripThroughPython)
{
    // A Python dict literal put into both scripts, so the second compares what comes back with
    // exactly what the first sent.
    const QString values = uR"({"blanks": "   ", "tab": "\t", "padded": " a ", "marks": "&<>'\""})"_s;
    // Python's dumps writes the reply, and its standard output is what gets parsed.
    const QByteArray reply = RunPython(
        u"import sys, xmlrpc.client\n"
        "sys.stdout.buffer.write(xmlrpc.client.dumps((%1,), methodresponse=True).encode('utf-8'))"_s.arg(values));

    XmlTree document;
    ASSERT_TRUE(document.LoadXml(QString::fromUtf8(reply))) << reply.toStdString();
    XmlTreeNode root;
    XmlTreeNode structNode;
    ASSERT_TRUE(document.FindChild(u"methodResponse"_s, root));
    ASSERT_TRUE(root.GetNodeByPath(u"params/param/value/struct"_s, structNode));
    QList<XmlTreeNode> members;
    ASSERT_TRUE(structNode.GetChildNodes(members));
    QMap<QString, QString> read;
    for (const XmlTreeNode& member : members) {
        XmlTreeNode name;
        XmlTreeNode value;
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

    XmlDocument echo;
    XmlNode echoRoot;
    XmlNode echoStruct;
    ASSERT_TRUE(echo.AppendChild(u"methodResponse"_s, echoRoot));
    ASSERT_TRUE(echoRoot.AppendNodeByPath(u"params/param/value/struct"_s, echoStruct));
    // QMap walks its keys in sorted order; Python's dict comparison does not depend on member
    // order.
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        XmlNode member;
        XmlNode value;
        ASSERT_TRUE(echoStruct.AppendChild(u"member"_s, member));
        ASSERT_TRUE(member.SetChildText(u"name"_s, it.key()));
        ASSERT_TRUE(member.AppendNodeByPath(u"value/string"_s, value));
        ASSERT_TRUE(value.SetText(it.value()));
    }
    QString xml;
    // Pretty printing adds indentation between elements; the check is that none of it enters the
    // string values.
    ASSERT_TRUE(echo.GetXml(xml, true));
    // The second argument goes to the script on standard input; the script prints True when the
    // parsed params equal the original tuple.
    const QByteArray same = RunPython(u"import sys, xmlrpc.client\n"
                                      "params, _ = xmlrpc.client.loads(sys.stdin.buffer.read())\n"
                                      "print(params == (%1,))"_s.arg(values),
        xml.toUtf8());
    // trimmed drops the line end that print adds.
    EXPECT_EQ(same.trimmed(), "True") << xml.toStdString();
}

TEST(XmlReplyTest, RefusesDocumentTypesAndWhatIsNotWellFormed)
{
    GetTestEnvironment().ClearLog();
    // Refused in turn: an internal entity, an external identifier, nested entity expansion, an
    // undeclared entity, mismatched tags, two roots, a blank text and the null string.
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
        XmlTree document;
        XmlTreeNode root;
        // The tree first holds a valid document, so a refused load must also remove what was
        // there.
        ASSERT_TRUE(document.LoadXml(u"<old/>"_s));
        EXPECT_FALSE(document.LoadXml(text)) << qPrintable(text);
        // Nothing of the text, and nothing of what was there before, is left.
        EXPECT_FALSE(document.FindChild(u"r"_s, root));
        EXPECT_FALSE(document.FindChild(u"old"_s, root));
    }
    // Refusals write nothing to the log.
    EXPECT_TRUE(GetTestEnvironment().LogLines().isEmpty());
}

TEST(XmlReplyTest, RefusesElementsNestedTooDeeply)
{
    // The deepest fits in the length limit; reading it recursively would overflow the stack.
    for (const int depth : { 1024, 1025, 149796 }) {
        XmlTree document;
        // 1024 levels load and 1025 do not. Each level adds "<a></a>", 7 characters, so 149796
        // levels make 1048572 characters, under the 1048576 the next test accepts; only the depth
        // limit can refuse them.
        EXPECT_EQ(document.LoadXml(u"<a>"_s.repeated(depth) + u"</a>"_s.repeated(depth)), depth == 1024) << depth;
    }
}

// The limit counts the whole text: the 7 characters of "<r></r>" plus the data. 1048576 loads, and
// one more é is refused; each é is a single UTF-16 unit, so length is also the QString size.
TEST(XmlReplyTest, TakesTextsUpToOneMebiCharacter)
{
    const QString wrapper = u"<r></r>"_s;
    for (const qsizetype length : { 1048576, 1048577 }) {
        const QString data(length - wrapper.size(), u'\u00e9');
        XmlTree document;
        const bool loaded = document.LoadXml(u"<r>"_s + data + u"</r>"_s);
        EXPECT_EQ(loaded, length == 1048576) << length;
        XmlTreeNode root;
        QString text;
        if (loaded) {
            ASSERT_TRUE(document.FindChild(u"r"_s, root));
            // A loaded text comes back whole, with every character in place.
            ASSERT_TRUE(root.GetText(text));
            EXPECT_EQ(text, data);
        }
    }
}

} // namespace
