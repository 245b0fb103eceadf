// The main of every test program: creates the application its tests need
// (ILVOR_TEST_APPLICATION: QCoreApplication for the core, QGuiApplication for
// painting, QApplication for widgets), then runs every GoogleTest case, the
// whole run from here to the process's end bounded by the watchdog.
#define ILVOR_QT_HEADER(name) <name>
#include ILVOR_QT_HEADER(ILVOR_TEST_APPLICATION)

#include <gtest/gtest.h>

#include "support/test_watchdog.h"

int main(int argc, char** argv)
{
    ilvor::testing::Watchdog::program();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ILVOR_TEST_APPLICATION app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return ilvor::testing::run_all_tests_watched();
}
