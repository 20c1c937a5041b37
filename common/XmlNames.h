#pragma once

#include <QString>
#include <QStringList>

// Names of XML nodes as the programs look them up: without regard to case, by paths of names
// separated by '/' in which empty steps (leading, doubled or trailing slashes) are skipped.

bool SameXmlName(const QString& a, const QString& b);
QStringList XmlPathSteps(const QString& path);
