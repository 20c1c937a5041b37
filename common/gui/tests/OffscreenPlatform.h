#pragma once

#include <QtGlobal>

// Widget test programs run without a display. CTest lists their tests by starting them without the
// environment the tests themselves get, so the program chooses the offscreen platform on its own,
// before main() builds the application object.
inline const bool kOffscreenPlatform = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();
