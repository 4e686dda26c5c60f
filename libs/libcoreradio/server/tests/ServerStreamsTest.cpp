// The three ways a client takes samples from the server (full IQ, audio receivers, channel-IQ
// receivers), end to end: the station recording played in real time (slower under the thread
// sanitizer) through the device controller and the server core, to protocol clients on 127.0.0.1,
// measured on what arrives.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "ServerTestSupport.h"
#include "codec/CoreRadioAudioOpusDecoder.h"
#include "interfaces/ICoreRadioReceiverMainDisplayFftCallback.h"
#include "interfaces/ICoreRadioReceiverRdsUpdateCallback.h"
#include "interfaces/ICoreRadioReceiverWfmStereoCallback.h"
#include "netserver-client/client/NetworkServerClient.h"
#include "netserver-client/netsource/CoreRadioNetworkChannelIqDevice.h"
#include "netserver-client/netsource/CoreRadioNetworkIqDevice.h"
#include "netserver-client/netsource/CoreRadioNetworkServerSource.h"
#include "server/ClientSessionLimits.h"
#include "server/CoreRadioServerUserManager.h"
#include "server/Server.h"
#include "testing/RdsEncoder.h"
#include "testing/SignalMeasure.h"
#include "testing/SyntheticIqSource.h"
#include "testing/WaitUntil.h"
#include "testing/WfmStereoGenerator.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace server_streams_test {

namespace {

using namespace veltrix::servertest;
using veltrix::devicetest::kStations;
using veltrix::testing::WaitUntil;

constexpr double kRate = 2'000'000.0;
constexpr uint64_t kCentre = 100'000'000;

class ServerStreamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_recording.opened);
        _recording.source.SetRepeatEnable(true);
        CoreRadioServerParameters parameters;
        parameters.ipAddress = "127.0.0.1";
        parameters.port = 0;
        parameters.maxClients = 8;
        _server = std::make_unique<Server>(_controller, 20, 20);
        _server->Initialise(parameters);
        ASSERT_TRUE(_server->Listen());
    }

    std::unique_ptr<NetworkServerClient> Connect() {
        auto client = std::make_unique<NetworkServerClient>("127.0.0.1", _server->GetBoundPort());
        EXPECT_TRUE(client->Connect(true, kTimeout));
        EXPECT_TRUE(client->WaitHello(kTimeout));
        // A client that has not checked the server is sent away after 10 s without a command.
        EXPECT_TRUE(client->SendAuthRequest());
        EXPECT_TRUE(client->WaitAuthResponse(kTimeout));
        return client;
    }

    // Waits for a pong: every command sent before it has been handled by the session.
    static void Sync(NetworkServerClient& client) {
        std::atomic<bool> pong{false};
        client.SetPongCallback([&](int64_t) { pong = true; });
        const bool answered = client.SendServerPing() && WaitUntil([&] { return pong.load(); }, kTimeout);
        client.SetPongCallback(nullptr);
        ASSERT_TRUE(answered);
    }

    // The server's signing key is made in the settings folder of a temporary home.
    veltrix::testing::TempHome _home;
    StationRecording _recording{kRate, 1.0, kCentre};
    DeviceController _controller{_recording.source, std::make_shared<SignalPaceClock>()};
    std::unique_ptr<Server> _server;
};

TEST_F(ServerStreamsTest, FullIqCarriesEveryStationAtItsOffsetFarAboveTheEmptyBand) {
    Gathered<complex_t> iq;
    auto client = Connect();
    client->SetSamplesCallback([&](const complex_t* samples, uint32_t count) { iq.Append(samples, count); });
    ASSERT_TRUE(client->SetStreamEnabled(true));
    ASSERT_TRUE(WaitUntil([&] { return iq.Size() >= size_t(kRate * 1.5); }, kTimeout));
    std::vector<complex_t> samples = iq.Take();
    // The first blocks may predate the switch by a block; one second after them is measured.
    std::span<const complex_t> second(samples.data() + size_t(kRate * 0.25), size_t(kRate));
    for (const auto& station : kStations) {
        EXPECT_NEAR(veltrix::testing::FindToneFrequency(second, kRate, station.offset - 300.0,
                                                        station.offset + 300.0),
                    station.offset, 0.1);
        // Each carrier stands far above the empty band between stations.
        EXPECT_GT(veltrix::testing::ToneLevelDb(second, kRate, station.offset) -
                      veltrix::testing::ToneLevelDb(second, kRate, station.offset + 25'000.0),
                  60.0);
    }
}

TEST_F(ServerStreamsTest, AudioReceiverGivesItsStationsToneAndDisplayLines) {
    CoreRadioAudioOpusDecoder decoder;
    ASSERT_TRUE(decoder.Configure(48000.0, 2));
    Gathered<float> audio;
    std::atomic<int> displayLines{0};
    auto client = Connect();
    client->SetRemoteAudioCallback([&](uint32_t id, const uint8_t* data, uint32_t length) {
        std::vector<float> pcm(CoreRadioAudioOpusDecoder::kMaxFrames * 2);
        const uint32_t frames =
            decoder.Decode(data, length, pcm.data(), CoreRadioAudioOpusDecoder::kMaxFrames);
        if (id == 1) {
            audio.Append(pcm.data(), size_t(frames) * 2);
        }
    });
    client->SetRemoteMainDisplayCallback([&](uint32_t id, const uint8_t*, uint32_t length) {
        if (id == 1 && length > 0) {
            ++displayLines;
        }
    });
    ASSERT_TRUE(client->AddReceiver(1));
    ASSERT_TRUE(client->SetReceiverDemodulator(1, ICoreRadioReceiver::Am));
    ASSERT_TRUE(client->SetReceiverBandwidth(1, 8000));
    ASSERT_TRUE(client->SetReceiverTunedOffset(1, int64_t(kCentre) + int64_t(kStations[1].offset)));
    ASSERT_TRUE(client->SetReceiverMainDisplayWidth(1, 1024));
    ASSERT_TRUE(client->StartReceiver(1));
    ASSERT_TRUE(WaitUntil([&] { return audio.Size() >= 48000u * 2 * 3; }, kTimeout));
    const std::vector<float> left = veltrix::testing::Deinterleave(audio.Take(), 2, 0);
    const auto settled = veltrix::testing::SkipSeconds(left, 48000.0, 1.0);
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(settled, 48000.0, 300.0, 3000.0), kStations[1].tone, 1.0);
    const auto report =
        veltrix::testing::ToneSnr(settled, 48000.0, {.bandLowHz = 300.0, .bandHighHz = 3000.0});
    EXPECT_GT(report.snrDb, 25.0);
    EXPECT_GT(displayLines.load(), 0);
    EXPECT_EQ(_server->GetReceiverSlotsInUse(), 1u);
    client.reset();
    ASSERT_TRUE(WaitUntil([&] { return _server->GetClientCount() == 0; }, kTimeout));
    EXPECT_EQ(_server->GetReceiverSlotsInUse(), 0u) << "a session that ends takes its receivers with it";
}

// Five receivers for two places: each session gets its share (two), the one left over goes to
// whoever asks first, and a session that ends leaves its share to the next. What is refused is
// refused without a word: the session goes on.
TEST_F(ServerStreamsTest, EachSessionGetsItsShareOfTheReceiverCapAndTheRestGoesFirstComeFirstServed) {
    CoreRadioServerParameters parameters = _server->GetParameters();
    parameters.maxReceivers = 5;
    parameters.maxClients = 2;
    parameters.maxClientsPerAddress = 2;  // both sessions come from loopback
    _server->UpdateServerParams(parameters);
    ASSERT_EQ(_server->GetReceiverLimit(), 5u);
    ASSERT_EQ(_server->GetReceiverShare(), 2u);
    const auto askForFive = [](NetworkServerClient& client) {
        for (uint32_t id = 1; id <= 5; ++id) {
            ASSERT_TRUE(client.AddReceiver(id));
            ASSERT_TRUE(client.StartReceiver(id));
        }
        Sync(client);
    };
    auto first = Connect();
    askForFive(*first);
    EXPECT_EQ(_server->GetReceiverSlotsInUse(), 3u) << "its share and the one left over";
    auto second = Connect();
    askForFive(*second);
    EXPECT_EQ(_server->GetReceiverSlotsInUse(), 5u) << "the second session's share was kept for it";
    EXPECT_EQ(_server->GetReceiverManager()->GetReceiver(6), nullptr);
    second.reset();
    ASSERT_TRUE(WaitUntil([&] { return _server->GetReceiverSlotsInUse() == 3u; }, kTimeout));
    auto third = Connect();
    askForFive(*third);
    EXPECT_EQ(_server->GetReceiverSlotsInUse(), 5u);
    Sync(*first);
    first.reset();
    third.reset();
    ASSERT_TRUE(WaitUntil([&] { return _server->GetClientCount() == 0; }, kTimeout));
    EXPECT_EQ(_server->GetReceiverSlotsInUse(), 0u);
}

TEST_F(ServerStreamsTest, ChannelIqReceiverGivesItsStationsChannel) {
    Gathered<complex_t> channel;
    auto client = Connect();
    client->SetRemoteChannelIqCallback([&](uint32_t id, const complex_t* samples, uint32_t count) {
        if (id == 7) {
            channel.Append(samples, count);
        }
    });
    ASSERT_TRUE(client->AddRawReceiver(7));
    // 2^5: 62.5 kS/s, wide enough to travel uncompressed.
    ASSERT_TRUE(client->SetReceiverDecimation(7, 5));
    ASSERT_TRUE(client->SetReceiverTunedOffset(7, int64_t(kCentre) + int64_t(kStations[2].offset)));
    ASSERT_TRUE(client->StartReceiver(7));
    constexpr double kChannelRate = kRate / 32;
    ASSERT_TRUE(WaitUntil([&] { return channel.Size() >= size_t(kChannelRate * 2); }, kTimeout));
    const std::vector<complex_t> iq = channel.Take();
    std::vector<float> envelope;
    for (size_t i = size_t(kChannelRate * 0.5); i < iq.size(); ++i) {
        envelope.push_back(std::hypot(iq[i].re, iq[i].im));
    }
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(envelope, kChannelRate, 300.0, 3000.0), kStations[2].tone,
                1.0);
    const auto report =
        veltrix::testing::ToneSnr(envelope, kChannelRate, {.bandLowHz = 300.0, .bandHighHz = 3000.0});
    EXPECT_GT(report.snrDb, 40.0);
}

TEST_F(ServerStreamsTest, AClientThatStopsReadingFullIqIsSentAwayWhileAnotherListensOn) {
    CoreRadioAudioOpusDecoder decoder;
    ASSERT_TRUE(decoder.Configure(48000.0, 2));
    Gathered<float> audio;
    auto steady = Connect();
    steady->SetRemoteAudioCallback([&](uint32_t, const uint8_t* data, uint32_t length) {
        std::vector<float> pcm(CoreRadioAudioOpusDecoder::kMaxFrames * 2);
        const uint32_t frames =
            decoder.Decode(data, length, pcm.data(), CoreRadioAudioOpusDecoder::kMaxFrames);
        audio.Append(pcm.data(), size_t(frames) * 2);
    });
    ASSERT_TRUE(steady->AddReceiver(1));
    ASSERT_TRUE(steady->SetReceiverDemodulator(1, ICoreRadioReceiver::Am));
    ASSERT_TRUE(steady->SetReceiverBandwidth(1, 8000));
    ASSERT_TRUE(steady->SetReceiverTunedOffset(1, int64_t(kCentre) + int64_t(kStations[0].offset)));
    ASSERT_TRUE(steady->StartReceiver(1));
    ASSERT_TRUE(WaitUntil([&] { return audio.Size() > 0; }, kTimeout));

    // The slow client's service thread stops in its first samples callback: nothing more is read.
    std::mutex gate;
    std::condition_variable opened;
    bool release = false;
    auto slow = std::make_unique<NetworkServerClient>("127.0.0.1", _server->GetBoundPort(), 4096);
    ASSERT_TRUE(slow->Connect(true, kTimeout));
    ASSERT_TRUE(slow->WaitHello(kTimeout));
    ASSERT_TRUE(slow->SendAuthRequest());
    ASSERT_TRUE(slow->WaitAuthResponse(kTimeout));
    slow->SetSamplesCallback([&](const complex_t*, uint32_t) {
        std::unique_lock<std::mutex> lock(gate);
        opened.wait(lock, [&] { return release; });
    });
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(slow->SetStreamEnabled(true));
    const bool removed = WaitUntil([&] { return _server->GetClientCount() == 1; }, std::chrono::seconds(60));
    const std::string log = ::testing::internal::GetCapturedStdout();
    {
        std::lock_guard<std::mutex> lock(gate);
        release = true;
    }
    opened.notify_all();
    ASSERT_TRUE(removed) << "the slow client is removed after its good-bye passes";
    EXPECT_THAT(log, ::testing::HasSubstr(": Client is too slow. Sending good bye..."));
    EXPECT_TRUE(steady->IsConnected());

    // The other client's audio went on throughout.
    ASSERT_TRUE(WaitUntil([&] { return audio.Size() >= 48000u * 2 * 3; }, kTimeout));
    const std::vector<float> left = veltrix::testing::Deinterleave(audio.Take(), 2, 0);
    const auto settled = veltrix::testing::SkipSeconds(left, 48000.0, 1.0);
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(settled, 48000.0, 300.0, 3000.0), kStations[0].tone, 1.0);
}

// A recording cannot move: a centre asked of it is refused, and so is any centre asked by a
// session without control. Whoever asked hears at once, in an Update holding the centre the device
// keeps, before the pong to a ping sent after the request; that is how the client knows the
// outcome. The others hear an Update when the controlling session asked (the device was asked to
// change) and nothing when a session without control asked.
TEST_F(ServerStreamsTest, ARefusedCentreIsAnsweredWithTheCentreTheDeviceKeeps) {
    struct Seen {
        std::atomic<int> updates{0};
        std::atomic<uint64_t> centre{0};
    };
    Seen controllingSeen;
    Seen otherSeen;
    auto controlling = Connect();
    auto other = Connect();
    controlling->SetUpdateCallback([&](const NetworkServerUpdate_t& update) {
        controllingSeen.centre = update.centerFrequency;
        ++controllingSeen.updates;
    });
    other->SetUpdateCallback([&](const NetworkServerUpdate_t& update) {
        otherSeen.centre = update.centerFrequency;
        ++otherSeen.updates;
    });
    Sync(*controlling);
    Sync(*other);
    const auto deviceCentre = [&] {
        return _controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceCenterFrequency(); });
    };

    ASSERT_TRUE(other->SetCenterFrequency(kCentre + 5'000)) << "no control: ignored";
    ASSERT_TRUE(other->WaitServerCaughtUp(kTimeout));
    EXPECT_EQ(otherSeen.updates.load(), 1);
    EXPECT_EQ(otherSeen.centre.load(), kCentre);
    EXPECT_EQ(deviceCentre(), kCentre);
    Sync(*controlling);
    EXPECT_EQ(controllingSeen.updates.load(), 0);

    ASSERT_TRUE(controlling->SetCenterFrequency(kCentre + 10'000));
    ASSERT_TRUE(controlling->WaitServerCaughtUp(kTimeout));
    EXPECT_EQ(controllingSeen.updates.load(), 1) << "the refusal reaches the session that asked";
    EXPECT_EQ(controllingSeen.centre.load(), kCentre);
    ASSERT_TRUE(WaitUntil([&] { return otherSeen.updates.load() == 2; }, kTimeout));
    EXPECT_EQ(otherSeen.centre.load(), kCentre);
    EXPECT_EQ(deviceCentre(), kCentre);
}

// One main display row of a receiver, the latest.
class RowCapture : public ICoreRadioReceiverMainDisplayFftCallback {
public:
    void Execute(uint64_t, void* line, uint32_t width) override {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto* bytes = static_cast<const uint8_t*>(line);
        _row.assign(bytes, bytes + width);
        ++_rows;
    }
    std::vector<uint8_t> Row() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _row;
    }
    size_t Rows() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _rows;
    }

private:
    std::mutex _mutex;
    std::vector<uint8_t> _row;
    size_t _rows = 0;
};

// The engine's full-IQ network device on the recording: the recording refuses a new centre, the
// setter says so, and the centre the device reports stays the one its samples have, so the rows of
// its display and a receiver tuned by frequency still put each station where it is. (Stored before
// the server answered, the refused centre moved the frequency axis by 150 kHz: the display showed
// the station at +150 kHz in the middle and a receiver tuned to it heard the empty band.)
TEST_F(ServerStreamsTest, TheRemoteDeviceKeepsTheCentreTheServerKeepsWhenItRefusesANewOne) {
    CoreRadioNetworkServerSource source;
    source.SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
    CoreRadioNetworkIqDevice device(source, 50);
    audioinput_t nextInput = 1;
    device.SetCreateAudioInputCallback([&](audioinput_t& id, bool) {
        id = nextInput++;
        return true;
    });
    device.SetRemoveAudioInputCallback([](audioinput_t) { return true; });
    device.SetAudioCallback([](audioinput_t, float*, uint32_t) {});
    ASSERT_EQ(device.Open("host=127.0.0.1;port=" + std::to_string(_server->GetBoundPort()), 0),
              CoreRadioNetworkServerSource::kOpenSuccess);
    veltrix::devicetest::AudioCapture capture;
    RowCapture rows;
    receiverid_t id = 0;
    ASSERT_TRUE(device.AddReceiver(&id));
    ICoreRadioReceiver* receiver = device.GetReceiver(id);
    ASSERT_NE(receiver, nullptr);
    receiver->SetAudioCallback(&capture);
    receiver->SetMainDisplayFftCallback(&rows);
    ASSERT_TRUE(device.SetReceiverDemodulator(id, ICoreRadioReceiver::Am));
    constexpr uint32_t kWidth = 1000;
    device.SetMainDisplayOutputWidth(id, kWidth);
    device.SetMainDisplayTopLevel(id, 0);
    device.SetMainDisplayBottomLevel(id, -130);
    ASSERT_TRUE(device.Start());
    device.StartReceiver(id);
    ASSERT_EQ(device.GetDeviceCenterFrequency(), kCentre);
    ASSERT_TRUE(device.GetCanSetCenterFrequency()) << "the only session has control";

    const uint64_t refused = kCentre + uint64_t(kStations[1].offset);
    EXPECT_FALSE(device.SetDeviceCenterFrequency(refused));
    EXPECT_EQ(device.GetDeviceCenterFrequency(), kCentre);
    // The station the refused centre would have put in the middle, tuned by its frequency.
    ASSERT_TRUE(device.SetReceiverTuneOffset(
        id, static_cast<int64_t>(device.GetDeviceCenterFrequency()) + int64_t(kStations[1].offset)));

    ASSERT_TRUE(capture.WaitForFrames(48000 * 2))
        << capture.Frames() << " frames, " << rows.Rows() << " rows";
    const std::vector<float> left = capture.Left();
    veltrix::devicetest::ExpectStationHeard(veltrix::testing::SkipSeconds(left, 48000.0, 1.0), 1);

    ASSERT_TRUE(WaitUntil([&] { return rows.Rows() >= 5; }, kTimeout));
    const std::vector<uint8_t> row = rows.Row();
    ASSERT_EQ(row.size(), kWidth);
    // A frequency's pixel on the axis that the reported centre gives the row.
    const auto pixelOf = [&](double hz) {
        const double lowest = static_cast<double>(device.GetDeviceCenterFrequency()) - kRate / 2.0;
        return static_cast<size_t>((hz - lowest) / kRate * kWidth);
    };
    const auto peakNear = [&](size_t pixel) {
        uint8_t peak = 0;
        for (size_t p = pixel - 2; p <= pixel + 2; ++p) {
            peak = std::max(peak, row[p]);
        }
        return peak;
    };
    for (const auto& station : kStations) {
        SCOPED_TRACE(station.offset);
        const size_t carrier = pixelOf(static_cast<double>(kCentre) + station.offset);
        const size_t empty = pixelOf(static_cast<double>(kCentre) + station.offset + 75'000.0);
        EXPECT_GT(int(peakNear(carrier)), int(peakNear(empty)) + 60) << "the carrier lands in its own pixel";
    }
    receiver->SetAudioCallback(nullptr);
    receiver->SetMainDisplayFftCallback(nullptr);
    device.Stop();
    device.Close();
}

TEST_F(ServerStreamsTest, ValuesNoSourceOrReceiverCouldUseAreIgnoredAndReceiversStayWithinTheLimits) {
    // A cap far above one session's: the session's own limit is what is tried here.
    CoreRadioServerParameters parameters = _server->GetParameters();
    parameters.maxReceivers = ClientSessionLimits::kMaxReceiversPerServer;
    _server->UpdateServerParams(parameters);
    auto client = Connect();
    const double rateBefore =
        _controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceSampleRate(); });
    ASSERT_TRUE(client->SetSampleRate(0));
    ASSERT_TRUE(client->SetSampleRate(0xFFFFFFFFu));
    ASSERT_TRUE(client->AddReceiver(1));
    ASSERT_TRUE(client->SetReceiverMainDisplayWidth(1, 0xFFFFFFFFu));
    ASSERT_TRUE(client->SetReceiverDisplayZoom(1, 0, 1000));
    ASSERT_TRUE(client->SetReceiverDemodulator(1, 40));
    ASSERT_TRUE(client->SetReceiverTunedOffset(1, int64_t(kCentre) + 5'000'000));
    ASSERT_TRUE(client->SetReceiverDecimation(1, 40));
    for (uint32_t id = 2; id <= ClientSessionLimits::kMaxReceiversPerSession + 1; ++id) {
        ASSERT_TRUE(client->AddReceiver(id));
    }
    Sync(*client);
    EXPECT_EQ(_controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceSampleRate(); }),
              rateBefore);
    EXPECT_EQ(_server->GetReceiverSlotsInUse(), ClientSessionLimits::kMaxReceiversPerSession)
        << "the 17th receiver is refused";
    auto* manager = _server->GetReceiverManager();
    auto* receiver = manager->GetReceiver(1);
    ASSERT_NE(receiver, nullptr);
    const auto demodulator = static_cast<uint32_t>(receiver->GetDemodulator());
    // Looked up again after the read: the session deletes its receivers once it has taken them out
    // under the manager's lock, so this orders the read before that (the socket's close, which
    // starts it, orders nothing the compiler or a race detector can see).
    ASSERT_EQ(manager->GetReceiver(1), receiver);
    EXPECT_NE(demodulator, 40u) << "a demodulator that does not exist";
}

}  // namespace

namespace {

using veltrix::testing::SyntheticIqSource;

// A tone that keeps its phase from block to block.
SyntheticIqSource::Generator ToneGenerator(double rate, double hz) {
    return [rate, hz, phase = 0.0](complex_t* samples, uint32_t count) mutable {
        for (uint32_t i = 0; i < count; ++i) {
            samples[i] = complex_t{float(0.3 * std::cos(phase)), float(0.3 * std::sin(phase))};
            phase = std::fmod(phase + 2.0 * M_PI * hz / rate, 2.0 * M_PI);
        }
    };
}

class ServerSyntheticSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(_source.Open("SYNTHETIC", 0), 0u);
        CoreRadioServerParameters parameters;
        parameters.ipAddress = "127.0.0.1";
        parameters.port = 0;
        _server = std::make_unique<Server>(_controller, 20, 20);
        _server->Initialise(parameters);
        ASSERT_TRUE(_server->Listen());
    }

    static SyntheticIqSource::Config SourceConfig() {
        SyntheticIqSource::Config config;
        config.sampleRate = 2'000'000.0;
        config.blockLength = 8192;
        config.realTime = true;
        return config;
    }

    veltrix::testing::TempHome _home;
    SyntheticIqSource _source{SourceConfig(), ToneGenerator(2'000'000.0, 10'000.0)};
    DeviceController _controller{_source};
    std::unique_ptr<Server> _server;
};

// Tuning that the device takes reaches the other sessions as an Update, the asking one gets none.
TEST_F(ServerSyntheticSourceTest, ATakenCentreReachesTheOthersAsAnUpdateButNotItself) {
    std::atomic<int> ownUpdates{0};
    std::atomic<uint64_t> seenFrequency{0};
    auto connect = [&](auto&& onUpdate) {
        auto client = std::make_unique<NetworkServerClient>("127.0.0.1", _server->GetBoundPort());
        client->SetUpdateCallback(onUpdate);
        EXPECT_TRUE(client->Connect(true, kTimeout));
        EXPECT_TRUE(client->WaitHello(kTimeout));
        EXPECT_TRUE(client->SendAuthRequest());
        EXPECT_TRUE(client->WaitAuthResponse(kTimeout));
        return client;
    };
    auto controlling = connect([&](const NetworkServerUpdate_t&) { ++ownUpdates; });
    auto other =
        connect([&](const NetworkServerUpdate_t& update) { seenFrequency = update.centerFrequency; });
    ASSERT_TRUE(controlling->WaitServerCaughtUp(kTimeout));
    ASSERT_TRUE(controlling->SetCenterFrequency(kCentre + 10'000));
    ASSERT_TRUE(WaitUntil([&] { return seenFrequency.load() == kCentre + 10'000; }, kTimeout));
    ASSERT_TRUE(controlling->WaitServerCaughtUp(kTimeout));
    EXPECT_EQ(ownUpdates.load(), 0);
    EXPECT_EQ(_source.GetDeviceCenterFrequency(), kCentre + 10'000);
}

TEST_F(ServerSyntheticSourceTest, ARateChangeResizesTheBlocksAndDeviceLossRaisesAStopRequest) {
    std::mutex mutex;
    std::vector<uint32_t> frameSizes;
    std::atomic<bool> overloaded{false};
    auto client = std::make_unique<NetworkServerClient>("127.0.0.1", _server->GetBoundPort());
    // The client's callbacks are installed before it connects, as its receive thread calls them
    // without a lock.
    client->SetSamplesCallback([&](const complex_t*, uint32_t count) {
        std::lock_guard<std::mutex> lock(mutex);
        frameSizes.push_back(count);
    });
    client->SetOverloadUpdateCallback([&](bool overload) { overloaded = overload; });
    ASSERT_TRUE(client->Connect(true, kTimeout));
    ASSERT_TRUE(client->WaitHello(kTimeout));
    const auto framesOf = [&](uint32_t size) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::count(frameSizes.begin(), frameSizes.end(), size);
    };
    ASSERT_TRUE(client->SetStreamEnabled(true));
    EXPECT_EQ(_server->GetBlockSize(), 40'000u);
    ASSERT_TRUE(WaitUntil([&] { return framesOf(40'000) >= 3; }, kTimeout));

    ASSERT_TRUE(client->SetSampleRate(250'000));
    ASSERT_TRUE(WaitUntil([&] { return _server->GetBlockSize() == 5'056u; }, kTimeout));
    ASSERT_TRUE(WaitUntil([&] { return framesOf(5'056) >= 10; }, kTimeout)) << "streaming goes on";

    _source.RaiseOverload(true);
    ASSERT_TRUE(WaitUntil([&] { return overloaded.load(); }, kTimeout)) << "device notices reach the client";

    EXPECT_FALSE(_server->IsStopRequested());
    _source.RaiseDisconnect(1);
    ASSERT_TRUE(_server->WaitForStopRequest(kTimeout));
    _server->Stop();
    _server.reset();
    EXPECT_TRUE(client->WaitDisconnected(kTimeout)) << "its sessions end with the server";
}

}  // namespace

namespace {

// The WFM selection width a client starts with.
constexpr uint32_t kWfmBandwidth = 192'000;

// A stereo WFM station with RDS, 100 kHz above the centre of a 500 kS/s recording.
struct WfmRecording {
    static constexpr double kRate = 500'000.0;
    static constexpr double kOffset = 100'000.0;

    WfmRecording() {
        path = (dir.Path() / "wfm.wav").string();
        veltrix::testing::SignalGenerator generator(kRate);
        veltrix::testing::WfmStereoOptions options;
        options.pilotPhase = 0.7;
        veltrix::testing::WfmStereoStation& station =
            veltrix::testing::AddWfmStereo(generator, kOffset, 0.5, 1000.0, 3000.0, options, 0.3);
        rds.ConfigureMpx(kRate, 0.7, 0.04);
        station.Multiplex().SetExtraMpx([this](float* mpx, size_t n) { rds.AddMpx(mpx, n); });
        generator.AddNoise(-60.0);
        veltrix::testing::IqWavOptions wav;
        wav.sampleRate = static_cast<uint32_t>(kRate);
        wav.format = veltrix::testing::WavSampleFormat::F32;
        wav.centreFrequencyHz = kCentre;
        veltrix::testing::WriteIqWav(path, wav, generator.GenerateComplexT(size_t(kRate * 4.0)));
        opened = source.Open(path, 0) == 0;
        source.SetRepeatEnable(true);
    }

    veltrix::testing::TempDir dir;
    veltrix::testing::RdsEncoder rds;
    std::string path;
    CoreRadioWavRecordingFileSource source;
    bool opened = false;
};

TEST(ServerWfmTest, AnAudioReceiverOnAWfmStationReportsStereoAndTheStationsName) {
    veltrix::testing::TempHome home;
    WfmRecording recording;
    ASSERT_TRUE(recording.opened);
    DeviceController controller(recording.source, std::make_shared<SignalPaceClock>());
    CoreRadioServerParameters parameters;
    parameters.ipAddress = "127.0.0.1";
    parameters.port = 0;
    Server server(controller, 20, 20);
    server.Initialise(parameters);
    ASSERT_TRUE(server.Listen());

    std::atomic<bool> stereo{false};
    std::mutex mutex;
    std::string programService;
    NetworkServerClient client("127.0.0.1", server.GetBoundPort());
    ASSERT_TRUE(client.Connect(true, kTimeout));
    ASSERT_TRUE(client.WaitHello(kTimeout));
    client.SetRemoteRdsUpdateCallback([&](uint32_t id, const NetworkServerRdsUpdate_t& update) {
        if (id == 3 && update.updateType == 2) {
            std::lock_guard<std::mutex> lock(mutex);
            programService = update.programService;
        }
    });
    client.SetRemoteWfmStereoUpdateCallback([&](uint32_t id, bool on) {
        if (id == 3) {
            stereo = on;
        }
    });
    ASSERT_TRUE(client.AddReceiver(3));
    ASSERT_TRUE(client.SetReceiverDemodulator(3, ICoreRadioReceiver::Wfm));
    // A receiver starts with the 8 kHz selection of the AM default whatever its mode; clients send
    // their WFM width, 192 kHz unless the user chose another.
    ASSERT_TRUE(client.SetReceiverBandwidth(3, kWfmBandwidth));
    ASSERT_TRUE(client.SetReceiverTunedOffset(3, int64_t(kCentre) + int64_t(WfmRecording::kOffset)));
    ASSERT_TRUE(client.SetReceiverAudioWfmStereoEnable(3, true));
    ASSERT_TRUE(client.SetReceiverRdsDecoderEnable(3, true));
    ASSERT_TRUE(client.StartReceiver(3));
    EXPECT_TRUE(WaitUntil([&] { return stereo.load(); }, kTimeout));
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return programService == recording.rds.ExpectedPs();
        },
        kTimeout));
}

// Compact audio of a stereo station: the server's WFM receiver, its audio processor (Opus) and the
// client's decoding. The station carries a tone in the left
// channel only (1 kHz) and another in the right channel only (3 kHz); each is measured on both
// channels. Both arrive at the same level, each on its own side, the other side 20 dB or more
// below it.
TEST(ServerWfmTest, CompactStereoAudioKeepsEachChannelsToneOnItsSideAtTheSameLevel) {
    veltrix::testing::TempHome home;
    WfmRecording recording;
    ASSERT_TRUE(recording.opened);
    DeviceController controller(recording.source, std::make_shared<SignalPaceClock>());
    CoreRadioServerParameters parameters;
    parameters.ipAddress = "127.0.0.1";
    parameters.port = 0;
    Server server(controller, 20, 20);
    server.Initialise(parameters);
    ASSERT_TRUE(server.Listen());

    CoreRadioAudioOpusDecoder decoder;
    ASSERT_TRUE(decoder.Configure(48000.0, 2));
    Gathered<float> audio;
    std::atomic<bool> stereo{false};
    NetworkServerClient client("127.0.0.1", server.GetBoundPort());
    client.SetRemoteAudioCallback([&](uint32_t id, const uint8_t* data, uint32_t length) {
        std::vector<float> frames(2 * 5760);
        const uint32_t n = decoder.Decode(data, length, frames.data(), 5760);
        if (id == 3 && stereo) {
            audio.Append(frames.data(), 2 * size_t(n));
        }
    });
    client.SetRemoteWfmStereoUpdateCallback([&](uint32_t id, bool on) {
        if (id == 3) {
            stereo = on;
        }
    });
    ASSERT_TRUE(client.Connect(true, kTimeout));
    ASSERT_TRUE(client.WaitHello(kTimeout));
    ASSERT_TRUE(client.SendAuthRequest());
    ASSERT_TRUE(client.AddReceiver(3));
    ASSERT_TRUE(client.SetReceiverDemodulator(3, ICoreRadioReceiver::Wfm));
    ASSERT_TRUE(client.SetReceiverBandwidth(3, kWfmBandwidth));
    ASSERT_TRUE(client.SetReceiverTunedOffset(3, int64_t(kCentre) + int64_t(WfmRecording::kOffset)));
    ASSERT_TRUE(client.SetReceiverAudioWfmStereoEnable(3, true));
    ASSERT_TRUE(client.StartReceiver(3));
    ASSERT_TRUE(WaitUntil([&] { return audio.Size() >= 48000u * 2 * 4; }, kTimeout));

    const std::vector<float> both = audio.Take();
    const std::vector<float> left = veltrix::testing::Deinterleave(both, 2, 0);
    const std::vector<float> right = veltrix::testing::Deinterleave(both, 2, 1);
    const auto l = veltrix::testing::SkipSeconds(left, 48000.0, 1.0);
    const auto r = veltrix::testing::SkipSeconds(right, 48000.0, 1.0);
    const double leftOwn = veltrix::testing::ToneLevelDb(l, 48000.0, 1000.0);
    const double leftCross = veltrix::testing::ToneLevelDb(r, 48000.0, 1000.0);
    const double rightOwn = veltrix::testing::ToneLevelDb(r, 48000.0, 3000.0);
    const double rightCross = veltrix::testing::ToneLevelDb(l, 48000.0, 3000.0);
    const double leftFit = veltrix::testing::SineFitResidualDb(l, 48000.0, 1000.0);
    const double rightFit = veltrix::testing::SineFitResidualDb(r, 48000.0, 3000.0);
    std::printf(
        "compact stereo: left tone %.1f dB (on the right %.1f dB), right tone %.1f dB (on the left %.1f dB); "
        "fit residual left %.1f dB, right %.1f dB\n",
        leftOwn, leftCross, rightOwn, rightCross, leftFit, rightFit);
    EXPECT_NEAR(rightOwn, leftOwn, 3.0) << "both channels at the same level";
    EXPECT_GE(leftOwn - leftCross, 20.0) << "the left tone stays on the left";
    EXPECT_GE(rightOwn - rightCross, 20.0) << "the right tone stays on the right";
    EXPECT_LT(leftFit, -20.0) << "a clean left tone";
    EXPECT_LT(rightFit, -20.0) << "a clean right tone";
}

// The engine's channel-IQ device on the server: the server sends the station's channel, the
// client demodulates it.
TEST(ServerWfmTest, AChannelIqReceiverOnAWfmStationPlaysInStereoWithTheStationsName) {
    veltrix::testing::TempHome home;
    WfmRecording recording;
    ASSERT_TRUE(recording.opened);
    DeviceController controller(recording.source, std::make_shared<SignalPaceClock>());
    CoreRadioServerParameters parameters;
    parameters.ipAddress = "127.0.0.1";
    parameters.port = 0;
    Server server(controller, 20, 20);
    server.Initialise(parameters);
    ASSERT_TRUE(server.Listen());

    CoreRadioNetworkServerSource source;
    source.SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
    CoreRadioNetworkChannelIqDevice device(source, 50);
    audioinput_t nextInput = 1;
    device.SetCreateAudioInputCallback([&](audioinput_t& id, bool) {
        id = nextInput++;
        return true;
    });
    device.SetRemoveAudioInputCallback([](audioinput_t) { return true; });
    device.SetAudioCallback([](audioinput_t, float*, uint32_t) {});
    ASSERT_EQ(device.Open("host=127.0.0.1;port=" + std::to_string(server.GetBoundPort()), 0),
              CoreRadioNetworkServerSource::kOpenSuccess);

    veltrix::devicetest::AudioCapture capture;
    veltrix::devicetest::StereoAndName status;
    receiverid_t id = 0;
    ASSERT_TRUE(device.AddReceiver(&id));
    ICoreRadioReceiver* receiver = device.GetReceiver(id);
    ASSERT_NE(receiver, nullptr);
    receiver->SetAudioCallback(&capture);
    receiver->SetWfmStereoCallback(&status);
    receiver->SetRdsUpdateCallback(&status);
    ASSERT_TRUE(device.SetReceiverDemodulator(id, ICoreRadioReceiver::Wfm));
    ASSERT_TRUE(device.SetReceiverBandwidth(id, kWfmBandwidth));
    ASSERT_TRUE(device.SetReceiverRdsDecoderEnable(id, true));
    ASSERT_TRUE(device.SetReceiverAudioWfmStereoEnable(id, true));
    ASSERT_TRUE(device.Start());
    device.StartReceiver(id);
    ASSERT_TRUE(device.SetReceiverTuneOffset(id, int64_t(kCentre) + int64_t(WfmRecording::kOffset)));

    // The name and the stereo indication come from different loops and need not settle together.
    const bool named = WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(status.mutex);
            return status.programService == recording.rds.ExpectedPs() && status.stereo;
        },
        kTimeout);
    {
        std::lock_guard<std::mutex> lock(status.mutex);
        EXPECT_TRUE(named) << "last name '" << status.programService << "'";
        EXPECT_TRUE(status.stereo);
    }
    // The left channel carries its own tone.
    ASSERT_TRUE(capture.WaitForFrames(48000 * 2));
    const std::vector<float> left = capture.Left();
    const auto settled = veltrix::testing::SkipSeconds(left, 48000.0, 1.0);
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(settled, 48000.0, 200.0, 5000.0), 1000.0, 2.0);
    receiver->SetAudioCallback(nullptr);
    receiver->SetWfmStereoCallback(nullptr);
    receiver->SetRdsUpdateCallback(nullptr);
    device.Stop();
    device.Close();
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// The login as the engine's remote-server source performs it, against the real server.
TEST(ServerLoginTest, TheRemoteSourceOpensWithCredentialsOnlyAndNotWithAWrongPassword) {
    veltrix::testing::TempHome home;
    const fs::path previous = fs::current_path();
    fs::current_path(home.Path());
    std::ofstream(home.Path() / "users.cfg")
        << R"({"users":[{"id":1,"idle_limit":0,"password":"secret","session_limit":0,"user":"ann"}]})";
    fs::permissions(home.Path() / "users.cfg", fs::perms::owner_read | fs::perms::owner_write);
    struct RestoreFolder {
        fs::path folder;
        ~RestoreFolder() { fs::current_path(folder); }
    } restore{previous};

    StationRecording recording(250'000.0, 1.0, kCentre);
    ASSERT_TRUE(recording.opened);
    DeviceController controller(recording.source);
    CoreRadioServerParameters parameters;
    parameters.ipAddress = "127.0.0.1";
    parameters.port = 0;
    parameters.requireAuthentication = true;
    Server server(controller, 20, 20);
    server.Initialise(parameters);
    ASSERT_TRUE(server.Listen());

    // The accounts and the signing key are made once per process: an earlier test in the same
    // process may have made them elsewhere.
    CoreRadioServerUserManagerUser_t account;
    if (!CoreRadioServerUserManager::GetInstance().GetUser("ann", account) || account.password != "secret") {
        GTEST_SKIP() << "the accounts were read from another test's folder";
    }
    {
        NetworkServerClient probe("127.0.0.1", server.GetBoundPort());
        ASSERT_TRUE(probe.Connect(true, kTimeout));
        ASSERT_TRUE(probe.WaitHello(kTimeout));
        ASSERT_TRUE(probe.SendAuthRequest());
        ASSERT_TRUE(probe.WaitAuthResponse(kTimeout));
        if (!probe.serverVerified) {
            GTEST_SKIP() << "the server's key was made under another home earlier in this process";
        }
    }

    const std::string id = "host=127.0.0.1;port=" + std::to_string(server.GetBoundPort());
    struct Case {
        const char* credentials;
        uint32_t result;
    } const cases[] = {
        {";user=ann;password=secret", CoreRadioNetworkServerSource::kOpenSuccess},
        {"", CoreRadioNetworkServerSource::kOpenNoCredentials},
        {";user=ann;password=guess", CoreRadioNetworkServerSource::kOpenLoginFailed},
        {";user=bob;password=secret", CoreRadioNetworkServerSource::kOpenLoginFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.credentials);
        CoreRadioNetworkServerSource source;
        source.SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
        EXPECT_EQ(source.Open(id + c.credentials, 0), c.result);
        source.Close();
    }
    ASSERT_TRUE(WaitUntil([&] { return server.GetClientCount() == 0; }, kTimeout));
}

}  // namespace

}  // namespace server_streams_test
