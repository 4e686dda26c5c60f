// The channel-IQ network device against a server on the loopback: channels chosen per receiver,
// compressed and raw channel IQ through the local receivers, mode changes that change the
// channel, damaged frames and the end of a session.

#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "device/CoreRadioIqDeviceBase.h"
#include "interfaces/ICoreRadioDeviceDisconnectedCallback.h"
#include "interfaces/ICoreRadioReceiverRdsUpdateCallback.h"
#include "interfaces/ICoreRadioReceiverWfmStereoCallback.h"
#include "netserver-client/netsource/CoreRadioNetworkChannelIqDevice.h"
#include "netserver-client/netsource/CoreRadioNetworkServerSource.h"
#include "netserver-client/protocol/NetworkServerMessages.h"
#include "testing/DeviceTestSupport.h"
#include "testing/FakeProtocolServer.h"
#include "testing/RdsEncoder.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/WaitUntil.h"
#include "testing/WfmStereoGenerator.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace network_channel_iq_device_test {

namespace {

using veltrix::devicetest::AudioInputs;
using veltrix::testing::FakeProtocolServer;
using Bytes = FakeProtocolServer::Bytes;
using Receiver = CoreRadioNetworkChannelIqReceiver;
using namespace std::chrono_literals;

// Passed to each device as it is constructed, so every test in this file runs with the same small
// audio buffer.
constexpr uint32_t kBufferMs = 50;
// An upper bound for polling, not a pause: the waits that use it end as soon as their condition
// holds, so a passing run does not spend this time.
constexpr auto kWait = 20s;
// The first two types are frames the tests send to the device. The other three are messages the
// device sends, which the tests read back from the fake server.
constexpr unsigned kChannelIq = 216;
constexpr unsigned kCompressedChannelIq = 217;
constexpr unsigned kReceiverOffset = 32;
constexpr unsigned kDecimation = 55;
constexpr unsigned kResamplerRate = 56;

// Channel frames start with the receiver's id as one word, and the block follows directly. The
// device picks the receiver by that word, which is why an id without a receiver is counted by the
// device and not by a receiver.
Bytes WithId(uint32_t id, const Bytes& body) {
    Bytes payload = FakeProtocolServer::Words({id});
    payload.insert(payload.end(), body.begin(), body.end());
    return payload;
}

// One-shot compression stores the content size in the frame header, and the device depends on it:
// a frame without that size is counted as UnknownSize. The output is first sized for the worst
// case and then cut to what was written; a compression error gives an empty result.
Bytes Zstd(const Bytes& content) {
    Bytes out(ZSTD_compressBound(content.size()));
    const size_t n = ZSTD_compress(out.data(), out.size(), content.data(), content.size(), 12);
    out.resize(ZSTD_isError(n) ? 0 : n);
    return out;
}

// Channel IQ as the server sends it: little-endian 16-bit I and Q scaled by 32767.5.
Bytes Pcm16(const std::vector<complex_t>& iq) {
    Bytes out(4 * iq.size());
    const auto put = [&](size_t at, float value) {
        // The clamp matters at full scale: 1.0 becomes 32767.5, rounds to 32768 and must be cut to
        // 32767, or the cast would wrap it to a negative sample. -1.0 rounds to -32768 and just
        // fits.
        const auto v = static_cast<int16_t>(std::clamp(std::lround(value * 32767.5f), -32768L, 32767L));
        out[at] = static_cast<uint8_t>(v & 0xff);
        out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
    };
    for (size_t i = 0; i < iq.size(); ++i) {
        put(4 * i, iq[i].re);
        put(4 * i + 2, iq[i].im);
    }
    return out;
}

// Every test starts with an opened session that has no receivers and is not started. The members
// are destroyed in reverse order, so the device goes first, while the source it refers to, the
// audio inputs and the server still exist. Keep the device last.
class NetworkChannelIqDevice : public ::testing::Test {
protected:
    void SetUp() override {
        source_.SetTiming({1h, 10s, 10s});
        // With no configured servers, the address can only come from the string given to Open.
        source_.SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
        inputs_.Install(device_);
        // Open runs on its own thread because this one has to play the server meanwhile: accept
        // the client, then send the hello. If an assertion fails in between, the future's
        // destructor still waits for Open to return.
        auto result = std::async(std::launch::async, [&] {
            return device_.Open("host=127.0.0.1;port=" + std::to_string(server_.Port()), 0);
        });
        ASSERT_TRUE(server_.WaitForClient());
        ASSERT_TRUE(server_.SendHello(FakeProtocolServer::DefaultHello()));
        ASSERT_EQ(result.get(), 0u);
    }

    // The last decimation the server was asked for, for one receiver.
    std::vector<Bytes> Payloads(unsigned type) {
        std::vector<Bytes> out;
        for (const auto& message : server_.Received(type)) {
            out.push_back(message.payload);
        }
        return out;
    }

    // Streams `seconds` of the generator's signal to receiver `id`, paced by what it has played.
    void Stream(veltrix::testing::SignalGenerator& generator, receiverid_t id, double rate, double seconds,
                bool compressed, veltrix::devicetest::AudioCapture& capture) {
        // A block is 20 ms, cut down to whole samples: 5000 at 250 kHz, but 312 at 15.625 kHz,
        // where 312.5 would be exact.
        const size_t block = static_cast<size_t>(rate * 0.02);
        // Two seconds make 100 blocks. There must be at least ten, so `seconds` may not go below
        // 0.2: the unsigned subtraction after the loop would otherwise wrap to a huge frame count.
        const size_t blocks = static_cast<size_t>(seconds / 0.02);
        std::vector<complex_t> iq(block);
        for (size_t b = 0; b < blocks; ++b) {
            generator.Generate(iq.data(), iq.size());
            const Bytes pcm = Pcm16(iq);
            ASSERT_TRUE(server_.SendFrame(compressed ? kCompressedChannelIq : kChannelIq,
                                          WithId(static_cast<uint32_t>(id), compressed ? Zstd(pcm) : pcm)));
            // Keep at most a few buffers ahead of the receiver so that its input never overflows.
            if (b >= 10) {
                // Each block yields 960 frames at 48 kHz. Block 60 is therefore followed by a wait
                // for 50 * 960 = 48000 frames, which keeps the sender about ten blocks, or 200 ms,
                // ahead.
                ASSERT_TRUE(capture.WaitForFrames((b - 10) * 960)) << "block " << b;
            }
        }
        // The last ten blocks are not waited for, because some of the signal may still sit in
        // buffers when the sending ends.
        ASSERT_TRUE(capture.WaitForFrames((blocks - 10) * 960));
    }

    FakeProtocolServer server_;
    CoreRadioNetworkServerSource source_;
    AudioInputs inputs_;
    CoreRadioNetworkChannelIqDevice device_{source_, kBufferMs};
};

TEST_F(NetworkChannelIqDevice, AnAmStationInACompressedChannelIsHeard) {
    veltrix::devicetest::AudioCapture capture;
    receiverid_t id = 0;
    ASSERT_TRUE(device_.AddReceiver(&id));
    device_.GetReceiver(id)->SetAudioCallback(&capture);
    ASSERT_TRUE(device_.Start());
    // The channel is the narrowest power-of-two cut of the 2 MS/s that holds what the receiver
    // wants, and is not resampled.
    const double wanted = device_.GetReceiver(id)->GetDesiredInputBandwidth(true);
    const uint32_t exponent = CoreRadioIqDeviceBase::CalculateDecimationExponent(2'000'000.0, wanted);
    ASSERT_TRUE(server_.WaitForMessage(kDecimation));
    // The request carries the exponent and not the factor: 3 would mean a division by 8.
    EXPECT_EQ(Payloads(kDecimation).back(), FakeProtocolServer::Words({static_cast<uint32_t>(id), exponent}));
    ASSERT_TRUE(server_.WaitForMessage(kResamplerRate));
    EXPECT_EQ(Payloads(kResamplerRate).back(), FakeProtocolServer::Words({static_cast<uint32_t>(id), 0}));
    // Halves 2 MS/s once per exponent step, so the generator runs at exactly the rate the device
    // asked the server for. At any other rate the tone would be heard at the wrong pitch.
    const double channelRate = std::ldexp(2'000'000.0, -static_cast<int>(exponent));

    veltrix::testing::SignalGenerator generator(channelRate);
    generator.AddAm(0.0, 0.3, 1000.0, 0.5);
    // A failed assertion inside Stream only leaves Stream, so the wrapper is needed to end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(Stream(generator, id, channelRate, 2.0, true, capture));
    const std::vector<float> left = capture.Left();
    // The first half second is left out so that start-up transients do not count as noise.
    const auto settled = veltrix::testing::SkipSeconds(left, 48000.0, 0.5);
    const auto report = veltrix::testing::ToneSnr(settled, 48000.0, {.bandLowHz = 200, .bandHighHz = 4000});
    EXPECT_NEAR(report.frequencyHz, 1000.0, 1.0);
    EXPECT_GE(report.snrDb, 40.0);
    RecordProperty("tone_hz", std::to_string(report.frequencyHz));
    RecordProperty("snr_db", std::to_string(report.snrDb));
    // The capture is local to the test while the device lives on in the fixture, so the callback
    // has to be removed before the capture is destroyed.
    device_.GetReceiver(id)->SetAudioCallback(nullptr);
    // Shows that the pacing in Stream held: not one block was lost on the way to the receiver.
    EXPECT_EQ(static_cast<Receiver*>(device_.GetReceiver(id))->GetDrops().channelBlocks, 0u);
}

TEST_F(NetworkChannelIqDevice, AWfmStationInARawChannelPlaysInStereoWithItsName) {
    veltrix::devicetest::AudioCapture capture;
    veltrix::devicetest::StereoAndName status;
    receiverid_t id = 0;
    ASSERT_TRUE(device_.AddReceiver(&id));
    ICoreRadioReceiver* receiver = device_.GetReceiver(id);
    receiver->SetAudioCallback(&capture);
    receiver->SetWfmStereoCallback(&status);
    receiver->SetRdsUpdateCallback(&status);
    ASSERT_TRUE(device_.SetReceiverDemodulator(id, ICoreRadioReceiver::Wfm));
    ASSERT_TRUE(device_.SetReceiverBandwidth(id, 200000));
    ASSERT_TRUE(device_.SetReceiverRdsDecoderEnable(id, true));
    ASSERT_TRUE(device_.SetReceiverAudioWfmStereoEnable(id, true));
    ASSERT_TRUE(device_.Start());
    // Adding the receiver already sends a decimation for the default mode, so the newest message
    // is checked until it fits. An exponent of 3 gives 2,000,000 / 8 = 250,000, while 4 would give
    // 125,000, too narrow for the 200 kHz bandwidth.
    ASSERT_TRUE(veltrix::testing::WaitUntil(
        [&] {
            const auto sent = Payloads(kDecimation);
            return !sent.empty() && sent.back() == FakeProtocolServer::Words({static_cast<uint32_t>(id), 3});
        },
        kWait))
        << "250 kHz wanted: 2^3";

    // A stereo station with RDS at 4 % injection, locked to the pilot, in a little noise.
    veltrix::testing::SignalGenerator generator(250000.0);
    veltrix::testing::WfmStereoOptions options;
    options.pilotPhase = 0.7;
    veltrix::testing::WfmStereoStation& station =
        veltrix::testing::AddWfmStereo(generator, 0.0, 0.5, 1000.0, 3000.0, options, 0.3);
    veltrix::testing::RdsEncoder rds;
    // The rate and the pilot phase must match the generator and the station options above. Change
    // them together, or RDS is no longer locked to the pilot.
    rds.ConfigureMpx(250000.0, 0.7, 0.04);
    // The lambda holds a reference, so the encoder must exist for as long as the generator
    // produces samples.
    station.Multiplex().SetExtraMpx([&rds](float* mpx, size_t n) { rds.AddMpx(mpx, n); });
    generator.AddNoise(-60.0);
    ASSERT_NO_FATAL_FAILURE(Stream(generator, id, 250000.0, 5.0, false, capture));
    ASSERT_TRUE(veltrix::testing::WaitUntil(
        [&] {
            // The callbacks write the status while this thread polls it, so each look at it takes
            // the lock.
            std::lock_guard<std::mutex> lock(status.mutex);
            return status.programService == rds.ExpectedPs();
        },
        kWait))
        << status.updates << " updates, last name '" << status.programService << "'";
    {
        std::lock_guard<std::mutex> lock(status.mutex);
        EXPECT_TRUE(status.stereo);
    }
    const std::vector<float> left = capture.Left();
    const auto settled = veltrix::testing::SkipSeconds(left, 48000.0, 1.0);
    // The station carries 1000 Hz and 3000 Hz as its two audio tones. Finding 1000 Hz as the left
    // channel's tone shows that the sides were separated.
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(settled, 48000.0, 200.0, 5000.0), 1000.0, 2.0)
        << "the left channel's own tone";
    receiver->SetAudioCallback(nullptr);
    receiver->SetWfmStereoCallback(nullptr);
    receiver->SetRdsUpdateCallback(nullptr);
}

TEST_F(NetworkChannelIqDevice, ModeChangesAskForANewChannelOnlyWhenTheWidthChanges) {
    receiverid_t id = 0;
    ASSERT_TRUE(device_.AddReceiver(&id));
    ASSERT_TRUE(server_.WaitForMessage(kDecimation));
    // Adding the receiver has already produced a request, so the later checks count from here.
    const size_t before = Payloads(kDecimation).size();
    ASSERT_FALSE(device_.GetReceiver(id)->IsStarted());

    ASSERT_TRUE(device_.SetReceiverDemodulator(id, ICoreRadioReceiver::Nfm));
    // NFM comes first on purpose. Messages on one connection keep their order, so a request caused
    // by NFM would already be in the count when the one for WFM arrives.
    ASSERT_TRUE(device_.SetReceiverDemodulator(id, ICoreRadioReceiver::Wfm));
    ASSERT_TRUE(server_.WaitForMessage(kDecimation, before + 1));
    ASSERT_TRUE(server_.WaitForMessage(kResamplerRate, before + 1));
    EXPECT_EQ(Payloads(kDecimation).size(), before + 1) << "AM to NFM sends nothing";
    EXPECT_EQ(Payloads(kDecimation).back(), FakeProtocolServer::Words({static_cast<uint32_t>(id), 3}));
    // The test never calls Start on the device. The receiver was stopped before the mode changes,
    // and it is the rebuild for the new width that leaves it running.
    EXPECT_TRUE(device_.GetReceiver(id)->IsStarted()) << "rebuilt and running";
    EXPECT_FALSE(device_.SetReceiverDemodulator(77, ICoreRadioReceiver::Wfm));

    // The server centres the channel on the frequency it is given.
    ASSERT_TRUE(device_.SetReceiverTuneOffset(id, 100'100'000));
    ASSERT_TRUE(server_.WaitForMessage(kReceiverOffset));
    // The frequency takes two words after the id. This value fits in the first, so the second is
    // zero.
    EXPECT_EQ(Payloads(kReceiverOffset).back(),
              FakeProtocolServer::Words({static_cast<uint32_t>(id), 100'100'000, 0}));
    EXPECT_FALSE(device_.SetReceiverTuneOffset(77, 100'100'000));
}

TEST_F(NetworkChannelIqDevice, DamagedFramesAreDroppedCountedAndTheStreamGoesOn) {
    veltrix::devicetest::AudioCapture capture;
    receiverid_t id = 0;
    ASSERT_TRUE(device_.AddReceiver(&id));
    device_.GetReceiver(id)->SetAudioCallback(&capture);
    ASSERT_TRUE(device_.Start());
    Receiver& receiver = *static_cast<Receiver*>(device_.GetReceiver(id));
    using R = CoreRadioZstdDecompressor::Result;

    const Bytes block = Zstd(Bytes(4000, 0));
    Bytes streamed(block.size() + 64);
    {
        // The streaming interface with the content size flag switched off makes a valid frame
        // whose header lacks the size. The content is the same 4000 zero bytes as in `block`, so
        // 64 bytes of extra room are enough.
        const Bytes content(4000, 0);
        ZSTD_CCtx* context = ZSTD_createCCtx();
        ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
        ZSTD_inBuffer in{content.data(), content.size(), 0};
        ZSTD_outBuffer out{streamed.data(), streamed.size(), 0};
        ZSTD_compressStream2(context, &out, &in, ZSTD_e_end);
        streamed.resize(out.pos);
        ZSTD_freeCCtx(context);
    }
    // Each row leads to a different result kind, and the test later expects exactly one drop per
    // kind. A second row of the same kind would break that check. The truncated frame keeps its
    // header, so it fails as Corrupt during decompression and not at the size check.
    const struct {
        const char* what;
        Bytes frame;
        R kind;
    } rows[] = {
        {"unknown size", streamed, R::UnknownSize},
        {"three bytes", Bytes{1, 2, 3}, R::ErrorSize},
        {"above the cap", Zstd(Bytes((1u << 20) + 4, 0)), R::TooLarge},
        {"truncated", Bytes(block.begin(), block.begin() + static_cast<long>(block.size() / 2)), R::Corrupt},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(server_.SendFrame(kCompressedChannelIq, WithId(static_cast<uint32_t>(id), row.frame)))
            << row.what;
    }
    // No receiver has this id, so the intact block must show up in the device's own counter and
    // leave the receiver's drop counts alone.
    ASSERT_TRUE(server_.SendFrame(kCompressedChannelIq, WithId(999, block)));
    // A block of three bytes once decompressed carries no sample and is not an error.
    ASSERT_TRUE(
        server_.SendFrame(kCompressedChannelIq, WithId(static_cast<uint32_t>(id), Zstd(Bytes{1, 2, 3}))));
    const double channelRate =
        std::ldexp(2'000'000.0, -static_cast<int>(CoreRadioIqDeviceBase::CalculateDecimationExponent(
                                    2'000'000.0, receiver.GetDesiredInputBandwidth(true))));
    veltrix::testing::SignalGenerator generator(channelRate);
    generator.AddAm(0.0, 0.3, 1000.0, 0.5);
    // Good blocks follow the bad ones on the same connection, so hearing 20 * 960 frames proves
    // both that the stream recovered and that the damaged frames were handled before the counters
    // are read.
    ASSERT_NO_FATAL_FAILURE(Stream(generator, id, channelRate, 0.6, true, capture));
    for (const auto& row : rows) {
        EXPECT_EQ(receiver.GetDroppedChannelBlocks(row.kind), 1u) << row.what;
    }
    // The total equals the number of rows, which also proves that the three-byte block and the
    // frame for the unknown id were not counted here.
    EXPECT_EQ(receiver.GetDrops().channelBlocks, std::size(rows));
    EXPECT_EQ(device_.GetUnknownReceiverEvents(), 1u);
    device_.GetReceiver(id)->SetAudioCallback(nullptr);
}

// Keeps every reason instead of the last one, so that a second notification becomes visible. The
// lock is needed because the test polls the list while the device may be calling.
struct Disconnected : ICoreRadioDeviceDisconnectedCallback {
    void Execute(uint32_t why) override {
        std::lock_guard<std::mutex> lock(mutex);
        reasons.push_back(why);
    }
    std::mutex mutex;
    std::vector<uint32_t> reasons;
};

TEST_F(NetworkChannelIqDevice, AServerThatSaysGoodByeRaisesTheReason) {
    Disconnected disconnected;
    device_.SetDisconnectedCallback(&disconnected);
    NetworkServerGoodByeMessage goodbye;
    goodbye.value = 4;
    // The reason is sent before the connection is closed, so the device should report the server's
    // value 4 and not merely a lost connection.
    ASSERT_TRUE(server_.SendMessage(goodbye));
    server_.Close();
    ASSERT_TRUE(veltrix::testing::WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(disconnected.mutex);
            return !disconnected.reasons.empty();
        },
        kWait));
    std::lock_guard<std::mutex> lock(disconnected.mutex);
    EXPECT_EQ(disconnected.reasons, std::vector<uint32_t>{4});
    device_.SetDisconnectedCallback(nullptr);
}

// Does not use the fixture, because the device has to die while the source, the inputs and the
// server stay alive to be examined.
TEST(NetworkChannelIqDeviceLifetime, DestroyingTheDeviceStopsItsReceiversAndRemovesTheirInputs) {
    FakeProtocolServer server;
    CoreRadioNetworkServerSource source;
    source.SetTiming({1h, 10s, 10s});
    source.SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
    AudioInputs inputs;
    {
        CoreRadioNetworkChannelIqDevice device(source, kBufferMs);
        inputs.Install(device);
        auto result = std::async(std::launch::async, [&] {
            return device.Open("host=127.0.0.1;port=" + std::to_string(server.Port()), 0);
        });
        ASSERT_TRUE(server.WaitForClient());
        ASSERT_TRUE(server.SendHello(FakeProtocolServer::DefaultHello()));
        ASSERT_EQ(result.get(), 0u);
        receiverid_t ids[2];
        // Both receivers get an input, but only the first is sent any data, so the teardown covers
        // a busy receiver and an idle one.
        for (auto& id : ids) {
            ASSERT_TRUE(device.AddReceiver(&id));
        }
        ASSERT_TRUE(device.Start());
        // Faster than real time: the receiver's input drops what it cannot take.
        veltrix::testing::SignalGenerator generator(15625.0);
        generator.AddAm(0.0, 0.3, 1000.0, 0.5);
        // The same block is sent again and again: 312 samples at 15.625 kHz last about 20 ms and
        // go out every 2 ms, roughly ten times real time.
        server.StartStreaming(
            kCompressedChannelIq,
            WithId(static_cast<uint32_t>(ids[0]), Zstd(Pcm16(generator.GenerateComplexT(312)))), 2ms);
        // Waits until frames are really flowing, so that the device is destroyed in the middle of
        // a stream.
        ASSERT_TRUE(veltrix::testing::WaitUntil([&] { return server.FramesStreamed() > 20; }, kWait));
        EXPECT_EQ(inputs.Live(), 2u);
    }
    // Streaming ends only after the device is gone, so frames can still arrive during and after
    // its destruction.
    server.StopStreaming();
    EXPECT_EQ(inputs.Live(), 0u);
    // A listener left behind would point into the destroyed device, and the source would call it
    // with the next frame.
    EXPECT_EQ(source.remoteCompressedChannelIqListeners.GetCount(), 0u);
    EXPECT_EQ(source.disconnectedListeners.GetCount(), 0u);
    source.Close();
}

}  // namespace

}  // namespace network_channel_iq_device_test
