#pragma once

#include "IndexTestSupport.h"

#include <QJsonArray>

// Small documents and the referee computations the tests of the index database's writes share.

inline const QDateTime kStoredTime(QDate(2009, 3, 1), QTime(10, 0, 5));

// A document as the server would have stored it: settled, with a version of its own.
inline DocumentRecord StoredDocument(const QString& guid, const QString& location, qint64 version = 5)
{
    DocumentRecord document;
    document.guid = guid;
    document.title = QStringLiteral("Title ") + guid;
    document.name = guid + QStringLiteral(".ouz");
    document.location = location;
    document.author = QStringLiteral("Ann");
    document.created = kStoredTime;
    document.modified = kStoredTime;
    document.accessed = kStoredTime;
    document.infoModified = kStoredTime;
    document.infoMD5 = QStringLiteral("server-info");
    document.dataModified = kStoredTime;
    document.dataMD5 = QStringLiteral("server-data");
    document.paramModified = kStoredTime;
    document.paramMD5 = QStringLiteral("server-param");
    document.version = version;
    return document;
}

// The info MD5 of a document as Python's hashlib computes it from the parts in their fixed order:
// MD5 of the UTF-16LE bytes of the joined text, read as four little-endian words.
inline QString PythonDocumentInfoMD5(const DocumentRecord& d, const QStringList& tagGuids)
{
    QStringList sorted = tagGuids;
    sorted.sort(Qt::CaseSensitive);
    const QStringList parts = { d.title, d.author, d.seo, d.keywords, d.type, d.owner, d.fileType, d.url, d.location,
        QString::number(d.iconIndex), QString::number(d.protect), QString::number(d.attachmentCount), d.styleGuid,
        sorted.join(u';') };
    const QJsonValue result = RunPythonJson(QStringLiteral(R"py(
import hashlib, json, struct, sys
text = "".join(json.loads(sys.argv[1]))
print(json.dumps("%08x%08x%08x%08x" % struct.unpack("<4I", hashlib.md5(text.encode("utf-16-le")).digest())))
)py"),
        { QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(parts)).toJson(QJsonDocument::Compact)) });
    return result.toString();
}

// The texts of a Python query result's single column.
inline QStringList Column(const QJsonValue& rows, int column = 0)
{
    QStringList texts;
    for (const QJsonValue& row : rows.toArray()) {
        const QJsonValue value = row.toArray().at(column);
        texts.append(value.isNull() ? QStringLiteral("<null>")
                : value.isString()  ? value.toString()
                                    : QString::number(value.toDouble(), 'g', 17));
    }
    return texts;
}
