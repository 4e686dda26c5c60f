// The theme's tests: offscreen, with a GUI application for colours, fonts and the palette.
#include "testing/QuickTestMain.h"

int main(int argc, char** argv) {
    return veltrix::testing::RunQuickTests(argc, argv);
}
