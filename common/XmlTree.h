#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>

struct XmlTreeNodes;

// One node of an XmlTree. Copies share the tree; a node keeps its tree alive. Child names are
// matched without regard to case; text nodes are named "#text".
class XmlTreeNode final
{
public:
    XmlTreeNode() = default;

    bool IsValid() const { return !nodes_.isNull() && index_ >= 0; }
    void Clear();

    // The node name; empty for an empty node.
    QString GetName() const;
    // All text below the node, as it stands (nothing trimmed).
    bool GetText(QString& text) const;

    // The first child of that name, whatever its kind.
    bool FindChild(const QString& name, XmlTreeNode& child) const;
    // Every child in document order, text nodes included.
    bool GetChildNodes(QList<XmlTreeNode>& children) const;
    // The first child, only when it is an element.
    bool GetFirstChildElement(XmlTreeNode& child) const;
    // Paths are names separated by '/'; empty steps (leading, doubled or trailing slashes) are
    // skipped, and a path of no steps fails.
    bool GetNodeByPath(const QString& path, XmlTreeNode& node) const;

private:
    friend class XmlTree;

    XmlTreeNode(const QSharedPointer<const XmlTreeNodes>& nodes, qsizetype index);

    QSharedPointer<const XmlTreeNodes> nodes_;
    qsizetype index_ = -1;
};

// An XML text received from outside (a reply), read into a tree that is only read afterwards.
// Replies arrive for every call, so they skip the DOM that requests are built in.
class XmlTree final
{
public:
    // Parses the text. Texts over 1048576 characters are refused, and so is any document type
    // declaration: a reply can then neither declare entities nor reach outside files. White space
    // between elements is not kept, but an element without child elements keeps its text even
    // when that is only blanks. A failed parse leaves the tree empty and is left to the caller
    // to report.
    bool LoadXml(const QString& text);

    // The top-level node of that name.
    bool FindChild(const QString& name, XmlTreeNode& node) const;

private:
    XmlTreeNode document_;
};
