/*
 * Makes GUID text with QUuid and checks GUID text from elsewhere against a short set of allowed
 * characters.
 */
#include "common/Guid.h"

#include <QUuid>

#include <algorithm>

QString GenerateGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool IsPlainGuid(const QString& guid)
{
    // The empty test comes first because all_of holds for an empty range.
    return !guid.isEmpty() && guid.size() <= kMaxPlainGuidLength && std::all_of(guid.begin(), guid.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
            || c == u'_' || c == u'{' || c == u'}';
    });
}
