#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QThreadPool>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Device-list refreshes run on Qt's global pool: let its workers wind down before the
    // process exits, or their bookkeeping is still alive when the leak check runs.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
