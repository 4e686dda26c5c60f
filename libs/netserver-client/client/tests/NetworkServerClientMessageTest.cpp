/*
 * Runs a NetworkServerClient against a fake server on the loopback address and checks what comes
 * out of its callbacks. The Recorder fills callback slots before the connection exists and turns
 * calls into lines of text; the fixture then connects and completes the Hello, so its test starts
 * with a live session. Frames pass from the server through the client's service thread into the
 * Recorder, whose lock is shared with the polling test thread. One test compares the full list of
 * lines with a table, the other destroys a client while one of its callbacks is still running.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "netserver-client/client/NetworkServerClient.h"
#include "netserver-client/protocol/NetworkServerMessages.h"
#include "netserver-client/protocol/NetworkServerPayload.h"
#include "testing/FakeProtocolServer.h"
#include "testing/WaitUntil.h"

namespace {

using veltrix::testing::FakeProtocolServer;
constexpr auto Words = &FakeProtocolServer::Words;
using veltrix::testing::WaitUntil;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr auto kLong = 10s;

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

template <typename M>
Bytes Encoded(M message) {
    message.make();
    return message.get();
}

// The attribute makes the compiler check the arguments against the format string (parameter 1,
// values from 2 on). It stands on a separate declaration because GCC does not accept it in this
// place on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Every callback installed; each call is written down as one line.
class Recorder {
public:
    explicit Recorder(NetworkServerClient& client) {
        client.SetSamplesCallback([this](const complex_t* s, uint32_t n) {
            // Add locks lock_ itself and the mutex is not recursive, so it must run before the
            // guard below is taken. The line therefore becomes visible before the samples do: a
            // test that needs the samples has to wait for them, not for the line.
            Add(Format("samples %u", n));
            std::lock_guard<std::mutex> lock(lock_);
            samples_.assign(s, s + n);
        });
        client.SetUpdateCallback([this](const NetworkServerUpdate_t& u) {
            Add(Format(
                "update %llu %.0f control=%d rf=%d dab=%d refclk=%d hdr=%d biast=%d ant=%u agc=%d lna=%u "
                "gr=%u fft=%u/%u sp=%d %u %u %u %u",
                static_cast<unsigned long long>(u.centerFrequency), u.sampleRate, u.exclusiveControl,
                u.rfNotch, u.dabNotch, u.refClockOutput, u.hdrMode, u.biasT, u.antenna, u.agcEnable,
                u.lnaState, u.gainReduction, u.displayFftRate, u.displayFftSize, u.setPoint, u.ifAgcAttack,
                u.ifAgcDecay, u.ifAgcDecayDelay, u.ifAgcDecayThreshold));
        });
        // The round trip varies from run to run, so it is left out of the line.
        client.SetPongCallback([this](int64_t) { Add("pong"); });
        client.SetDisplayFftCallback([this](const uint8_t*, uint32_t) { Add("display fft"); });
        client.SetGainUpdateCallback([this](float v) { Add(Format("gain correction %g", v)); });
        client.SetOverloadUpdateCallback([this](bool v) { Add(Format("overload %d", v)); });
        client.SetHdrEnableCallback([this](bool v) { Add(Format("hdr %d", v)); });
        client.SetGainCallback([this](float g, uint32_t v) { Add(Format("gain %g %u", g, v)); });
        client.SetRemoteAudioCallback([this](uint32_t id, const uint8_t* d, uint32_t n) {
            Add(Format("opus %u %u %s", id, n, Hex(d, n).c_str()));
        });
        client.SetRemoteRawAudioCallback([this](uint32_t id, const int16_t* s, uint32_t n) {
            Add(Format("raw audio %u %u %d", id, n, n > 0 ? s[0] : 0));
        });
        client.SetRemoteChannelIqCallback(
            [this](uint32_t id, const complex_t* s, uint32_t n) { Add(Format("channel iq %u %u", id, n)); });
        client.SetRemoteCompressedChannelIqCallback([this](uint32_t id, const uint8_t* d, uint32_t n) {
            Add(Format("zstd iq %u %u %s", id, n, Hex(d, n).c_str()));
        });
        client.SetRemoteMainDisplayCallback([this](uint32_t id, const uint8_t* d, uint32_t n) {
            Add(Format("zstd display %u %u %s", id, n, Hex(d, n).c_str()));
        });
        client.SetRemotePowerMeasurementCallback([this](uint32_t id, float a, float b, float c) {
            Add(Format("power %u %g %g %g", id, a, b, c));
        });
        client.SetRemoteNoiseFloorUpdateCallback(
            [this](uint32_t id, float f, uint32_t v) { Add(Format("noise floor %u %g %u", id, f, v)); });
        client.SetRemoteWfmStereoUpdateCallback(
            [this](uint32_t id, bool s) { Add(Format("stereo %u %d", id, s)); });
        client.SetRemoteRdsUpdateCallback([this](uint32_t id, const NetworkServerRdsUpdate_t& r) {
            Add(Format("rds %u type=%u pi=%X ps='%s' rt='%s' a=%d pty='%s'", id, r.updateType, r.piCode,
                       r.programService.c_str(), r.radioText.c_str(), r.isAText, r.programType.c_str()));
        });
        client.SetRemoteInformationUpdateCallback([this](const NetworkServerInformationUpdate_t& i) {
            Add(Format("info %u %u %u %d", i.connectedClients, i.queuePosition, i.secondField, i.thirdField));
        });
    }

    // Returns a copy made under the lock, because the service thread may append while the test
    // polls.
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(lock_);
        return lines_;
    }
    std::vector<complex_t> Samples() {
        std::lock_guard<std::mutex> lock(lock_);
        return samples_;
    }

private:
    static std::string Hex(const uint8_t* d, uint32_t n) {
        std::string text;
        for (uint32_t i = 0; i < n; ++i) {
            text += Format("%02x", d[i]);
        }
        return text;
    }
    void Add(std::string line) {
        std::lock_guard<std::mutex> lock(lock_);
        lines_.push_back(std::move(line));
    }

    std::mutex lock_;
    std::vector<std::string> lines_;
    std::vector<complex_t> samples_;
};

class ClientMessageTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. The Recorder comes before Connect
    // because the slots are to be filled before the service thread can deliver anything.
    void SetUp() override {
        client_ = std::make_unique<NetworkServerClient>("127.0.0.1", server_.Port());
        recorder_.emplace(*client_);
        ASSERT_TRUE(client_->Connect(true, kLong));
        ASSERT_TRUE(server_.WaitForClient());
        ASSERT_TRUE(server_.SendHello());
        ASSERT_TRUE(client_->WaitHello(kLong));
    }

    FakeProtocolServer server_;
    std::unique_ptr<NetworkServerClient> client_;
    std::optional<Recorder> recorder_;
};

// The rows travel over one session without waiting in between, and the lines are compared as one
// ordered list. A row that expects no line is therefore checked too: a stray callback would shift
// the list.
TEST_F(ClientMessageTest, EveryServerMessageReachesItsCallback) {
    NetworkServerUpdateMessage update;
    // More than 32 bits hold, so a cut to 32 bits would show up as 705032704.
    update.centerFrequency = 5'000'000'000ull;
    update.sampleRate = 6'000'000;
    // Bits 0 and 6. Of the six flags in the expected line exactly two are 1, control and refclk;
    // agc=1 comes from its own field.
    update.stateFlags = 0x41;
    update.antenna = 1;
    update.agcEnabled = true;
    update.lnaState = 2;
    update.gainReduction = 40;
    update.displayFftRate = 25;
    update.displayFftSize = 8192;
    update.setPoint = -30;
    update.ifAgcAttack = 1;
    update.ifAgcDecay = 2;
    update.ifAgcDecayDelay = 3;
    update.ifAgcDecayThreshold = 4;
    NetworkServerPowerMeasurementMessage power;
    power.receiverId = 3;
    power.values = {-50.5f, -80.25f, 12.0f};
    NetworkServerNoiseFloorUpdateMessage floor;
    floor.receiverId = 3;
    floor.companion = 7;
    floor.noiseFloor = -87.25f;
    NetworkServerGainMessage gain;
    gain.gain = 33.5f;
    gain.companion = 4;
    auto rds = [](uint32_t type, auto fill) {
        NetworkServerRdsUpdateMessage message;
        message.receiverId = 2;
        message.updateType = type;
        fill(message);
        return Encoded(message);
    };
    using Rds = NetworkServerRdsUpdateMessage;

    struct Row {
        const char* name;
        unsigned type;
        Bytes payload;
        std::vector<std::string> lines;
    };
    // Payload lengths explain the short rows. A 203 holds 4 bytes per I/Q pair: 10 bytes give 2
    // pairs and drop 2 bytes, 3 bytes give 0 pairs but still a call. Types 216 and 205 start with
    // a 4-byte receiver id: 12 bytes leave 8, so 2 pairs; 7 bytes leave 3, so one 16-bit sample,
    // 0x34 0x12 read low byte first as 4660; 3 bytes cannot hold the id and cause no call. In 208
    // the second word counts thousandths, 500 giving 0.5, and in 209 the value 2 still means true.
    const Row rows[] = {
        {"203 of 10 bytes", 203, {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00, 0x01, 0x00, 0xAA, 0xBB}, {"samples 2"}},
        {"203 of 3 bytes", 203, {1, 2, 3}, {"samples 0"}},
        {"216 of 4 bytes", 216, Words({5}), {"channel iq 5 0"}},
        {"216 of 3 bytes", 216, {0, 0, 5}, {}},
        {"216 of 12 bytes", 216, Concat(Words({5}), Bytes(8)), {"channel iq 5 2"}},
        {"205 of 7 bytes", 205, Concat(Words({6}), {0x34, 0x12, 0xFF}), {"raw audio 6 1 4660"}},
        {"205 of 3 bytes", 205, {0, 0, 6}, {}},
        {"204 ignored", 204, Bytes(16, 1), {}},
        {"220 ignored", 220, Concat(Words({1}), Bytes(8, 2)), {}},
        {"207 of 16 bytes ignored", 207, Bytes(16), {}},
        {"222 of 8 bytes ignored", 222, Words({0, 2}), {}},
        {"208", 208, Words({0, 500}), {"gain correction 0.5"}},
        {"208 short", 208, Words({0}), {}},
        {"209", 209, Words({2}), {"overload 1"}},
        {"210", 210, Words({0}), {"hdr 0"}},
        {"211", 211, Concat(Words({4}), {0xDE, 0xAD}), {"opus 4 2 dead"}},
        {"212", 212, Concat(Words({4}), {0x28, 0xB5}), {"zstd display 4 2 28b5"}},
        {"217", 217, Concat(Words({4}), {0x01}), {"zstd iq 4 1 01"}},
        {"211 of 3 bytes", 211, {0, 0, 4}, {}},
        {"213", 213, Encoded(power), {"power 3 -50.5 -80.25 12"}},
        {"213 short", 213, Words({3, 0, 0}), {}},
        {"214", 214, Words({3, 1}), {"stereo 3 1"}},
        {"215", 215, Encoded(gain), {"gain 33.5 4"}},
        {"218", 218, Encoded(floor), {"noise floor 3 -87.25 7"}},
        {"202",
         202,
         Encoded(update),
         {"update 5000000000 6000000 control=1 rf=0 dab=0 refclk=1 hdr=0 biast=0 ant=1 agc=1 lna=2 gr=40 "
          "fft=25/8192 sp=-30 1 2 3 4"}},
        {"202 of 59 bytes", 202, Bytes(59), {}},
        {"219 reset", 219, rds(Rds::Reset, [](Rds&) {}), {"rds 2 type=0 pi=0 ps='' rt='' a=0 pty=''"}},
        {"219 PI",
         219,
         rds(Rds::PiCode, [](Rds& m) { m.piCode = 0xD3C2; }),
         {"rds 2 type=1 pi=D3C2 ps='' rt='' a=0 pty=''"}},
        {"219 PS",
         219,
         rds(Rds::ProgramService, [](Rds& m) { m.programService = "VELTRIX "; }),
         {"rds 2 type=2 pi=0 ps='VELTRIX ' rt='' a=0 pty=''"}},
        {"219 RT",
         219,
         rds(Rds::RadioText,
             [](Rds& m) {
                 m.radioText = std::string(64, 't');
                 m.isAText = true;
             }),
         {"rds 2 type=3 pi=0 ps='' rt='" + std::string(64, 't') + "' a=1 pty=''"}},
        {"219 PTY",
         219,
         rds(Rds::ProgramType, [](Rds& m) { m.programType = "Jazz"; }),
         {"rds 2 type=4 pi=0 ps='' rt='' a=0 pty='Jazz'"}},
        {"219 unknown type", 219, Words({2, 9}), {}},
        {"223", 223, Words({3, 1, 8, 0xFFFFFFFF}), {"info 3 1 8 -1"}},
    };
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        ASSERT_TRUE(server_.SendFrame(row.type, row.payload)) << row.name;
        expected.insert(expected.end(), row.lines.begin(), row.lines.end());
    }
    // A last message to know that everything before it was handled.
    ASSERT_TRUE(server_.SendFrame(209, Words({0})));
    expected.push_back("overload 0");
    // At least, not exactly: with a stray line too many the wait still ends and the comparison
    // below reports it.
    ASSERT_TRUE(WaitUntil([&] { return recorder_->Lines().size() >= expected.size(); }, kLong));
    EXPECT_EQ(recorder_->Lines(), expected);
    // The table holds a 222 of 8 bytes whose second word is 2; it must not be taken for a goodbye.
    EXPECT_EQ(client_->goodbyeReason, 0u);

    // The samples of the first 203 message (the last one had none).
    ASSERT_TRUE(server_.SendFrame(203, {0xFF, 0x7F, 0x00, 0x80}));
    // Waits on the samples, which are stored after their line. The 3-byte message left the list
    // empty, so a size of 1 can only come from this frame.
    ASSERT_TRUE(WaitUntil([&] { return recorder_->Samples().size() == 1; }, kLong));
    // 0x7FFF is 32767 and 0x8000 is -32768; both are divided by 32767.5, giving 0.99998474 and
    // -1.0000153. Negative full scale thus lies slightly beyond -1 and is not clamped.
    EXPECT_FLOAT_EQ(recorder_->Samples()[0].re, 0.99998474f);
    EXPECT_FLOAT_EQ(recorder_->Samples()[0].im, -1.0000153f);
}

// No callback may run once the destructor has returned. To test this under load, a callback is
// held open on the service thread, destruction is begun from another thread, and only then is the
// callback let go while the server keeps sending.
TEST(ClientLifetimeTest, DestroyedWhileFloodedAndInsideACallbackItCallsNothingAfterwards) {
    FakeProtocolServer server;
    auto client = std::make_unique<NetworkServerClient>("127.0.0.1", server.Port());
    std::atomic<bool> destroyed{false};
    std::atomic<bool> lateCallback{false};
    std::atomic<uint64_t> calls{0};
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    client->SetSamplesCallback([&](const complex_t*, uint32_t count) {
        // Sticky: once a call has seen destroyed set, later calls cannot clear it.
        lateCallback = lateCallback || destroyed;
        // The hundredth call holds the service thread until the destruction has begun.
        if (++calls == 100) {
            holding = true;
            while (!release) {
                std::this_thread::yield();
            }
        }
    });
    ASSERT_TRUE(client->Connect(true, kLong));
    ASSERT_TRUE(server.WaitForClient());
    ASSERT_TRUE(server.SendHello());
    ASSERT_TRUE(client->WaitHello(kLong));
    // Each message carries 8000 / 4 = 2000 pairs and no pause is asked for, so data keeps arriving
    // while the client is torn down.
    server.StartStreaming(203, Bytes(8000, 0x11), 0us);
    ASSERT_TRUE(WaitUntil([&] { return holding.load(); }, kLong));

    std::atomic<bool> destroying{false};
    // reset() has to wait for the held callback, which the main thread releases; called on the
    // main thread it would never return.
    std::thread destroyer([&] {
        destroying = true;
        client.reset();
        // Set only after reset() has returned, so a callback that sees it ran too late.
        destroyed = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return destroying.load(); }, kLong));
    release = true;
    destroyer.join();
    EXPECT_TRUE(server.WaitForClientClose());
    server.StopStreaming();
    EXPECT_FALSE(lateCallback);
    EXPECT_GE(calls, 100u);
}

}  // namespace
