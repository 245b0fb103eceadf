// The test program of what reads on several threads, built alone with
// ThreadSanitizer (ILVOR_TSAN): the core's tests only, under a QCoreApplication.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
