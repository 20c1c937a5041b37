#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

// Texts that no line may show, such as what a login sends and what it answers: each is replaced by
// "***" wherever it occurs, in any letter case, and also as an XML or HTML page would carry it
// escaped. Used from every thread that logs.
class SecretMask final
{
public:
    // An empty text hides nothing and is ignored.
    void Add(const QString& secret);
    QString Apply(QString text) const;

private:
    mutable QMutex mutex_;
    // Longest first, so that a secret holding another is hidden whole.
    QStringList secrets_;
};
