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
    // CTest lists every program's tests one after the other before it runs any: a list needs no
    // application, whose start is the slowest part of it under the sanitizers.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    PinLocalTimeZone();
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("NUOVAULT_HOME", QFile::encodeName(home.path()));
    // Tests never need a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareTestApplication();
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
