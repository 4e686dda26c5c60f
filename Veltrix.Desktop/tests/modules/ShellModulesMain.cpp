// The module panes in the whole program over the real engine (testing/ShellHarness).
#include "testing/QuickTestMain.h"
#include "testing/ShellHarness.h"

namespace {
class ProgramEnvironment : public ::testing::Environment {
public:
    void TearDown() override { veltrix::testing::ShellHarness::Shutdown(); }
};
}  // namespace

int main(int argc, char** argv) {
    return veltrix::testing::RunQuickTests(argc, argv, new ProgramEnvironment());
}
