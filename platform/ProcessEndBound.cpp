#include "ProcessEndBound.h"

#include <thread>
#include <unistd.h>

void EndProcessWithin(std::chrono::milliseconds time, int exitCode)
{
    std::thread([time, exitCode] {
        std::this_thread::sleep_for(time);
        // Nothing is left to save, and the objects the teardown is taking down are not to be
        // touched from here: the process ends as it is.
        static constexpr char kSaid[] = "The ending took too long: the program ends without waiting for it.\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
        ::_exit(exitCode);
    }).detach();
}
