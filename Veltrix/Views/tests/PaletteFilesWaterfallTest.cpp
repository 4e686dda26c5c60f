// A palettes.json whose entry for the default palette holds no colours: the waterfall still draws
// a signal in the built-in palette's colour, not in white over white.
#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "Waterfall.h"
#include "testing/TempHome.h"

namespace {

class PaletteFilesWaterfall : public veltrix::testing::TempHomeTest {};

TEST_F(PaletteFilesWaterfall, AnEmptyDefaultPaletteInTheFileStillDrawsTheSignalInTheBuiltInColours) {
    models_test::EngineSettingsStore store(CoreRadioCommonConfig::GetConfigFileName());
    GlobalSettingsProvider settings(store);
    std::filesystem::create_directories(store.GetSettingsPath());
    std::ofstream(std::filesystem::path(store.GetSettingsPath()) / "palettes.json")
        << R"({"Palettes": [{"Name": "RiroRud", "Colours": []}]})";
    const ColourPaletteController palettes(settings);
    ASSERT_EQ(palettes.LoadNotices().size(), 1u);
    const auto* table = palettes.WaterfallPalettes().Find(palettes.DefaultWaterfallPaletteKey());
    ASSERT_NE(table, nullptr);

    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(200, 100);
    auto* waterfall = new Waterfall(window.contentItem());
    waterfall->setSize(QSizeF(200, 100));
    // The pane looks the palette up by the receiver's key in the same way.
    waterfall->SetPaletteGradient(*table);
    waterfall->setPlotAveraging(0);
    waterfall->setPlotContrast(50);
    waterfall->setPlotGain(50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A carrier in the middle columns over a quiet floor, probed beside the centre column (the
    // tuned frequency's line may be drawn there).
    std::vector<uint8_t> row(200, 20);
    for (size_t x = 90; x < 110; ++x) {
        row[x] = 200;
    }
    const auto colourOf = [&](int level) {
        const uint32_t entry = (*table)[static_cast<size_t>(level)];
        return QColor(static_cast<int>(entry & 0xFF), static_cast<int>(entry >> 8 & 0xFF),
                      static_cast<int>(entry >> 16 & 0xFF));
    };
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <=
               6;
    };
    QImage grab;
    const bool drawn = QTest::qWaitFor(
        [&] {
            // Rows keep coming, as they do from the engine, until the newest shows at the top.
            waterfall->OnBinsReady(row);
            QCoreApplication::processEvents();
            grab = window.grabWindow().convertToFormat(QImage::Format_RGB32);
            return near(grab.pixelColor(94, 5), colourOf(200)) && near(grab.pixelColor(20, 5), colourOf(20));
        },
        30000);
    EXPECT_TRUE(drawn) << "carrier " << grab.pixelColor(94, 5).name().toStdString() << ", floor "
                       << grab.pixelColor(20, 5).name().toStdString();
    // The carrier stands out from the floor, as the built-in palette draws it.
    EXPECT_NE(grab.pixelColor(94, 5), grab.pixelColor(20, 5));
    EXPECT_NE(grab.pixelColor(94, 5), QColor(Qt::white));
    EXPECT_EQ(*table, WaterfallPalette::GetPalette(2));
}

}  // namespace
