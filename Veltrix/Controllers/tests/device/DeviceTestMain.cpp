#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QThreadPool>

// This program alone allows the 152-byte record Qt keeps for a thread of its global pool (the
// device-list refresh runs there) when that record is still alive at exit, which happens about
// once in ten runs under load. The stack stops inside Qt, so only the library can be named; the
// suite's other programs keep the stricter list.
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
