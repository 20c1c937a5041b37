#pragma once

#include "common/AppEnvironment.h"

#include <QMutex>
#include <QStringList>

// The application environment of test programs: log lines are kept in memory, where tests can
// read them, and written to stderr when NUO_TEST_VERBOSE is set.
class TestEnvironment final : public AppEnvironment
{
public:
    void WriteLog(const QString& text) override;
    QString GetTempFolder() override;
    bool IsResourceFilePath(const QString& text) override;
    QString GetName() override;

    QStringList LogLines() const;
    void ClearLog();
    // True when some log line contains the text.
    bool LogContains(const QString& text) const;

private:
    mutable QMutex mutex_;
    QStringList lines_;
};

TestEnvironment& GetTestEnvironment();
