#pragma once

// The account database read by Python's sqlite3, which knows nothing of this code.

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// The rows of each query on a database file as Python's sqlite3 reads them, all in one run of
// Python: one text per row, its columns joined by '|', NULL as the empty text.
inline QList<QStringList> QueryDatabase(const QString& databasePath, const QStringList& statements)
{
    QProcess python;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    python.setProcessEnvironment(environment);
    // Each query's rows end with a line holding only the record separator.
    python.start(QStringLiteral(NUO_PYTHON),
        QStringList { QStringLiteral("-c"),
            QStringLiteral("import sqlite3, sys\n"
                           "with sqlite3.connect(sys.argv[1]) as db:\n"
                           "    for sql in sys.argv[2:]:\n"
                           "        for row in db.execute(sql):\n"
                           "            print('|'.join('' if v is None else str(v) for v in row))\n"
                           "        print('\\x1e')\n"),
            databasePath }
            + statements);
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "sqlite3 failed on " << statements.join(QStringLiteral("; ")).toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return QList<QStringList>(statements.size());
    }
    QList<QStringList> results;
    QStringList rows;
    for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line == QStringLiteral("\x1e")) {
            results.append(rows);
            rows.clear();
        } else {
            rows.append(line);
        }
    }
    return results;
}

inline QStringList QueryDatabase(const QString& databasePath, const QString& sql)
{
    return QueryDatabase(databasePath, QStringList { sql }).value(0);
}
