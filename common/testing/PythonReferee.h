#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// Runs a Python script (test programs are built with NUO_PYTHON) with the input on its stdin and
// returns what it wrote, or "python failed: " and its error output.
inline QByteArray RunPython(const QString& script, const QByteArray& input = {})
{
    QProcess python;
    python.start(QStringLiteral(NUO_PYTHON), { QStringLiteral("-c"), script });
    python.write(input);
    python.closeWriteChannel();
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return "python failed: " + python.readAllStandardError();
    return python.readAllStandardOutput();
}
