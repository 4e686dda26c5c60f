// The service receiver driven as its command threads drive it, on a simulated front end, with the
// stream thread writing into data and event rings that a small client fixture consumes.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/SimTolvanFrontEnd.h"
#include "testing/SimUsbHost.h"
#include "testing/ThreadCount.h"
#include "testing/TolvanClientRings.h"
#include "testing/WaitUntil.h"
#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"
#include "tolvan/src/quensa_apiService_tolvan.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace tolvan_service_receiver_test {

namespace {

using namespace std::chrono_literals;
using veltrix::testing::SimTolvanFrontEnd;
using veltrix::testing::SimUsbHost;
using veltrix::testing::TolvanClientRings;
using veltrix::testing::WaitUntil;
using Toggle = SimTolvanFrontEnd::Toggle;

// Hardware version bytes for the receiver's constructor. Make also tests for kTolvanE, the one
// model it gives a second simulated tuner.
constexpr uint8_t kTolvanB = 255, kTolvanD = 2, kTolvanE = 3, kTolvanF = 4;
// The limit passed to each WaitUntil here. It bounds a wait that fails and is no part of any
// timing the tests check.
constexpr auto kLong = 20s;

using veltrix::testing::ThreadCount;

// Owns the simulated bus, the front end, the client rings and the receiver. A test calls Defaults,
// edits the blocks, then calls Make and Init in that order, because Make hands the receiver the
// addresses of the blocks and Init brings the hardware up from them.
class ServiceReceiverTest : public testing::Test {
protected:
    void SetUp() override {
        quensa_SetLogSink(sink);
        log.log_enable(1);
        // Counted before the pump thread starts, so a test that expects the receiver's threads to
        // be gone compares with this number plus one.
        threadsBefore = ThreadCount();
        host->addDevice(device);
        ASSERT_EQ(host->init(), 0);
        std::vector<quensa::usb::DeviceInfo> devices;
        ASSERT_EQ(host->listDevices(devices), 1);
        // The handle is opened by the token from the listing, so the device has to be added and
        // listed first.
        ASSERT_EQ(host->open(devices[0].token, handle), 0);
        // Drives the simulated bus for the whole test. The flag is read between calls of
        // handleEvents, so TearDown's join returns once the call in progress ends.
        pump = std::thread([this] {
            while (!stopPump) {
                host->handleEvents(20);
            }
        });
    }

    // The order matters: the receiver holds a raw pointer to the handle and may still need USB
    // events while it goes down, so it is destroyed first, with the pump running. The handle goes
    // after the pump has joined, and the log sink last, so that it takes the messages of the
    // teardown.
    void TearDown() override {
        Destroy();
        stopPump = true;
        pump.join();
        handle.reset();
        quensa_SetLogSink(nullptr);
    }

    // A new bus and front end (a scene cannot be taken back).
    void Fresh() {
        // Runs the fixture's own teardown and setup in the middle of a test. The sink and the log
        // object stay, so a test that counts messages clears the sink itself afterwards.
        TearDown();
        host = std::make_shared<SimUsbHost>();
        device = std::make_shared<SimTolvanFrontEnd>();
        // TearDown left the flag set. Without this the new pump would leave its loop at once and
        // no USB event would be handled.
        stopPump = false;
        SetUp();
    }

    // Takes the receiver down before the rings its stream thread writes into. With no receiver
    // left it does nothing more than reset empty pointers, so TearDown can run it again after a
    // test has called it.
    void Destroy() {
        if (rx) {
            rx->PreDestruct();
            rx->PostDestruct();
            rx.reset();
        }
        slave.reset();
        master.reset();
    }

    // The client blocks as a client fills them: 2 MS/s zero IF at 100 MHz, AGC off.
    void Defaults(double fs = 2e6) {
        // Assigned in place rather than replaced, so the addresses a receiver was given stay
        // valid. Zeroing first also sets what is not named below, such as ifType 0 for zero IF and
        // agc.enable 0.
        dev = {};
        dev.fsFreq.fsHz = fs;
        for (auto* ch : {&chA, &chB}) {
            *ch = {};
            ch->bwType = 1536;
            ch->loMode = 1;
            ch->rfFreq.rfHz = 100e6;
            ch->gain.gRdB = 40;
            ch->dcOffset.DCenable = 1;
            ch->dcOffset.IQenable = 1;
            ch->decimation.decimationFactor = 1;
            ch->agc.setPoint_dBfs = -30;
            ch->tolvanD.antennaSel = 5;
        }
        internal = {};
        // The overload test sets this back to 0 before it expects Overload events.
        internal.overloadMessage = 1;
    }

    // A receiver with its stream thread running, not yet initialised.
    void Make(uint8_t hw, uint32_t eMode = 1, uint32_t tuner = 1, bool slaveRings = false) {
        // Set before the receiver exists, so that its bring-up already finds the right number of
        // tuners.
        device->setTwoTuners(hw == kTolvanE);
        rx = std::make_unique<quensa_apiService_tolvan>();
        rx->quensa_apiService_tolvan_constructor(hw, handle.get(), eMode, 0, tuner, &log, 0);
        // The counter is static and goes on across tests, so no two receivers in one run of the
        // program share ring names.
        master = std::make_unique<TolvanClientRings>("m" + std::to_string(++serial), device);
        if (slaveRings) {
            slave = std::make_unique<TolvanClientRings>("s" + std::to_string(serial), device);
        }
        // The rings are set before PostConstruct. Without slave rings the receiver gets null for
        // both, which is how the tests with one client run.
        rx->setRings(&master->data, &master->events, slave ? &slave->data : nullptr,
                     slave ? &slave->events : nullptr);
        // The receiver gets the addresses of the fixture's blocks. A test therefore changes a
        // setting by writing to chA or dev and then calling Update with the reason for it.
        ASSERT_EQ(rx->PostConstruct(&dev, &chA, &chB, &internal), 0u);
    }

    // Runs f with both of the receiver's mutexes held, the condition under which the tests issue
    // all their commands. The locks stay held until f returns, including while a command waits for
    // the front end to confirm something.
    template <typename F>
    uint32_t Command(F f) {
        // scoped_lock takes the two mutexes with deadlock avoidance, so the order in which they
        // are written here does not matter.
        std::scoped_lock locks(rx->apiMtx, rx->grMtx);
        return f();
    }
    uint32_t Init() {
        return Command([&] { return rx->Init(); });
    }
    // The reason is a set of bits, and several can be joined with | in one call. The defaults suit
    // an ordinary change that goes out to the device.
    uint32_t Update(uint32_t tuner, uint32_t reason, uint32_t ext = 0, uint32_t withDevice = 1) {
        return Command([&] { return rx->Update(tuner, reason, ext, withDevice); });
    }
    uint32_t Uninit() {
        return Command([&] { return rx->Uninit(); });
    }

    // The count is a total since the rings were made, not a number of further blocks. Callers that
    // want more blocks from now on add blockCount() to it.
    bool WaitBlocks(size_t count, TolvanClientRings& rings) {
        return WaitUntil([&] { return rings.blockCount() >= count; }, kLong);
    }

    // The register writes (register, value) the bridge sent, in order.
    std::vector<std::pair<uint8_t, uint32_t>> RegisterWrites() const {
        std::vector<std::pair<uint8_t, uint32_t>> out;
        for (const auto& r : device->requests()) {
            if (r.request == 0x41) {
                // The low five bits of the value are the register, its high byte is the lowest
                // byte of the data, and the index supplies the bits above. For example value
                // 0x8509 with index 0x28BB gives register 9 and data 0x28BB85.
                out.emplace_back(uint8_t(r.value & 0x1F), uint32_t(r.value >> 8) | uint32_t(r.index) << 8);
            }
        }
        return out;
    }
    size_t CountRequests(uint8_t request) const {
        // Kept in one local, so that begin and end belong to the same sequence. The count covers
        // the requests since the last clearRequests.
        const auto all = device->requests();
        return size_t(
            std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.request == request; }));
    }

    std::shared_ptr<quensa_MemoryLogSink> sink = std::make_shared<quensa_MemoryLogSink>();
    std::shared_ptr<SimUsbHost> host = std::make_shared<SimUsbHost>();
    std::shared_ptr<SimTolvanFrontEnd> device = std::make_shared<SimTolvanFrontEnd>();
    std::unique_ptr<quensa::usb::Handle> handle;
    // The receiver keeps the address of this object, so it has to live longer than rx.
    quensa_apiService_tolvan_log log{0};
    std::unique_ptr<TolvanClientRings> master, slave;
    // Declared after the rings, the log and the handle, and so destroyed before them even if
    // Destroy was not reached.
    std::unique_ptr<quensa_apiService_tolvan> rx;
    quensa_api_DevParamsT dev{};
    quensa_api_RxChannelParamsT chA{}, chB{};
    quensa_api_InternalParamsT internal{};
    // Written by the test's thread and read by the pump, hence atomic.
    std::atomic<bool> stopPump{false};
    std::thread pump;
    int threadsBefore = 0;
    static inline int serial = 0;
};

// The strongest of the candidate frequencies in the delivered blocks (complex, zero IF) and the
// level (dB) of the image at minus the given frequency relative to it.
struct Spectrum {
    double peakHz;
    double imageDb;
    // The step of the search, which the tests use as their tolerance for peakHz.
    double binHz;
};
// Joins the blocks into one run of samples and correlates it with a tone at each step from -span
// to span. The peak is searched without regard to toneHz, which serves only for the image ratio,
// so a carrier at the wrong place is found where it really is.
Spectrum Measure(const std::vector<TolvanClientRings::Block>& blocks, double rate, double toneHz,
                 double span) {
    std::vector<std::complex<double>> x;
    for (const auto& b : blocks) {
        for (size_t k = 0; k < b.i.size(); ++k) {
            x.emplace_back(b.i[k], b.q[k]);
        }
    }
    // The smaller of the two sizes, so short input is never padded with zeros. The cap bounds the
    // work, since each step of the search goes through all the samples.
    x.resize(std::min<size_t>(x.size(), 4096));
    // std::norm is the squared magnitude, so this is a power, and the ratio below takes 10 times
    // the logarithm rather than 20.
    const auto power = [&](double hz) {
        std::complex<double> acc{};
        for (size_t k = 0; k < x.size(); ++k) {
            acc += x[k] * std::polar(1.0, -2.0 * M_PI * hz * double(k) / rate);
        }
        return std::norm(acc);
    };
    // 4096 samples at 2 MS/s give steps of about 488 Hz.
    const double bin = rate / double(x.size());
    double best = 0.0, bestHz = 0.0;
    // The grid starts at -span, so a tone need not lie on it, but it is at most half a step from a
    // grid point. A tolerance of one binHz therefore covers it.
    for (double hz = -span; hz <= span; hz += bin) {
        if (const double p = power(hz); p > best) {
            best = p;
            bestHz = hz;
        }
    }
    // A negative image level means that the mirror frequency is weaker than the tone.
    return {bestHz, 10.0 * std::log10(power(-toneHz) / power(toneHz)), bin};
}

// ---- Bring-up ----

TEST_F(ServiceReceiverTest, BringUpLeavesEachModelInTheParametersStateInTheHardwareOrder) {
    struct Case {
        const char* name;
        uint8_t hw;
        double rfHz;
        bool hdr;
    };
    const Case cases[] = {
        {"TolvanB", kTolvanB, 100e6, false},  {"TolvanD", kTolvanD, 100e6, false},
        {"TolvanE", kTolvanE, 100e6, false},  {"TolvanF", kTolvanF, 100e6, false},
        {"TolvanF HDR", kTolvanF, 1e6, true},
    };
    // The models share one front end. Each pass ends with Uninit and Destroy, so the next Make
    // starts with a new receiver on it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Defaults(c.hdr ? 6e6 : 2e6);
        chA.rfFreq.rfHz = c.rfHz;
        dev.tolvanF.hdrEnable = c.hdr ? 1 : 0;
        // Cleared before Make, so the writes and request counts checked below come from this
        // model's bring-up and not from the last one's teardown.
        device->clearRequests();
        Make(c.hw);
        ASSERT_EQ(Init(), 0u);
        const SimTolvanFrontEnd::Tuner t = device->tuner(0);
        EXPECT_NEAR(device->rate().fsHz, c.hdr ? 6e6 : 2e6, 1.0);
        EXPECT_EQ(t.bandWord & 0xFF0, c.hdr ? 0xE10u : 0x420u);
        // The synthesiser, gain and IF checks apply to the zero IF cases. The HDR case is judged
        // by its rate, its band word and the register bit below.
        if (!c.hdr) {
            EXPECT_NEAR(t.synthHz, c.rfHz, 2.0);
            EXPECT_EQ(t.gRset, 40u);
            EXPECT_EQ(t.ifField, 3u);
        }
        if (c.hw == kTolvanF) {
            EXPECT_EQ((device->registerValues().at(8) & 0x400) != 0, c.hdr);
        }
        // Only the masked bits of the GPIO extenders are compared. TolvanE is read through its
        // per-tuner extenders, here those of tuner index 0, and the other models through the
        // single one.
        switch (c.hw) {
            case kTolvanB:
                EXPECT_EQ(device->extender(18) & 0x1F, 4);
                break;
            case kTolvanD:
                EXPECT_EQ(device->extender(18) & 0x38, 0x18);
                break;
            case kTolvanE:
                EXPECT_EQ(device->dualExtender(0, 18) & 0x1F, 4);
                EXPECT_EQ(device->dualExtender(0, 19) & 0xC0, 0x40);  // tuner A selected
                break;
            default:
                if (!c.hdr) {
                    EXPECT_EQ(device->extender(18) & 0x80, 0x80);
                    EXPECT_EQ(device->extender(19) & 0xC3, 0x83);
                }
                break;
        }
        // GPIO configuration, tuner reset word, packet format, band word, rate; then the toggle
        // capture start and stop, and the stream's own start.
        const auto writes = RegisterWrites();
        // Gives the index of the first matching write, or writes.size() when there is none. A
        // missing step thus sorts after everything, and one of the comparisons below fails.
        const auto at = [&](auto pred) {
            return std::find_if(writes.begin(), writes.end(), pred) - writes.begin();
        };
        const auto gpioConfig = at([](auto w) { return w.first == 8; });
        // Matched by its full value, because other words go to register 9 as well.
        const auto tunerReset = at([](auto w) { return w.first == 9 && w.second == 0x28BB85; });
        const auto format = at([](auto w) { return w.first == 7; });
        // The low four bits must be 0 and bit 0x40000 set. The reset word 0x28BB85 ends in 5, so
        // it cannot be taken for a band word.
        const auto band =
            at([](auto w) { return w.first == 9 && (w.second & 0xF) == 0 && (w.second & 0x40000); });
        const auto rate = at([](auto w) { return w.first == 3; });
        EXPECT_LT(gpioConfig, tunerReset);
        EXPECT_LT(tunerReset, format);
        EXPECT_LT(format, band);
        EXPECT_LT(band, rate);
        // Needed for the last link of the chain: a missing rate write would have the index
        // writes.size() and still pass the comparison above.
        EXPECT_LT(rate, ptrdiff_t(writes.size()));
        // The toggle capture's start and the stream's own start make two 0x43 requests, and the
        // capture's stop makes the single 0x45.
        EXPECT_EQ(CountRequests(0x43), 2u);
        EXPECT_EQ(CountRequests(0x45), 1u);
        EXPECT_EQ(rx->runState, 5);
        EXPECT_EQ(Uninit(), 0u);
        Destroy();
    }
}

// ---- Update dispatch ----

TEST_F(ServiceReceiverTest, EachReasonChangesExactlyWhatItNames) {
    // One row is one Update on a freshly started receiver. The change function edits the client's
    // blocks, and the flags say which parts of the simulated front end may differ afterwards.
    struct Case {
        const char* name;
        uint8_t hw;
        uint32_t mode;
        double fs;
        uint32_t reason;
        void (*change)(quensa_api_DevParamsT&, quensa_api_RxChannelParamsT&);
        uint32_t result;
        bool retunes, regains, rates, restarts, touchesHardware;
    };
    // The AM port row sets two reason bits and also changes the gain block, yet expects the gain
    // words to stay, since the update ends before it reaches them. The master mode row expects
    // result 2 and not a single request to the device.
    const Case cases[] = {
        {"no reason copies only", kTolvanB, 1, 2e6, 0, [](auto&, auto& ch) { ch.rfFreq.rfHz = 100.5e6; }, 0,
         false, false, false, false, false},
        {"frequency retunes only", kTolvanB, 1, 2e6, 0x20000,
         [](auto&, auto& ch) { ch.rfFreq.rfHz = 100.5e6; }, 0, true, false, false, false, true},
        {"gain", kTolvanB, 1, 2e6, 0x8000, [](auto&, auto& ch) { ch.gain.gRdB = 30; }, 0, false, true, false,
         false, true},
        {"AM port ends the update before the gain", kTolvanE, 1, 2e6, 0x10000000 | 0x8000,
         [](auto&, auto& ch) { ch.gain.gRdB = 30; }, 0, false, false, false, false, true},
        {"rate in the same format streams on", kTolvanB, 1, 3e6, 0x1,
         [](auto& d, auto&) { d.fsFreq.fsHz = 3.3e6; }, 0, false, false, true, false, true},
        {"rate in another format restarts", kTolvanB, 1, 2e6, 0x1,
         [](auto& d, auto&) { d.fsFreq.fsHz = 6e6; }, 0, false, true, true, true, true},
        {"rate refused in master mode", kTolvanE, 4, 6e6, 0x1, [](auto& d, auto&) { d.fsFreq.fsHz = 8e6; }, 2,
         false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Defaults(c.fs);
        Make(c.hw, c.mode);
        ASSERT_EQ(Init(), 0u);
        // Let the bring-up's updates be confirmed.
        ASSERT_TRUE(WaitBlocks(4, *master));
        const SimTolvanFrontEnd::Tuner before = device->tuner(0);
        const double rateBefore = device->rate().fsHz;
        // From here the request list holds just what Update sends. An empty list afterwards proves
        // that the hardware was left alone.
        device->clearRequests();
        // This alone has no effect on the front end: the receiver acts on the new values when
        // Update is called.
        c.change(dev, chA);
        EXPECT_EQ(Update(1, c.reason), c.result);
        const SimTolvanFrontEnd::Tuner after = device->tuner(0);
        EXPECT_EQ(after.synthHz != before.synthHz, c.retunes);
        // Expected unchanged in all rows, as none of the changes moves the tuner to another band.
        EXPECT_EQ(after.bandWord, before.bandWord);
        EXPECT_EQ(after.gainWords != before.gainWords, c.regains);
        EXPECT_EQ(device->rate().fsHz != rateBefore, c.rates);
        // A restart is recognised by a new stream start request. Going from 3 to 3.3 MS/s gives
        // none, while going from 2 to 6 MS/s does.
        EXPECT_EQ(CountRequests(0x43) != 0, c.restarts);
        EXPECT_EQ(!device->requests().empty(), c.touchesHardware);
        // The receiver's own copy follows the client's block even with reason 0: in the first row
        // it reads 100.5 MHz while the synthesiser has not moved.
        EXPECT_EQ(rx->chanA.params.rfFreq.rfHz, chA.rfFreq.rfHz);
        EXPECT_EQ(Uninit(), 0u);
        Destroy();
    }
}

// ---- Signal ----

TEST_F(ServiceReceiverTest, CarrierLandsAtItsOffsetInTheDeliveredBlocks) {
    struct Case {
        const char* name;
        double fs;
        int32_t ifKHz;
        uint8_t decimation;
        double offsetHz;
        double outRate;
    };
    const Case cases[] = {
        {"2 MS/s zero IF", 2e6, 0, 1, 123e3, 2e6},   {"6 MS/s low IF", 6e6, 1620, 1, 123e3, 2e6},
        {"decimation 2", 2e6, 0, 2, 10e3, 1e6},      {"decimation 8", 2e6, 0, 8, 10e3, 250e3},
        {"decimation 32", 2e6, 0, 32, 10e3, 62.5e3},
    };
    // A machine too busy to run the stream thread in time loses a run of packets, as the real
    // device would, and the service logs it: such a take is made again, so that the blocks
    // checked for gaps are ones nothing was lost from.
    const auto lost = [&] {
        // Counts since the sink was last cleared, so each take is judged by its own losses.
        return sink->count("Error: USB buffer overflow") + sink->count("streamThread discarding packet");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TolvanClientRings::Block> blocks;
        // At most three takes. The third is kept whatever it lost, so a machine that stays too
        // busy fails the checks below instead of looping for ever.
        for (int take = 1;; ++take) {
            Fresh();
            // After Fresh, because taking down the previous receiver may log as well.
            sink->clear();
            Defaults(c.fs);
            chA.ifType = c.ifKHz;
            chA.gain.gRdB = 20;
            chA.decimation.on = c.decimation > 1;
            chA.decimation.decimationFactor = c.decimation;
            chA.decimation.wideBandSignal = 2;
            device->addCarrier({100e6 + c.offsetHz, -10.0});
            Make(kTolvanB);
            // Set before Init, so that the samples are there from the first block on.
            master->keepSamples = true;
            ASSERT_EQ(Init(), 0u);
            ASSERT_TRUE(WaitBlocks(24, *master));
            blocks = master->blocks();
            // Leaves the loop with the receiver still running, because the checks below read
            // rx->fsRecord. Its Uninit comes at the end of the case.
            if (lost() == 0 || take == 3) {
                break;
            }
            std::cout << c.name << ": take " << take << " lost packets, taken again" << std::endl;
            EXPECT_EQ(Uninit(), 0u);
            Destroy();
        }
        const uint32_t count = blocks.back().a.sampleCount;
        // A block covers a fixed amount of raw stream. Decimation divides its sample count, and so
        // does the low IF conversion, which brings 6 MS/s down to 2 MS/s and hence the factor 3.
        EXPECT_EQ(count * c.decimation,
                  uint32_t(rx->fsRecord.samplesPerPacket * rx->fsRecord.NumActivePackets) /
                      (c.ifKHz != 0 ? 3u : 1u));
        // Sample numbers count at the delivered rate, so neighbours differ by exactly one block's
        // count. The step from the first block to the second is left out.
        for (size_t k = 2; k < blocks.size(); ++k) {
            EXPECT_EQ(blocks[k].a.firstSample - blocks[k - 1].a.firstSample, count);
        }
        // At least 24 blocks were waited for, so at least 12 later ones remain to be measured.
        blocks.erase(blocks.begin(), blocks.begin() + 12);
        // The search stays within half the output rate, beyond which a sampled spectrum repeats:
        // 31.25 kHz either side at 62.5 kS/s, and 250 kHz at 2 MS/s.
        const Spectrum s = Measure(blocks, c.outRate, c.offsetHz, std::min(c.outRate / 2, 250e3));
        EXPECT_NEAR(s.peakHz, c.offsetHz, s.binHz);
        EXPECT_LT(s.imageDb, -40.0);
        EXPECT_EQ(Uninit(), 0u);
        Destroy();
    }
}

// ---- Updates while streaming ----

TEST_F(ServiceReceiverTest, RetuneWhileStreamingIsFlaggedAndAnUnconfirmedOneIsAbandoned) {
    Defaults();
    device->addCarrier({100.123e6, -10.0});
    Make(kTolvanB);
    master->keepSamples = true;
    ASSERT_EQ(Init(), 0u);
    ASSERT_TRUE(WaitBlocks(8, *master));
    // Flags are looked for from this block on, so a change flag left from the bring-up is not
    // taken for this retune's.
    const size_t before = master->blockCount();
    chA.rfFreq.rfHz = 100.2e6;
    ASSERT_EQ(Update(1, 0x20000), 0u);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto b = master->blocks();
            return std::any_of(b.begin() + ptrdiff_t(before), b.end(),
                               [](auto& x) { return x.a.rfChanged != 0; });
        },
        kLong));
    // Taken after the flag was seen, so it lies at or past the flagged block. Dropping four more
    // blocks and waiting for 16 leaves at least 12, all from after the retune.
    const size_t flagged = master->blockCount();
    ASSERT_TRUE(WaitBlocks(flagged + 16, *master));
    auto blocks = master->blocks();
    blocks.erase(blocks.begin(), blocks.begin() + ptrdiff_t(flagged + 4));
    // The carrier stays at 100.123 MHz while the tuner goes to 100.2 MHz, so it moves from +123
    // kHz to -77 kHz.
    const Spectrum moved = Measure(blocks, 2e6, -77e3, 250e3);
    EXPECT_NEAR(moved.peakHz, -77e3, moved.binHz);

    // A reset that comes after the device confirmed (a client whose wait ran out first) takes
    // nothing back: the next retune still waits for a toggle of its own.
    sink->clear();
    dev.resetRequests.rf = 1;
    ASSERT_EQ(Update(1, quensa_api_Reason_ResetRequests), 0u);
    EXPECT_FALSE(sink->contains("resetUpdateFlags rf reset"));

    // A front end that stops confirming: the next retune waits its bound, resets and goes out.
    device->setToggleDelay(Toggle::Rf, SimTolvanFrontEnd::kNever);
    chA.rfFreq.rfHz = 100.3e6;
    ASSERT_EQ(Update(1, 0x20000), 0u);
    ASSERT_TRUE(WaitBlocks(master->blockCount() + 16, *master));
    // The sink was cleared after the first retune had been confirmed, so a line found here could
    // only belong to the one that must stay unconfirmed.
    EXPECT_FALSE(sink->contains("Rf update confirmed"));
    // The change to 100.3 MHz is still open, so this command has to wait for it, give it up and
    // then send its own.
    chA.rfFreq.rfHz = 100.4e6;
    ASSERT_EQ(Update(1, 0x20000), 0u);
    EXPECT_NEAR(device->tuner(0).synthHz, 100.4e6, 2.0);
    EXPECT_TRUE(sink->contains("resetUpdateFlags rf reset"));
    EXPECT_EQ(Uninit(), 0u);
}

TEST_F(ServiceReceiverTest, EveryBlockOfAnUpdateStormIsWorkedWithOneSettingAndTheStreamGoesOn) {
    // 2 MS/s at a 450 kHz low IF: the 300 kHz bandwidth is delivered at a quarter of the rate, the
    // 600 kHz one at half of it. A block worked partly with one and partly with the other counts
    // its samples at one rate and numbers them at the other.
    Defaults();
    chA.ifType = 450;
    chA.bwType = 300;
    device->addCarrier({100e6 + 40e3, -10.0});
    Make(kTolvanB);
    master->keepSamples = true;
    ASSERT_EQ(Init(), 0u);
    ASSERT_TRUE(WaitBlocks(8, *master));
    // Raw stream samples in one block. The 300 kHz setting delivers a quarter of them and the 600
    // kHz setting half.
    const uint32_t raw = uint32_t(rx->fsRecord.samplesPerPacket * rx->fsRecord.NumActivePackets);
    const size_t before = master->blockCount();
    constexpr int kUpdates = 40;
    for (int k = 0; k < kUpdates; ++k) {
        // Even passes set 600 and odd ones 300. The last pass is k = 39, so the stream ends on 300
        // kHz.
        chA.bwType = k % 2 == 0 ? 600 : 300;
        ASSERT_EQ(Update(1, 0x40000), 0u);
    }
    // The last setting (300 kHz) holds from the stream's next block on, and the stream goes on.
    const size_t after = master->blockCount();
    // Returns the unbroken run of quarter-rate blocks at the end of the list, going back no
    // further than the last update. A late 600 kHz block ends the walk, so what comes before it is
    // left out.
    const auto settled = [&] {
        auto b = master->blocks();
        auto k = b.end();
        while (k != b.begin() + ptrdiff_t(after) && (k - 1)->a.sampleCount == raw / 4) {
            --k;
        }
        b.erase(b.begin(), k);
        return b;
    };
    ASSERT_TRUE(WaitUntil([&] { return settled().size() >= 24; }, kLong));

    const auto blocks = master->blocks();
    uint64_t lastStart = 0;
    for (size_t k = before; k < blocks.size(); ++k) {
        SCOPED_TRACE("block " + std::to_string(k));
        const uint32_t count = blocks[k].a.sampleCount;
        // Any other count would mean a block worked partly with each setting.
        ASSERT_TRUE(count == raw / 4 || count == raw / 2) << count;
        // Blocks follow one another by whole blocks of stream samples (they number their samples
        // at the rate they deliver).
        const uint64_t first = uint64_t(blocks[k].a.firstSample) * (raw / count);
        // first is the block's start in raw samples, which makes blocks of both rates comparable.
        // If raw were 1008, a quarter-rate block starting at 252 and a half-rate block starting at
        // 504 would both begin at raw sample 1008.
        if (k > before) {
            EXPECT_GT(first, lastStart);
            // A multiple of raw rather than raw itself, so whole blocks may be missing but the
            // stream may never shift by part of one.
            EXPECT_EQ((first - lastStart) % raw, 0u) << first << " after " << lastStart;
        }
        lastStart = first;
    }
    auto settledBlocks = settled();
    settledBlocks.erase(settledBlocks.begin(), settledBlocks.begin() + 8);
    // 500e3 is the 2 MS/s stream at a quarter of its rate.
    const Spectrum s = Measure(settledBlocks, 500e3, 40e3, 200e3);
    EXPECT_NEAR(s.peakHz, 40e3, s.binHz);
    EXPECT_EQ(Uninit(), 0u);
}

// ---- Overload ----

TEST_F(ServiceReceiverTest, OverloadIsReportedOnTheSixthBlockAndRepostedWhileUnacknowledged) {
    Defaults();
    // No gain reduction with a strong carrier close by is what drives the simulated front end into
    // overload.
    chA.gain.gRdB = 0;
    internal.overloadMessage = 0;
    device->addCarrier({100.1e6, -10.0});
    Make(kTolvanB);
    std::vector<uint32_t> postedAt;
    // Guards postedAt, which the event sink fills and the test body reads.
    std::mutex m;
    rx->setEventSink([&](uint32_t kind, uint32_t, const quensa_api_EventParamsT& p) {
        if (kind == quensa_api_Event_Overload && p.powerOverloadParams.overloadState == 0) {
            std::lock_guard lock(m);
            // Delivered plus discarded blocks give the position in the stream, so a block the
            // client lost does not shift the result. The sixth block has five before it, hence the
            // 5 expected below.
            postedAt.push_back(master->data.blocks + uint32_t(rx->discardedBlocks));
        }
    });
    ASSERT_EQ(Init(), 0u);
    // The second report is due at 5 + 1001 = 1006, so 1010 blocks are enough to include it.
    ASSERT_TRUE(WaitBlocks(1010, *master));
    // Stopped before the results are read. The event sink refers to postedAt and m, which are
    // locals of this test.
    ASSERT_EQ(Uninit(), 0u);
    std::lock_guard lock(m);
    ASSERT_GE(postedAt.size(), 2u);
    EXPECT_EQ(postedAt[0], 5u);
    EXPECT_EQ(postedAt[1], 5u + 1001u);
}

TEST_F(ServiceReceiverTest, AgcSettlesTheBlockPowerAtItsSetPoint) {
    Defaults();
    chA.gain.gRdB = 20;
    chA.agc.enable = 1;
    chA.agc.setPoint_dBfs = -30;
    device->addCarrier({100.1e6, -10.0});
    Make(kTolvanB);
    master->keepSamples = true;
    ASSERT_EQ(Init(), 0u);
    // Gives the loop time to settle. Only the last 20 blocks are averaged below, so the approach
    // to the set point does not count.
    ASSERT_TRUE(WaitBlocks(400, *master));
    const auto blocks = master->blocks();
    double sum = 0.0;
    size_t n = 0;
    for (size_t k = blocks.size() - 20; k < blocks.size(); ++k) {
        for (size_t j = 0; j < blocks[k].i.size(); ++j) {
            sum += double(blocks[k].i[j]) * blocks[k].i[j] + double(blocks[k].q[j]) * blocks[k].q[j];
            ++n;
        }
    }
    // 1073741824 is 32768 squared, full scale for 16-bit samples. A mean power of about 1073742,
    // an amplitude near 1036, comes out as -30 dB.
    EXPECT_NEAR(10.0 * std::log10(sum / double(n) / 1073741824.0), -30.0, 2.0);
    EXPECT_EQ(Uninit(), 0u);
}

// ---- Slots and removal ----

TEST_F(ServiceReceiverTest, AClientHoldingEverySlotCostsBlocksButNeverStopsTheStream) {
    Defaults();
    Make(kTolvanB);
    ASSERT_EQ(Init(), 0u);
    ASSERT_TRUE(WaitBlocks(4, *master));
    // The client stops giving slots back, so the stream thread soon finds none free and has to
    // throw blocks away.
    master->hold = true;
    ASSERT_TRUE(WaitUntil([&] { return rx->discardedBlocks >= 3; }, kLong));
    EXPECT_TRUE(sink->contains("streamThread discarding packet after 100ms (m:0 s:0)"));
    master->hold = false;
    const size_t held = master->blockCount();
    ASSERT_TRUE(WaitBlocks(held + 20, *master));
    const auto blocks = master->blocks();
    for (size_t k = 0; k < blocks.size(); ++k) {
        // The numbers run on without a gap although blocks were discarded: they count what was
        // delivered, not what was streamed.
        EXPECT_EQ(blocks[k].number, k + 1);
    }
    EXPECT_EQ(Uninit(), 0u);
}

TEST_F(ServiceReceiverTest, UnplugPostsOneRemovalParksTheThreadAndDeliversNoPartBlock) {
    Defaults();
    Make(kTolvanB);
    ASSERT_EQ(Init(), 0u);
    ASSERT_TRUE(WaitBlocks(4, *master));
    // Mid-block: packet 4k + 2 of the stream is the first the front end never sends.
    const uint64_t lost = (device->packetsStreamed() / 4 + 300) * 4 + 2;
    // With 40 packets streamed, the lost one would be (10 + 300) * 4 + 2 = 1242. Packets 1240 and
    // 1241 still arrive, but their block stays incomplete.
    device->unplugAtPacket(lost);
    const auto removals = [&] {
        const auto e = master->eventsSeen();
        return std::count_if(e.begin(), e.end(), [](auto& x) { return x.kind == quensa_api_Event_Removed; });
    };
    ASSERT_TRUE(WaitUntil([&] { return removals() > 0; }, kLong));
    // Waits until the stream thread has acknowledged its pause, so that Uninit meets a parked
    // thread.
    ASSERT_TRUE(WaitUntil([&] { return rx->pauseAck != 0; }, kLong));
    EXPECT_EQ(Uninit(), 0u);
    // Counted after Uninit, so a second removal event posted during the shutdown would show.
    EXPECT_EQ(removals(), 1);
    // The block the lost packet belongs to never reaches the client, so nothing delivered reaches
    // past the last packet that arrived.
    const auto blocks = master->blocks();
    ASSERT_FALSE(blocks.empty());
    // A packet holds 252 samples and a block four packets, 1008 samples. With packet 1242 lost,
    // the last block ends at 1240 * 252, below the limit of 1242 * 252.
    EXPECT_LE(blocks.back().a.firstSample + blocks.back().a.sampleCount, uint32_t(lost) * 252u);
    for (size_t k = 0; k < blocks.size(); ++k) {
        EXPECT_EQ(blocks[k].number, k + 1);
        if (k > 0) {
            EXPECT_EQ(blocks[k].a.firstSample, blocks[k - 1].a.firstSample + 1008u);
        }
    }
    Destroy();
    EXPECT_EQ(ThreadCount(), threadsBefore + 1);  // the test's USB pump
}

// ---- Master and slave ----

TEST_F(ServiceReceiverTest, SlaveStartsOnlyWhileTheMasterStreamsAndGetsTheOtherTunersStream) {
    Defaults(6e6);
    chB.rfFreq.rfHz = 200e6;
    device->addCarrier({100e6 + 123e3, -10.0});
    device->addCarrier({200e6 + 50e3, -10.0});
    // Mode 4 is the one the master and slave tests use. The last argument adds the second pair of
    // rings, for the slave client.
    Make(kTolvanE, 4, 1, true);
    master->keepSamples = true;
    slave->keepSamples = true;
    // Refused with 15, because the master has not been initialised yet.
    EXPECT_EQ(Command([&] { return rx->InitSlave(); }), 15u);
    ASSERT_EQ(Init(), 0u);
    // The slave's client learns through its own event ring that the master is ready, in an event
    // for tuner 2 with value 0. Only then is its start expected to succeed.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto e = slave->eventsSeen();
            return std::any_of(e.begin(), e.end(), [](auto& x) {
                return x.kind == quensa_api_Event_TolvanEMode && x.tuner == 2 && x.value == 0;
            });
        },
        kLong));
    ASSERT_EQ(Command([&] { return rx->InitSlave(); }), 0u);
    // A stream running behind still delivers packets that left the front end before the slave's
    // tuner was set up: the slave's signal is in the blocks from the packets streamed after. Its
    // blocks count samples at the delivered rate.
    const uint64_t setUp = device->packetsStreamed() * uint64_t(rx->fsRecord.samplesPerPacket) /
                           uint64_t(rx->chanB.dspSettings.downConvert.DecM);
    // Keeps the slave blocks that begin at or after the sample number reached when its tuner was
    // ready. setUp is the raw packet position divided by the down-conversion factor, the unit in
    // which the blocks count.
    const auto fresh = [&] {
        auto b = slave->blocks();
        b.erase(std::remove_if(b.begin(), b.end(), [&](auto& x) { return x.a.firstSample < setUp; }),
                b.end());
        return b;
    };
    const size_t m0 = master->blockCount();
    ASSERT_TRUE(WaitBlocks(m0 + 24, *master));
    ASSERT_TRUE(WaitUntil([&] { return fresh().size() >= 24; }, kLong));
    // Each ring carries its own tuner's real stream, down-converted.
    const auto late = [](std::vector<TolvanClientRings::Block> b, size_t from) {
        b.erase(b.begin(), b.begin() + ptrdiff_t(from));
        return b;
    };
    // Starts 12 blocks after m0. The wait above was for 24, so at least 12 remain.
    const Spectrum a = Measure(late(master->blocks(), m0 + 12), 2e6, 123e3, 250e3);
    const Spectrum b = Measure(late(fresh(), 12), 2e6, 50e3, 250e3);
    // The carriers lie at different offsets from their tuners, 123 kHz and 50 kHz, so exchanged
    // streams would fail both checks.
    EXPECT_NEAR(a.peakHz, 123e3, a.binHz);
    EXPECT_NEAR(b.peakHz, 50e3, b.binHz);
    // The master cannot go while the slave is active: the call returns 16 and runState stays 5.
    // Once the slave has been uninitialised the same call succeeds.
    EXPECT_EQ(Uninit(), 16u);
    EXPECT_EQ(rx->runState, 5);
    EXPECT_EQ(Command([&] { return rx->UninitSlave(); }), 0u);
    EXPECT_EQ(Uninit(), 0u);
}

TEST_F(ServiceReceiverTest, UnplugWithASlaveTellsEachClientOnce) {
    Defaults(6e6);
    Make(kTolvanE, 4, 1, true);
    ASSERT_EQ(Init(), 0u);
    ASSERT_EQ(Command([&] { return rx->InitSlave(); }), 0u);
    ASSERT_TRUE(WaitBlocks(4, *slave));
    device->unplug();
    // Takes the ring as an argument, because each client has an event ring of its own and must
    // find one removal there.
    const auto removals = [](TolvanClientRings& rings) {
        const auto e = rings.eventsSeen();
        return std::count_if(e.begin(), e.end(), [](auto& x) { return x.kind == quensa_api_Event_Removed; });
    };
    ASSERT_TRUE(WaitUntil([&] { return removals(*master) > 0 && removals(*slave) > 0; }, kLong));
    ASSERT_TRUE(WaitUntil([&] { return rx->pauseAck != 0; }, kLong));
    // The usual order, slave before master, is expected to return 0 with the device gone as well.
    EXPECT_EQ(Command([&] { return rx->UninitSlave(); }), 0u);
    EXPECT_EQ(Uninit(), 0u);
    EXPECT_EQ(removals(*master), 1);
    EXPECT_EQ(removals(*slave), 1);
}

TEST_F(ServiceReceiverTest, SlaveStartAgainstAFrontEndThatNeverConfirmsReturns) {
    Defaults(6e6);
    Make(kTolvanE, 4, 1, true);
    ASSERT_EQ(Init(), 0u);
    // Set after Init, so the bring-up is confirmed as usual and it is the slave's gain update that
    // gets no answer.
    device->setToggleDelay(Toggle::Gain, SimTolvanFrontEnd::kNever);
    EXPECT_EQ(Command([&] { return rx->InitSlave(); }), 0u);
    // A gain update left pending would make the next one wait for a confirmation that never comes.
    EXPECT_EQ(rx->grPending.load(), 0u);
    EXPECT_EQ(Command([&] { return rx->UninitSlave(); }), 0u);
    EXPECT_EQ(Uninit(), 0u);
}

// ---- Teardown ----

TEST_F(ServiceReceiverTest, UninitParksTheTunerAndTeardownJoinsTheStreamThread) {
    Defaults();
    Make(kTolvanE);
    ASSERT_EQ(Init(), 0u);
    // Leaves just Uninit's own writes to be compared.
    device->clearRequests();
    EXPECT_EQ(Uninit(), 0u);
    std::vector<uint32_t> tunerWords;
    for (const auto& [reg, value] : RegisterWrites()) {
        if (reg == 9) {
            tunerWords.push_back(value);
        }
    }
    // Only the first seven tuner words are compared, whatever follows them. A shorter list is not
    // padded and so fails the comparison.
    tunerWords.resize(std::min<size_t>(tunerWords.size(), 7));
    EXPECT_EQ(tunerWords, (std::vector<uint32_t>{0x73000, 0x14001, 0x201982, 0x3, 0x4, 0x289C05, 0x200016}));
    EXPECT_EQ(device->dualExtender(0, 0), 0xDF);
    EXPECT_EQ(device->dualExtender(1, 1), 0xFF);
    // A second Uninit finds nothing running and answers with 10.
    EXPECT_EQ(Uninit(), 10u);
    Destroy();
    // The one thread above the starting count is the USB pump, so the stream thread has been
    // joined.
    EXPECT_EQ(ThreadCount(), threadsBefore + 1);
}

}  // namespace

}  // namespace tolvan_service_receiver_test
