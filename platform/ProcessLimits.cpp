#include "ProcessLimits.h"

#include <QByteArray>
#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

bool LimitProcessMemory(pid_t pid, qint64 dataBytes)
{
    if (pid <= 0 || dataBytes <= 0)
        return false;
    // Hard limits too: what the process would raise again is no bound.
    const rlimit data { rlim_t(dataBytes), rlim_t(dataBytes) };
    const rlimit noCore { 0, 0 };
    return prlimit(pid, RLIMIT_DATA, &data, nullptr) == 0 && prlimit(pid, RLIMIT_CORE, &noCore, nullptr) == 0;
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
