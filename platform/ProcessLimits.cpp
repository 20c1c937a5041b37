#include "ProcessLimits.h"

#include <QByteArray>
#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

bool LimitProcessMemoryGrowth(pid_t pid, qint64 bytes)
{
    if (pid <= 0 || bytes <= 0)
        return false;
    // The kernel counts what the process may write to as /proc shows it: VmData, in kB.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    qint64 data = -1;
    for (QByteArray line = status.readLine(); !line.isEmpty() && data < 0; line = status.readLine()) {
        if (line.startsWith("VmData:"))
            data = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    if (data < 0)
        return false;
    // Hard limits too: what the process would raise again is no bound.
    const rlimit limit { rlim_t(data + bytes), rlim_t(data + bytes) };
    const rlimit noCore { 0, 0 };
    return prlimit(pid, RLIMIT_DATA, &limit, nullptr) == 0 && prlimit(pid, RLIMIT_CORE, &noCore, nullptr) == 0;
}

qint64 GetProcessResidentBytes(pid_t pid)
{
    if (pid <= 0)
        return -1;
    // "size resident shared text lib data dt", in pages; resident counts the shared pages it maps.
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    bool read = false;
    const qint64 pages = statm.readLine().split(' ').value(1).toLongLong(&read);
    return read ? pages * sysconf(_SC_PAGESIZE) : -1;
}

bool EndProcess(pid_t pid)
{
    return pid > 0 && ::kill(pid, SIGKILL) == 0;
}
