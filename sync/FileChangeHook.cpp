/*
 * In builds with test hooks, counts each call and kills the process on the call whose count equals
 * the variable's value; otherwise does nothing.
 */
#include "sync/FileChangeHook.h"

#ifdef NUO_TEST_HOOKS

#include <csignal>
#include <cstdlib>

void BeforeFileChange()
{
    static const long killAt = [] {
        const char* value = std::getenv("NUOVAULT_KILL_AT_FILE_CHANGE");
        // An unset variable gives 0, and any value of 0 or below never kills.
        return value != nullptr ? std::strtol(value, nullptr, 10) : 0L;
    }();
    // Only the main thread changes the account folder.
    static long changes = 0;
    if (killAt > 0 && ++changes == killAt)
        std::raise(SIGKILL);
}

#else

void BeforeFileChange() { }

#endif
