/*
 * Test helpers that drive a Python interpreter: entries go to a writing script as JSON on standard
 * input, with data hex-encoded, and a dump script's JSON output is parsed back into entries.
 */
#pragma once

// Archives written and read by Python's zipfile, the referee of our zip classes.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

struct PythonZipEntry
{
    QString name;
    QByteArray data;
    bool deflated = true;
};

inline QByteArray RunPython(const QString& script, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess python;
    python.start(
        QStringLiteral(NUO_PYTHON), QStringList { QStringLiteral(NUO_TEST_DATA_DIR "/") + script } + arguments);
    python.write(input);
    python.closeWriteChannel();
    // Waits up to 60 seconds; failures are recorded as test expectations rather than aborts, so
    // whatever output was produced is still returned.
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    return python.readAllStandardOutput();
}

inline void WritePythonZip(const QString& path, const QList<PythonZipEntry>& entries)
{
    QJsonArray list;
    for (const PythonZipEntry& entry : entries) {
        list.append(QJsonArray { entry.name, QString::fromLatin1(entry.data.toHex()),
            entry.deflated ? QStringLiteral("deflated") : QStringLiteral("stored") });
    }
    RunPython(QStringLiteral("make_zip.py"), { path }, QJsonDocument(list).toJson());
}

// The entries as Python reads them, after its CRC test of every entry.
inline QList<PythonZipEntry> ReadPythonZip(const QString& path)
{
    QList<PythonZipEntry> entries;
    const QJsonArray list = QJsonDocument::fromJson(RunPython(QStringLiteral("zip_dump.py"), { path })).array();
    for (const QJsonValue& value : list) {
        const QJsonArray entry = value.toArray();
        // Only the name and data are read back; deflated keeps its default, so only names and
        // bytes can be compared.
        entries.append({ entry.at(0).toString(), QByteArray::fromHex(entry.at(1).toString().toLatin1()) });
    }
    return entries;
}
