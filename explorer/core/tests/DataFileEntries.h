#pragma once

// A data file the explorer wrote, as Python's zipfile reads it: the referee of what was written.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

struct ZipfileEntry
{
    QString name;
    QByteArray data;
    // The text of an entry that starts with the UTF-16LE byte-order mark, decoded by Python.
    QString utf16Text;
};

// The entries in archive order, after zipfile's CRC test of each; empty when Python could not read
// the archive (reported as a failure).
inline QList<ZipfileEntry> ReadDataFileEntries(const QString& path)
{
    static const char* const kScript = R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    if bad is not None:
        sys.exit("bad entry: " + bad)
    entries = []
    for info in archive.infolist():
        data = archive.read(info)
        text = data[2:].decode("utf-16-le") if data.startswith(b"\xff\xfe") else None
        entries.append([info.filename, data.hex(), text])
    json.dump(entries, sys.stdout)
)";
    QProcess python;
    python.start(QStringLiteral(NUO_PYTHON), { QStringLiteral("-c"), QString::fromLatin1(kScript), path });
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "zipfile could not read " << path.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    QList<ZipfileEntry> entries;
    for (const QJsonValue& value : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        const QJsonArray entry = value.toArray();
        entries.append(
            { entry.at(0).toString(), QByteArray::fromHex(entry.at(1).toString().toLatin1()), entry.at(2).toString() });
    }
    return entries;
}

inline QStringList EntryNames(const QList<ZipfileEntry>& entries)
{
    QStringList names;
    for (const ZipfileEntry& entry : entries)
        names.append(entry.name);
    return names;
}
