#include "common/XmlDocument.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"

#include <QDomImplementation>
#include <QList>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Replies are refused above this length.
constexpr qsizetype kMaxXmlLength = 1048576;
// Longer texts (requests that carry data) are sent as they are, without line breaks.
constexpr qsizetype kMaxPrettyLength = 10240;
// The DOM frees, copies and writes nodes recursively, so a reply nested a few hundred thousand
// elements deep (it fits in the length limit) would overflow the stack. No reply comes near this.
constexpr qsizetype kMaxDepth = 1024;

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool FindChildNode(const QDomNode& parent, const QString& name, QDomNode& found)
{
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (SameName(child.nodeName(), name)) {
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
    static const bool policySet = [] {
        QDomImplementation::setInvalidDataPolicy(QDomImplementation::ReturnNullNode);
        return true;
    }();
    Q_UNUSED(policySet);
    return document;
}

QDomElement CreateElement(QDomDocument document, const QString& name)
{
    return RefuseInvalidData(document).createElement(name);
}

// A text node for text XML is known to hold (what the reader accepted). createTextNode would
// check and copy it once more, character by character; this shares it.
QDomText TrustedTextNode(QDomDocument& document, const QString& text)
{
    QDomText node = document.createTextNode(QString());
    node.setData(text);
    return node;
}

QStringList PathSteps(const QString& path)
{
    QStringList steps;
    for (const QString& step : path.split(u'/')) {
        if (!step.trimmed().isEmpty())
            steps.append(step.trimmed());
    }
    return steps;
}

// White space as XML defines it; other spaces (no-break space and the like) are data.
bool IsXmlSpace(QStringView text)
{
    return std::all_of(
        text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
}

// An element being read. Its white-space-only texts stay only while it turns out to hold no child
// element: then they are its value (a title of blanks), otherwise layout between elements.
struct OpenElement
{
    QDomNode node;
    bool hasChildElement = false;
    QList<QDomNode> spaces;
};

// Builds the document from the reader's tokens. A document type declaration is refused where it
// appears, before the root element, so no declared entity is ever expanded and no outside file is
// reached; an entity reference the reader cannot resolve is refused too.
class ReplyBuilder final
{
public:
    explicit ReplyBuilder(QDomDocument& document)
        : document_(document)
    { }

    bool Build(const QString& text)
    {
        QXmlStreamReader reader(text);
        reader.setNamespaceProcessing(false);
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                if (!StartElement(reader))
                    return false;
                break;
            case QXmlStreamReader::EndElement:
                AppendPendingText();
                open_.removeLast();
                break;
            case QXmlStreamReader::Characters:
                if (reader.isCDATA()) {
                    AppendPendingText();
                    Append(document_.createCDATASection(reader.text().toString()));
                } else if (!open_.isEmpty()) {
                    // Outside the root only white space can stand, and the DOM holds no text there.
                    pendingText_ += reader.text();
                }
                break;
            case QXmlStreamReader::Comment:
                AppendPendingText();
                Append(document_.createComment(reader.text().toString()));
                break;
            case QXmlStreamReader::ProcessingInstruction:
                AppendPendingText();
                Append(document_.createProcessingInstruction(
                    reader.processingInstructionTarget().toString(), reader.processingInstructionData().toString()));
                break;
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
            case QXmlStreamReader::Invalid:
                return false;
            default:
                break;
            }
        }
        return !reader.hasError();
    }

private:
    bool StartElement(const QXmlStreamReader& reader)
    {
        if (open_.size() == kMaxDepth)
            return false;
        AppendPendingText();
        if (!open_.isEmpty()) {
            OpenElement& parent = open_.last();
            for (QDomNode& space : parent.spaces)
                parent.node.removeChild(space);
            parent.spaces.clear();
            parent.hasChildElement = true;
        }
        QDomElement element = document_.createElement(reader.qualifiedName().toString());
        // A const copy: iterating the reader's list directly would detach it for every element.
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute& attribute : attributes)
            element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
        Append(element);
        open_.append(OpenElement { element, false, {} });
        return true;
    }

    // Consecutive character data (text, references) becomes one text node.
    void AppendPendingText()
    {
        if (pendingText_.isEmpty())
            return;
        OpenElement& parent = open_.last();
        const bool space = IsXmlSpace(pendingText_);
        if (!space || !parent.hasChildElement) {
            // The reader has refused every character XML cannot hold.
            const QDomText node = TrustedTextNode(document_, pendingText_);
            parent.node.appendChild(node);
            if (space)
                parent.spaces.append(node);
        }
        pendingText_.clear();
    }

    void Append(const QDomNode& node)
    {
        if (open_.isEmpty())
            document_.appendChild(node);
        else
            open_.last().node.appendChild(node);
    }

    QDomDocument& document_;
    QList<OpenElement> open_;
    QString pendingText_;
};

// Element-only content is where line breaks and TABs may go without becoming data; an element
// that holds any text keeps its content exactly as it is.
bool IsElementOnly(const QDomNode& node)
{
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
        element.cloneNode(false).save(stream_, -1);
        stream_.flush();
        text_.chop(2); // "/>"
        text_ += u'>';
    }

    QString text_;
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
    if (!FindChild(name, child) && !AppendChild(name, child))
        return false;
    return child.SetText(text);
}

bool XmlNode::GetNodeByPath(const QString& path, XmlNode& node) const
{
    const QStringList steps = PathSteps(path);
    if (steps.isEmpty())
        return false;
    XmlNode current = *this;
    for (const QString& step : steps) {
        if (!current.FindChild(step, current))
            return false;
    }
    node = current;
    return true;
}

bool XmlNode::AppendNodeByPath(const QString& path, XmlNode& node)
{
    const QStringList steps = PathSteps(path);
    if (steps.isEmpty())
        return false;
    XmlNode current = *this;
    for (const QString& step : steps) {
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

bool XmlDocument::LoadXml(const QString& text)
{
    Reset();
    if (text.size() > kMaxXmlLength)
        return false;
    if (!ReplyBuilder(document_).Build(text)) {
        Reset();
        return false;
    }
    return true;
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
    // A loaded text's XML declaration never became a node.
    XmlTextWriter writer;
    for (QDomNode node = document_.firstChild(); !node.isNull(); node = node.nextSibling())
        writer.Write(node, 0);
    if (writer.Text().isEmpty())
        return false;
    xml = pretty && writer.Text().size() <= kMaxPrettyLength ? writer.Indented() : writer.Text();
    return true;
}
