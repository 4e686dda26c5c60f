// The stored-frequencies module's tests: offscreen with the software scene graph, set before the application.
#include "testing/QuickTestMain.h"

int main(int argc, char** argv) {
    return veltrix::testing::RunQuickTests(argc, argv);
}
