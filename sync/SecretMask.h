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

// The user names and passwords of URLs in a text, such as a proxy's URL that libcurl quotes whole in
// its error text, shown as "***". The user information runs back from the last '@' to just after
// the first "://" before it; without one (a proxy given as "user:password@host"), to just after the
// first quote before it; without one, to the start of the word. It may hold anything, blanks,
// quotes and '@' included, so whatever may be part of it is taken.
QString MaskUrlCredentials(QString text);
