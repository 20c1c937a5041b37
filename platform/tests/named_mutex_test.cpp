#include "platform/NamedMutex.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Run with NUO_MUTEX_NAME set, this program is the other holder: it takes the mutex before main(),
// reports that in the file NUO_MUTEX_READY and lives on until it is killed.
[[maybe_unused]] const bool kOtherProcess = [] {
    const QString name = qEnvironmentVariable("NUO_MUTEX_NAME");
    if (name.isEmpty())
        return false;
    static NamedMutex mutex;
    if (mutex.TryAcquire(name) != NamedMutex::Result::Acquired)
        std::_Exit(3);
    QFile ready(qEnvironmentVariable("NUO_MUTEX_READY"));
    if (!ready.open(QIODevice::WriteOnly))
        std::_Exit(4);
    ready.close();
    for (;;)
        ::pause();
}();

bool WaitForFile(const QString& path)
{
    for (int i = 0; i < 3000 && !QFile::exists(path); ++i)
        QThread::msleep(10);
    return QFile::exists(path);
}

TEST(NamedMutex, SecondHolderRefusedWhileFirstLivesAndAdmittedAfterItWasKilled)
{
    QTemporaryDir folder;
    const QString ready = folder.filePath(u"ready"_s);
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"NUO_MUTEX_NAME"_s, u"Tidewell"_s);
    environment.insert(u"NUO_MUTEX_READY"_s, ready);
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(WaitForFile(ready)) << holder.readAllStandardError().toStdString();

    NamedMutex second;
    EXPECT_EQ(second.TryAcquire(u"Tidewell"_s), NamedMutex::Result::HeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    // Another name is a different mutex.
    NamedMutex other;
    EXPECT_EQ(other.TryAcquire(u"Quillmere"_s), NamedMutex::Result::Acquired);

    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(second.TryAcquire(u"Tidewell"_s), NamedMutex::Result::Acquired);
    EXPECT_TRUE(second.IsHeld());
}

TEST(NamedMutex, HeldWithinOneProcessUntilReleased)
{
    NamedMutex first;
    NamedMutex second;
    ASSERT_EQ(first.TryAcquire(u"Sync/Mutex"_s), NamedMutex::Result::Acquired);
    EXPECT_EQ(second.TryAcquire(u"Sync/Mutex"_s), NamedMutex::Result::HeldElsewhere);
    // A second attempt by the holder keeps what it holds.
    EXPECT_EQ(first.TryAcquire(u"Sync/Mutex"_s), NamedMutex::Result::HeldElsewhere);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(second.TryAcquire(u"Sync/Mutex"_s), NamedMutex::Result::HeldElsewhere);
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_EQ(second.TryAcquire(u"Sync/Mutex"_s), NamedMutex::Result::Acquired);
}

} // namespace
