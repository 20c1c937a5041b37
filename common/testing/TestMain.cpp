// main() of every test program: a Qt application object and a fresh home folder, so no test ever
// reads or writes the user's own NuoVault data.
#include "common/testing/TestApplicationSetUp.h"
#include "platform/LocalTimeZone.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef NUO_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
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
    PrepareTestApplication();
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
