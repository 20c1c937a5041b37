/*
 * Runs reminders as transient systemd user timers created with systemd-run, and lists and stops
 * them through systemctl. Every unit name begins with a prefix hashed from the home folder, which
 * is how ListTimers and Clear confine themselves to this home. Each command gets ten seconds; one
 * that overruns is killed and counts as failed.
 */
#include "platform/SystemdReminderScheduler.h"

#include "platform/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCommandTimeoutMs = 10000;

// What the started explorer needs to find this home, its running twin and the display.
constexpr QStringView kPassedVariables[]
    = { u"XDG_RUNTIME_DIR", u"DISPLAY", u"WAYLAND_DISPLAY", u"XAUTHORITY", u"QT_QPA_PLATFORM" };

bool RunCommand(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    // A hung command is killed and reaped before the failure is reported.
    if (!process.waitForFinished(kCommandTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString SystemctlPath()
{
    return QStandardPaths::findExecutable(u"systemctl"_s);
}

QString SystemdRunPath()
{
    return QStandardPaths::findExecutable(u"systemd-run"_s);
}

// The manager reads a time without zone as its own local time, which need not be ours.
QString CalendarTime(const QDateTime& time)
{
    // For example, 14:30:00 local time at UTC+2 is written as 12:30:00 followed by UTC.
    return time.toUTC().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" UTC"_s;
}

} // namespace

// The prefix holds the first 16 hex digits of the SHA-256 of the home folder, so it stays the same
// across runs and differs between homes.
SystemdReminderScheduler::SystemdReminderScheduler(const QString& program)
    : program_(program)
    , prefix_(u"nuovault-reminder-"_s
          + QString::fromLatin1(
              QCryptographicHash::hash(HomeFolder().toUtf8(), QCryptographicHash::Sha256).toHex().left(16))
          + u'-')
{ }

bool SystemdReminderScheduler::IsAvailable()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The private socket under the runtime folder shows that the user's manager runs.
    return !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + u"/systemd/private"_s) && !SystemdRunPath().isEmpty()
        && !SystemctlPath().isEmpty();
}

void SystemdReminderScheduler::Clear()
{
    const QStringList timers = ListTimers();
    if (!timers.isEmpty())
        RunCommand(SystemctlPath(), QStringList { u"--user"_s, u"stop"_s } + timers);
}

bool SystemdReminderScheduler::Schedule(const QString& documentGuid, const QDateTime& time)
{
    static const QRegularExpression kPlainGuid(u"^[A-Za-z0-9_-]{1,128}$"_s);
    if (!kPlainGuid.match(documentGuid).hasMatch())
        return false;
    // Numbered apart, so a reminder set again while the explorer its last one started still runs in
    // that unit gets a unit of its own.
    const QString unit = prefix_ + documentGuid + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(8);
    // A time already passed fires one second after creation; AccuracySec=1s keeps the manager from
    // postponing a timer by its default accuracy window.
    QStringList arguments { u"--user"_s, u"--quiet"_s, u"--collect"_s, u"--unit="_s + unit,
        u"--description=NuoVault reminder"_s, u"--timer-property=AccuracySec=1s"_s,
        time <= QDateTime::currentDateTime() ? u"--on-active=1"_s : u"--on-calendar="_s + CalendarTime(time),
        u"--setenv=NUOVAULT_HOME="_s + HomeFolder() };
    // Only variables set in this process are passed; empty ones are left out.
    for (const QStringView name : kPassedVariables) {
        const QString value = qEnvironmentVariable(name.toLatin1().constData());
        if (!value.isEmpty())
            arguments << u"--setenv="_s + name.toString() + u'=' + value;
    }
    arguments << program_ << ReminderCommandLine(documentGuid);
    return RunCommand(SystemdRunPath(), arguments);
}

QStringList SystemdReminderScheduler::ListTimers() const
{
    QByteArray output;
    // A failed listing gives an empty list, so Clear then stops nothing.
    if (!RunCommand(SystemctlPath(),
            { u"--user"_s, u"list-units"_s, u"--all"_s, u"--plain"_s, u"--no-legend"_s, u"--type=timer"_s,
                prefix_ + u'*' },
            &output))
        return {};
    QStringList units;
    // Each legend-free line begins with the unit name, taken as its first space-separated field.
    for (const QString& line : QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts))
        units.append(line.section(u' ', 0, 0, QString::SectionSkipEmpty));
    return units;
}
