/*
 * Compares node names without regard to case and splits paths at '/', trimming each step and
 * dropping empty ones.
 */
#include "common/XmlNames.h"

bool SameXmlName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QStringList XmlPathSteps(const QString& path)
{
    QStringList steps;
    for (const QString& step : path.split(u'/')) {
        if (!step.trimmed().isEmpty())
            steps.append(step.trimmed());
    }
    return steps;
}
