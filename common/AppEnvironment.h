#pragma once

#include <QString>

// The running program as the shared library sees it. Each program owns exactly one environment
// and hands it out through GetAppEnvironment(); every log line of every subsystem goes through it.
class AppEnvironment
{
public:
    virtual void WriteLog(const QString& text) = 0;
    // A line that the lines after it must not push out of the log, such as the one that says why a
    // run ends early: a log that starts afresh at a size limit makes room for them first.
    virtual void WriteLogToKeep(const QString& text) { WriteLog(text); }
    // The program's folder for temporary files, ending with '/'.
    virtual QString GetTempFolder() = 0;
    virtual bool IsResourceFilePath(const QString& text) = 0;
    // The product name, used as the title of message boxes.
    virtual QString GetName() = 0;

protected:
    ~AppEnvironment() = default;
};

// Defined once per program (the explorer, the sync program, the test programs): the library never
// knows which program it runs in. Library code calls it at the moment it logs and keeps no pointer.
AppEnvironment* GetAppEnvironment();
