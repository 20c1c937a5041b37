// main() of every test program: a Qt application object and a fresh home folder, so no test ever
// reads or writes the user's own NuoVault data.
#include "platform/LocalTimeZone.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef NUO_TEST_WEBENGINE
#include "explorer/viewer/DocumentProtocolSession.h"

#include <unistd.h>
#endif

#ifdef NUO_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#if defined(NUO_TEST_WEBENGINE) && defined(__SANITIZE_ADDRESS__)
// The web engine deletes some of its own objects through a pointer of another size, which
// AddressSanitizer reports; programs without the engine keep that check.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    PinLocalTimeZone();
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("NUOVAULT_HOME", QFile::encodeName(home.path()));
    // Tests never need a display; CTest also runs the programs bare to list their tests.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef NUO_TEST_WEBENGINE
    RegisterDocumentUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine's sandbox will not start as root, which is how CI runs; the explorer itself
    // always keeps it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
