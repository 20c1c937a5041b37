/*
 * Reads only the given flag and environment; --no-sandbox counts only as a whole blank-separated
 * item of the flags.
 */
#include "explorer/core/ReaderEngineStart.h"

using namespace Qt::StringLiterals;

bool IsReaderEngineRefusedToRoot(bool root, const QProcessEnvironment& environment)
{
    if (!root || environment.contains(u"QTWEBENGINE_DISABLE_SANDBOX"_s))
        return false;
    const QStringList flags = environment.value(u"QTWEBENGINE_CHROMIUM_FLAGS"_s).split(u' ', Qt::SkipEmptyParts);
    return !flags.contains(u"--no-sandbox"_s);
}
