#include "common/XmlTree.h"

#include "common/XmlNames.h"

#include <QXmlStreamReader>

#include <algorithm>

using namespace Qt::StringLiterals;

enum class XmlTreeKind : quint8
{
    Document,
    Element,
    Text,
    CDataSection,
    Comment,
    ProcessingInstruction,
};

struct XmlTreeNodeData
{
    XmlTreeKind kind = XmlTreeKind::Document;
    QString name; // an element's name or an instruction's target
    QString value; // the character data of the other kinds
    qsizetype firstChild = -1;
    qsizetype lastChild = -1;
    qsizetype nextSibling = -1;
    bool space = false; // white space only, dropped once an element stands beside it
};
// A reply's node list grows by moving its memory, not node by node.
Q_DECLARE_TYPEINFO(XmlTreeNodeData, Q_RELOCATABLE_TYPE);

// The nodes of one tree in document order of creation; the document itself is the first. Children
// are linked by index, so reading a reply allocates little beyond its names and texts.
struct XmlTreeNodes
{
    using Kind = XmlTreeKind;
    using Node = XmlTreeNodeData;

    QList<Node> nodes { Node {} };

    bool IsText(qsizetype index) const
    {
        return nodes[index].kind == Kind::Text || nodes[index].kind == Kind::CDataSection;
    }

    // The character data of every text below the element, comments and instructions left out.
    void AppendText(qsizetype element, QString& text) const
    {
        for (qsizetype child = nodes[element].firstChild; child >= 0; child = nodes[child].nextSibling) {
            if (IsText(child))
                text += nodes[child].value;
            else if (nodes[child].kind == Kind::Element)
                AppendText(child, text);
        }
    }
};

namespace {

using Kind = XmlTreeNodes::Kind;

// Replies are refused above this length.
constexpr qsizetype kMaxXmlLength = 1048576;
// The tree is read recursively, so nesting is bounded far below what a reply of that length could
// hold. No reply comes near this.
constexpr qsizetype kMaxDepth = 1024;

XmlTreeNodes::Node NewNode(Kind kind, QString name, QString value, bool space = false)
{
    XmlTreeNodes::Node node;
    node.kind = kind;
    node.name = std::move(name);
    node.value = std::move(value);
    node.space = space;
    return node;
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
    qsizetype index;
    bool hasChildElement = false;
};

// Builds the tree from the reader's tokens. A document type declaration is refused where it
// appears, before the root element, so no declared entity is ever expanded and no outside file is
// reached; an entity reference the reader cannot resolve is refused too.
class TreeBuilder final
{
public:
    explicit TreeBuilder(XmlTreeNodes& tree)
        : nodes_(tree.nodes)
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
                    Append(NewNode(Kind::CDataSection, {}, reader.text().toString()));
                } else if (!open_.isEmpty()) {
                    // Outside the root only white space can stand, and the tree holds no text there.
                    pendingText_ += reader.text();
                }
                break;
            case QXmlStreamReader::Comment:
                AppendPendingText();
                Append(NewNode(Kind::Comment, {}, reader.text().toString()));
                break;
            case QXmlStreamReader::ProcessingInstruction:
                AppendPendingText();
                Append(NewNode(Kind::ProcessingInstruction, reader.processingInstructionTarget().toString(),
                    reader.processingInstructionData().toString()));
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
        if (!open_.isEmpty() && !open_.last().hasChildElement) {
            DropSpaces(open_.last().index);
            open_.last().hasChildElement = true;
        }
        open_.append(OpenElement { Append(NewNode(Kind::Element, Name(reader.qualifiedName()), {})) });
        return true;
    }

    // Consecutive character data (text, references) becomes one text node.
    void AppendPendingText()
    {
        if (pendingText_.isEmpty())
            return;
        const bool space = IsXmlSpace(pendingText_);
        if (!space || !open_.last().hasChildElement)
            Append(NewNode(Kind::Text, {}, std::move(pendingText_), space));
        pendingText_.clear();
    }

    qsizetype Append(XmlTreeNodes::Node node)
    {
        const qsizetype parent = open_.isEmpty() ? 0 : open_.last().index;
        const qsizetype index = nodes_.size();
        nodes_.append(std::move(node));
        Link(parent, index);
        return index;
    }

    void Link(qsizetype parent, qsizetype child)
    {
        qsizetype& last = nodes_[parent].lastChild;
        (last < 0 ? nodes_[parent].firstChild : nodes_[last].nextSibling) = child;
        last = child;
        nodes_[child].nextSibling = -1;
    }

    // The element's first child element makes its white space so far layout.
    void DropSpaces(qsizetype parent)
    {
        qsizetype child = nodes_[parent].firstChild;
        nodes_[parent].firstChild = -1;
        nodes_[parent].lastChild = -1;
        while (child >= 0) {
            const qsizetype next = nodes_[child].nextSibling;
            if (!nodes_[child].space)
                Link(parent, child);
            child = next;
        }
    }

    // A reply repeats a handful of element names many times; each is held once.
    QString Name(QStringView name)
    {
        const auto known = std::find(names_.cbegin(), names_.cend(), name);
        if (known != names_.cend())
            return *known;
        names_.append(name.toString());
        return names_.last();
    }

    QList<XmlTreeNodes::Node>& nodes_;
    QList<OpenElement> open_;
    QString pendingText_;
    QList<QString> names_;
};

} // namespace

XmlTreeNode::XmlTreeNode(const QSharedPointer<const XmlTreeNodes>& nodes, qsizetype index)
    : nodes_(nodes)
    , index_(index)
{ }

void XmlTreeNode::Clear()
{
    nodes_.reset();
    index_ = -1;
}

QString XmlTreeNode::GetName() const
{
    if (!IsValid())
        return {};
    const XmlTreeNodes::Node& node = nodes_->nodes[index_];
    switch (node.kind) {
    case Kind::Document:
        return u"#document"_s;
    case Kind::Element:
    case Kind::ProcessingInstruction:
        return node.name;
    case Kind::Text:
        return u"#text"_s;
    case Kind::CDataSection:
        return u"#cdata-section"_s;
    case Kind::Comment:
        return u"#comment"_s;
    }
    return {};
}

bool XmlTreeNode::GetText(QString& text) const
{
    if (!IsValid())
        return false;
    const XmlTreeNodes::Node& node = nodes_->nodes[index_];
    if (node.kind != Kind::Element) {
        text = node.value;
        return true;
    }
    // Most elements hold one text node, often a large one (base64 data): its value is shared
    // rather than copied.
    const qsizetype child = node.firstChild;
    if (child >= 0 && nodes_->IsText(child) && nodes_->nodes[child].nextSibling < 0) {
        text = nodes_->nodes[child].value;
        return true;
    }
    text.clear();
    nodes_->AppendText(index_, text);
    return true;
}

bool XmlTreeNode::FindChild(const QString& name, XmlTreeNode& child) const
{
    if (!IsValid())
        return false;
    for (qsizetype index = nodes_->nodes[index_].firstChild; index >= 0; index = nodes_->nodes[index].nextSibling) {
        const XmlTreeNode candidate(nodes_, index);
        if (SameXmlName(candidate.GetName(), name)) {
            child = candidate;
            return true;
        }
    }
    return false;
}

bool XmlTreeNode::GetChildNodes(QList<XmlTreeNode>& children) const
{
    if (!IsValid())
        return false;
    for (qsizetype index = nodes_->nodes[index_].firstChild; index >= 0; index = nodes_->nodes[index].nextSibling)
        children.append(XmlTreeNode(nodes_, index));
    return true;
}

bool XmlTreeNode::GetFirstChildElement(XmlTreeNode& child) const
{
    if (!IsValid())
        return false;
    const qsizetype first = nodes_->nodes[index_].firstChild;
    if (first < 0 || nodes_->nodes[first].kind != Kind::Element)
        return false;
    child = XmlTreeNode(nodes_, first);
    return true;
}

bool XmlTreeNode::GetNodeByPath(const QString& path, XmlTreeNode& node) const
{
    return FollowXmlPath(*this, path, node);
}

bool XmlTree::LoadXml(const QString& text)
{
    document_.Clear();
    if (text.size() > kMaxXmlLength)
        return false;
    const auto nodes = QSharedPointer<XmlTreeNodes>::create();
    if (!TreeBuilder(*nodes).Build(text))
        return false;
    document_ = XmlTreeNode(nodes, 0);
    return true;
}

bool XmlTree::FindChild(const QString& name, XmlTreeNode& node) const
{
    return document_.FindChild(name, node);
}
