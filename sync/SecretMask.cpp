/*
 * Keeps a mutex-guarded list of secret texts and replaces each with "***" in any text given to
 * Apply, while MaskUrlCredentials works alone, hiding the user part of a URL found in a text.
 */
#include "sync/SecretMask.h"

#include <algorithm>

using namespace Qt::StringLiterals;

void SecretMask::Add(const QString& secret)
{
    if (secret.isEmpty())
        return;
    const QMutexLocker lock(&mutex_);
    // A secret with nothing to escape gives the same text twice, so the duplicate check keeps a
    // single entry.
    for (const QString& form : { secret, secret.toHtmlEscaped() }) {
        if (!secrets_.contains(form))
            secrets_.append(form);
    }
    // Sorting again after every add keeps longest first; the stable sort leaves equal lengths in
    // the order they were added.
    std::stable_sort(secrets_.begin(), secrets_.end(),
        [](const QString& left, const QString& right) { return left.size() > right.size(); });
}

QString SecretMask::Apply(QString text) const
{
    const QMutexLocker lock(&mutex_);
    for (const QString& secret : secrets_)
        text.replace(secret, u"***"_s, Qt::CaseInsensitive);
    return text;
}

QString MaskUrlCredentials(QString text)
{
    const qsizetype at = text.lastIndexOf(u'@');
    if (at < 0)
        return text;
    qsizetype start = text.indexOf(u"://"_s);
    if (start >= 0 && start < at) {
        start += 3;
    } else {
        const auto quote
            = std::find_if(text.cbegin(), text.cbegin() + at, [](QChar c) { return c == u'\'' || c == u'"'; });
        if (quote != text.cbegin() + at) {
            start = quote - text.cbegin() + 1;
        } else {
            // With neither a scheme nor a quote, the word that holds the '@' is scanned back to
            // its first character.
            start = at;
            while (start > 0 && !text.at(start - 1).isSpace())
                --start;
        }
    }
    if (start < at)
        text.replace(start, at - start, u"***"_s);
    return text;
}
