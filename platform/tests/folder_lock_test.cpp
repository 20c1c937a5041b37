#include "platform/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every path that leads to the folder meets the one lock, and taking it adds nothing to the folder.
TEST(FolderLock, OneHolderWhicheverPathLeadsToTheFolder)
{
    const QTemporaryDir scratch;
    const QString folder = scratch.filePath(u"account"_s);
    const QString link = scratch.filePath(u"link"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(folder, link));

    FolderLock first;
    FolderLock second;
    ASSERT_EQ(first.TryAcquire(folder + u'/'), FolderLock::Result::Acquired);
    EXPECT_EQ(second.TryAcquire(link), FolderLock::Result::HeldElsewhere);
    EXPECT_EQ(second.TryAcquire(scratch.filePath(u"account/../account"_s)), FolderLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    // A second attempt by the holder keeps what it holds.
    EXPECT_EQ(first.TryAcquire(folder), FolderLock::Result::HeldElsewhere);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_TRUE(QDir(folder).isEmpty());

    first.Release();
    EXPECT_EQ(second.TryAcquire(link), FolderLock::Result::Acquired);
}

TEST(FolderLock, OnlyAFolderThatCanBeOpenedIsLocked)
{
    const QTemporaryDir scratch;
    const QString file = scratch.filePath(u"index.db"_s);
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    FolderLock lock;
    EXPECT_EQ(lock.TryAcquire(scratch.filePath(u"missing/"_s)), FolderLock::Result::Failed);
    EXPECT_EQ(lock.TryAcquire(file), FolderLock::Result::Failed);
    EXPECT_FALSE(lock.IsHeld());
}

} // namespace
