#pragma once

// What a benchmark with the explorer's web view needs before its application object exists.

#include "explorer/viewer/DocumentProtocolSession.h"

#include <QCoreApplication>

#include <unistd.h>

// The nuopad scheme and shared contexts as the explorer's main() gives them, offscreen unless a
// platform is named, and, as in the tests, the engine's sandbox off when run as root, where it
// will not start.
inline void PrepareOffscreenWebEngine()
{
    RegisterDocumentUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
