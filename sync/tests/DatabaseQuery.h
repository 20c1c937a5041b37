#pragma once

// The account database read by Python's sqlite3, which knows nothing of this code.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// The rows of a query on a database file as Python's sqlite3 reads them: one text per row, its
// columns joined by '|', NULL as the empty text.
inline QStringList QueryDatabase(const QString& databasePath, const QString& sql)
{
    QProcess python;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    python.setProcessEnvironment(environment);
    python.start(QStringLiteral(NUO_PYTHON),
        { QStringLiteral("-c"),
            QStringLiteral("import sqlite3, sys\n"
                           "with sqlite3.connect(sys.argv[1]) as db:\n"
                           "    for row in db.execute(sys.argv[2]):\n"
                           "        print('|'.join('' if v is None else str(v) for v in row))\n"),
            databasePath, sql });
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "sqlite3 failed on " << sql.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}
