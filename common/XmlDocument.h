#pragma once

#include <QDomDocument>
#include <QDomNode>
#include <QList>
#include <QString>

// One node of an XmlDocument. Copies share the node; a node keeps its document alive. Child names
// are matched without regard to case; text nodes are named "#text".
class XmlNode final
{
public:
    XmlNode() = default;
    XmlNode(const QDomDocument& document, const QDomNode& node);

    bool IsValid() const { return !document_.isNull() && !node_.isNull(); }
    void Clear();

    // The node name; empty for an empty node.
    QString GetName() const;
    // All text below the node, as it stands (nothing trimmed).
    bool GetText(QString& text) const;
    // Replaces the node's children by one text node holding the text.
    bool SetText(const QString& text);

    // The first child of that name, whatever its kind.
    bool FindChild(const QString& name, XmlNode& child) const;
    // Every child in document order, text nodes included.
    bool GetChildNodes(QList<XmlNode>& children) const;
    // The first child, only when it is an element.
    bool GetFirstChildElement(XmlNode& child) const;
    // A new element of that name as the last child.
    bool AppendChild(const QString& name, XmlNode& child);
    // The text of the child of that name, appended first when there is none.
    bool SetChildText(const QString& name, const QString& text);

    // Paths are names separated by '/'; empty steps (leading, doubled or trailing slashes) are
    // skipped, and a path of no steps fails. GetNodeByPath follows existing children;
    // AppendNodeByPath always appends a new element for every step.
    bool GetNodeByPath(const QString& path, XmlNode& node) const;
    bool AppendNodeByPath(const QString& path, XmlNode& node);

private:
    QDomDocument document_;
    QDomNode node_;
};

// The pretty form is made only for texts up to this length; longer ones (requests that carry data)
// are written as they are.
inline constexpr qsizetype kMaxPrettyXmlLength = 10240;

// An XML document for requests built here (replies are read into an XmlTree).
class XmlDocument final
{
public:
    XmlDocument() = default;

    // Starts again with an empty document.
    void Reset();

    // The top-level node of that name.
    bool FindChild(const QString& name, XmlNode& node) const;
    // A new top-level element.
    bool AppendChild(const QString& name, XmlNode& node);

    // The document as text, without an XML declaration; false when the document is empty. The
    // pretty form puts each element of element-only content on its own line, indented by TABs;
    // character data is never touched (texts over kMaxPrettyXmlLength stay as they are).
    bool GetXml(QString& xml, bool pretty) const;

private:
    QDomDocument document_ { QDomDocumentType() };
};
