#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QThreadPool>

// As in the controllers' own engine tests: the device-list refresh runs on Qt's global pool,
// whose record of a thread can still be alive at exit; only the library can be named.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libQt6Core.so\n";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
