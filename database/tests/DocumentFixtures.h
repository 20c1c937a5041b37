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

// A document whose every field holds a value of its own, from the text, the time and the first
// number on: a field stored in another one's column shows.
inline DocumentRecord DistinctDocument(
    const QString& guid, const QString& text, const QDateTime& time, int firstNumber, qint64 version)
{
    DocumentRecord document;
    document.guid = guid;
    document.title = text;
    document.name = text + QStringLiteral("n");
    document.seo = text + QStringLiteral("s");
    document.location = text + QStringLiteral("l");
    document.url = text + QStringLiteral("u");
    document.author = text + QStringLiteral("a");
    document.keywords = text + QStringLiteral("k");
    document.type = text + QStringLiteral("t");
    document.owner = text + QStringLiteral("o");
    document.fileType = text + QStringLiteral("f");
    document.styleGuid = text + QStringLiteral("g");
    document.created = time;
    document.modified = time.addSecs(1);
    document.accessed = time.addSecs(2);
    document.iconIndex = firstNumber;
    document.sync = firstNumber + 1;
    document.protect = firstNumber + 2;
    document.readCount = firstNumber + 3;
    document.attachmentCount = firstNumber + 4;
    document.indexed = firstNumber + 5;
    document.infoModified = time.addSecs(3);
    document.infoMD5 = text + QStringLiteral("i");
    document.dataModified = time.addSecs(4);
    document.dataMD5 = text + QStringLiteral("d");
    document.paramModified = time.addSecs(5);
    document.paramMD5 = text + QStringLiteral("p");
    document.version = version;
    return document;
}

// The MD5 texts as Python's hashlib computes them, one for each list of parts: MD5 of the UTF-16LE
// bytes of the joined parts, read as four little-endian words; empty for an empty text.
inline QStringList PythonMD5Texts(const QList<QStringList>& partLists)
{
    QJsonArray input;
    for (const QStringList& parts : partLists)
        input.append(QJsonArray::fromStringList(parts));
    const QJsonValue result = RunPythonJson(QStringLiteral(R"py(
import hashlib, json, struct, sys
def words(text):
    if not text:
        return ""
    return "%08x%08x%08x%08x" % struct.unpack("<4I", hashlib.md5(text.encode("utf-16-le")).digest())
print(json.dumps([words("".join(parts)) for parts in json.loads(sys.argv[1])]))
)py"),
        { QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact)) });
    QStringList texts;
    for (const QJsonValue& text : result.toArray())
        texts.append(text.toString());
    return texts;
}

inline QString PythonMD5Text(const QString& text)
{
    return PythonMD5Texts({ { text } }).value(0);
}

// The info MD5 of a document from its parts in their fixed order.
inline QString PythonDocumentInfoMD5(const DocumentRecord& d, const QStringList& tagGuids)
{
    QStringList sorted = tagGuids;
    sorted.sort(Qt::CaseSensitive);
    return PythonMD5Texts({ { d.title, d.author, d.seo, d.keywords, d.type, d.owner, d.fileType, d.url, d.location,
                              QString::number(d.iconIndex), QString::number(d.protect),
                              QString::number(d.attachmentCount), d.styleGuid, sorted.join(u';') } })
        .value(0);
}

// The GUIDs of the records, sorted.
template <typename List> QStringList Guids(const List& list)
{
    QStringList guids;
    for (const auto& record : list)
        guids.append(record.guid);
    guids.sort();
    return guids;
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
