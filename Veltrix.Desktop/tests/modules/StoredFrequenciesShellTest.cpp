// The stored-frequencies module in the whole program over the real engine: an FM recording plays
// at its own pace, channels are stored, imported and tuned as the pane's commands do it, and the
// sound of each receiver is measured.
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequenciesViewModel.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Controllers/ModuleControllerSingleton.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ChildProgram.h"
#include "testing/ShellHarness.h"
#include "testing/SignalMeasure.h"

namespace stored_frequencies_shell_test {

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;

// 1 MS/s around 100 MHz: a station at +400 kHz with a 1 kHz tone, one 20 dB weaker at -300 kHz
// with a 3 kHz tone.
std::filesystem::path MakeFmRecording(const std::filesystem::path& folder) {
    auto path = folder / "Veltrix_IQ_20240315_120000_100000000HZ.wav";
    shell_steps::MakeRecording(path, 100000000, 1000000, 120, {"400000:1000:0", "-300000:3000:-20"});
    return path;
}

// The last `seconds` of what stream `stream` has played so far (left channel); empty while less
// has played.
std::vector<float> LastSound(double seconds, uint32_t& rate, int stream) {
    if (!std::filesystem::exists(ShellHarness::Home().AlsaWavPath(stream))) {
        return {};
    }
    const auto wav = ShellHarness::Home().ReadAlsaWav(stream);
    rate = wav.sampleRate;
    const auto left = wav.Channel(0);
    const auto count = static_cast<size_t>(seconds * rate);
    if (rate == 0 || left.size() < count) {
        return {};
    }
    return std::vector<float>(left.end() - static_cast<std::ptrdiff_t>(count), left.end());
}

size_t PlayedSamples(int stream) {
    if (!std::filesystem::exists(ShellHarness::Home().AlsaWavPath(stream))) {
        return 0;
    }
    return ShellHarness::Home().ReadAlsaWav(stream).Channel(0).size();
}

// Waits until the stream's last second holds `tone` at least 20 dB above `other`; `marginDb` is
// then measured over the second after another 1.5 s have played, once the retune lies behind it.
bool ToneDominates(int stream, double tone, double other, double& marginDb) {
    uint32_t rate = 0;
    const auto margin = [&] {
        const auto sound = LastSound(1.0, rate, stream);
        if (sound.empty()) {
            return -1000.0;
        }
        return veltrix::testing::ToneLevelDb(sound, rate, tone) -
               veltrix::testing::ToneLevelDb(sound, rate, other);
    };
    if (!ShellHarness::WaitFor([&] { return (marginDb = margin()) >= 20.0; }, 20000)) {
        return false;
    }
    const size_t played = PlayedSamples(stream) + static_cast<size_t>(1.5 * rate);
    if (!ShellHarness::WaitFor([&] { return PlayedSamples(stream) >= played; }, 20000)) {
        return false;
    }
    marginDb = margin();
    return marginDb >= 20.0;
}

std::string Python(const std::string& program, const std::string& arg) {
    const auto p = veltrix::testing::RunProgram("python3", {"-c", program, arg}, std::chrono::minutes(1));
    EXPECT_TRUE(p.finished);
    EXPECT_EQ(p.exitCode, 0) << p.err;
    return QString::fromStdString(p.out).trimmed().toStdString();
}

TEST(StoredFrequenciesInTheProgram, StoresImportsAndTunesStationsOnTheMainAndANewReceiver) {
    ShellHarness::Options options;
    options.route = veltrix::testing::AlsaRoute::PacedWavFile;
    ShellHarness shell(options);
    const auto recording = MakeFmRecording(ShellHarness::Home().Path());
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);

    // The live module behind the Frequencies pane.
    auto* model = dynamic_cast<StoredFrequenciesViewModel*>(
        ModuleControllerSingleton::Instance().GetModuleByName("StoredFrequencies"));
    ASSERT_NE(model, nullptr);
    int saves = 0;
    QObject::connect(model, &StoredFrequenciesViewModel::saveFinished, model, [&](const QString& error) {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        ++saves;
    });

    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(shell, *pane, recording.string()));
    IRadioDeviceController* primary = pane->Controller();
    ASSERT_NE(primary, nullptr);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return model->Started() && model->MaxFrequency() > 0; }, kWaitMs))
        << "started " << model->Started() << ", largest frequency " << model->MaxFrequency();

    // Tuned to the +400 kHz station in WFM and stored from the main receiver.
    primary->SetDemodulator(Demodulator::WFM);
    primary->SetDeviceTunedFrequency(100400000);
    double margin = 0;
    EXPECT_TRUE(ToneDominates(0, 1000, 3000, margin)) << "1 kHz over 3 kHz: " << margin << " dB";
    model->StoreCurrentFrequency(QStringLiteral("Primary SP"));
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return model->SavesSettled() && saves == 1; }, kWaitMs));
    const auto file = ShellHarness::Home().File(".veltrix/frequencies.json");
    EXPECT_EQ(Python("import json,sys\n"
                     "d=json.load(open(sys.argv[1]))\n"
                     "l=d['Lists'][0]; e=d['StoredFrequencies']\n"
                     "print(len(e), e[0]['FrequencyHz'], e[0]['ListId']==l['Id'], l['Title'], "
                     "e[0]['DemodulatorIndex'])",
                     file.string()),
              "1 100400000 True New List 4");

    // A memory file with both stations adds two entries in one save.
    const auto mvb = ShellHarness::Home().File("stations.mvb");
    {
        std::ofstream out(mvb);
        out << "Frequency,Scan,Mode,Description,UTC,SubMode,Bandwidth,Port,Threshold\n"
               "100400000,N,FM,\"Station, one\",00:00,,150K,AntA,0\n"
               "99700000,N,FM,Station two,00:00,,150K,AntA,0\n";
    }
    model->ImportMorvaneFile(QString::fromStdString(mvb.string()));
    EXPECT_EQ(
        model->LastMessage(),
        QStringLiteral("Imported 2 entries from stations.mvb.\nSkipped 1 line: 1 not a frequency in hertz."));
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return model->SavesSettled(); }, kWaitMs));
    EXPECT_EQ(saves, 2);
    ASSERT_EQ(model->AllStoredFrequencies().size(), 3u);

    // Tuning the entry at 99.7 MHz brings the -300 kHz station's 3 kHz tone.
    const auto station2 = model->AllStoredFrequencies()[2];
    ASSERT_EQ(station2->FrequencyHz, 99700000u);
    model->SetSelectedFrequency(station2);
    model->TuneInCurrentSource();
    EXPECT_EQ(primary->DeviceTunedFrequency(), 99700000u);
    EXPECT_TRUE(ToneDominates(0, 3000, 1000, margin)) << "3 kHz over 1 kHz: " << margin << " dB";
    ::testing::Test::RecordProperty("main_3k_over_1k_db", std::to_string(margin));
    std::printf("main receiver on the 99.7 MHz entry: 3 kHz %.1f dB over 1 kHz\n", margin);

    // A new receiver tuned to the first entry: registered under the device's name and its own
    // ("Primary SP-VRX0" for the first), its own stream holds the 1 kHz tone while the main
    // receiver stays on 99.7 MHz.
    const QStringList before = model->ActiveSources();
    model->SetSelectedFrequency(model->AllStoredFrequencies()[0]);
    model->CreateNewVrxAndTunePrimarySP();
    QStringList added = model->ActiveSources();
    for (const auto& name : before) {
        added.removeAll(name);
    }
    ASSERT_EQ(added.size(), 1) << model->ActiveSources().join(u',').toStdString();
    EXPECT_TRUE(added[0].startsWith(QStringLiteral("Primary SP-VRX"))) << added[0].toStdString();
    EXPECT_EQ(model->SelectedSourceName(), added[0]);
    EXPECT_TRUE(ToneDominates(1, 1000, 3000, margin))
        << "new receiver, 1 kHz over 3 kHz: " << margin << " dB";
    ::testing::Test::RecordProperty("vrx_1k_over_3k_db", std::to_string(margin));
    std::printf("new receiver on the 100.4 MHz entry: 1 kHz %.1f dB over 3 kHz\n", margin);
    EXPECT_TRUE(ToneDominates(0, 3000, 1000, margin))
        << "main receiver, 3 kHz over 1 kHz: " << margin << " dB";

    ASSERT_TRUE(shell.Quit());
}

}  // namespace stored_frequencies_shell_test
