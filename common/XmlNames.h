#pragma once

#include <QString>
#include <QStringList>

// Names of XML nodes as the programs look them up: without regard to case, by paths of names
// separated by '/' in which empty steps (leading, doubled or trailing slashes) are skipped.

bool SameXmlName(const QString& a, const QString& b);
QStringList XmlPathSteps(const QString& path);

// The node the path leads to from the start node, following the first child of each name.
template <typename Node> bool FollowXmlPath(const Node& start, const QString& path, Node& node)
{
    const QStringList steps = XmlPathSteps(path);
    if (steps.isEmpty())
        return false;
    Node current = start;
    for (const QString& step : steps) {
        if (!current.FindChild(step, current))
            return false;
    }
    node = current;
    return true;
}
