#include "platform/AppPaths.h"
#include "platform/NamedMutex.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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

// The lock file and the runtime folder go with the last holder, and the next one makes them anew.
TEST(NamedMutex, NothingIsLeftBehindOnceReleased)
{
    NamedMutex mutex;
    ASSERT_EQ(mutex.TryAcquire(u"Tidewell"_s), NamedMutex::Result::Acquired);
    const QString folder = RuntimeFolder();
    EXPECT_TRUE(QFile::exists(folder + u"Tidewell.lock"_s));
    mutex.Release();
    EXPECT_FALSE(QFileInfo::exists(folder));
    ASSERT_EQ(mutex.TryAcquire(u"Tidewell"_s), NamedMutex::Result::Acquired);
    EXPECT_TRUE(QFile::exists(folder + u"Tidewell.lock"_s));
}

// Without a private runtime folder no lock can be made, and none is held; the mutex says which
// folder and why.
TEST(NamedMutex, NoPrivateFolderMeansNoLock)
{
    QTemporaryDir scratch;
    const QByteArray savedHome = qgetenv("NUOVAULT_HOME");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));
    qputenv("NUOVAULT_HOME", QFile::encodeName(scratch.path() + u'/' + QString(120, u'h')));
    ASSERT_TRUE(QFile::link(scratch.path(), scratch.path() + u"/nuovault-"_s + QString::number(::getuid())));

    NamedMutex mutex;
    EXPECT_EQ(mutex.TryAcquire(u"Tidewell"_s), NamedMutex::Result::Failed);
    EXPECT_FALSE(mutex.IsHeld());
    EXPECT_EQ(mutex.Problem().folder, scratch.path() + u"/nuovault-"_s + QString::number(::getuid()) + u'/');
    EXPECT_EQ(mutex.Problem().reason, u"it is a symbolic link"_s);

    qputenv("NUOVAULT_HOME", savedHome);
    qputenv("TMPDIR", savedTemp);
    if (!savedRuntime.isEmpty())
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

} // namespace
