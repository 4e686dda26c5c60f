// The Tolvan hardware sources as the engine drives them: through the device service, on a
// simulated bus, with the service's own threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/SignalMeasure.h"
#include "testing/SimTolvanBus.h"
#include "testing/WaitUntil.h"
#include "tolvan/CoreRadioTolvanBSource.h"
#include "tolvan/CoreRadioTolvanESingleSource.h"
#include "tolvan/CoreRadioTolvanSourceBase.h"
#include "tolvan/CoreRadioTolvanSourceBaseStaticApi.h"
#include "tolvan/quensa_api/src/quensa_api.h"
#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"

namespace {

using namespace std::chrono_literals;
using veltrix::testing::SimTolvanBus;
using veltrix::testing::SimTolvanDevice;
using veltrix::testing::SimTolvanFrontEnd;
using veltrix::testing::WaitUntil;
using Source = std::unique_ptr<CoreRadioTolvanSourceBase>;

// The limit for each WaitUntil in these tests. It decides how long a failing wait takes, not what
// is measured.
constexpr auto kLong = 30s;
// Model codes as Activate and Open take them and as the listing reports them in breadcrum. They
// differ from the hardware version in a device record: TolvanB is 1 here and 255 there.
constexpr uint32_t kB = 1, kD = 2, kF = 3, kESingle = 4, kEDual = 5, kC = 6, kG = 7, kN = 8;

// Takes ownership of the source that Activate returns. Code 0 gives a plain source that can list
// devices but cannot tune.
Source Make(uint32_t code) {
    return Source(CoreRadioTolvanSourceBase::Activate("Tolvan", code));
}

// What a source handed to its IQ listeners. Declared before the source it listens to, so that it
// outlives the source's delivery thread when a test ends early.
class IqCapture : public ICoreRadioSourceIqListener {
public:
    // Called with each delivered block. It counts every one but copies samples only while a
    // capture is open, and stops in the middle of a block once _wanted is reached, so a capture
    // has exactly the length asked for.
    void OnIqReady(complex_t* samples, uint32_t count) override {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_blocks;
        _lengths.push_back(count);
        for (uint32_t k = 0; k < count && _captured.size() < _wanted; ++k) {
            _captured.emplace_back(samples[k].re, samples[k].im);
        }
    }
    size_t Blocks() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _blocks;
    }
    std::vector<uint32_t> Lengths() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lengths;
    }
    // Counts from now, so the caller gets that many further blocks. Blocks() takes the mutex
    // itself, which is why it is not held here.
    bool WaitBlocks(size_t more) {
        const size_t target = Blocks() + more;
        return WaitUntil([&] { return Blocks() >= target; }, kLong);
    }
    // The next n samples delivered.
    std::vector<std::complex<float>> Capture(size_t n) {
        {
            // Clearing and setting the target happen under one lock, so no block can slip in
            // between. The inner scope releases it before the wait, since OnIqReady needs the same
            // mutex to make progress.
            std::lock_guard<std::mutex> lock(_mutex);
            _captured.clear();
            _wanted = n;
        }
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. After a
        // timeout the caller gets the shorter capture.
        EXPECT_TRUE(WaitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(_mutex);
                return _captured.size() >= n;
            },
            kLong));
        std::lock_guard<std::mutex> lock(_mutex);
        // Closes the capture, so later blocks are counted but no longer copied.
        _wanted = 0;
        return _captured;
    }

private:
    std::mutex _mutex;
    size_t _blocks = 0;
    // The number of samples the open capture asks for, or 0 when none is open.
    size_t _wanted = 0;
    std::vector<uint32_t> _lengths;
    std::vector<std::complex<float>> _captured;
};

// Every report of the source's event listeners.
class EventLog : public ICoreRadioSourceGainListener,
                 public ICoreRadioSourceGainCorrectionListener,
                 public ICoreRadioSourceOverloadListener,
                 public ICoreRadioSourceDisconnectedListener {
public:
    // Registers for all four kinds of event. The log must outlive the source, as IqCapture must,
    // so tests declare it first.
    void Attach(ICoreRadioSource& source) {
        source.gainListeners.Register(this);
        source.gainCorrectionListeners.Register(this);
        source.overloadListeners.Register(this);
        source.disconnectedListeners.Register(this);
    }
    void OnGainReady(float gain, uint32_t value) override {
        Add("gain " + Text(gain) + " " + std::to_string(value));
    }
    void OnGainCorrectionReady(float db) override { Add("correction " + Text(db)); }
    void OnOverloadReady(bool overload) override { Add(overload ? "overload" : "overload corrected"); }
    void OnDisconnectedReady(uint32_t reason) override { Add("disconnected " + std::to_string(reason)); }

    // Returns a copy taken under the lock, so a test can go through it while events still arrive.
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lines;
    }

private:
    // Rounds to whole numbers, so that a report can be compared as text: a gain of 3.0 with value
    // 40 becomes "gain 3 40".
    static std::string Text(float v) { return std::to_string(static_cast<int>(std::lround(v))); }
    void Add(const std::string& line) {
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.push_back(line);
    }
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

// A source whose service calls a test scripts: the device list, and the parameter fetch of Open.
class ScriptedSource : public CoreRadioTolvanBSource {
public:
    std::vector<quensa_api_DeviceT> records;
    // Handed back along with the records, so a test can let the service fill in devices and still
    // fail.
    quensa_api_ErrT listResult = quensa_api_Success;
    bool failParams = false;

protected:
    quensa_api_ErrT FetchDevices(quensa_api_DeviceT* out, uint32_t* count, uint32_t maxCount) override {
        // With nothing scripted the call goes to the real service on the simulated bus, so this
        // source can also open a device that is plugged in there.
        if (records.empty() && listResult == quensa_api_Success) {
            return CoreRadioTolvanSourceBase::FetchDevices(out, count, maxCount);
        }
        *count = static_cast<uint32_t>(std::min<size_t>(records.size(), maxCount));
        // Copies no more than the caller has room for, as count was cut to maxCount above.
        std::copy_n(records.begin(), *count, out);
        return listResult;
    }
    quensa_api_ErrT FetchDeviceParams(void* dev, quensa_api_DeviceParamSetT** params) override {
        // The scripted failure leaves params unwritten. Open meets it after the front end has been
        // selected, which is the state that test is about.
        return failParams ? quensa_api_Fail : CoreRadioTolvanSourceBase::FetchDeviceParams(dev, params);
    }
};

// The record starts zeroed and at most size - 1 characters are copied. string::copy writes no
// terminator, so the last zero byte is what ends a long serial.
quensa_api_DeviceT Record(uint8_t hw, const std::string& serial) {
    quensa_api_DeviceT record{};
    serial.copy(record.SerNo, sizeof(record.SerNo) - 1);
    record.hwVer = hw;
    return record;
}

// The part of a listed device that differs between models, with a comparison so that whole lists
// can be checked at once.
struct Entry {
    std::string displayName;
    int32_t breadcrum;
    bool secondary;
    bool operator==(const Entry&) const = default;
};

// Reduces a listing to its entries and checks on the way the fields that are the same for all
// models. That includes tolvanN, which is expected false even for a TolvanN.
std::vector<Entry> Entries(const CoreRadioDeviceList& list) {
    std::vector<Entry> out;
    for (const coreradio_device_t& d : list) {
        EXPECT_EQ(d.type, "Tolvan");
        EXPECT_EQ(d.deviceType, 1u);
        EXPECT_FALSE(d.autoDiscovered);
        EXPECT_FALSE(d.tolvanN);
        out.push_back({d.displayName, d.breadcrum, d.hasSecondaryReceiver});
    }
    return out;
}

// The service API is shared and counted by its users. A count of 0 with the API closed shows that
// no path, failed ones included, kept its hold.
void ExpectApiReleased() {
    EXPECT_EQ(CoreRadioTolvanSourceBaseStaticApi::GetUsageCount(), 0);
    EXPECT_FALSE(CoreRadioTolvanSourceBaseStaticApi::IsOpen());
}

class TolvanSourceTest : public testing::Test {
protected:
    void SetUp() override { quensa_SetLogSink(sink); }
    void TearDown() override {
        // The bus goes while the sink is still installed. The sources are locals of the test body
        // and are gone by then.
        bus.reset();
        quensa_SetLogSink(nullptr);
    }

    // Opens and starts a source of the model on the front end; waits for its first blocks.
    void OpenAndStart(CoreRadioTolvanSourceBase& source, const std::string& serial, uint32_t code,
                      IqCapture& capture) {
        // Registered before Open, so no block of the stream is missed. Waiting for three blocks
        // means that a setting changed by the caller afterwards meets a running stream.
        source.iqListeners.Register(&capture);
        ASSERT_EQ(source.Open(serial, code), 0u);
        ASSERT_TRUE(source.Start());
        ASSERT_TRUE(capture.WaitBlocks(3));
    }

    // The service logs into memory here, which lets a test read the order of events from the
    // lines.
    std::shared_ptr<quensa_MemoryLogSink> sink = std::make_shared<quensa_MemoryLogSink>();
    std::unique_ptr<SimTolvanBus> bus = std::make_unique<SimTolvanBus>();
};

// ---- Listing ----

TEST_F(TolvanSourceTest, ListingFollowsTheHardwareVersionAndAFailingServiceKeepsTheList) {
    struct Case {
        uint8_t hw;
        std::vector<Entry> entries;
    };
    // A row gives the hardware version and the entries it must produce. Version 1 is listed as
    // nothing, version 3 as two entries for one device, and an unknown version still appears, with
    // breadcrum 0.
    const Case cases[] = {
        {1, {}},
        {2, {{"TolvanD/TolvanH (S1)", 2, false}}},
        {3, {{"TolvanE S (S1)", 4, false}, {"TolvanE D (S1)", 5, true}}},
        {4, {{"TolvanF (S1)", 3, false}}},
        {5, {{"TolvanN (S1)", 8, false}}},
        {6, {{"TolvanC (S1)", 6, false}}},
        {7, {{"TolvanG (S1)", 7, false}}},
        {255, {{"TolvanB (S1)", 1, false}}},
        {9, {{"Unknown Device (S1)", 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hardware version " << int(c.hw));
        ScriptedSource source;
        source.records = {Record(c.hw, "S1")};
        CoreRadioDeviceList list(1);  // replaced by the listing
        // Succeeds for version 1 as well, where the list that held one element must come back
        // empty.
        EXPECT_TRUE(source.Enumerate(list, false));
        EXPECT_EQ(Entries(list), c.entries);
    }

    ScriptedSource failing;
    failing.records = {Record(4, "S2")};
    // The service reports one device and an error together. The two elements already in the list
    // have to survive, so the record must not be used.
    failing.listResult = quensa_api_ServiceNotResponding;
    CoreRadioDeviceList list(2);
    EXPECT_FALSE(failing.Enumerate(list, false));
    EXPECT_EQ(list.size(), 2u);
    ExpectApiReleased();
}

TEST_F(TolvanSourceTest, EveryModelOnTheBusIsListedAndItsEntryMakesItsSource) {
    struct Model {
        uint8_t hw;
        const char* serial;
    };
    // These constants are the bus's hardware versions, not the model codes of the same names at
    // the top of the file.
    const Model models[] = {{SimTolvanBus::kB, "B0001"}, {SimTolvanBus::kC, "C0001"},
                            {SimTolvanBus::kD, "D0001"}, {SimTolvanBus::kE, "E0001"},
                            {SimTolvanBus::kF, "F0001"}, {SimTolvanBus::kG, "G0001"},
                            {SimTolvanBus::kN, "N0001"}};
    for (const Model& m : models) {
        bus->Add(m.hw, m.serial);
    }
    CoreRadioDeviceList list;
    // A source of no particular model is enough for listing, and none of the devices has to be
    // opened for it.
    ASSERT_TRUE(Make(0)->Enumerate(list, false));
    std::vector<std::string> names;
    for (const coreradio_device_t& d : list) {
        names.push_back(d.displayName);
        // The breadcrum makes the model's source, which knows its model number.
        const uint8_t expected[] = {0, 255, 2, 4, 31, 32, 6, 7, 5};
        // The table is indexed by breadcrum: 3, a TolvanF, gives model 4, while the two entries of
        // a TolvanE, 4 and 5, give 31 and 32.
        EXPECT_EQ(Make(uint32_t(d.breadcrum))->GetHardwareModelNumber(), expected[d.breadcrum])
            << d.displayName;
    }
    // Sorted, so that the order in which the bus reports its devices does not matter. Seven
    // devices make eight names, because the TolvanE is listed twice.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "TolvanB (B0001)", "TolvanC (C0001)", "TolvanD/TolvanH (D0001)", "TolvanE D (E0001)",
                         "TolvanE S (E0001)", "TolvanF (F0001)", "TolvanG (G0001)", "TolvanN (N0001)"}));
    ExpectApiReleased();
}

// ---- Open and Close ----

TEST_F(TolvanSourceTest, AFailedOpenLeavesTheFrontEndFreeForTheNextSource) {
    auto device = bus->Add(SimTolvanBus::kB, "B0002");
    // An unknown serial number gives 8, as does the failure further down. The two differ in how
    // far Open got before it had to undo its work.
    EXPECT_EQ(Make(kB)->Open("NOPE", kB), 8u);
    ExpectApiReleased();

    // The parameters cannot be read after the front end was selected: the front end is let go.
    {
        ScriptedSource failing;
        failing.failParams = true;
        EXPECT_EQ(failing.Open("B0002", kB), 8u);
        EXPECT_FALSE(failing.IsOpened());
        // Checked while the failed source still exists, so it is Open that let go of the interface
        // and not the destructor.
        EXPECT_FALSE(device->interfaceClaimed());
        ExpectApiReleased();
    }

    Source next = Make(kB);
    ASSERT_EQ(next->Open("B0002", kB), 0u);
    // A second Open on an open source is refused with 2, and the usage count stays at 1, so one
    // Close is enough.
    EXPECT_EQ(next->Open("B0002", kB), 2u);
    EXPECT_EQ(CoreRadioTolvanSourceBaseStaticApi::GetUsageCount(), 1);
    EXPECT_TRUE(next->Close());
    // Nothing is open any more, so Close reports false and must not lower the usage count again.
    EXPECT_FALSE(next->Close());
    EXPECT_FALSE(device->interfaceClaimed());
    ExpectApiReleased();
}

TEST_F(TolvanSourceTest, StoredDiversityAndHdrBandwidthAreReported) {
    // Never opened: these settings are stored in the source and can be read back without a device.
    Source f = Make(kF);
    EXPECT_FALSE(f->GetDiversityEnable());
    EXPECT_EQ(f->GetHdrBandwidth(), 1700u);
    struct Case {
        uint32_t kHz;
        bool accepted;
        uint32_t reported;
    };
    // The rows build on one another, because a refused value leaves the last accepted one. 1000 is
    // refused and 500 is still reported, then 0 is refused and 1200 stays.
    const Case cases[] = {{200, true, 200},   {500, true, 500}, {1000, false, 500},
                          {1200, true, 1200}, {0, false, 1200}, {1700, true, 1700}};
    for (const Case& c : cases) {
        EXPECT_EQ(f->SetHdrBandwidth(c.kHz), c.accepted) << c.kHz;
        EXPECT_EQ(f->GetHdrBandwidth(), c.reported) << c.kHz;
    }
    // Goes back to true at the end, so both directions of the switch are covered.
    for (bool on : {true, false, true}) {
        EXPECT_TRUE(f->SetDiversityEnable(on));
        EXPECT_EQ(f->GetDiversityEnable(), on);
    }
}

// ---- Rates ----

TEST_F(TolvanSourceTest, ReportedRateIsTheDeliveredOneAndACarrierShowsWhereItIs) {
    struct Case {
        double asked;
        double delivered;
    };
    // Below 2 MS/s the source delivers 2 MS/s divided by a power of two and picks the next step
    // down: 300000 gives 250000 and 1800000 gives 1000000. 31250 lies below the lowest step,
    // 2000000 / 32 = 62500, and is raised to it. From 2 MS/s up the rate is delivered as asked.
    const Case cases[] = {{31250, 62500},     {62500, 62500},      {250000, 250000},   {300000, 250000},
                          {1000000, 1000000}, {1800000, 1000000},  {2000000, 2000000}, {2000001, 2000001},
                          {6000000, 6000000}, {10000000, 10000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "asked " << c.asked);
        // Reset first, because the assignment alone would build the new bus while the old one
        // still existed.
        bus.reset();
        bus = std::make_unique<SimTolvanBus>();
        auto device = bus->Add(SimTolvanBus::kF, "F0003", 4e6);
        // A tenth of the delivered rate keeps the carrier inside the band at all rates: 6250 Hz at
        // 62.5 kS/s and 1 MHz at 10 MS/s.
        const double delta = 0.1 * c.delivered;
        device->addCarrier({100e6 + delta, -10.0});

        // Declared before the source so that it outlives it, as the note on the class asks.
        IqCapture capture;
        Source source = Make(kF);
        // A fixed gain keeps the carrier well above the 8-bit packets' step at the top rates.
        ASSERT_TRUE(source->SetAgcEnable(false));
        ASSERT_TRUE(source->SetIfGainReduction(20));
        ASSERT_TRUE(source->SetSampleRate(c.asked));
        // The delivered rate is already known before the source is opened, and the start must not
        // change it.
        EXPECT_EQ(source->GetDeviceSampleRate(), c.delivered);
        OpenAndStart(*source, "F0003", kF, capture);
        EXPECT_EQ(source->GetDeviceSampleRate(), c.delivered);
        const auto iq = capture.Capture(16384);
        const double rate = source->GetDeviceSampleRate();
        // The tone is searched with the reported rate as its scale, so a wrong report moves the
        // result. The tolerance is 0.2 percent of the rate, 125 Hz at 62.5 kS/s.
        EXPECT_NEAR(veltrix::testing::FindToneFrequency(std::span<const std::complex<float>>(iq), rate,
                                                        -0.45 * rate, 0.45 * rate),
                    delta, 0.002 * c.delivered);
        EXPECT_TRUE(source->Close());
    }
}

TEST_F(TolvanSourceTest, RateChangesWhileStreamingMoveTheCarrierWithTheReportedRate) {
    auto device = bus->Add(SimTolvanBus::kF, "F0004", 4e6);
    device->addCarrier({100e6 + 25e3, -20.0});
    IqCapture capture;
    Source source = Make(kF);
    OpenAndStart(*source, "F0004", kF, capture);
    // 300000 is delivered as 250000 and the other two as asked, so the stream changes rate both up
    // and down.
    for (double asked : {300000.0, 2000000.0, 500000.0}) {
        SCOPED_TRACE(testing::Message() << "asked " << asked);
        ASSERT_TRUE(source->SetSampleRate(asked));
        const double rate = source->GetDeviceSampleRate();
        EXPECT_EQ(rate, CoreRadioTolvanSourceBase::GetDeliveredSampleRate(asked));
        // Lets blocks still on their way at the old rate pass before the capture begins.
        ASSERT_TRUE(capture.WaitBlocks(6));
        const auto iq = capture.Capture(16384);
        // Samples at 250 kS/s read as 300 kS/s would show the 25 kHz carrier at 30 kHz, far
        // outside the tolerance of 500 Hz.
        EXPECT_NEAR(veltrix::testing::FindToneFrequency(std::span<const std::complex<float>>(iq), rate,
                                                        -0.45 * rate, 0.45 * rate),
                    25e3, 0.002 * rate);
    }
    EXPECT_TRUE(source->Close());
}

// ---- Confirmation of frequency changes ----

TEST_F(TolvanSourceTest, AFrequencyChangeWaitsForThePreviousOneToBeConfirmedOrCancelled) {
    // The front end confirms after a count of packets, the source gives up after wall time. A
    // loaded machine (or a sanitizer) makes the simulated stream lag the clock by several times
    // and then catch up in a burst, so the source's waits are stretched fourfold here while the
    // confirmation stays at 100 ms of packets, and the order of events is read from the log rather
    // than the clock. (Unstretched, a confirmation that came after the source gave up was taken for
    // the next change's, and that change's own confirmation for the one after.)
    constexpr double kScale = 4.0;
    constexpr double kPacing = 2e6;
    auto device = bus->Add(SimTolvanBus::kB, "B0005", kPacing);
    IqCapture capture;
    Source source = Make(kB);
    OpenAndStart(*source, "B0005", kB, capture);
    // Stretched once the stream runs, so opening and starting keep their normal waits.
    quensa_SetTimeScale(kScale);
    // Puts the scale back also when a failed ASSERT leaves the test early. The scale is global and
    // would otherwise slow the tests that follow.
    struct ScaleBack {
        ~ScaleBack() { quensa_SetTimeScale(1.0); }
    } scaleBack;
    // The confirmations and sent frequencies looked for below are detail messages, so the log
    // level has to be raised first.
    ASSERT_EQ(quensa_api_DebugEnable(source->GetDeviceRecord().dev, quensa_api_Log_Detail),
              quensa_api_Success);
    // At 2 MS/s and 504 samples a packet this is about 3968 packets a second, so the delay of 0.1
    // s set below is 396 packets.
    const double packetsPerSecond = kPacing / 504.0;
    // Gives the position of the first line that contains the text, or -1 when there is none.
    // Positions are compared instead of times.
    const auto lineOf = [&](const std::string& text) {
        const auto lines = sink->lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].text.find(text) != std::string::npos) {
                return static_cast<long>(i);
            }
        }
        return -1L;
    };

    // Confirmed after 100 ms of packets: the next change goes out only after the confirmation.
    device->setToggleDelay(SimTolvanFrontEnd::Toggle::Rf, uint64_t(0.1 * packetsPerSecond));
    sink->clear();
    ASSERT_TRUE(source->SetCenterFrequency(101000000));
    ASSERT_TRUE(source->SetCenterFrequency(102000000));
    // The log names the confirmed frequency with an offset: 102000000 appears as 103579999.9 and
    // 101000000 as 102579999.9. The second confirmation implies that both changes have gone
    // through.
    ASSERT_TRUE(WaitUntil([&] { return sink->contains("Rf update confirmed: Rf=103579999.9Hz"); }, kLong));
    const long firstConfirmed = lineOf("Rf update confirmed: Rf=102579999.9Hz");
    const long secondSent = lineOf("=102000000.0+");
    // Checked on its own, because a missing line gives -1 and would let the next comparison pass.
    EXPECT_GE(firstConfirmed, 0);
    EXPECT_GT(secondSent, firstConfirmed);
    // A reset would mean that the second change went out because the source gave up and not
    // because the first was confirmed.
    EXPECT_EQ(sink->count("resetUpdateFlags rf reset"), 0u);
    ASSERT_TRUE(capture.WaitBlocks(4));

    // Never confirmed: the next change goes out after the source's (stretched) 700 ms, the first
    // one cancelled.
    device->setToggleDelay(SimTolvanFrontEnd::Toggle::Rf, SimTolvanFrontEnd::kNever);
    sink->clear();
    ASSERT_TRUE(source->SetCenterFrequency(103000000));
    // Started after the first change, which goes out at once as nothing is pending. It is the
    // second one that has to wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(source->SetCenterFrequency(104000000));
    // 0.7 s times the scale of 4 is 2.8 s. A shorter time would mean that the source did not wait
    // out its limit.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::duration<double>(0.7 * kScale));
    // One reset, for the change to 103 MHz. The change to 104 MHz stays unconfirmed too, but
    // nothing after it has had to wait for it yet.
    EXPECT_EQ(sink->count("resetUpdateFlags rf reset"), 1u);
    EXPECT_GT(lineOf("=104000000.0+"), lineOf("resetUpdateFlags rf reset"));
    EXPECT_TRUE(source->Close());
}

// ---- Models ----

TEST_F(TolvanSourceTest, ModelsAnswerTheirCapabilities) {
    struct Row {
        uint32_t code;
        std::string caps;  // antennas, bias-T, ref clock, DAB, HDR, diversity, zero IF, ppm, secondary
        double maxRate;
        uint8_t model;
    };
    // The letters follow the order given at caps. For TolvanB, "nynynnyyn" reads as bias-T, DAB
    // notch, zero IF and ppm correction present and the rest absent.
    const Row rows[] = {
        {kB, "nynynnyyn", 10e6, 255},      {kC, "nynynnyyn", 10e6, 6},     {kD, "yyynnnyyn", 10e6, 2},
        {kF, "yynyynyyn", 10e6, 4},        {kG, "yynyynyyn", 10e6, 7},     {kN, "yynyynyyn", 10e6, 5},
        {kESingle, "yyyynyyyn", 10e6, 31}, {kEDual, "nnnynnnny", 2e6, 32},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "model code " << r.code);
        Source s = Make(r.code);
        // One letter per question, in the same order as in the table, so a mismatch shows by its
        // position which capability differs.
        const std::string caps = {s->GetHasMultipleAntennas() ? 'y' : 'n',
                                  s->GetHasBiasT() ? 'y' : 'n',
                                  s->GetHasRefClkOutput() ? 'y' : 'n',
                                  s->GetHasDabNotch() ? 'y' : 'n',
                                  s->GetSupportsHdr() ? 'y' : 'n',
                                  s->GetSupportsDiversity() ? 'y' : 'n',
                                  s->GetSupportsZeroIfMode() ? 'y' : 'n',
                                  s->GetSupportsPpmCorrection() ? 'y' : 'n',
                                  s->GetSupportsSecondaryDevice() ? 'y' : 'n'};
        EXPECT_EQ(caps, r.caps);
        EXPECT_TRUE(s->GetCanSetCenterFrequency());
        EXPECT_TRUE(s->GetCanSetSampleRate());
        EXPECT_TRUE(s->GetHaveExclusiveControl());
        EXPECT_TRUE(s->GetHasRfNotch());
        EXPECT_EQ(s->GetDeviceMaxSampleRate(), r.maxRate);
        EXPECT_EQ(s->GetHardwareModelNumber(), r.model);
        EXPECT_EQ(s->GetSourceId(), "Tolvan");
        EXPECT_EQ(s->GetDefaultRate(), 1e6);
        // The lowest set point depends on the rate. It is -60 at 9216000 exactly, -48 one sample
        // per second above that, and -72 at 8063999.
        EXPECT_EQ(s->GetSetPointMin(9216000), -60);
        EXPECT_EQ(s->GetSetPointMin(9216001), -48);
        EXPECT_EQ(s->GetSetPointMin(8063999), -72);
    }
    // The plain source of code 0 has no model behind it, which shows in its model number 0 and in
    // not being tunable.
    Source plain = Make(0);
    EXPECT_FALSE(plain->GetCanSetCenterFrequency());
    EXPECT_EQ(plain->GetHardwareModelNumber(), 0);
}

TEST_F(TolvanSourceTest, ModelsNameTheirAntennasAndLimitAntennaAndLnaByFrequency) {
    using Names = std::list<std::string>;
    struct Antennas {
        uint32_t code;
        Names names;
        uint64_t edge;  // highest frequency of the top antenna index
        uint32_t below, above;
    };
    // below is the top antenna index at the edge frequency itself and above the one 1 Hz higher. A
    // TolvanF offers index 2 up to and including 200 MHz and then 1. Models without an antenna
    // choice give 0 on both sides.
    const Antennas antennas[] = {
        {kB, {}, 30000000, 0, 0},
        {kC, {}, 30000000, 0, 0},
        {kD, {"Port A", "Port B", "HiZ Port"}, 30000000, 2, 1},
        {kF, {"Antenna A", "Antenna B", "Antenna C"}, 200000000, 2, 1},
        {kN, {"Antenna A", "Antenna B", "Antenna C"}, 200000000, 2, 1},
        {kESingle, {"Tuner 1 50 ohm", "Tuner 2 50 ohm", "HiZ Port"}, 30000000, 2, 1},
        {kEDual, {"Tuner 1 50 ohm", "HiZ Port"}, 30000000, 1, 0},
    };
    for (const Antennas& a : antennas) {
        SCOPED_TRACE(testing::Message() << "model code " << a.code);
        Source s = Make(a.code);
        EXPECT_EQ(s->GetAvailableAntennas(), a.names);
        EXPECT_EQ(s->GetAntennaMax(a.edge), a.below);
        EXPECT_EQ(s->GetAntennaMax(a.edge + 1), a.above);
    }

    struct Lna {
        uint32_t code;
        uint32_t antenna;
        bool hdr;
        uint64_t hz;
        uint32_t states;
    };
    // The rows sit on both sides of the band limits, which are not all closed on the same side.
    // TolvanB changes at 60000000 itself, from 6 to 9, but above 2 GHz only at 2000000001, from 8
    // to 9.
    const Lna lna[] = {
        {kB, 0, false, 59999999, 6},       {kB, 0, false, 60000000, 9},
        {kB, 0, false, 1000000000, 8},     {kB, 0, false, 2000000000, 8},
        {kB, 0, false, 2000000001, 9},     {kC, 0, false, 49999999, 6},
        {kC, 0, false, 50000000, 9},       {kD, 2, false, 60000000, 4},
        {kD, 2, false, 60000001, 8},       {kD, 0, false, 420000000, 5},
        {kD, 0, false, 30000000, 8},       {kF, 0, true, 300000000, 21},
        {kF, 0, true, 3000000000, 21},     {kF, 0, false, 11999999, 18},
        {kF, 0, false, 12000000, 19},      {kF, 0, false, 55000000, 24},
        {kF, 0, false, 100000000, 26},     {kF, 0, false, 250000000, 27},
        {kF, 0, false, 419999999, 27},     {kF, 0, false, 420000000, 20},
        {kF, 0, false, 2000000000, 18},    {kF, 0, false, 2000000001, 27},
        {kG, 0, false, 2000000001, 27},    {kESingle, 2, false, 60000000, 4},
        {kESingle, 1, false, 60000000, 9}, {kESingle, 0, false, 59999999, 6},
        {kEDual, 1, false, 60000000, 4},   {kEDual, 0, false, 60000000, 9},
    };
    for (const Lna& l : lna) {
        SCOPED_TRACE(testing::Message()
                     << "model code " << l.code << " antenna " << l.antenna << " at " << l.hz);
        Source s = Make(l.code);
        // The antenna and HDR are set first, because the answer depends on them: at 60 MHz a
        // single-tuner TolvanE has 4 states on antenna 2 and 9 on antenna 1. Both calls succeed on
        // models without the feature when given 0 or false.
        ASSERT_TRUE(s->SetAntenna(l.antenna));
        ASSERT_TRUE(s->SetHdrEnable(l.hdr));
        EXPECT_EQ(s->GetLnaStateMax(l.hz), l.states);
    }
}

// What a setting does to the front end's GPIO lines (active low), before Start (applied by the
// start) and while streaming (sent at once).
TEST_F(TolvanSourceTest, ModelSettingsReachTheFrontEndsLines) {
    constexpr uint8_t kExtA = 18, kExtB = 19;
    struct Case {
        const char* what;
        uint32_t code;
        uint8_t hw;
        std::function<bool(CoreRadioTolvanSourceBase&)> set;
        std::function<uint8_t(const SimTolvanFrontEnd&)> line;  // the lines concerned
        uint8_t expected;
        // Bias-T is switched off by the service's start, whatever was set: it goes on only
        // when set while streaming.
        bool onlyWhileStreaming = false;
    };
    // Builds a reader for the masked bits of one extender register. It captures by value, because
    // reg and mask are gone once ext has returned.
    const auto ext = [](uint8_t reg, uint8_t mask) {
        return [=](const SimTolvanFrontEnd& d) { return uint8_t(d.extender(reg) & mask); };
    };
    // The mask picks the lines a setting may move, and expected is their state with the setting
    // on. A switched-on function reads 0 because the lines are active low.
    const Case cases[] = {
        {"TolvanB bias-T", kB, SimTolvanBus::kB, [](auto& s) { return s.SetBiasTEnable(true); },
         ext(kExtB, 0x10), 0, true},
        {"TolvanB RF notch", kB, SimTolvanBus::kB, [](auto& s) { return s.SetRfNotchEnable(true); },
         ext(kExtB, 0x04), 0},
        {"TolvanB DAB notch", kB, SimTolvanBus::kB, [](auto& s) { return s.SetDabNotchEnable(true); },
         ext(kExtB, 0x01), 0},
        {"TolvanC bias-T", kC, SimTolvanBus::kC, [](auto& s) { return s.SetBiasTEnable(true); },
         ext(kExtA, 0x02), 0, true},
        {"TolvanD port B", kD, SimTolvanBus::kD, [](auto& s) { return s.SetAntenna(1); }, ext(kExtA, 0x07),
         6},
        {"TolvanD reference clock", kD, SimTolvanBus::kD,
         [](auto& s) { return s.SetRefClkOutputEnable(true); }, ext(kExtA, 0x40), 0},
        {"TolvanD DAB notch is its RF notch", kD, SimTolvanBus::kD,
         [](auto& s) { return s.SetRfNotchEnable(true) && s.SetDabNotchEnable(true); }, ext(kExtB, 0xC0),
         0x40},
        {"TolvanF antenna B", kF, SimTolvanBus::kF, [](auto& s) { return s.SetAntenna(1); }, ext(kExtA, 0x0C),
         0x04},
        {"TolvanF bias-T", kF, SimTolvanBus::kF, [](auto& s) { return s.SetBiasTEnable(true); },
         ext(kExtA, 0x02), 0, true},
        {"TolvanG DAB notch", kG, SimTolvanBus::kG, [](auto& s) { return s.SetDabNotchEnable(true); },
         ext(kExtA, 0x40), 0},
    };
    int serial = 0;
    for (const Case& c : cases) {
        // Each setting runs twice on a new bus and device, once set before Start and once on the
        // running stream, as the two take different ways to the hardware.
        for (bool streaming : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.what << (streaming ? ", while streaming" : ", before the start"));
            const std::string id = "L" + std::to_string(++serial);
            bus.reset();
            bus = std::make_unique<SimTolvanBus>();
            auto device = bus->Add(c.hw, id);
            IqCapture capture;
            Source source = Make(c.code);
            source->iqListeners.Register(&capture);
            ASSERT_EQ(source->Open(id, c.code), 0u);
            if (!streaming) {
                EXPECT_TRUE(c.set(*source));
            }
            ASSERT_TRUE(source->Start());
            ASSERT_TRUE(capture.WaitBlocks(2));
            if (streaming) {
                // The line must not be at its expected state yet. Otherwise the check after the
                // setting would prove nothing.
                EXPECT_NE(c.line(*device), c.expected);
                EXPECT_TRUE(c.set(*source));
            }
            // The bias-T set before the start falls to the other branch, which expects the line to
            // be still off.
            if (streaming || !c.onlyWhileStreaming) {
                EXPECT_EQ(c.line(*device), c.expected);
            } else {
                EXPECT_NE(c.line(*device), c.expected);
            }
            EXPECT_TRUE(source->Close());
        }
    }
}

TEST_F(TolvanSourceTest, SingleTunerTolvanEMovesToTunerBForItsSecondAntennaAndTakesItsBiasTAlong) {
    auto device = bus->Add(SimTolvanBus::kE, "E0006");
    device->addCarrier({100e6 + 100e3, -20.0});
    IqCapture capture;
    Source source = Make(kESingle);
    // Stored before the source is open. It must be remembered while tuner A is in use and take
    // effect when the source moves to tuner B.
    ASSERT_TRUE(source->SetBiasTEnable(true));
    OpenAndStart(*source, "E0006", kESingle, capture);
    EXPECT_EQ(source->GetDeviceRecord().tuner, uint32_t(quensa_api_Tuner_First));
    EXPECT_EQ(source->GetAntennaSetList(31),
              (std::list<std::string>{"Tuner 1 50 ohm", "Tuner 2 50 ohm", "HiZ Port"}));
    EXPECT_NE(device->dualExtender(1, 18) & 0x02, 0);  // bias-T off on tuner A

    // Antenna index 1 is the second tuner's input, so this is a change of tuner on a running
    // stream and not just of an input.
    ASSERT_TRUE(source->SetAntenna(1));
    EXPECT_EQ(source->GetDeviceRecord().tuner, uint32_t(quensa_api_Tuner_Second));
    EXPECT_EQ(device->dualExtender(1, 18) & 0x02, 0);  // on for tuner B
    // Fresh blocks show that the stream survived the change of tuner.
    ASSERT_TRUE(capture.WaitBlocks(4));

    ASSERT_TRUE(source->SetAntenna(0));
    EXPECT_EQ(source->GetDeviceRecord().tuner, uint32_t(quensa_api_Tuner_First));
    ASSERT_TRUE(capture.WaitBlocks(4));
    // After going to tuner B and back, the carrier must again be 100 kHz from the centre, so the
    // tuner settings were carried over in both directions.
    const auto iq = capture.Capture(16384);
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(std::span<const std::complex<float>>(iq), 2e6, -9e5, 9e5),
                100e3, 100.0);
    EXPECT_TRUE(source->Close());
}

// ---- Events ----

TEST_F(TolvanSourceTest, EventsReachTheListenersOnceEach) {
    auto device = bus->Add(SimTolvanBus::kB, "B0007");
    IqCapture capture;
    EventLog events;
    Source source = Make(kB);
    events.Attach(*source);
    const auto send = [&](quensa_api_EventT kind, quensa_api_EventParamsT params) {
        // Calls the service's event callback directly with the source as its context. No device
        // has to be open, and the reports are made before the call returns.
        CoreRadioTolvanSourceBase::EventCallbackFn(kind, quensa_api_Tuner_First, &params, source.get());
    };
    const auto gain = [](uint32_t gRdB, double gainDb) {
        quensa_api_EventParamsT p{};
        p.gainParams = {gRdB, 0, gainDb};
        return p;
    };
    const auto overload = [](uint32_t state) {
        quensa_api_EventParamsT p{};
        p.powerOverloadParams.overloadState = state;
        return p;
    };
    send(quensa_api_Event_Overload, overload(1));  // corrected without a detection: nothing
    send(quensa_api_Event_Overload, overload(0));
    send(quensa_api_Event_Overload, overload(0));
    send(quensa_api_Event_Overload, overload(1));
    send(quensa_api_Event_Gain, gain(40, 3.0));
    send(quensa_api_Event_Gain, gain(40, 3.0));   // same gain: no new correction
    send(quensa_api_Event_Gain, gain(200, 5.0));  // out of range: the correction only
    send(quensa_api_Event_TolvanEMode, {});
    // With no source as context the event has nowhere to go, and it must not add a line.
    CoreRadioTolvanSourceBase::EventCallbackFn(quensa_api_Event_Removed, quensa_api_Tuner_First, nullptr,
                                               nullptr);
    // The two overload detections give a single line. In each gain event that brings a new gain
    // the correction comes first, 10 for a gain of 3 and 8 for a gain of 5, and the value 200 is
    // out of range and gives no gain line.
    EXPECT_EQ(events.Lines(), (std::vector<std::string>{"overload", "overload corrected", "correction 10",
                                                        "gain 3 40", "gain 3 40", "correction 8"}));

    // Unplugged while streaming: one report, however the service words it.
    OpenAndStart(*source, "B0007", kB, capture);
    const auto disconnections = [&] {
        const auto lines = events.Lines();
        return std::count(lines.begin(), lines.end(), "disconnected 0");
    };
    device->unplug();
    ASSERT_TRUE(WaitUntil([&] { return disconnections() > 0; }, kLong));
    // The service may report the same loss a second time as a failure. The source has to recognise
    // that it has already told its listeners.
    send(quensa_api_Event_Failure, {});
    source->Close();
    // Counted after Close, so a report made during the shutdown would be seen as well.
    EXPECT_EQ(disconnections(), 1);
    ExpectApiReleased();
}

// ---- TolvanE ----

TEST_F(TolvanSourceTest, DualTunerEntryOpenedTwiceGivesTheMasterOnTunerAAndASecondClientOnTunerB) {
    auto device = bus->Add(SimTolvanBus::kE, "E0008");
    device->addCarrier({100e6 + 123e3, -20.0});
    device->addCarrier({200e6 + 50e3, -20.0});
    IqCapture masterIq, secondIq;
    // Both sources are of the same kind. Which tuner each one gets is decided by the order in
    // which they are opened.
    Source master = Make(kEDual);
    Source second = Make(kEDual);
    OpenAndStart(*master, "E0008", kEDual, masterIq);
    // Set before opening, so the second client starts on its own frequency and not on the
    // master's.
    ASSERT_TRUE(second->SetCenterFrequency(200000000));
    OpenAndStart(*second, "E0008", kEDual, secondIq);
    EXPECT_EQ(master->GetDeviceRecord().tuner, uint32_t(quensa_api_Tuner_First));
    EXPECT_EQ(master->GetDeviceRecord().tolvanEMode, uint32_t(quensa_api_TolvanEMode_AsMaster));
    EXPECT_EQ(second->GetDeviceRecord().tuner, uint32_t(quensa_api_Tuner_Second));
    EXPECT_EQ(second->GetDeviceRecord().tolvanEMode, uint32_t(quensa_api_TolvanEMode_AsSlave));
    // Tuner A has the antenna choice and the reference clock, tuner B the bias-T.
    EXPECT_TRUE(master->GetHasMultipleAntennas());
    EXPECT_TRUE(master->GetHasRefClkOutput());
    EXPECT_FALSE(master->GetHasBiasT());
    EXPECT_FALSE(second->GetHasMultipleAntennas());
    EXPECT_FALSE(second->GetHasRefClkOutput());
    EXPECT_TRUE(second->GetHasBiasT());
    // Tuner B has a single input here, so there is no index 1 to choose.
    EXPECT_FALSE(second->SetAntenna(1));
    EXPECT_EQ(master->GetAntennaSetList(32), (std::list<std::string>{"Tuner 1 50 ohm", "HiZ Port"}));
    EXPECT_EQ(second->GetAntennaSetList(32), (std::list<std::string>{"Tuner 2 50 ohm"}));

    const auto peak = [](IqCapture& c) {
        const auto iq = c.Capture(16384);
        return veltrix::testing::FindToneFrequency(std::span<const std::complex<float>>(iq), 2e6, -9e5, 9e5);
    };
    // The carriers lie 123 kHz and 50 kHz from the two centre frequencies, so each client is shown
    // to receive its own tuner.
    EXPECT_NEAR(peak(masterIq), 123e3, 100.0);
    EXPECT_NEAR(peak(secondIq), 50e3, 100.0);

    // The master's Stop only drops blocks; the second client streams on.
    EXPECT_TRUE(master->Stop());
    EXPECT_TRUE(master->IsStreaming());
    ASSERT_TRUE(secondIq.WaitBlocks(4));
    // The second client closes before the master, and the interface is expected free once both
    // have gone.
    EXPECT_TRUE(second->Close());
    EXPECT_TRUE(master->Close());
    EXPECT_FALSE(device->interfaceClaimed());
    ExpectApiReleased();
}

// A single-tuner TolvanE whose blocks the test hands in.
class FedTolvanE : public CoreRadioTolvanESingleSource {
public:
    // Enables the delivery of samples directly, since this source is never opened or started.
    FedTolvanE() { SetSamplesEnabled(true); }
};

TEST_F(TolvanSourceTest, DiversityPublishesOneCombinedBlockPerPairAndDropsTunerBWithoutIt) {
    // Both modes must give the same lengths. With diversity two callbacks make one block, and
    // without it the block for tuner B is dropped.
    for (bool diversity : {false, true}) {
        SCOPED_TRACE(diversity ? "diversity" : "single tuner");
        IqCapture capture;
        FedTolvanE source;
        ASSERT_TRUE(source.SetDiversityEnable(diversity));
        source.iqListeners.Register(&capture);
        std::vector<int16_t> i(1000, 1000), q(1000, -1000);
        quensa_api_StreamCbParamsT params{};
        for (int pair = 0; pair < 3; ++pair) {
            // A and B are fed in turn, as the two halves of a pair. Three pairs are six callbacks
            // and must come out as three blocks of 1000 samples, not six.
            CoreRadioTolvanSourceBase::StreamCallbackAFn(i.data(), q.data(), &params, 1000, 0, &source);
            CoreRadioTolvanSourceBase::StreamCallbackBFn(i.data(), q.data(), &params, 1000, 0, &source);
        }
        EXPECT_EQ(capture.Lengths(), std::vector<uint32_t>(3, 1000));
    }
}

TEST_F(TolvanSourceTest, RateAndHdrChangesAfterADiversitySwitchWriteIntoTheServicesNewBlock) {
    auto device = bus->Add(SimTolvanBus::kE, "E0010");
    device->addCarrier({100e6 + 100e3, -20.0});
    IqCapture capture;
    Source source = Make(kESingle);
    OpenAndStart(*source, "E0010", kESingle, capture);
    // The switch makes the service release its parameter block and set up another, so the source
    // has to pick up the new address before it writes again.
    ASSERT_TRUE(source->SetDiversityEnable(true));
    EXPECT_TRUE(source->GetDiversityEnable());
    ASSERT_TRUE(capture.WaitBlocks(4));
    // Under AddressSanitizer a write through the block the switch released stops the test here.
    EXPECT_TRUE(source->SetSampleRate(1000000));
    // Different kinds of setting follow the switch, as each one writes its own part of the
    // parameter block.
    EXPECT_TRUE(source->SetIfGainReduction(30));
    EXPECT_TRUE(source->SetCenterFrequency(100050000));
    ASSERT_TRUE(capture.WaitBlocks(4));
    // Switching back replaces the block a second time, and the rate change after it tests the new
    // address once more.
    ASSERT_TRUE(source->SetDiversityEnable(false));
    EXPECT_TRUE(source->SetSampleRate(2000000));
    ASSERT_TRUE(capture.WaitBlocks(4));
    EXPECT_TRUE(source->Close());
    ExpectApiReleased();
}

}  // namespace
