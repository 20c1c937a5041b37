/*
 * Builds request documents on Qt's DOM and writes them out as text. XmlNode pairs a node with its
 * document, so copies share both, and it finds children through FindChildNode and FollowXmlPath,
 * which compare names without regard to case. Every element and text node made here goes through
 * RefuseInvalidData first, so a name or text XML cannot hold yields a null node and the call
 * fails. GetXml passes the top-level nodes once through XmlTextWriter, which records where line
 * breaks belong, so the compact and the pretty form come from the same text.
 */
#include "common/XmlDocument.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "common/XmlNames.h"

#include <QDomImplementation>
#include <QList>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

bool FindChildNode(const QDomNode& parent, const QString& name, QDomNode& found)
{
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (SameXmlName(child.nodeName(), name)) {
            found = child;
            return true;
        }
    }
    return false;
}

// Names and texts that XML cannot hold are refused where they are created, instead of turning
// into a request the server cannot parse.
QDomDocument& RefuseInvalidData(QDomDocument& document)
{
    // The policy is a static setting of QDomImplementation for the whole process; the static
    // initializer sets it once, on the first creation, before any create call here tests for a
    // null result.
    static const bool policySet = [] {
        QDomImplementation::setInvalidDataPolicy(QDomImplementation::ReturnNullNode);
        return true;
    }();
    Q_UNUSED(policySet);
    return document;
}

// The parameter is a copy so that RefuseInvalidData can take a non-const reference; a copied
// QDomDocument is a handle to the same document, so the element still belongs to it.
QDomElement CreateElement(QDomDocument document, const QString& name)
{
    return RefuseInvalidData(document).createElement(name);
}

// Element-only content is where line breaks and TABs may go without becoming data; an element
// that holds any text keeps its content exactly as it is.
bool IsElementOnly(const QDomNode& node)
{
    // An element with no children returns false, so the DOM writes it whole (e.g. "<b/>");
    // "<a><b/>x</a>" also returns false because it holds a text node.
    if (!node.isElement() || !node.hasChildNodes())
        return false;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText())
            return false;
    }
    return true;
}

bool HasChildElement(const QDomNode& node)
{
    return node.isElement() && !node.firstChildElement().isNull();
}

// Writes the nodes as the DOM writes them without indentation, noting where the pretty form
// breaks the line (before each child of element-only content and before its end tag), so that
// either form comes from one pass over the tree.
class XmlTextWriter final
{
public:
    void Write(const QDomNode& node, int depth)
    {
        const bool elementOnly = IsElementOnly(node);
        // Text, childless elements and elements holding only text are written by the DOM with
        // indent -1, which adds no line breaks. An element that mixes text with child elements
        // falls through, so its children are still visited, but no break is recorded anywhere
        // inside it.
        if (!elementOnly && !HasChildElement(node)) {
            node.save(stream_, -1);
            return;
        }
        WriteStartTag(node.toElement());
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (elementOnly)
                BreakLine(depth + 1);
            Write(child, depth + 1);
        }
        if (elementOnly)
            BreakLine(depth);
        // The children were written one by one, so the end tag is written here rather than by the
        // DOM.
        stream_ << u"</"_s << node.nodeName() << u">"_s;
    }

    const QString& Text()
    {
        stream_.flush();
        return text_;
    }

    QString Indented()
    {
        stream_.flush();
        QString indented;
        qsizetype done = 0;
        // Breaks are recorded in writing order, so positions never decrease. For "<a><b/></a>" the
        // breaks are (3, depth 1) and (7, depth 0), which gives "<a>", newline, TAB, "<b/>",
        // newline, "</a>".
        for (const LineBreak& lineBreak : std::as_const(breaks_)) {
            indented += QStringView(text_).sliced(done, lineBreak.position - done);
            indented += u'\n';
            indented += QString(lineBreak.depth, u'\t');
            done = lineBreak.position;
        }
        indented += QStringView(text_).sliced(done);
        return indented;
    }

private:
    struct LineBreak
    {
        qsizetype position;
        int depth;
    };

    void BreakLine(int depth)
    {
        // The stream buffers its output, so it is flushed first; otherwise text_.size() would fall
        // behind what has been written and the break would land too early.
        stream_.flush();
        breaks_.append({ text_.size(), depth });
    }

    // The DOM writes the attributes of an element without children as it writes them anywhere.
    void WriteStartTag(const QDomElement& element)
    {
        if (!element.hasAttributes()) {
            stream_ << u"<"_s << element.nodeName() << u">"_s;
            return;
        }
        // A childless clone is saved in its self-closing form, which ends in "/>"; those two
        // characters are replaced by ">" so the attributes come out exactly as the DOM writes
        // them.
        element.cloneNode(false).save(stream_, -1);
        stream_.flush();
        text_.chop(2); // "/>"
        text_ += u'>';
    }

    QString text_;
    // text_ is declared before stream_, so the string exists by the time the stream is built on
    // it.
    QTextStream stream_ { &text_ };
    QList<LineBreak> breaks_;
};

} // namespace

XmlNode::XmlNode(const QDomDocument& document, const QDomNode& node)
    : document_(document)
    , node_(node)
{ }

void XmlNode::Clear()
{
    document_ = QDomDocument();
    node_ = QDomNode();
}

QString XmlNode::GetName() const
{
    return IsValid() ? node_.nodeName() : QString();
}

bool XmlNode::GetText(QString& text) const
{
    if (!IsValid())
        return false;
    // Most elements hold one text node, often a large one (base64 data): its value is shared
    // rather than copied.
    const QDomNode child = node_.firstChild();
    if (node_.isElement() && child.isText() && child.nextSibling().isNull())
        text = child.nodeValue();
    else
        text = node_.isElement() ? node_.toElement().text() : node_.nodeValue();
    return true;
}

bool XmlNode::SetText(const QString& text)
{
    if (!IsValid())
        return false;
    if (node_.isText()) {
        node_.setNodeValue(text);
        return true;
    }
    if (!node_.isElement())
        return false;
    QDomText textNode;
    // The new text node is made before the old children are removed, so a text XML refuses returns
    // false and leaves the element as it was. An empty text removes the children and adds no text
    // node.
    if (!text.isEmpty()) {
        textNode = RefuseInvalidData(document_).createTextNode(text);
        if (textNode.isNull())
            return false;
    }
    while (node_.hasChildNodes())
        node_.removeChild(node_.firstChild());
    if (!textNode.isNull())
        node_.appendChild(textNode);
    return true;
}

bool XmlNode::FindChild(const QString& name, XmlNode& child) const
{
    QDomNode found;
    if (!IsValid() || !FindChildNode(node_, name, found))
        return false;
    child = XmlNode(document_, found);
    return true;
}

bool XmlNode::GetChildNodes(QList<XmlNode>& children) const
{
    if (!IsValid())
        return false;
    for (QDomNode child = node_.firstChild(); !child.isNull(); child = child.nextSibling())
        children.append(XmlNode(document_, child));
    return true;
}

bool XmlNode::GetFirstChildElement(XmlNode& child) const
{
    // Only the first child is examined, so a leading text node (white space, say) makes this fail
    // even when an element follows it.
    if (!IsValid() || !node_.firstChild().isElement())
        return false;
    child = XmlNode(document_, node_.firstChild());
    return true;
}

bool XmlNode::AppendChild(const QString& name, XmlNode& child)
{
    if (!IsValid())
        return false;
    const QDomElement element = CreateElement(document_, name);
    if (element.isNull() || node_.appendChild(element).isNull())
        return false;
    child = XmlNode(document_, element);
    return true;
}

bool XmlNode::SetChildText(const QString& name, const QString& text)
{
    XmlNode child;
    // FindChild matches a child of any kind, so SetText may land on a text node found by the name
    // "#text".
    if (!FindChild(name, child) && !AppendChild(name, child))
        return false;
    return child.SetText(text);
}

bool XmlNode::GetNodeByPath(const QString& path, XmlNode& node) const
{
    return FollowXmlPath(*this, path, node);
}

bool XmlNode::AppendNodeByPath(const QString& path, XmlNode& node)
{
    const QStringList steps = XmlPathSteps(path);
    if (steps.isEmpty())
        return false;
    XmlNode current = *this;
    for (const QString& step : steps) {
        // current serves as both the parent and the result; AppendChild reads its node before
        // assigning the new child. Elements appended for earlier steps stay in the document when a
        // later step fails.
        if (!current.AppendChild(step, current)) {
            GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to append child node: %1"_s, step));
            return false;
        }
    }
    node = current;
    return true;
}

void XmlDocument::Reset()
{
    document_ = QDomDocument(QDomDocumentType());
}

bool XmlDocument::FindChild(const QString& name, XmlNode& node) const
{
    QDomNode found;
    if (!FindChildNode(document_, name, found))
        return false;
    node = XmlNode(document_, found);
    return true;
}

bool XmlDocument::AppendChild(const QString& name, XmlNode& node)
{
    // A document has one root element.
    if (!document_.documentElement().isNull())
        return false;
    const QDomElement element = CreateElement(document_, name);
    if (element.isNull() || document_.appendChild(element).isNull())
        return false;
    node = XmlNode(document_, element);
    return true;
}

bool XmlDocument::GetXml(QString& xml, bool pretty) const
{
    XmlTextWriter writer;
    // Each top-level node starts at depth 0, and no break is recorded between top-level nodes.
    for (QDomNode node = document_.firstChild(); !node.isNull(); node = node.nextSibling())
        writer.Write(node, 0);
    if (writer.Text().isEmpty())
        return false;
    // Above the limit the compact text is returned even when pretty is requested; a
    // 20000-character request, for example, comes out on one line.
    xml = pretty && writer.Text().size() <= kMaxPrettyXmlLength ? writer.Indented() : writer.Text();
    return true;
}
