#include "platform/AppPaths.h"
#include "platform/SystemdReminderScheduler.h"
#include "platform/TimerReminderScheduler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs the event loop until the condition holds or the time is up; the condition's last answer.
bool WaitFor(const std::function<bool()>& condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

TEST(TimerReminderSchedulerTest, CallsEachReminderWhenItIsDueAndNoClearedOne)
{
    QStringList shown;
    TimerReminderScheduler scheduler([&shown](const QString& guid) { shown << guid; });
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(scheduler.Schedule(u"tomorrow"_s, now.addDays(1)));
    // Further off than a timer's interval reaches.
    EXPECT_TRUE(scheduler.Schedule(u"next month"_s, now.addDays(30)));
    EXPECT_TRUE(scheduler.Schedule(u"passed"_s, now.addSecs(-3600)));

    ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty(); }, 5000));
    EXPECT_EQ(shown, QStringList { u"passed"_s }) << "a passed reminder is due at once";
    // Set only now, so that however late the first one was called, this one was not yet due then.
    const QDateTime soon = QDateTime::currentDateTime().addMSecs(300);
    EXPECT_TRUE(scheduler.Schedule(u"soon"_s, soon));
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 2; }, 5000));
    EXPECT_EQ(shown, QStringList({ u"passed"_s, u"soon"_s }));
    EXPECT_GE(QDateTime::currentDateTime(), soon);
    EXPECT_FALSE(WaitFor([&] { return shown.size() > 2; }, 300));

    scheduler.Clear();
    EXPECT_TRUE(scheduler.Schedule(u"again"_s, now.addMSecs(200)));
    scheduler.Clear();
    EXPECT_FALSE(WaitFor([&] { return shown.size() > 2; }, 500)) << shown.join(u", "_s).toStdString();
}

// The timer counts time the machine is awake; the wall clock the reminders are set on may jump
// ahead of it (a suspend and resume, a clock set by hand). The clock here is the test's own.
TEST(TimerReminderSchedulerTest, AReminderAWallClockJumpMadeDueComesAtTheNextLook)
{
    QDateTime wallClock(QDate(2027, 3, 28), QTime(1, 0), Qt::UTC);
    QStringList shown;
    TimerReminderScheduler scheduler([&shown](const QString& guid) { shown << guid; },
        [&wallClock] { return wallClock; }, std::chrono::milliseconds(20));
    EXPECT_TRUE(scheduler.Schedule(u"in 45 minutes"_s, wallClock.addSecs(45 * 60)));
    EXPECT_TRUE(scheduler.Schedule(u"tomorrow"_s, wallClock.addDays(1)));
    EXPECT_FALSE(WaitFor([&] { return !shown.isEmpty(); }, 200)) << "nothing is due on the wall clock yet";

    // Resumed 45 minutes later by the wall clock, at once by the timer's.
    wallClock = wallClock.addSecs(45 * 60);
    ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty(); }, 5000)) << "the jump was not noticed";
    EXPECT_EQ(shown, QStringList { u"in 45 minutes"_s });

    // Set back by hand: what is due comes when the wall clock shows its time again, and only then.
    wallClock = wallClock.addSecs(-3600);
    EXPECT_TRUE(scheduler.Schedule(u"again"_s, wallClock.addSecs(1800)));
    EXPECT_FALSE(WaitFor([&] { return shown.size() > 1; }, 200));
    wallClock = wallClock.addSecs(1800);
    ASSERT_TRUE(WaitFor([&] { return shown.size() > 1; }, 5000));
    EXPECT_EQ(shown, QStringList({ u"in 45 minutes"_s, u"again"_s }));
}

// Runs only where the user's service manager takes requests; there it makes real timers, of this
// test home's prefix alone, and clears them.
class SystemdReminderSchedulerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!SystemdReminderScheduler::IsAvailable())
            GTEST_SKIP() << "no user service manager runs here ($XDG_RUNTIME_DIR/systemd/private is missing or "
                            "systemd-run is not installed): the systemd reminders are not tested";
        ASSERT_TRUE(dir_.isValid());
        QFile script(dir_.filePath(u"explorer.sh"_s));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s %s\\n' \"$NUOVAULT_HOME\" \"$*\" >> \"$(dirname \"$0\")/started\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        scheduler_ = std::make_unique<SystemdReminderScheduler>(script.fileName());
    }

    void TearDown() override
    {
        if (scheduler_)
            scheduler_->Clear();
    }

    QString Started() const
    {
        QFile file(dir_.filePath(u"started"_s));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir_;
    std::unique_ptr<SystemdReminderScheduler> scheduler_;
};

TEST_F(SystemdReminderSchedulerTest, TimersStartTheProgramAndAreClearedByThisHomesPrefix)
{
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(scheduler_->Schedule(u"due-now"_s, now.addSecs(-60)));
    EXPECT_TRUE(scheduler_->Schedule(u"in-an-hour"_s, now.addSecs(3600)));
    EXPECT_FALSE(scheduler_->Schedule(u"$HOME;x"_s, now.addSecs(3600)));

    ASSERT_TRUE(WaitFor([this] { return !Started().isEmpty(); }, 20000)) << "the due reminder started nothing";
    EXPECT_EQ(Started(), HomeFolder() + u" /ReminderDocumentGUID=due-now\n"_s);
    // The timer that fired goes by itself.
    QStringList timers;
    EXPECT_TRUE(WaitFor([&] { return (timers = scheduler_->ListTimers()).size() == 1; }, 10000));
    ASSERT_EQ(timers.size(), 1) << timers.join(u", "_s).toStdString();
    EXPECT_TRUE(timers[0].startsWith(scheduler_->UnitPrefix() + u"in-an-hour-"_s)) << timers[0].toStdString();

    {
        // Another home's explorer has other units and clears none of these.
        QTemporaryDir otherHome;
        const QByteArray home = qgetenv("NUOVAULT_HOME");
        qputenv("NUOVAULT_HOME", QFile::encodeName(otherHome.path()));
        SystemdReminderScheduler other(u"/bin/true"_s);
        qputenv("NUOVAULT_HOME", home);
        EXPECT_NE(other.UnitPrefix(), scheduler_->UnitPrefix());
        EXPECT_TRUE(other.ListTimers().isEmpty());
        other.Clear();
    }
    EXPECT_EQ(scheduler_->ListTimers(), timers);
    scheduler_->Clear();
    EXPECT_TRUE(scheduler_->ListTimers().isEmpty());
}

} // namespace
