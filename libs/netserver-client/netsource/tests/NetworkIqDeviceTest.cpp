// The full-IQ network device: its open codes, the server's IQ stream switched with the device,
// the parameter kinds it passes on, and three AM stations streamed by a server through the local
// pipeline.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/ICoreRadioDeviceDisconnectedCallback.h"
#include "interfaces/ICoreRadioDeviceParamsChangedCallback.h"
#include "netserver-client/netsource/CoreRadioNetworkIqDevice.h"
#include "netserver-client/netsource/CoreRadioNetworkServerSource.h"
#include "netserver-client/protocol/NetworkServerMessages.h"
#include "testing/DeviceTestSupport.h"
#include "testing/FakeProtocolServer.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/SyntheticIqSource.h"
#include "testing/WaitUntil.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace network_iq_device_test {

namespace {

using veltrix::devicetest::AudioInputs;
using veltrix::testing::FakeProtocolServer;
using Bytes = FakeProtocolServer::Bytes;
using namespace std::chrono_literals;

constexpr unsigned kStreamEnabled = 15;
constexpr uint32_t kBufferMs = 50;

// A source whose Open answers a chosen code and whose server allows what the test says.
class ScriptedServerSource : public veltrix::testing::SyntheticIqSource {
public:
    // The base class gets an empty generator function, since these tests look at calls and codes
    // and never at samples.
    ScriptedServerSource(uint32_t openResult, bool fullIq, bool startResult)
        : SyntheticIqSource(Config{}, [](complex_t*, uint32_t) {}),
          _openResult(openResult),
          _fullIq(fullIq),
          _startResult(startResult) {}
    // The base is opened first, and an error of its own takes precedence. Otherwise the scripted
    // code is returned, so even a scripted failure leaves the base open.
    uint32_t Open(const std::string& id, uint32_t option) override {
        const uint32_t result = SyntheticIqSource::Open(id, option);
        return result != 0 ? result : _openResult;
    }
    bool Close() override {
        ++closes;
        return SyntheticIqSource::Close();
    }
    // With a false script the base is not started at all, because the && stops at the first
    // operand.
    bool Start() override { return _startResult && SyntheticIqSource::Start(); }
    // Audio and channel IQ are granted in every case, so full IQ is the only permission that can
    // change the outcome.
    CoreRadioSourceRemoteOptions GetRemoteOptions() override {
        CoreRadioSourceRemoteOptions options;
        options.allowFullIq = _fullIq;
        options.allowAudio = true;
        options.allowChannelIq = true;
        return options;
    }
    // Accepts each request and keeps the order, which lets a test compare the whole sequence of
    // switches.
    bool SetRemoteIqStreamEnable(bool enable) override {
        streamRequests.push_back(enable);
        return true;
    }

    int closes = 0;
    std::vector<bool> streamRequests;

private:
    uint32_t _openResult;
    bool _fullIq;
    bool _startResult;
};

TEST(NetworkIqDevice, OpenCodes) {
    // Columns: the source's code, whether full IQ is allowed, the device's code and the number of
    // closes. Most errors are passed on with 100 added, so 7 becomes 107, while 2 and 15 both
    // become 1. A source that opens without granting full IQ gives 2, and only there does the
    // device close it again.
    const struct {
        uint32_t source;
        bool fullIq;
        uint32_t device;
        int closes;
    } rows[] = {
        {0, true, 0, 0},    {0, false, 2, 1},   {1, true, 101, 0},  {2, true, 1, 0},    {3, true, 103, 0},
        {4, true, 104, 0},  {5, true, 105, 0},  {6, true, 106, 0},  {7, true, 107, 0},  {8, true, 108, 0},
        {9, true, 109, 0},  {10, true, 110, 0}, {11, true, 111, 0}, {12, true, 112, 0}, {13, true, 113, 0},
        {14, true, 114, 0}, {15, true, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("source " + std::to_string(row.source) + (row.fullIq ? "" : " without full IQ"));
        ScriptedServerSource source(row.source, row.fullIq, true);
        CoreRadioNetworkIqDevice device(source, kBufferMs);
        EXPECT_EQ(device.Open("x", 0), row.device);
        // Read while the device still exists, so anything its destructor does is not part of the
        // count.
        EXPECT_EQ(source.closes, row.closes);
    }
}

TEST(NetworkIqDevice, StartSwitchesTheStreamOnEvenWhenTheBaseFails) {
    ScriptedServerSource source(0, true, false);
    {
        CoreRadioNetworkIqDevice device(source, kBufferMs);
        ASSERT_EQ(device.Open("x", 0), 0u);
        // The source is scripted to refuse the start, and the device reports that. The stream
        // request has gone out by then, so Stop must still take it back, as the recorded true and
        // false show.
        EXPECT_FALSE(device.Start());
        device.Stop();
        EXPECT_EQ(source.streamRequests, (std::vector<bool>{true, false}));
        EXPECT_TRUE(device.GetCanSetCenterFrequency());
        EXPECT_TRUE(device.GetSupportsRemoteInformation());
        EXPECT_TRUE(device.GetSupportsNetworkStatistics());
        EXPECT_FALSE(device.GetSupportsPpmCorrection());
        device.Close();
    }
    // Checked after both Close and the destructor, when the device must have left all three
    // listener lists.
    EXPECT_EQ(source.paramsChangeListeners.GetCount(), 0u);
    EXPECT_EQ(source.remoteInformationListeners.GetCount(), 0u);
    EXPECT_EQ(source.networkStatisticsListeners.GetCount(), 0u);
}

TEST(NetworkIqDevice, PassesOnTheFrontEndParameterKinds) {
    struct Kinds : ICoreRadioDeviceParamsChangedCallback {
        void Execute(ChangedParamType type) override { seen.push_back(static_cast<uint32_t>(type)); }
        std::vector<uint32_t> seen;
    } kinds;
    ScriptedServerSource source(0, true, true);
    CoreRadioNetworkIqDevice device(source, kBufferMs);
    device.SetParamsChangedCallback(&kinds);
    // Runs past both ends of what is passed on: 0, 10, 18 and 19 must be filtered out and the rest
    // must arrive once, in order. The device is not opened here, so it has to be listening from
    // its construction.
    for (uint32_t type = 0; type <= 19; ++type) {
        source.NotifyParamChangedListeners(static_cast<ICoreRadioSource::ParamsChangedType>(type));
    }
    EXPECT_EQ(kinds.seen, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17}));
    device.SetParamsChangedCallback(nullptr);
}

// Each test builds its own device, because the hello and the objects the device must outlive or be
// outlived by differ. Only the server and the source are shared.
class NetworkIqDeviceSession : public ::testing::Test {
protected:
    void SetUp() override {
        source_.SetTiming({1h, 10s, 10s});
        source_.SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
    }
    // Uses EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    // Open runs on a second thread so that this one can accept the client and send the hello.
    uint32_t Open(CoreRadioNetworkIqDevice& device, NetworkServerHelloMessage hello) {
        auto result = std::async(std::launch::async, [&] {
            return device.Open("host=127.0.0.1;port=" + std::to_string(server_.Port()), 0);
        });
        EXPECT_TRUE(server_.WaitForClient());
        EXPECT_TRUE(server_.SendHello(std::move(hello)));
        return result.get();
    }

    FakeProtocolServer server_;
    CoreRadioNetworkServerSource source_;
};

TEST_F(NetworkIqDeviceSession, AServerThatWithholdsFullIqIsClosedAgain) {
    CoreRadioNetworkIqDevice device(source_, kBufferMs);
    NetworkServerHelloMessage hello = FakeProtocolServer::DefaultHello();
    // Clears this one permission bit and leaves the others of the default hello set, so the
    // refusal can only come from full IQ.
    hello.permissions &= ~uint32_t{NetworkServerHelloMessage::FullIqAllowed};
    EXPECT_EQ(Open(device, hello), 2u);
    EXPECT_TRUE(server_.WaitForClientClose());
    // The device has closed the source itself after the refusal, so a second close has nothing to
    // do and returns false.
    EXPECT_FALSE(source_.Close()) << "already closed";
}

TEST_F(NetworkIqDeviceSession, AServerThatSaysGoodByeRaisesTheReason) {
    // The lock is needed because the test polls the list while the device may be adding to it from
    // another thread.
    struct Disconnected : ICoreRadioDeviceDisconnectedCallback {
        void Execute(uint32_t why) override {
            std::lock_guard<std::mutex> lock(mutex);
            reasons.push_back(why);
        }
        std::mutex mutex;
        std::vector<uint32_t> reasons;
    } disconnected;
    CoreRadioNetworkIqDevice device(source_, kBufferMs);
    device.SetDisconnectedCallback(&disconnected);
    ASSERT_EQ(Open(device, FakeProtocolServer::DefaultHello()), 0u);
    NetworkServerGoodByeMessage goodbye;
    goodbye.value = 5;
    ASSERT_TRUE(server_.SendMessage(goodbye));
    server_.Close();
    ASSERT_TRUE(veltrix::testing::WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(disconnected.mutex);
            return !disconnected.reasons.empty();
        },
        std::chrono::seconds(20)));
    {
        std::lock_guard<std::mutex> lock(disconnected.mutex);
        // Compares the entire list, so an extra reason recorded for the closed connection by this
        // time would fail as well.
        EXPECT_EQ(disconnected.reasons, std::vector<uint32_t>{5});
    }
    device.SetDisconnectedCallback(nullptr);
}

TEST_F(NetworkIqDeviceSession, ThreeStationsStreamedByTheServerReachTheirReceivers) {
    constexpr double kRate = 2'000'000.0;
    constexpr uint64_t kCentre = 100'000'000;
    constexpr size_t kBlock = 20'000;  // 10 ms
    constexpr size_t kBlocks = 150;    // 1.5 s at the server's pace

    // Declared before the device so that the inputs are still there when the device is destroyed.
    AudioInputs audio;
    CoreRadioNetworkIqDevice device(source_, kBufferMs);
    audio.Install(device);
    ASSERT_EQ(Open(device, FakeProtocolServer::DefaultHello()), 0u);
    veltrix::devicetest::Receivers receivers;
    ASSERT_NO_FATAL_FAILURE(veltrix::devicetest::AddReceivers(device, receivers));
    ASSERT_TRUE(device.Start());
    ASSERT_TRUE(server_.WaitForMessage(kStreamEnabled));
    EXPECT_EQ(server_.Received(kStreamEnabled)[0].payload, FakeProtocolServer::Words({1}));
    for (size_t k = 0; k < receivers.ids.size(); ++k) {
        // Despite the method's name the value is an absolute frequency: the centre plus the
        // station's offset.
        ASSERT_TRUE(device.SetReceiverTuneOffset(
            receivers.ids[k], static_cast<int64_t>(kCentre + veltrix::devicetest::kStations[k].offset)));
    }

    // The server side: 16-bit samples scaled by 32768, one block every 10 ms.
    veltrix::testing::SignalGenerator generator = veltrix::devicetest::ThreeAmStations(kRate);
    std::vector<complex_t> block(kBlock);
    Bytes payload(kBlock * 4);
    // Deadlines are added up from one starting point, so the time spent on generating and sending
    // does not accumulate as drift. After a late block the sleep returns at once and the loop
    // catches up.
    auto due = std::chrono::steady_clock::now();
    for (size_t b = 0; b < kBlocks; ++b) {
        generator.Generate(block.data(), block.size());
        for (size_t i = 0; i < kBlock; ++i) {
            const auto put = [&](size_t at, float value) {
                const auto v =
                    static_cast<int16_t>(std::clamp(std::lround(value * 32768.0f), -32768L, 32767L));
                payload[at] = static_cast<uint8_t>(v & 0xff);
                payload[at + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
            };
            put(4 * i, block[i].re);
            put(4 * i + 2, block[i].im);
        }
        ASSERT_TRUE(server_.SendFrame(203, payload));
        due += 10ms;
        std::this_thread::sleep_until(due);
    }
    // Asks for 43,200 of the 72,000 frames that 1.5 s would give, which leaves room for start-up
    // and for what is still buffered.
    const size_t frames = static_cast<size_t>(0.9 * 48000.0);
    for (auto& capture : receivers.captures) {
        ASSERT_TRUE(capture->WaitForFrames(frames));
    }
    ASSERT_TRUE(device.Stop());
    // The second message of this type belongs to Stop. Its word is 0, where the one from Start was
    // 1.
    ASSERT_TRUE(server_.WaitForMessage(kStreamEnabled, 2));
    EXPECT_EQ(server_.Received(kStreamEnabled)[1].payload, FakeProtocolServer::Words({0}));
    for (size_t k = 0; k < receivers.ids.size(); ++k) {
        SCOPED_TRACE("receiver " + std::to_string(receivers.ids[k]));
        const std::vector<float> left = receivers.captures[k]->Left();
        // Drops the first quarter second as settling time, which leaves at least 0.65 s to
        // measure.
        const auto measured = veltrix::testing::SkipSeconds(left, 48000.0, 0.25);
        veltrix::devicetest::ExpectStationHeard(measured, k);
        // The captures are declared after the device and are destroyed before it, so the callbacks
        // must be cleared first.
        device.GetReceiver(receivers.ids[k])->SetAudioCallback(nullptr);
    }
    EXPECT_TRUE(device.Close());
}

}  // namespace

}  // namespace network_iq_device_test
