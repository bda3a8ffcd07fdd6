#include <QCoreApplication>

#include <gtest/gtest.h>

// A QCoreApplication lives for the whole run, so tests may use signals, timers and the thread pool.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
