/*
 * Implements the test application environment. Log lines are appended to an in-memory list under a
 * mutex, with a copy to stderr when NUO_TEST_VERBOSE is set. The temp folder lives under the
 * per-run home folder. GetAppEnvironment returns the single function-local instance.
 */
#include "common/testing/TestEnvironment.h"

#include <QDir>
#include <QMutexLocker>

#include <algorithm>
#include <cstdio>

void TestEnvironment::WriteLog(const QString& text)
{
    QMutexLocker lock(&mutex_);
    lines_.append(text);
    if (qEnvironmentVariableIsSet("NUO_TEST_VERBOSE"))
        std::fprintf(stderr, "log: %s\n", qUtf8Printable(text));
}

QString TestEnvironment::GetTempFolder()
{
    // The folder is created on every call; mkpath also succeeds when it already exists.
    QString folder = qEnvironmentVariable("NUOVAULT_HOME") + QStringLiteral("/temp/");
    QDir().mkpath(folder);
    return folder;
}

bool TestEnvironment::IsResourceFilePath(const QString& text)
{
    // The prefix is case-sensitive and must include the slash.
    return text.startsWith(QStringLiteral("%ResourceFilePath%/"));
}

QString TestEnvironment::GetName()
{
    return QStringLiteral("NuoVault");
}

QStringList TestEnvironment::LogLines() const
{
    QMutexLocker lock(&mutex_);
    return lines_;
}

void TestEnvironment::ClearLog()
{
    QMutexLocker lock(&mutex_);
    lines_.clear();
}

bool TestEnvironment::LogContains(const QString& text) const
{
    QMutexLocker lock(&mutex_);
    // A substring match against any line.
    return std::any_of(lines_.cbegin(), lines_.cend(), [&](const QString& line) { return line.contains(text); });
}

TestEnvironment& GetTestEnvironment()
{
    static TestEnvironment environment;
    return environment;
}

// Each call returns the same object, so code under test logs where the tests read.
AppEnvironment* GetAppEnvironment()
{
    return &GetTestEnvironment();
}
