#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    // The view models post their layout rebuilds to an event loop.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
