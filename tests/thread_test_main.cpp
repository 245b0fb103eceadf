// The test program of what reads on several threads, built alone with
// ThreadSanitizer (ILVOR_TSAN): the core's tests only, under a QCoreApplication,
// each bounded by the watchdog.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/test_watchdog.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return ilvor::testing::run_all_tests_watched();
}
