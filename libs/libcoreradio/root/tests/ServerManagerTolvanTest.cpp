// The headless server on a Tolvan front end of the simulated USB bus, chosen by its serial number:
// the settings of the command line reach the front end, and a client of the root's audio network
// device hears the AM station the front end receives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "root/CoreRadio.h"
#include "server/CoreRadioNetworkServer.h"
#include "server/CoreRadioServerManager.h"
#include "testing/DeviceTestSupport.h"
#include "testing/FreePort.h"
#include "testing/SignalMeasure.h"
#include "testing/SimTolvanBus.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"

namespace {

using ::testing::HasSubstr;
using veltrix::devicetest::kTimeout;
using veltrix::testing::SimTolvanBus;
using veltrix::testing::SimTolvanFrontEnd;
using veltrix::testing::SimUsbHost;
using veltrix::testing::WaitUntil;

constexpr const char* kSerial = "F000000071";
constexpr double kStationHz = 100.3e6;
constexpr double kToneHz = 1000.0;

using veltrix::testing::FreePort;

// The server manager run on a thread of its own, as the program's main thread runs it; Ctrl-C
// goes to that thread alone, which has the signal blocked while its server runs.
class ManagerRun {
public:
    ManagerRun(CoreRadio& root, std::vector<std::string> arguments)
        : _root(root), _thread([this, arguments = std::move(arguments)] {
              CoreRadioServerManager manager(_root);
              _status = manager.Run({arguments.begin(), arguments.end()}, _out, _err);
              _finished = true;
          }) {}
    // A test that ends early (a failed assertion) still stops the run, and joins it once.
    ~ManagerRun() {
        if (_thread.joinable()) {
            Interrupt();
        }
    }

    // True once the server listens; false when the run ended without it.
    bool WaitForServer() {
        WaitUntil(
            [&] {
                auto* server = dynamic_cast<CoreRadioNetworkServer*>(_root.GetServer(1));
                return _finished || (server != nullptr && server->IsStarted());
            },
            kTimeout);
        return !_finished && _root.GetServer(1) != nullptr;
    }

    // Ctrl-C, then the run's outcome once it has returned.
    int Interrupt() {
        if (!_finished) {
            pthread_kill(_thread.native_handle(), SIGINT);
        }
        if (_thread.joinable()) {
            _thread.join();
        }
        return _status;
    }

    // Only once the run has returned.
    std::string Out() const { return _out.str(); }
    std::string Err() const { return _err.str(); }
    bool Finished() const { return _finished; }

private:
    CoreRadio& _root;
    std::ostringstream _out;
    std::ostringstream _err;
    int _status = -1;
    std::atomic<bool> _finished{false};
    std::thread _thread;
};

class ServerOnTolvan : public veltrix::testing::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        Home().RouteAlsaToNull();
        // The accounts file is looked for in the working folder: here there is none.
        _previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(Home().Path());
    }
    void TearDown() override {
        std::filesystem::current_path(_previousFolder);
        TempHomeTest::TearDown();
    }

private:
    std::filesystem::path _previousFolder;
};

TEST_F(ServerOnTolvan, TheFrontEndNamedByItsSerialTakesTheSettingsAndAnAudioClientHearsItsStation) {
    SimTolvanBus bus(std::make_shared<SimUsbHost>());
    // Another front end listed first: the serial number, not the order, chooses.
    bus.Add(SimTolvanBus::kB, "B000000070", 1e6);
    // Paced at about half the stream's rate, which the sanitizer build keeps up with.
    std::shared_ptr<SimTolvanFrontEnd> front = bus.Add(SimTolvanBus::kF, kSerial, 1e6);
    front->addCarrier({kStationHz, -20.0, kToneHz, 0.5});
    front->setNoise(-90.0);

    CoreRadio root;
    std::unique_ptr<ManagerRun> run;
    uint16_t port = 0;
    // Another program may take the free port before the server gets to it.
    for (int attempt = 0; attempt < 5 && run == nullptr; ++attempt) {
        port = FreePort();
        // A fixed front-end gain: the service's AGC would step the level (and the AM envelope with
        // it) while the client listens.
        auto candidate = std::make_unique<ManagerRun>(
            root, std::vector<std::string>{"--server", "--hwser=" + std::string(kSerial), "--ip=127.0.0.1",
                                           "--port=" + std::to_string(port), "--samplerate=2048000",
                                           "--centerfrequency=100200000", "--ifagc=0", "--ifgr=30",
                                           "--lnastate=2", "--biast=1", "--antenna=1"});
        if (candidate->WaitForServer()) {
            run = std::move(candidate);
        } else {
            candidate->Interrupt();
            ASSERT_THAT(candidate->Err(), HasSubstr("Failed to start server")) << candidate->Out();
        }
    }
    ASSERT_NE(run, nullptr);

    {
        SCOPED_TRACE("an audio client");
        // Before the client: a test that ends early closes the client, whose receiver calls it.
        veltrix::devicetest::AudioCapture capture;
        CoreRadio client;
        uint64_t handle = 0;
        ASSERT_EQ(client.OpenDevice("NETWORK-Tolvan", CoreRadioDeviceTypeNetworkAudio,
                                    "host=127.0.0.1;port=" + std::to_string(port), 0, &handle),
                  0u);
        ICoreRadioDevice* device = client.GetDevice(handle);
        ASSERT_NE(device, nullptr);
        receiverid_t id = 0;
        ASSERT_TRUE(device->AddReceiver(&id));
        ASSERT_TRUE(device->SetReceiverDemodulator(id, ICoreRadioReceiver::Am));
        device->GetReceiver(id)->SetAudioCallback(&capture);
        device->StartReceiver(id);
        // A start puts the receiver at the centre; then it is tuned to the station.
        ASSERT_TRUE(device->Start());
        ASSERT_TRUE(device->SetReceiverTuneOffset(id, int64_t(kStationHz)));
        // The first half second (the chain settling after the tune) is left out.
        const size_t from = capture.Frames() + 24000;
        ASSERT_TRUE(capture.WaitForFrames(from + 48000));
        {
            // The front end is programmed once a client has it streaming.
            SCOPED_TRACE("the front end's settings");
            const SimTolvanFrontEnd::Tuner tuner = front->tuner(0);
            EXPECT_TRUE(front->streaming());
            // Above 2 MS/s the front end samples at the rate itself, at zero IF.
            EXPECT_NEAR(front->rate().fsHz, 2.048e6, 1.0);
            EXPECT_EQ(tuner.ifField, 3u);
            EXPECT_NEAR(tuner.synthHz, 100.2e6, 2.0);
            EXPECT_EQ(tuner.gRset & 0x3F, 30u);
            // Register 18 of the GPIO extender, lines low when on: bias-T on bit 1, antenna B on bit 3.
            EXPECT_EQ(front->extender(18) & 0x02, 0);
            EXPECT_EQ(front->extender(18) & 0x0C, 0x04);
        }
        device->GetReceiver(id)->SetAudioCallback(nullptr);
        EXPECT_TRUE(client.CloseDevice(handle));

        const std::vector<float> all = capture.Left();
        const std::vector<float> heard(all.begin() + std::ptrdiff_t(from), all.end());
        EXPECT_NEAR(veltrix::testing::FindToneFrequency(heard, 48000.0, 300.0, 3000.0), kToneHz, 1.0);
        veltrix::testing::ToneSnrOptions options;
        options.bandLowHz = 100.0;
        options.bandHighHz = 5000.0;
        options.toneHz = kToneHz;
        EXPECT_GE(veltrix::testing::ToneSnr(heard, 48000.0, options).sinadDb, 25.0);
    }

    EXPECT_EQ(run->Interrupt(), CoreRadioServerManager::kExitSuccess) << run->Err();
    EXPECT_THAT(run->Out(), HasSubstr("Device " + std::string(kSerial) + " found\n"));
    EXPECT_THAT(run->Out(), HasSubstr("Center Frequency: 100.2 MHz\nIF Gain Reduction: 30 dB\nLNA State: 2\n"
                                      "IFAGC Mode: Disabled\nBias-T Enabled\nAntenna: 1\n"));
    EXPECT_THAT(run->Out(), HasSubstr("Server started\nPress CTRL-C to stop the server\nCTRL-C pressed\n"));
    EXPECT_EQ(run->Err(), "");
    EXPECT_EQ(root.GetServer(1), nullptr);
    EXPECT_FALSE(front->streaming()) << "the front end is stopped with the server";
}

}  // namespace
