// A server saved in the Remote Devices editor is in the pane's device list as soon as it is saved,
// and the entry the user had chosen stays chosen; a playing device is not closed for it, and the
// list follows when it stops, still on the chosen entry.

#include <gtest/gtest.h>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "App.h"
#include "DialogsEngineSupport.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/ViewModels/ServerListEditorViewModel.h"
#include "testing/SignalGenerator.h"
#include "testing/WavFiles.h"

using namespace dialogs_test;

namespace remote_device_list_test {

RadioDeviceController& ListPathOf(App& app) {
    return *dynamic_cast<RadioDeviceController*>(app.MainPane()->RadioDeviceController());
}

// The first entry whose name starts with the text, or -1.
int EntryIndexStarting(RadioDeviceController& path, const std::string& start) {
    const auto devices = path.Devices();
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].DisplayName().value_or("").starts_with(start)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string ListedNames(RadioDeviceController& path) {
    std::string names;
    for (const auto& device : path.Devices()) {
        names += "[" + device.DisplayName().value_or("") + "]";
    }
    return names;
}

// Adds a server in the open editor and saves it with the editor's own button.
void AddServerAndSave(QQuickWindow* window, const QString& name, int port) {
    auto* editor = qobject_cast<ServerListEditorViewModel*>(window->property("viewModel").value<QObject*>());
    ASSERT_NE(editor, nullptr);
    editor->AddServer();
    editor->SetDisplayName(name);
    editor->IPHostnameTextChanged(QStringLiteral("127.0.0.1"));
    editor->PortTextChanged(QString::number(port));
    editor->PortLostFocus(QString::number(port));
    Click(window, "SaveButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->Modified(); }, kWaitMs)) << "saved";
}

std::filesystem::path WriteListRecording(const std::filesystem::path& path) {
    constexpr double kRate = 256000;
    veltrix::testing::SignalGenerator generator(kRate);
    generator.AddAm(0.0, 0.3, 1000.0, 0.6);
    generator.AddNoise(-80.0);
    veltrix::testing::IqWavOptions options;
    options.sampleRate = static_cast<uint32_t>(kRate);
    options.centreFrequencyHz = 100'000'000;
    veltrix::testing::IqWavWriter writer(path.string(), options);
    std::vector<complex_t> block(static_cast<size_t>(kRate / 10));
    for (int i = 0; i < 300; ++i) {
        generator.Generate(block.data(), block.size());
        writer.Write(std::span<const complex_t>(block));
    }
    writer.Close();
    return path;
}

}  // namespace remote_device_list_test

using namespace remote_device_list_test;

TEST(RemoteDeviceList, ASavedServerIsListedAtOnceTheChosenEntryStaysAndAPlayingDeviceIsNotClosed) {
    auto& engine = Engine::Instance();
    App app(engine.Backend());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Window(), kWaitMs));
    auto& path = ListPathOf(app);
    MainRadioViewModel& pane = *app.MainPane();
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.RefreshDevicesComplete(); }, kWaitMs));

    app.OpenServerListDialog();
    QQuickWindow* window = WaitForWindow(QStringLiteral("ServerListEditorView"));
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(AddServerAndSave(window, QStringLiteral("Alpha"), 50001));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return path.RefreshDevicesComplete() && EntryIndexStarting(path, "Alpha") >= 0; }, kWaitMs))
        << "no refresh by hand: " << ListedNames(path);

    // The second server saved while the first is chosen: listed, and the choice stays on the first
    // (its place in the list may move).
    pane.SetSelectedDeviceIndex(EntryIndexStarting(path, "Alpha"));
    const std::string chosen =
        path.Devices()[static_cast<size_t>(pane.SelectedDeviceIndex())].DisplayName().value();
    ASSERT_NO_FATAL_FAILURE(AddServerAndSave(window, QStringLiteral("Aardvark"), 50002));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return path.RefreshDevicesComplete() && EntryIndexStarting(path, "Aardvark") >= 0; }, kWaitMs))
        << ListedNames(path);
    ASSERT_GE(pane.SelectedDeviceIndex(), 0);
    EXPECT_EQ(path.Devices()[static_cast<size_t>(pane.SelectedDeviceIndex())].DisplayName().value(), chosen)
        << ListedNames(path);

    // While a recording plays, a save leaves it playing; the list follows once it stops.
    const int file = EntryIndexStarting(path, "IQ File");
    ASSERT_GE(file, 0) << ListedNames(path);
    path.SetIQFilename(WriteListRecording(engine.Home().File("thirty-seconds.wav")).string());
    path.Start(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.Started(); }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(AddServerAndSave(window, QStringLiteral("Zebra"), 50003));
    QTest::qWait(200);
    EXPECT_TRUE(path.Started()) << "the save closed the playing device";
    EXPECT_EQ(EntryIndexStarting(path, "Zebra"), -1) << "the list changed under a playing device";
    path.Stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return path.RefreshDevicesComplete() && EntryIndexStarting(path, "Zebra") >= 0; }, kWaitMs))
        << ListedNames(path);
    EXPECT_EQ(path.Devices()[static_cast<size_t>(pane.SelectedDeviceIndex())].DisplayName().value(), chosen)
        << ListedNames(path);

    window->close();
    ASSERT_TRUE(WaitGone(QStringLiteral("ServerListEditorView")));
}
