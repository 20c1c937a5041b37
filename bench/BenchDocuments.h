#pragma once

#include "database/Records.h"

#include <QDateTime>

// The documents of the benchmarks' large knowledge bases: small, settled records that differ only
// in their number, folder, version and, one second apart, their creation time.
inline DocumentRecord BenchDocument(int index, const QString& location, qint64 version)
{
    using namespace Qt::StringLiterals;
    const QDateTime time(QDate(2009, 3, 1), QTime(10, 0, 5));
    DocumentRecord document;
    document.guid = u"%1-0000-4000-8000-000000000000"_s.arg(index, 8, 10, QChar(u'0'));
    document.title = u"Note %1"_s.arg(index);
    document.name = document.title + u".ouz"_s;
    document.location = location;
    document.url = u"http://example.invalid/%1"_s.arg(index);
    document.created = time.addSecs(index);
    document.modified = document.accessed = time;
    document.infoModified = document.dataModified = document.paramModified = time;
    document.infoMD5 = document.dataMD5 = u"0123456789abcdef0123456789abcdef"_s;
    document.version = version;
    return document;
}
