#pragma once

#include "common/testing/TestEnvironment.h"
#include "database/IndexBase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for texts and lists of them.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Runs a Python script (the referee: its sqlite3 and hashlib know nothing of our code) with the
// arguments and gives its standard output read as JSON; Null when it fails.
inline QJsonValue RunPythonJson(const QString& script, const QStringList& arguments = {})
{
    QProcess python;
    python.start(QStringLiteral(NUO_PYTHON), QStringList { QStringLiteral("-c"), script } + arguments);
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "python failed: " << python.readAllStandardError().toStdString();
        return QJsonValue::Null;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + python.readAllStandardOutput() + "]", &error);
    if (error.error != QJsonParseError::NoError) {
        ADD_FAILURE() << "python printed no JSON: " << error.errorString().toStdString();
        return QJsonValue::Null;
    }
    return document.array().at(0);
}

// A fresh index database in a folder of its own, opened, with an empty log.
class IndexDatabase : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("index.db"));
        ASSERT_TRUE(db_.Create(path_, QStringLiteral("Deleted Items")));
        GetTestEnvironment().ClearLog();
    }

    QStringList Log() const { return GetTestEnvironment().LogLines(); }

    // The stored row of the document, read back through the database.
    DocumentRecord Stored(const QString& guid)
    {
        DocumentRecord document;
        EXPECT_TRUE(db_.DocumentFromGuid(guid, document)) << guid.toStdString();
        return document;
    }

    // The result of one query run by Python's sqlite3 on the file: a list of rows, each a list.
    QJsonValue PythonQuery(const QString& sql) const
    {
        return RunPythonJson(QStringLiteral("import json, sqlite3, sys\n"
                                            "c = sqlite3.connect(sys.argv[1])\n"
                                            "print(json.dumps([list(r) for r in c.execute(sys.argv[2])]))\n"),
            { path_, sql });
    }

    QTemporaryDir dir_;
    QString path_;
    IndexBase db_;
};
