// The compact audio network device against a server on the loopback: Opus and raw audio per
// receiver, zstd display lines, status, the audio queue's limits, damaged frames and the end of a
// session.

#include <gtest/gtest.h>
#include <zstd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "interfaces/ICoreRadioDeviceDisconnectedCallback.h"
#include "interfaces/ICoreRadioReceiverMainDisplayFftCallback.h"
#include "interfaces/ICoreRadioReceiverPowerMeasurementCallback.h"
#include "interfaces/ICoreRadioReceiverRdsUpdateCallback.h"
#include "interfaces/ICoreRadioReceiverWfmStereoCallback.h"
#include "netserver-client/netsource/CoreRadioNetworkAudioDevice.h"
#include "netserver-client/netsource/CoreRadioNetworkServerSource.h"
#include "netserver-client/protocol/NetworkServerMessages.h"
#include "netserver-client/protocol/NetworkServerPowerMeasurementMessage.h"
#include "netserver-client/protocol/NetworkServerRdsUpdateMessage.h"
#include "netserver-client/protocol/NetworkServerSetReceiverAgcPropertyCommand.h"
#include "testing/DeviceTestSupport.h"
#include "testing/FakeProtocolServer.h"
#include "testing/OpusTone.h"
#include "testing/SignalMeasure.h"
#include "testing/WaitUntil.h"

namespace {

using veltrix::testing::FakeProtocolServer;
using Bytes = FakeProtocolServer::Bytes;
using Receiver = CoreRadioNetworkAudioReceiver;
using namespace std::chrono_literals;

// Handed to the constructor of each device under test.
constexpr uint32_t kBufferMs = 50;
// An upper bound for a condition, not a pause: the waits end as soon as the condition holds, so a
// long value costs time only when a test fails.
constexpr auto kWait = 20s;
// Message numbers for SendFrame. Each of these payloads starts with the receiver id; after it come
// one Opus packet, 16-bit samples, a zstd frame or an on/off word respectively.
constexpr unsigned kCompressedAudio = 211;
constexpr unsigned kRawAudio = 205;
constexpr unsigned kMainDisplay = 212;
constexpr unsigned kWfmStereo = 214;

Bytes WithId(uint32_t id, const Bytes& body) {
    Bytes payload = FakeProtocolServer::Words({id});
    payload.insert(payload.end(), body.begin(), body.end());
    return payload;
}

// One-shot compression, which writes the content size into the frame header; the display path
// needs that size to accept a frame. An error gives an empty result.
Bytes Zstd(const Bytes& content) {
    Bytes out(ZSTD_compressBound(content.size()));
    const size_t n = ZSTD_compress(out.data(), out.size(), content.data(), content.size(), 12);
    out.resize(ZSTD_isError(n) ? 0 : n);
    return out;
}

std::vector<Bytes> OpusTone(double hz, size_t packets) {
    std::vector<Bytes> out = veltrix::testing::OpusTonePackets(hz, packets);
    // Callers index the packets by number, so a short result is reported here, where its cause is
    // visible.
    EXPECT_EQ(out.size(), packets);
    return out;
}

// The audio manager's side: inputs handed out from 7 upwards, mutes and written audio recorded.
struct AudioManagerHooks {
    std::mutex mutex;
    std::set<audioinput_t> live;
    std::map<audioinput_t, bool> muted;
    std::map<audioinput_t, size_t> written;
    // Starting at 7 keeps inputs apart from receiver ids, which start at 1: a call that passed a
    // receiver id for an input would show up under the wrong key.
    audioinput_t next = 7;

    void Install(ICoreRadioDevice& device) {
        device.SetCreateAudioInputCallback([this](audioinput_t& id, bool) {
            std::lock_guard<std::mutex> lock(mutex);
            id = next++;
            live.insert(id);
            return true;
        });
        device.SetRemoveAudioInputCallback([this](audioinput_t id) {
            std::lock_guard<std::mutex> lock(mutex);
            // False for an input that was never handed out or is already removed.
            return live.erase(id) == 1;
        });
        device.SetAudioInputMuteCallback([this](audioinput_t id, bool mute) {
            std::lock_guard<std::mutex> lock(mutex);
            muted[id] = mute;
            return true;
        });
        device.SetAudioInputOutputGainEnabledCallback([](audioinput_t, bool) { return true; });
        device.SetAudioCallback([this](audioinput_t id, float*, uint32_t frames) {
            std::lock_guard<std::mutex> lock(mutex);
            // Counts frames, not samples, separately for each input.
            written[id] += frames;
        });
    }
    // Takes the mutex itself, so it must not be called while a test holds it.
    size_t Live() {
        std::lock_guard<std::mutex> lock(mutex);
        return live.size();
    }
};

// Gives each test an opened device with a fake server behind it. The members are destroyed in
// reverse order, so the device goes first, while the hooks, the source and the server it uses
// still exist.
class NetworkAudioDevice : public ::testing::Test {
protected:
    void SetUp() override {
        source_.SetTiming({1h, 10s, 10s});
        source_.SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
        hooks_.Install(device_);
        // Open returns only after the hello, which this thread sends, so it has to run on another
        // thread. The hello in turn can go out only once the client has connected.
        auto result = std::async(std::launch::async, [&] {
            return device_.Open("host=127.0.0.1;port=" + std::to_string(server_.Port()), 0);
        });
        ASSERT_TRUE(server_.WaitForClient());
        ASSERT_TRUE(server_.SendHello(FakeProtocolServer::DefaultHello()));
        ASSERT_EQ(result.get(), 0u);
    }

    receiverid_t AddStartedReceiver() {
        receiverid_t id = 0;
        EXPECT_TRUE(device_.AddReceiver(&id));
        device_.StartReceiver(id);
        return id;
    }
    // Only for ids that exist: GetReceiver returns null for an unknown one, and the result is
    // dereferenced here.
    Receiver& Get(receiverid_t id) { return *static_cast<Receiver*>(device_.GetReceiver(id)); }

    FakeProtocolServer server_;
    CoreRadioNetworkServerSource source_;
    AudioManagerHooks hooks_;
    CoreRadioNetworkAudioDevice device_{source_, kBufferMs};
};

TEST_F(NetworkAudioDevice, TwoOpusReceiversEachPlayTheirOwnTone) {
    veltrix::devicetest::AudioCapture captures[2];
    const double tones[2] = {1000.0, 2000.0};
    receiverid_t ids[2];
    for (int k = 0; k < 2; ++k) {
        ids[k] = AddStartedReceiver();
        device_.GetReceiver(ids[k])->SetAudioCallback(&captures[k]);
    }
    ASSERT_TRUE(device_.Start());
    constexpr size_t kPackets = 50;  // 1 s
    const std::vector<Bytes> streams[2] = {OpusTone(tones[0], kPackets), OpusTone(tones[1], kPackets)};
    // The packets of both receivers alternate, so a decoder or queue shared by mistake would mix
    // the two tones.
    for (size_t p = 0; p < kPackets; ++p) {
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(
                server_.SendFrame(kCompressedAudio, WithId(static_cast<uint32_t>(ids[k]), streams[k][p])));
        }
        // Pace to the decoders so that the ten-packet queues never overflow.
        for (int k = 0; k < 2; ++k) {
            // A packet holds 960 frames, 20 ms at 48 kHz. After packet 0 each capture must have
            // 960 frames, after packet 49 all 48000.
            ASSERT_TRUE(captures[k].WaitForFrames((p + 1) * 960)) << "packet " << p;
        }
    }
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("receiver " + std::to_string(ids[k]));
        const std::vector<float> left = captures[k].Left();
        // Leaves out the first 4800 frames, where the decoder has not settled and would spoil the
        // measurement.
        const auto settled = veltrix::testing::SkipSeconds(left, 48000.0, 0.1);
        const auto report =
            veltrix::testing::ToneSnr(settled, 48000.0, {.bandLowHz = 100, .bandHighHz = 8000});
        EXPECT_NEAR(report.frequencyHz, tones[k], 1.0);
        EXPECT_GE(report.snrDb, 25.0);
        RecordProperty("tone_hz_" + std::to_string(k), std::to_string(report.frequencyHz));
        RecordProperty("snr_db_" + std::to_string(k), std::to_string(report.snrDb));
        // The device's receiver lock is taken before the hooks' one, as the device itself does.
        const audioinput_t input = Get(ids[k]).GetAudioInputId();
        std::lock_guard<std::mutex> lock(hooks_.mutex);
        // Both ways out are checked: the receiver's own callback fed the capture, and the audio
        // manager's callback must have had the same 48000 frames.
        EXPECT_GE(hooks_.written[input], kPackets * 960) << "the audio manager got it too";
    }
    for (int k = 0; k < 2; ++k) {
        // The captures are locals and die before the fixture's device, so the receivers must let
        // go of them first.
        device_.GetReceiver(ids[k])->SetAudioCallback(nullptr);
    }
}

TEST_F(NetworkAudioDevice, RawAudioPlaysWithTheServersScale) {
    veltrix::devicetest::AudioCapture capture;
    const receiverid_t id = AddStartedReceiver();
    device_.GetReceiver(id)->SetAudioCallback(&capture);
    // Five values: two whole frames, the odd one left over.
    const int16_t values[5] = {-32768, 0, 16384, 0, 99};
    Bytes body(sizeof values);
    std::memcpy(body.data(), values, sizeof values);
    ASSERT_TRUE(server_.SendFrame(kRawAudio, WithId(static_cast<uint32_t>(id), body)));
    ASSERT_TRUE(capture.WaitForFrames(2));
    const std::vector<float> left = capture.Left();
    ASSERT_EQ(left.size(), 2u);
    // The divisor is 32767.5, so -32768 lands slightly beyond -1. The tolerance is tight enough to
    // fail a divisor of 32768 or a clamp, both of which would give exactly -1.
    EXPECT_NEAR(left[0], -1.0000153f, 1e-7);
    EXPECT_NEAR(left[1], 16384.0f / 32767.5f, 1e-6);
    device_.GetReceiver(id)->SetAudioCallback(nullptr);
}

// Copies each line whole, so the test can compare the bytes after the callback has returned.
struct DisplayLines : ICoreRadioReceiverMainDisplayFftCallback {
    void Execute(uint64_t, void* line, uint32_t width) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto* bytes = static_cast<const uint8_t*>(line);
        lines.emplace_back(bytes, bytes + width);
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines.size();
    }
    std::mutex mutex;
    std::vector<Bytes> lines;
};

// One object for three callbacks, told apart by their parameters. The initial values mean that
// nothing has arrived; stereo uses -1 because 0 already stands for off.
struct Status : ICoreRadioReceiverPowerMeasurementCallback,
                ICoreRadioReceiverWfmStereoCallback,
                ICoreRadioReceiverRdsUpdateCallback {
    void Execute(uint64_t, float a, float b, float c) override {
        std::lock_guard<std::mutex> lock(mutex);
        power = {a, b, c};
    }
    void Execute(uint64_t, bool on) override {
        std::lock_guard<std::mutex> lock(mutex);
        stereo = on ? 1 : 0;
    }
    void Execute(uint64_t, CoreRadioRdsGroupDecoder::RdsUpdateType, uint16_t pi, const std::string& ps,
                 const std::string&, const std::string&, bool) override {
        std::lock_guard<std::mutex> lock(mutex);
        // An update brings only some of the fields. A zero code or an empty name keeps the earlier
        // value, so the name update does not wipe out the code that came before it.
        piCode = pi != 0 ? pi : piCode;
        programService = ps.empty() ? programService : ps;
    }
    std::mutex mutex;
    std::vector<float> power;
    int stereo = -1;
    uint16_t piCode = 0;
    std::string programService;
};

TEST_F(NetworkAudioDevice, DisplayLinesAndStatusReachTheirCallbacks) {
    DisplayLines display;
    Status status;
    const receiverid_t id = AddStartedReceiver();
    ICoreRadioReceiver* receiver = device_.GetReceiver(id);
    receiver->SetMainDisplayFftCallback(&display);
    receiver->SetPowerMeasurementCallback(&status);
    receiver->SetWfmStereoCallback(&status);
    receiver->SetRdsUpdateCallback(&status);

    std::vector<Bytes> sent;
    for (size_t width : {1024u, 4096u, 8192u}) {
        Bytes line(width);
        for (size_t i = 0; i < width; ++i) {
            // 37 is odd, so the bytes run through all 256 values before repeating: index 1 gives
            // 37, index 7 gives 259 & 0xff = 3. Lost or shifted bytes therefore show up in the
            // comparison.
            line[i] = static_cast<uint8_t>((i * 37 + width) & 0xff);
        }
        sent.push_back(line);
        ASSERT_TRUE(server_.SendFrame(kMainDisplay, WithId(static_cast<uint32_t>(id), Zstd(line))));
    }
    NetworkServerPowerMeasurementMessage power;
    power.receiverId = static_cast<uint32_t>(id);
    power.values = {-50.5f, -60.25f, -70.0f};
    ASSERT_TRUE(server_.SendMessage(power));
    ASSERT_TRUE(server_.SendFrame(kWfmStereo, FakeProtocolServer::Words({static_cast<uint32_t>(id), 1})));
    NetworkServerRdsUpdateMessage rds;
    rds.receiverId = static_cast<uint32_t>(id);
    rds.updateType = NetworkServerRdsUpdateMessage::PiCode;
    rds.piCode = 0xD3A2;
    ASSERT_TRUE(server_.SendMessage(rds));
    // Cleared so that the second update does not carry the code of the first.
    rds = NetworkServerRdsUpdateMessage{};
    rds.receiverId = static_cast<uint32_t>(id);
    rds.updateType = NetworkServerRdsUpdateMessage::ProgramService;
    // A program service name has eight characters in RDS; the trailing space belongs to it and
    // must arrive too.
    rds.programService = "VELTRIX ";
    ASSERT_TRUE(server_.SendMessage(rds));

    // Waits for the message sent last. The checks below count on the earlier ones having been
    // delivered by then.
    ASSERT_TRUE(veltrix::testing::WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(status.mutex);
            return !status.programService.empty();
        },
        kWait));
    EXPECT_EQ(display.lines, sent) << "byte for byte";
    std::lock_guard<std::mutex> lock(status.mutex);
    // Exact comparison is fine, since all three values can be represented exactly as floats.
    EXPECT_EQ(status.power, (std::vector<float>{-50.5f, -60.25f, -70.0f}));
    EXPECT_EQ(status.stereo, 1);
    EXPECT_EQ(status.piCode, 0xD3A2);
    EXPECT_EQ(status.programService, "VELTRIX ");
    // Both callback objects are locals, while the receiver lives on in the fixture's device.
    receiver->SetMainDisplayFftCallback(nullptr);
    receiver->SetPowerMeasurementCallback(nullptr);
    receiver->SetWfmStereoCallback(nullptr);
    receiver->SetRdsUpdateCallback(nullptr);
}

// Holds the worker inside the first delivery until released.
struct BlockingAudio : ICoreRadioReceiverAudioCallback {
    // Waiting releases the mutex, so the test can read the call count while the worker is held.
    // Once released is set it stays set, and later deliveries pass straight through.
    void Execute(uint64_t, void*, uint32_t, bool) override {
        std::unique_lock<std::mutex> lock(mutex);
        ++calls;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    bool released = false;
};

TEST_F(NetworkAudioDevice, AFullQueueAndAnOversizedPacketAreDropped) {
    BlockingAudio blocker;
    const receiverid_t id = AddStartedReceiver();
    Receiver& receiver = Get(id);
    receiver.SetAudioCallback(&blocker);
    // One packet for the worker to hold, ten to fill the queue and one too many.
    const std::vector<Bytes> packets = OpusTone(1000.0, 12);
    ASSERT_TRUE(server_.SendFrame(kCompressedAudio, WithId(static_cast<uint32_t>(id), packets[0])));
    {
        std::unique_lock<std::mutex> lock(blocker.mutex);
        // Packet 0 must have reached the callback before the others are sent; otherwise it might
        // still take up a place in the queue and the number of drops would not be certain.
        ASSERT_TRUE(blocker.changed.wait_for(lock, kWait, [&] { return blocker.calls == 1; }));
    }
    // Ten wait for the held worker; the eleventh finds no free message.
    for (size_t p = 1; p <= 11; ++p) {
        ASSERT_TRUE(server_.SendFrame(kCompressedAudio, WithId(static_cast<uint32_t>(id), packets[p])));
    }
    // The worker is released only after the drop was counted. Released earlier, it could empty the
    // queue and make room for the eleventh packet.
    ASSERT_TRUE(veltrix::testing::WaitUntil([&] { return receiver.GetDrops().queueFull == 1; }, kWait));
    {
        std::lock_guard<std::mutex> lock(blocker.mutex);
        blocker.released = true;
        blocker.changed.notify_all();
    }
    ASSERT_TRUE(veltrix::testing::WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(blocker.mutex);
            // The held packet and the ten queued ones; the dropped one never reaches the callback.
            return blocker.calls == 11;
        },
        kWait));

    // The largest packet that fits is decoded (as garbage, which is counted); one byte more is dropped.
    ASSERT_TRUE(server_.SendFrame(kCompressedAudio, WithId(static_cast<uint32_t>(id), Bytes(16000, 0xff))));
    // The limit applies to the packet without the receiver id: 16000 bytes pass, 16001 do not. The
    // first of the two is counted as undecodable, the second as oversized.
    ASSERT_TRUE(server_.SendFrame(kCompressedAudio, WithId(static_cast<uint32_t>(id), Bytes(16001, 0xff))));
    ASSERT_TRUE(veltrix::testing::WaitUntil(
        [&] {
            return receiver.GetDrops().oversizedPackets == 1 && receiver.GetDrops().undecodablePackets == 1;
        },
        kWait));
    // Unchanged from before, so neither of the last two packets was lost to a full queue.
    EXPECT_EQ(receiver.GetDrops().queueFull, 1u);
    receiver.SetAudioCallback(nullptr);
}

TEST_F(NetworkAudioDevice, DamagedFramesAreDroppedCountedAndTheStreamGoesOn) {
    DisplayLines display;
    const receiverid_t id = AddStartedReceiver();
    Receiver& receiver = Get(id);
    receiver.SetMainDisplayFftCallback(&display);
    using R = CoreRadioZstdDecompressor::Result;

    const Bytes line(1024, 0x5a);
    // Compressed in one shot and so with its size declared: the one frame the receiver must show,
    // and the source of the truncated one.
    const Bytes good = Zstd(line);
    Bytes streamed(good.size() + 64);  // a streaming frame does not declare its size
    {
        ZSTD_CCtx* context = ZSTD_createCCtx();
        // Needed even though the whole input is given in a single call: zstd would otherwise know
        // the size and write it into the header.
        ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
        ZSTD_inBuffer in{line.data(), line.size(), 0};
        ZSTD_outBuffer out{streamed.data(), streamed.size(), 0};
        ZSTD_compressStream2(context, &out, &in, ZSTD_e_end);
        // Cuts the buffer to the bytes actually written; the rest would be trailing zeros after
        // the frame.
        streamed.resize(out.pos);
        ZSTD_freeCCtx(context);
    }
    const Bytes absurd = Zstd(Bytes(70000, 1));  // honest, but above the display line cap
    // The half that is kept must still contain the header with the declared size, so that the
    // frame passes the size checks and fails only in decompression.
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    // Each row fails for a different reason, so below each counter must stand at exactly 1.
    const struct {
        const char* what;
        Bytes frame;
        R kind;
    } rows[] = {
        {"unknown size", streamed, R::UnknownSize},
        {"three bytes", Bytes{1, 2, 3}, R::ErrorSize},
        {"above the cap", absurd, R::TooLarge},
        {"truncated", truncated, R::Corrupt},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(server_.SendFrame(kMainDisplay, WithId(static_cast<uint32_t>(id), row.frame)))
            << row.what;
    }
    // Opus garbage and an id nobody has.
    ASSERT_TRUE(server_.SendFrame(kCompressedAudio, WithId(static_cast<uint32_t>(id), Bytes(40, 0xff))));
    // A good frame for an id that does not exist: it must count as an unknown receiver event and
    // not as a dropped line.
    ASSERT_TRUE(server_.SendFrame(kMainDisplay, WithId(999, good)));
    // Sent after all the damaged display frames, so its arrival shows both that the receiver still
    // works and that the earlier ones have been dealt with.
    ASSERT_TRUE(server_.SendFrame(kMainDisplay, WithId(static_cast<uint32_t>(id), good)));
    ASSERT_TRUE(veltrix::testing::WaitUntil([&] { return display.Count() == 1; }, kWait));
    // Audio is waited for separately, because the displayed line says nothing about how far the
    // decoding of Opus packets has got.
    ASSERT_TRUE(
        veltrix::testing::WaitUntil([&] { return receiver.GetDrops().undecodablePackets == 1; }, kWait));
    for (const auto& row : rows) {
        EXPECT_EQ(receiver.GetDroppedDisplayLines(row.kind), 1u) << row.what;
    }
    // The total over all kinds, four here.
    EXPECT_EQ(receiver.GetDrops().displayLines, std::size(rows));
    EXPECT_EQ(device_.GetUnknownReceiverEvents(), 1u);
    EXPECT_EQ(display.lines[0], line);
    receiver.SetMainDisplayFftCallback(nullptr);
}

TEST_F(NetworkAudioDevice, IdsAreReusedAndMuteActsOnTheReceiversOwnInput) {
    receiverid_t a = 0, b = 0, c = 0;
    ASSERT_TRUE(device_.AddReceiver(&a));
    ASSERT_TRUE(device_.AddReceiver(&b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    // Taken before receiver a is removed, to show later that b keeps its input while ids are
    // reused.
    const audioinput_t inputOfB = Get(b).GetAudioInputId();
    ASSERT_TRUE(device_.RemoveReceiver(a));
    ASSERT_TRUE(device_.AddReceiver(&c));
    EXPECT_EQ(c, 1u) << "the lowest free id";
    EXPECT_NE(Get(c).GetAudioInputId(), inputOfB);
    ASSERT_TRUE(device_.SetReceiverAudioMute(b, true));
    {
        std::lock_guard<std::mutex> lock(hooks_.mutex);
        // Compares the whole map: the input of b is muted and no other input was touched.
        EXPECT_EQ(hooks_.muted, (std::map<audioinput_t, bool>{{inputOfB, true}}));
    }
    // An unknown id is refused. The AGC attack is refused as well, though b exists.
    EXPECT_FALSE(device_.SetReceiverAudioMute(42, true));
    EXPECT_FALSE(device_.SetReceiverNoiseReductionEnable(42, true));
    EXPECT_FALSE(device_.SetReceiverAgcAttack(b, 1.0f));
    EXPECT_EQ(device_.GetReceiver(42), nullptr);
    // The limit depends on the demodulator: 31250 Hz for a new receiver, 250000 Hz after switching
    // to Wfm.
    EXPECT_EQ(Get(b).GetMaxDemodBandwidth(), 31250.0);
    ASSERT_TRUE(device_.SetReceiverDemodulator(b, ICoreRadioReceiver::Wfm));
    EXPECT_EQ(Get(b).GetMaxDemodBandwidth(), 250000.0);
    // Three receivers were added and one removed, so the removal must have given back its input.
    EXPECT_EQ(hooks_.Live(), 2u);
}

TEST_F(NetworkAudioDevice, DisplayPrescaleSnapsToWholeBinsAndIsSafeBeforeTheWidthIsKnown) {
    // No width yet: forwarded, and no division by zero.
    EXPECT_EQ(device_.SetMainDisplayPrescaleEnable(1, 0, 10300.0), 0.0);
    device_.SetMainDisplayFftSize(1000);
    const double rate = device_.GetDeviceSampleRate();
    // With a rate of zero every expected value below would be zero as well, and the test would
    // prove nothing.
    ASSERT_GT(rate, 0.0);
    const double bin = rate / 1000.0;
    // 5.15 bins become 5 whole ones, and a request for twice the sample rate is limited to the
    // rate itself. The return value is the width really in force.
    EXPECT_DOUBLE_EQ(device_.SetMainDisplayPrescaleEnable(1, 0, 5.15 * bin), 5.0 * bin);
    EXPECT_DOUBLE_EQ(device_.SetMainDisplayPrescaleEnable(1, 0, 2.0 * rate), rate);
}

TEST_F(NetworkAudioDevice, TheSquelchThresholdGoesToTheServerTruncatedTowardZero) {
    const receiverid_t id = AddStartedReceiver();
    // Tells truncation from the alternatives: -80.7 becomes -80, where rounding or flooring would
    // give -81.
    ASSERT_TRUE(device_.SetReceiverSquelchThreshold(id, -80.7f));
    // Not a number, or beyond what the wire's integer holds, is refused rather than converted.
    EXPECT_FALSE(device_.SetReceiverSquelchThreshold(id, std::nanf("")));
    // Converting such a value to an integer is undefined in C++, so the range has to be tested on
    // the float beforehand.
    EXPECT_FALSE(device_.SetReceiverSquelchThreshold(id, 1e30f));
    EXPECT_FALSE(device_.SetReceiverAgcAttack(id, 1.0f));
    ASSERT_TRUE(server_.WaitForMessage(41));
    const auto sent = server_.Received(41);
    // The refused calls came before this check and must not have put anything on the wire.
    ASSERT_EQ(sent.size(), 1u) << "one property, and no AGC attack";
    NetworkServerSetReceiverAgcPropertyCommand command(sent[0].payload.data(),
                                                       static_cast<uint32_t>(sent[0].payload.size()));
    ASSERT_TRUE(command.parse());
    EXPECT_EQ(command.receiverId, id);
    EXPECT_EQ(command.selector, NetworkServerSetReceiverAgcPropertyCommand::SquelchThreshold);
    EXPECT_EQ(command.squelchThreshold, -80);
}

// Keeps every reason in a list and not just the last, so that a second report would be noticed.
struct Disconnected : ICoreRadioDeviceDisconnectedCallback {
    void Execute(uint32_t why) override {
        std::lock_guard<std::mutex> lock(mutex);
        reasons.push_back(why);
    }
    std::mutex mutex;
    std::vector<uint32_t> reasons;
};

TEST_F(NetworkAudioDevice, AServerThatSaysGoodByeRaisesTheReason) {
    Disconnected disconnected;
    device_.SetDisconnectedCallback(&disconnected);
    NetworkServerGoodByeMessage goodbye;
    goodbye.value = 6;
    ASSERT_TRUE(server_.SendMessage(goodbye));
    // The connection ends right after the message. The expected list has the single entry 6, so
    // the reason given by the server must win over the mere loss of the connection.
    server_.Close();
    ASSERT_TRUE(veltrix::testing::WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(disconnected.mutex);
            return !disconnected.reasons.empty();
        },
        kWait));
    std::lock_guard<std::mutex> lock(disconnected.mutex);
    EXPECT_EQ(disconnected.reasons, std::vector<uint32_t>{6});
    device_.SetDisconnectedCallback(nullptr);
}

// Does without the fixture, because the device has to be destroyed in the middle of the test while
// the server, the source and the hooks live on to be examined.
TEST(NetworkAudioDeviceLifetime, DestroyingTheDeviceStopsItsReceiversAndRemovesTheirInputs) {
    FakeProtocolServer server;
    CoreRadioNetworkServerSource source;
    source.SetTiming({1h, 10s, 10s});
    source.SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
    AudioManagerHooks hooks;
    {
        CoreRadioNetworkAudioDevice device(source, kBufferMs);
        hooks.Install(device);
        auto result = std::async(std::launch::async, [&] {
            return device.Open("host=127.0.0.1;port=" + std::to_string(server.Port()), 0);
        });
        ASSERT_TRUE(server.WaitForClient());
        ASSERT_TRUE(server.SendHello(FakeProtocolServer::DefaultHello()));
        ASSERT_EQ(result.get(), 0u);
        receiverid_t ids[2];
        for (auto& id : ids) {
            ASSERT_TRUE(device.AddReceiver(&id));
            device.StartReceiver(id);
        }
        ASSERT_TRUE(device.Start());
        // Audio in flight while the device goes away.
        server.StartStreaming(kCompressedAudio, WithId(static_cast<uint32_t>(ids[0]), OpusTone(700.0, 1)[0]),
                              1ms);
        // Makes sure that audio is really flowing before the scope ends; otherwise the device
        // might be destroyed while idle and the test would miss the case it is about.
        ASSERT_TRUE(veltrix::testing::WaitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(hooks.mutex);
                return !hooks.written.empty();
            },
            kWait));
        EXPECT_EQ(hooks.Live(), 2u);
    }
    // Stopped only after the device is gone, so frames keep coming throughout its destruction.
    server.StopStreaming();
    EXPECT_EQ(hooks.Live(), 0u);
    // The source outlives the device. A listener left behind would be called on a destroyed object
    // with the next audio frame or disconnect.
    EXPECT_EQ(source.remoteAudioListeners.GetCount(), 0u);
    EXPECT_EQ(source.disconnectedListeners.GetCount(), 0u);
    source.Close();
}

}  // namespace
