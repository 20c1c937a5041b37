#include "sync/SecretMask.h"

#include <algorithm>

using namespace Qt::StringLiterals;

void SecretMask::Add(const QString& secret)
{
    if (secret.isEmpty())
        return;
    const QMutexLocker lock(&mutex_);
    for (const QString& form : { secret, secret.toHtmlEscaped() }) {
        if (!secrets_.contains(form))
            secrets_.append(form);
    }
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
