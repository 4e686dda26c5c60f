#include <gtest/gtest.h>

#include <QGuiApplication>

#include "DialogsEngineSupport.h"
#include "Veltrix/Styles/VeltrixStyle.h"

namespace {
class EngineEnvironment : public ::testing::Environment {
public:
    void TearDown() override { dialogs_test::Engine::Shutdown(); }
};
}  // namespace

int main(int argc, char** argv) {
    // The dialogs are real windows: the offscreen platform shows them without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own control style, as users see the dialogs.
    veltrix::styles::Use();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment());
    return RUN_ALL_TESTS();
}
