// Bad palette and gradient files in the settings folder: the program starts with its built-in
// colours and says in its window, once, which file and entry it left out and why.

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "App.h"
#include "DialogsEngineSupport.h"

using namespace dialogs_test;

TEST(ColourFileNotice, BadPaletteAndGradientFilesAreToldOnceInTheWindowByFileAndReason) {
    auto& engine = Engine::Instance();
    const std::filesystem::path folder = engine.Backend().GetSettingsPath();
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "palettes.json") << R"({"Palettes": [{"Name": "RiroRud", "Colours": []}]})";
    std::ofstream(folder / "gradients.json") << "{\"SpectrumGradients\": [\n  {\"Name\": \"Default\"},\n]}";

    App app(engine.Backend());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Window(), kWaitMs));
    const auto shown = [&] {
        auto* overlay = Item(app.Window(), "Overlay");
        return overlay && overlay->isVisible();
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return shown() &&
                   Text(app.Window(), "MessageBoxTitle") == QStringLiteral("Palettes and Gradients");
        },
        kWaitMs));
    // The message is one text block, broken into lines for the panel.
    const QString text = Text(app.Window(), "MessageBoxTextBeforeUrl").simplified();
    std::cout << "[ notice   ] " << text.toStdString() << "\n";
    for (const QString& part : {QString::fromStdString((folder / "palettes.json").string()),
                                QStringLiteral("\"RiroRud\" has no colours"),
                                QString::fromStdString((folder / "gradients.json").string()),
                                QStringLiteral("not valid JSON at line 3, column 1")}) {
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << " not in: " << text.toStdString();
    }
    EXPECT_EQ(text.count(QStringLiteral("palettes.json")), 1) << "told once";
    Click(app.Window(), "MessageBoxOk");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(); }, kWaitMs));
}
