// The service receiver against the simulated front end: what the programming steps write, as the
// front end decodes it, and how the packet reader confirms updates by the header toggles.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/SimTolvanFrontEnd.h"
#include "testing/SimUsbHost.h"
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"
#include "tolvan/src/quensa_apiService_tolvan.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"

namespace {

using veltrix::testing::SimTolvanFrontEnd;
using veltrix::testing::SimUsbHost;
using Toggle = SimTolvanFrontEnd::Toggle;

// A block holds 384 packets of 1024 bytes. Granting one block therefore serves 384 calls of Read,
// and the 385th needs another grant, as the restart test counts out.
constexpr uint32_t kBlockBytes = 384 * 1024;
constexpr uint8_t kTolvanA = 1, kTolvanB = 255, kTolvanC = 6, kTolvanD = 2, kTolvanE = 3, kTolvanF = 4;

// Each test drives the receiver's programming steps directly and then looks at the simulated
// device, which sits behind the same USB host calls as real hardware. The test thread makes the
// steps and reads packets while the pump thread handles USB events. A new receiver can be built
// within a test by Make, but the device, the host and the open handle stay the same for the whole
// test.
class ReceiverTest : public testing::Test {
protected:
    void SetUp() override {
        quensa_SetLogSink(sink);
        log.log_enable(1);
        host->addDevice(device);
        ASSERT_EQ(host->init(), 0);
        std::vector<quensa::usb::DeviceInfo> devices;
        ASSERT_EQ(host->listDevices(devices), 1);
        ASSERT_EQ(host->open(devices[0].token, handle), 0);
        // USB events are handled on a thread of their own, so transfers can complete while the
        // test thread waits in a read or while a receiver is being destroyed. The flag is looked
        // at between calls of handleEvents, so a stop takes effect when the current call returns.
        pump = std::thread([this] {
            while (!stopPump) {
                host->handleEvents(20);
            }
        });
        Make(kTolvanB);
    }

    void TearDown() override {
        // The bridge drains its transfers through the pump, so it goes first.
        rx.reset();
        // The flag must be set before the join, or the loop would run on and the join would not
        // return. The handle is released after both of its users, the receiver and the pump, are
        // gone.
        stopPump = true;
        pump.join();
        handle.reset();
        quensa_SetLogSink(nullptr);
    }

    // A receiver for tuner A (or `tuner`) of the model at 2 MS/s zero IF, 100 MHz, state built.
    void Make(uint8_t hw, uint32_t eMode = 1, uint32_t tuner = 1) {
        // The old receiver is destroyed first because make_unique builds the new one before the
        // assignment drops the old. Without this line two receivers would share one handle for a
        // moment.
        rx.reset();
        device->setTwoTuners(hw == kTolvanE);
        rx = std::make_unique<quensa_apiService_tolvan>();
        // The receiver gets raw pointers to the handle and the log, so both must outlive it. The
        // fixture declares them before rx, and members are destroyed in reverse order. A tuner
        // value of 3 stands for both tuners, and eMode 2 runs them side by side.
        rx->quensa_apiService_tolvan_constructor(hw, handle.get(), eMode, 0, tuner, &log, 0);
        // Events are kept as plain copies in call order, so a test can clear the list, make one
        // step and count what that step reported.
        rx->setEventSink([this](uint32_t kind, uint32_t t, const quensa_api_EventParamsT& p) {
            events.push_back({kind, t, p.gainParams.gRdB});
        });
        // The parameters have to be in place before initState, which derives the band and rate
        // records from them. Both channels get the same values, so a test starts from the same
        // point whichever tuner it picks.
        rx->deviceParams.fsFreq.fsHz = 2e6;
        for (auto* ch : {&rx->chanA, &rx->chanB}) {
            ch->params.bwType = 1536;
            ch->params.loMode = 1;
            ch->params.rfFreq.rfHz = 100e6;
            ch->params.gain.gRdB = 40;
        }
        ASSERT_EQ(rx->initState(tuner == 2 ? 2 : 1, 1), 0u);
        // The second tuner's state is built after the first, and just when both are in use. Its
        // second argument is 0, where the tuner built first gets 1.
        if (tuner == 3 || eMode == 2) {
            ASSERT_EQ(rx->initState(2, 0), 0u);
        }
    }

    // Rebuilds tuner A's records after a parameter change, as an Update does.
    void Retune(double rfHz, uint32_t tuner = 1) {
        // setRf refuses a frequency outside the band that the records were built for, so changing
        // the parameter alone is not enough. Going from 100 MHz to 130 MHz crosses the 120 MHz
        // edge and needs the rebuild. Retune itself does not program the synthesiser; the test
        // calls setRf afterwards.
        rx->channel(tuner).params.rfFreq.rfHz = rfHz;
        ASSERT_EQ(rx->initState(tuner, tuner == 2 ? 0 : 1), 0u);
        ASSERT_EQ(rx->writeTunerBandWord(tuner, 1), 0u);
    }

    // The order matters. initState must already have filled fsRecord, the packet format is written
    // from it, and the bridge is opened with the alternate setting it chose before streaming
    // starts. Tests grant bytes to the device after this and before the first Read.
    void StartStream() {
        ASSERT_EQ(rx->initFsFreqDependentHw(rx->chanA.params.ifType), 0u);
        ASSERT_EQ(rx->bridge_Init(rx->fsRecord.usbAltSetting), 0u);
        ASSERT_EQ(rx->bridge_StreamInit(), 0u);
        ASSERT_EQ(rx->bridge_StartRx(), 0u);
    }

    // Reads one packet with the settings made so far handed over, as a command hands them to the
    // stream thread; returns its first sample number.
    uint32_t Read() {
        rx->handOverSettings();
        // A failed read is reported with EXPECT because the ASSERT macros return without a value
        // and cannot be used in a function that returns one. Channel A is passed even with two
        // tuners; confirmations for channel B are still found by the same read.
        EXPECT_EQ(rx->ReadPacket(i.data(), q.data(), rx->chanA), 0u);
        return rx->chanA.stream.firstSample;
    }

    // Of the gain parameters in an event just the reduction in dB is kept, since that is what the
    // gain test compares.
    struct Event {
        uint32_t kind, tuner, gRdB;
    };

    std::shared_ptr<quensa_MemoryLogSink> sink = std::make_shared<quensa_MemoryLogSink>();
    std::shared_ptr<SimUsbHost> host = std::make_shared<SimUsbHost>();
    std::shared_ptr<SimTolvanFrontEnd> device = std::make_shared<SimTolvanFrontEnd>();
    std::unique_ptr<quensa::usb::Handle> handle;
    quensa_apiService_tolvan_log log{0};
    std::unique_ptr<quensa_apiService_tolvan> rx;
    // Written by the test thread and read by the pump thread, hence atomic.
    std::atomic<bool> stopPump{false};
    std::thread pump;
    std::vector<Event> events;
    // 504 is the largest number of samples per packet in the rate table below, so the buffers fit
    // each of the packet formats.
    std::vector<int16_t> i = std::vector<int16_t>(504), q = std::vector<int16_t>(504);
};

// ---- RF synthesiser ----

TEST_F(ReceiverTest, SynthesiserLandsOnTheTunedFrequencyInEveryBand) {
    struct Band {
        double from, to;
        int32_t multiplier;
        uint32_t base;
    };
    // The limits are half open, so a frequency on an edge belongs to the band above it: 60 MHz
    // uses multiplier 32, not 16. The lookup takes the requested frequency, not the corrected one.
    // With 50 ppm, 60 MHz becomes 59.997 MHz but stays in the 60 to 120 MHz band.
    const auto bandOf = [](double hz) -> Band {
        if (hz < 60e6)
            return {0, 60e6, 16, 0xE10};
        if (hz < 120e6)
            return {60e6, 120e6, 32, 0x420};
        if (hz < 250e6)
            return {120e6, 250e6, 16, 0x440};
        if (hz < 420e6)
            return {250e6, 420e6, 16, 0xE10};
        if (hz < 1000e6)
            return {420e6, 1000e6, 4, 0x480};
        return {1000e6, 2000e6, 2, 0x500};
    };
    // The result is signed and is added to the tuned frequency. 100 kHz goes up to 120.1 MHz,
    // while 375 MHz goes down by 144 MHz to 231 MHz. One hertz below 375 MHz the 120 MHz LO still
    // applies, which gives 254.999999 MHz.
    const auto upConversion = [](double hz) {
        if (hz < 60e6)
            return 120e6;
        if (hz >= 250e6 && hz < 420e6)
            return hz < 375e6 ? -120e6 : hz < 395e6 ? -144e6 : -168e6;
        return 0.0;
    };
    // The first row holds the band edges. The second holds points inside the bands and both sides
    // of the 375 MHz switch between up-conversion LOs.
    const double rfs[] = {0.0,   60e6, 120e6, 250e6,       420e6, 1000e6, 2000e6,
                          100e3, 59e6, 119e6, 375e6 - 1.0, 375e6, 395e6,  433.92e6};
    // Retune also frees the step between passes. A second setRf without it would be refused as
    // long as the first is unconfirmed.
    for (double ppm : {0.0, 50.0, -50.0}) {
        for (double rf : rfs) {
            SCOPED_TRACE(testing::Message() << "rf " << rf << " ppm " << ppm);
            rx->deviceParams.ppm = ppm;
            Retune(rf);
            ASSERT_EQ(rx->setRf(1), 0u);
            const SimTolvanFrontEnd::Tuner t = device->tuner(0);
            const Band band = bandOf(rf);
            // Even without a ppm correction the factor is not exactly 1 but one part in 10^9
            // lower, which is 1 Hz at 1 GHz. With 50 ppm it is 0.99995. The exact comparison of
            // fSynth below would fail at the higher frequencies if 1.0 were used here.
            const double k = ppm == 0.0 ? 0.999999999 : 1.0 - ppm * 1e-6;
            const double expected = k * rf + upConversion(rf);
            // The fractional word resolves 96 MHz / (3000 x 4096) after the LO multiplier, and
            // truncates.
            const double step = 96e6 / (3000.0 * 4096.0) / band.multiplier;
            // The hardware value may lie below the target but not above it, apart from 1 mHz for
            // rounding. One fractional step is 7.8125 Hz divided by the multiplier: 3.9 Hz with
            // multiplier 2, but 0.24 Hz with 32, where the 1 Hz floor takes over.
            EXPECT_LE(t.synthHz, expected + 1e-3);
            EXPECT_GT(t.synthHz, expected - std::max(step, 1.0));
            // The mask compares the band bits alone. They stay the same when the 250 to 420 MHz
            // band changes its up-conversion LO, since the LO field checked below lies outside the
            // mask.
            EXPECT_EQ(t.bandWord & 0xFF0, band.base);
            EXPECT_EQ(t.loMultiplier(), band.multiplier);
            EXPECT_EQ(t.ifField, 3u);  // zero IF
            EXPECT_EQ(t.bwField, 3u);  // 1536 kHz
            // The LO field names a non-default up-conversion LO; 120 MHz keeps the base's field.
            const double lo = std::abs(upConversion(rf));
            EXPECT_EQ(t.loField, lo == 144e6 ? 1u : lo == 168e6 ? 0u : 2u);
            // fSynth keeps the computed frequency before truncation, so it must match the formula
            // to double precision, unlike the value decoded from the registers.
            EXPECT_DOUBLE_EQ(rx->chanA.fSynth, k * rf + upConversion(rf));
        }
    }
}

// Two separate checks can refuse a retune, one on the band and one on the synthesiser word. Both
// must act before anything is sent, so the request list is looked at once after the two attempts.
TEST_F(ReceiverTest, SynthesiserRefusesWhatItCannotReachAndWritesNothing) {
    Retune(100e6);
    device->clearRequests();
    // Outside the band the records were built for.
    rx->chanA.params.rfFreq.rfHz = 130e6;
    EXPECT_EQ(rx->setRf(1), 3u);
    EXPECT_NE(std::string(rx->lastError.message).find("rfHz out of range 130000000.0Hz (abs=1)"),
              std::string::npos);
    // A synthesiser frequency whose integer part falls below 1.
    rx->chanA.params.rfFreq.rfHz = 100e6;
    // The tuned frequency is back inside its band, so the first check passes and the word is what
    // fails. 100 MHz less 99 MHz leaves 1 MHz, and with multiplier 32 that is 32 MHz, a third of
    // the 96 MHz that one integer unit stands for.
    rx->chanA.rf.loOffsetHz = -99e6;
    EXPECT_EQ(rx->setRf(1), 3u);
    EXPECT_NE(std::string(rx->lastError.message).find("INT out of range"), std::string::npos);
    EXPECT_TRUE(device->requests().empty());
    // A refused step must not mark an update as pending, because no toggle would ever arrive to
    // clear it and each later retune would return 5.
    EXPECT_EQ(rx->rfPending, 0u);

    // A second retune while the first is unconfirmed.
    Retune(100e6);
    // The rebuild in Retune has replaced the LO offset forced above, so this call succeeds.
    ASSERT_EQ(rx->setRf(1), 0u);
    EXPECT_EQ(rx->setRf(1), 5u);
}

// ---- Sample-rate synthesiser and packet format ----

TEST_F(ReceiverTest, RateSynthesiserLandsOnEveryRate) {
    std::vector<double> rates;
    // The steps are whole numbers of hertz and exact in a double, so the loop really includes 10
    // MHz. 8.192 MHz is added as a rate off this grid.
    for (double fs = 2e6; fs <= 10e6; fs += 0.25e6) {
        rates.push_back(fs);
    }
    rates.push_back(8.192e6);
    for (double fs : rates) {
        SCOPED_TRACE(fs);
        rx->deviceParams.fsFreq.fsHz = fs;
        // Besides building the rate record, initState releases the pending rate update of the
        // previous pass. Without it setFs would return 6 from the second rate on, as the end of
        // this test shows.
        ASSERT_EQ(rx->initState(1, 1), 0u);
        ASSERT_EQ(rx->setFs(), 0u);
        const SimTolvanFrontEnd::Rate r = device->rate();
        // The rate is checked twice, once as the device decodes it from what was written and once
        // as the receiver reports it, so an error in either is caught.
        EXPECT_NEAR(r.fsHz, fs, 1.0);
        EXPECT_NEAR(rx->fsSynth, fs, 1.0);
        EXPECT_EQ(static_cast<int32_t>(r.divider), rx->fsRecord.fsDivider);
        EXPECT_EQ(static_cast<int32_t>(r.setting), rx->fsRecord.fsSynthSetting);
    }
    // The two limits differ. The rate record can still be built for 10.5 MHz, as packet formats
    // exist up to about 12 MHz, but setFs refuses it.
    rx->deviceParams.fsFreq.fsHz = 10.5e6;
    ASSERT_EQ(rx->initState(1, 1), 0u);
    EXPECT_EQ(rx->setFs(), 3u);
    rx->deviceParams.fsFreq.fsHz = 2e6;
    ASSERT_EQ(rx->initState(1, 1), 0u);
    ASSERT_EQ(rx->setFs(), 0u);
    EXPECT_EQ(rx->setFs(), 6u);
}

TEST_F(ReceiverTest, RateRecordPicksPacketFormatAlternateSettingAndBlockSize) {
    struct Case {
        double fs;
        int32_t ifKHz;
        uint32_t bw;
        uint32_t result;
        int32_t samples;
        uint8_t alt;
        uint32_t register7;
        int32_t packets;
    };
    // The zero IF rows sit on each limit and 1 Hz above it. The limits are samples per packet
    // times a packet rate: 252 x 7992 = 2013984 for alternate setting 2, and 252 x 23976 = 6041952
    // for setting 1. Above 504 x 23976 = 12083904 no format is left and initState returns 3. In
    // the register values bit 0x80 goes with setting 1.
    const Case cases[] = {
        {2013984, 0, 1536, 0, 252, 2, 0x14, 4},     {2013985, 0, 1536, 0, 336, 2, 0x05, 4},
        {2685312, 0, 1536, 0, 336, 2, 0x05, 4},     {2685313, 0, 1536, 0, 252, 1, 0x94, 4},
        {6041952, 0, 1536, 0, 252, 1, 0x94, 4},     {6041953, 0, 1536, 0, 336, 1, 0x85, 4},
        {8055936, 0, 1536, 0, 336, 1, 0x85, 4},     {8055937, 0, 1536, 0, 384, 1, 0xA5, 4},
        {9206784, 0, 1536, 0, 384, 1, 0xA5, 4},     {9206785, 0, 1536, 0, 504, 1, 0xC94, 4},
        {12083904, 0, 1536, 0, 504, 1, 0xC94, 4},   {12083905, 0, 1536, 3, 0, 0, 0, 0},
        {2000000, 450, 200, 0, 504, 2, 0x414, 4},   {8000000, 2048, 1536, 0, 504, 1, 0x494, 4},
        {6000000, 1620, 1536, 0, 504, 1, 0x494, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fs);
        rx->deviceParams.fsFreq.fsHz = c.fs;
        rx->chanA.params.ifType = c.ifKHz;
        rx->chanA.params.bwType = c.bw;
        ASSERT_EQ(rx->initState(1, 1), c.result);
        // A refused rate gives no record to compare, so the zeros in that row are not looked at.
        if (c.result != 0) {
            continue;
        }
        EXPECT_EQ(rx->fsRecord.samplesPerPacket, c.samples);
        EXPECT_EQ(rx->fsRecord.usbAltSetting, c.alt);
        EXPECT_EQ(rx->fsRecord.NumActivePackets, c.packets);
        ASSERT_EQ(rx->initFsFreqDependentHw(c.ifKHz), 0u);
        EXPECT_EQ(device->registerValues()[7], c.register7);
    }
    // The loop ran on the TolvanB built by SetUp. TolvanF differs from it in bit 0x400, and
    // TolvanA refuses the step with 7.
    ASSERT_EQ(rx->configureBridgeGpio(), 0u);
    EXPECT_EQ(device->registerValues()[8], 0xEE80u);
    Make(kTolvanF);
    ASSERT_EQ(rx->configureBridgeGpio(), 0u);
    EXPECT_EQ(device->registerValues()[8], 0xEA80u);
    Make(kTolvanA);
    EXPECT_EQ(rx->configureBridgeGpio(), 7u);
}

// ---- Gain ----

TEST_F(ReceiverTest, GainWordAndGpioLinesPerModel) {
    struct Case {
        uint8_t hw;
        uint32_t tuner;
        double rfHz;
        int32_t gRdB;
        uint8_t lna;
        uint32_t amPort;
        uint32_t gRset;
        // Expected extender bytes: single extender registers 18/19, or TolvanE D1A, D1B, D2A, D2B.
        std::vector<uint8_t> gpio;
    };
    // The expected gain word is the reduction in dB with flag bits above it. For TolvanB at LNA
    // state 5 it is 40 | 0x100 = 0x128, and bit 5 of register 18 goes low, giving 0xDF. The same
    // state number can mean different hardware settings in another band, so state 8 appears at 100
    // MHz and at 300 MHz.
    const Case cases[] = {
        {kTolvanB, 1, 100e6, 30, 0, 0, 30, {0xFF, 0xFD}},
        {kTolvanB, 1, 100e6, 40, 5, 0, 40 | 0x100, {0xDF, 0xFF}},
        {kTolvanB, 1, 100e6, 40, 8, 0, 40 | 0x300, {0xFF, 0xFF}},  // no line setting for 44 dB
        {kTolvanB, 1, 300e6, 40, 8, 0, 40 | 0x1C0, {0xFF, 0xFF}},  // mixer out in 250-420 MHz
        {kTolvanC, 1, 100e6, 20, 3, 0, 20, {0xDF, 0xEF}},
        {kTolvanC, 1, 30e6, 20, 0, 0, 20, {0xFF, 0xFF}},  // HF keeps the bypass bit set
        {kTolvanD, 1, 100e6, 25, 2, 0, 25, {0x00, 0x24}},
        {kTolvanD, 1, 10e6, 25, 3, 1, 25 | 0x80, {0x00, 0x14}},  // AM port: mixer code 12
        {kTolvanE, 1, 100e6, 35, 5, 0, 35 | 0x100, {0x9F, 0x7F, 0xFF, 0xFB}},
        {kTolvanE, 2, 100e6, 35, 1, 0, 35, {0x9F, 0xFB, 0xFF, 0xDE}},
        {kTolvanF, 1, 100e6, 20, 3, 0, 20, {0xDF, 0xF3}},
        {kTolvanF, 1, 100e6, 20, 10, 0, 20 | 0x100, {0xFF, 0xF7}},
        {kTolvanF, 1, 30e6, 20, 12, 0, 20 | 0x100, {0xFF, 0xC3}},
        {kTolvanF, 1, 55e6, 20, 5, 0, 20, {0xFF, 0xFF}},
        {kTolvanA, 1, 100e6, 20, 2, 0, 20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hw " << int(c.hw) << " tuner " << c.tuner << " rf " << c.rfHz
                                        << " lna " << int(c.lna));
        // A new receiver for each row starts with no gain update pending; otherwise setGr would
        // return 4 from the second row on.
        Make(c.hw, 1, c.tuner);
        quensa_apiService_tolvan_channel& ch = rx->channel(c.tuner);
        ch.params.tolvanD.amPortSel = c.amPort;
        Retune(c.rfHz, c.tuner);
        ASSERT_EQ(rx->CreateGainMappingTable(c.tuner), c.hw == kTolvanA ? 1u : 0u);
        ch.params.gain.gRdB = c.gRdB;
        ch.params.gain.LNAstate = c.lna;
        // Cleared after the set-up, so the single event and the requests checked below come from
        // setGr alone.
        events.clear();
        device->clearRequests();
        ASSERT_EQ(rx->setGr(static_cast<quensa_api_TunerSelectT>(c.tuner), 0, 0), 0u);
        const SimTolvanFrontEnd::Tuner t = device->tuner(c.tuner == 2 ? 1 : 0);
        EXPECT_EQ(t.gRset, c.gRset);
        EXPECT_EQ(t.dcMode, 3u);  // the calibration mode a new tuner state starts with
        if (c.hw == kTolvanE) {
            EXPECT_EQ(device->dualExtender(0, 18), c.gpio[0]);
            EXPECT_EQ(device->dualExtender(0, 19), c.gpio[1]);
            EXPECT_EQ(device->dualExtender(1, 18), c.gpio[2]);
            EXPECT_EQ(device->dualExtender(1, 19), c.gpio[3]);
        } else if (!c.gpio.empty()) {
            // For TolvanD just register 19 is compared, so the first byte of its rows takes no
            // part in the check.
            if (c.hw != kTolvanD) {
                EXPECT_EQ(device->extender(18), c.gpio[0]);
            }
            EXPECT_EQ(device->extender(19), c.gpio[1]);
        } else {
            // An empty list of bytes means that the gain step must not send request 0x49 at all.
            for (const auto& r : device->requests()) {
                EXPECT_NE(r.request, 0x49);
            }
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, 0u);
        EXPECT_EQ(events[0].gRdB, static_cast<uint32_t>(c.gRdB));
        // The pending mark names the tuner whose update is waiting, 1 or 2, which lets two tuners
        // wait independently.
        EXPECT_EQ(rx->grPending, c.tuner);
    }
}

TEST_F(ReceiverTest, GainOutsideTheLimitsOrOverAPendingUpdateIsRefused) {
    struct Case {
        uint8_t hw;
        double rfHz;
        int32_t gRdB;
        uint8_t lna;
        uint32_t minGr;
        const char* message;
    };
    // Each row breaks one limit: too much reduction, less than the row's own minimum of 20 dB, or
    // an LNA state beyond those of the model and band. TolvanB accepts state 8 at 100 MHz in the
    // test above but not state 10.
    const Case cases[] = {
        {kTolvanB, 100e6, 60, 0, 0, "Tuner1: parameter out of range (absolute gRdB=60 LNAstate=0)"},
        {kTolvanB, 100e6, 19, 0, 20, "Tuner1: parameter out of range (absolute gRdB=19 LNAstate=0)"},
        {kTolvanB, 100e6, 30, 10, 0, "Tuner1: parameter out of range (absolute gRdB=30 LNAstate=10)"},
        {kTolvanF, 100e6, 30, 27, 0, "Tuner1: parameter out of range gRdB=30 LNAstate=27)"},
        {kTolvanD, 1500e6, 30, 6, 0, "Tuner1: parameter out of range gRdB=30 LNAstate=6)"},
        {kTolvanA, 100e6, 30, 4, 0, "Tuner1: parameter out of range (absolute gRdB=30 LNAstate=4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Make(c.hw);
        Retune(c.rfHz);
        // The whole gain structure is zeroed before the row's values go in, so no other gain
        // setting from the set-up influences the result.
        rx->chanA.params.gain = {};
        rx->chanA.params.gain.gRdB = c.gRdB;
        rx->chanA.params.gain.LNAstate = c.lna;
        rx->chanA.params.gain.minGr = c.minGr;
        device->clearRequests();
        EXPECT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 0), 3u);
        EXPECT_STREQ(rx->lastError.message, c.message);
        EXPECT_TRUE(device->requests().empty());
    }

    Make(kTolvanB);
    ASSERT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 0), 0u);
    EXPECT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 0), 4u);

    // Two tuners side by side may each have one update in flight.
    Make(kTolvanE, 2);
    ASSERT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 0), 0u);
    ASSERT_EQ(rx->setGr(quensa_api_Tuner_Second, 0, 0), 0u);
    EXPECT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 0), 4u);

    // The gain limits step.
    Make(kTolvanB);
    rx->chanA.params.agc.enable = 1;
    rx->chanA.params.gain.minGr = 0;
    // With the AGC enabled the step is refused with its own code, 11. With it off, a minimum of 10
    // dB is out of range and 20 dB is accepted.
    EXPECT_EQ(rx->setGrLimits(1), 11u);
    rx->chanA.params.agc.enable = 0;
    rx->chanA.params.gain.minGr = 10;
    EXPECT_EQ(rx->setGrLimits(1), 3u);
    rx->chanA.params.gain.minGr = 20;
    EXPECT_EQ(rx->setGrLimits(1), 0u);
}

TEST_F(ReceiverTest, TunerDcSettingsReachTheTunerAndTheNextGainWord) {
    struct Case {
        uint8_t dcCal, speedUp;
        int32_t trackTime, refresh;
        uint32_t result;
        const char* message;
    };
    // The first row is valid, with trackTime at its upper limit. Each other row puts one value
    // just outside its range and leaves the rest at 0, so the message shows which check fired.
    const Case cases[] = {
        {4, 1, 63, 1000, 0, ""},
        {6, 0, 0, 0, 3, "Tuner1: dcCal out of range[0:5] 6"},
        {0, 2, 0, 0, 3, "Tuner1: speedUp out of range[0:1] 2"},
        {0, 0, 64, 0, 3, "Tuner1: trackTime out of range[0:63] 64"},
        {0, 0, -1, 0, 3, "Tuner1: trackTime out of range[0:63] -1"},
        {0, 0, 0, 4096, 3, "Tuner1: refreshRateTime out of range[0:4095] 4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Make(kTolvanB);
        rx->chanA.params.dcOffsetTuner = {c.dcCal, c.speedUp, {}, c.trackTime, c.refresh};
        device->clearRequests();
        ASSERT_EQ(rx->setTunerDc(1), c.result);
        if (c.result != 0) {
            EXPECT_STREQ(rx->lastError.message, c.message);
            EXPECT_TRUE(device->requests().empty());
            continue;
        }
        // trackTime starts at bit 4 and refreshRateTime at bit 10: 63 << 4 is 0x3F0 and 1000 << 10
        // is 0xFA000, which makes 0x2FA3F6 with the fixed bits. The calibration mode and the
        // speed-up flag are not in this register. They travel with the gain word, so setGr has to
        // follow before the tuner shows them.
        EXPECT_EQ(device->registerValues()[9], 0x200006u | 63u << 4 | 1000u << 10);
        ASSERT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 0), 0u);
        EXPECT_EQ(device->tuner(0).dcMode, 4u);
        EXPECT_EQ(device->tuner(0).dcSpeedUp, 1u);
    }
}

TEST_F(ReceiverTest, ResetFlagsReleaseTheHandshakesAndFlipTheTogglesBack) {
    Retune(100e6);
    ASSERT_EQ(rx->setRf(1), 0u);
    ASSERT_EQ(rx->setFs(), 0u);
    ASSERT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 0), 0u);
    // One request for each handshake: gain, RF and sample rate.
    rx->deviceParams.resetRequests = {1, 1, 1};
    ASSERT_EQ(rx->resetUpdateFlags(1), 0u);
    EXPECT_EQ(rx->grPending + rx->rfPending + rx->fsPending, 0u);
    // Each step had flipped its expected toggle from 0 to 1. The reset takes that back, so the
    // next update again expects a change from 0 to 1.
    EXPECT_EQ(rx->expectedGrToggle + rx->expectedRfToggle + rx->expectedFsToggle, 0u);
    // The requests act once and are cleared by the step that serves them; left set, they would
    // reset later updates too.
    EXPECT_EQ(rx->deviceParams.resetRequests.gain + rx->deviceParams.resetRequests.rf +
                  rx->deviceParams.resetRequests.fs,
              0);
    // The steps are free again.
    EXPECT_EQ(rx->setRf(1), 0u);
    EXPECT_EQ(rx->setFs(), 0u);
    EXPECT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 0), 0u);
}

TEST_F(ReceiverTest, HdrModeLeavesTheSynthesiserAndSetsGainByTheLinesAlone) {
    Make(kTolvanF);
    // Set before Retune, so the state is rebuilt with HDR mode already on.
    rx->deviceParams.tolvanF.hdrEnable = 1;
    Retune(1e6);
    ASSERT_TRUE(rx->tolvanFCheckHdrEnable());
    ASSERT_EQ(rx->CreateGainMappingTable(1), 0u);
    device->clearRequests();
    ASSERT_EQ(rx->setRf(1), 0u);
    EXPECT_TRUE(device->requests().empty());
    // Instead of programming the synthesiser, setRf passes the 1 MHz to the down-converter
    // settings. No toggle will come back for that, so nothing may be left pending.
    EXPECT_EQ(rx->chanA.dspSettings.downConvert.Frf, 1000000);
    EXPECT_EQ(rx->rfPending, 0u);

    struct Case {
        uint8_t lna;
        uint8_t reg18, reg19;
    };
    // 25 dB: the LNA step, attenuator code 0, bit 0 clear; 12 dB: step 4, bit 0 set; 33 dB: step 3.
    const Case cases[] = {{9, 0xFE, 0xFF}, {4, 0xFF, 0xEF}, {12, 0xFE, 0xF3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.lna));
        // No packets are read in this test, so nothing confirms the update. The mark is cleared by
        // hand to let the next setGr through.
        rx->grPending = 0;
        rx->chanA.params.gain.LNAstate = c.lna;
        const uint32_t words = device->tuner(0).gainWords;
        ASSERT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 0), 0u);
        // The gain word goes out again only to toggle the handshake.
        EXPECT_EQ(device->tuner(0).gainWords, words + 1);
        EXPECT_EQ(device->extender(18), c.reg18);
        EXPECT_EQ(device->extender(19), c.reg19);
        // The channel still asks for the 40 dB set by Make, but in HDR mode no tuner gain
        // reduction is in use.
        EXPECT_EQ(rx->chanA.grInUse, 0);
    }
    rx->grPending = 0;
    // The model has 22 states here, numbered from 0, so 22 is the first one refused.
    rx->chanA.params.gain.LNAstate = 22;
    EXPECT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 0), 3u);
    EXPECT_STREQ(rx->lastError.message, "Tuner1: parameter out of range (LNAstate=22) numStatesTolvanF=22");
}

// ---- Model GPIO controls ----

TEST_F(ReceiverTest, ModelGpioControlsSetTheirLines) {
    struct Case {
        const char* name;
        uint8_t hw;
        // Sets the parameter and calls the control on the receiver just built for the row. The
        // returned code is compared with result.
        std::function<uint32_t(quensa_apiService_tolvan&)> apply;
        int device;  // -1 single extender, else the TolvanE extender
        uint8_t reg;
        uint8_t value;
        uint32_t result = 0;
    };
    // On most models a line is switched on by clearing its bit, so TolvanB's bias-T turns 0xFF
    // into 0xEF. TolvanD sets bits instead, starting from 0.
    const Case cases[] = {
        {"TolvanB bias-T on", kTolvanB,
         [](auto& r) {
             r.chanA.params.tolvanB.biasTEnable = 1;
             return r.tolvanBBiasTControl(1, 0);
         },
         -1, 19, 0xEF},
        {"TolvanB bias-T forced off", kTolvanB,
         [](auto& r) {
             // The parameter still asks for the bias-T, and the second argument of 1 overrides it,
             // so the line stays high.
             r.chanA.params.tolvanB.biasTEnable = 1;
             return r.tolvanBBiasTControl(1, 1);
         },
         -1, 19, 0xFF},
        {"TolvanB DAB notch", kTolvanB,
         [](auto& r) {
             r.deviceParams.tolvanB.rfDabNotchEnable = 1;
             return r.tolvanBDabNotchEnable(1);
         },
         -1, 19, 0xFE},
        {"TolvanC broadcast notch", kTolvanC,
         [](auto& r) {
             // TolvanC takes this flag from the tolvanB parameters.
             r.deviceParams.tolvanB.rfNotchEnable = 1;
             return r.tolvanCBroadcastNotchEnable(1);
         },
         -1, 18, 0xEF},
        {"TolvanD antenna 5", kTolvanD,
         [](auto& r) {
             r.chanA.params.tolvanD.antennaSel = 5;
             return r.tolvanDAntennaControl(1);
         },
         -1, 18, 0x05},
        {"TolvanD antenna 4", kTolvanD,
         [](auto& r) {
             r.chanA.params.tolvanD.antennaSel = 4;
             const uint32_t result = r.tolvanDAntennaControl(1);
             // The control also changes the parameter itself: a selection of 4 is written to the
             // lines as 0 and stored back as 0.
             EXPECT_EQ(r.chanA.params.tolvanD.antennaSel, 0u);
             return result;
         },
         -1, 18, 0x00},
        {"TolvanD RF notch on", kTolvanD,
         [](auto& r) {
             // On and off each have a bit of their own, 0x40 and 0x80, so switching the notch off
             // writes 0x80 and not 0.
             r.chanA.params.tolvanD.rfNotchEnable = 1;
             return r.tolvanDRfNotchEnable(1);
         },
         -1, 19, 0x40},
        {"TolvanD RF notch off", kTolvanD, [](auto& r) { return r.tolvanDRfNotchEnable(1); }, -1, 19, 0x80},
        {"TolvanD reference out of range", kTolvanD,
         [](auto& r) {
             r.deviceParams.tolvanD.extRefOutputEn = 2;
             return r.tolvanDExternalReferenceControl(1);
         },
         -1, 18, 0x00, 3},
        {"TolvanE tuner B bias-T", kTolvanE,
         [](auto& r) {
             r.chanB.params.tolvanE.biasTEnable = 1;
             return r.tolvanEBiasTControl(2, 1, 0);
         },
         1, 18, 0xFD},
        {"TolvanE reference off", kTolvanE, [](auto& r) { return r.tolvanEExternalReferenceControl(1); }, 0,
         18, 0xBF},
        {"TolvanE both DAB notches", kTolvanE,
         [](auto& r) {
             // Tuner 3 addresses both tuners with one call. The row looks at the second extender,
             // where bit 1 of register 19 must have gone low.
             r.chanA.params.tolvanE.rfDabNotchEnable = 1;
             return r.tolvanEDabNotchEnable(3, 1);
         },
         1, 19, 0xFD},
        {"TolvanE AM notch on tuner B", kTolvanE, [](auto& r) { return r.tolvanETuner1AmNotchEnable(2, 1); },
         1, 18, 0x00, 3},
        {"TolvanF antenna B", kTolvanF,
         [](auto& r) {
             // The two antennas clear different bits, 0x08 for B and 0x04 for A, so neither choice
             // leaves the register at 0xFF.
             r.deviceParams.tolvanF.antennaSel = 1;
             return r.tolvanFAntennaControl(1);
         },
         -1, 18, 0xF7},
        {"TolvanF antenna A", kTolvanF, [](auto& r) { return r.tolvanFAntennaControl(1); }, -1, 18, 0xFB},
        {"TolvanF bias-T on", kTolvanF,
         [](auto& r) {
             r.deviceParams.tolvanF.biasTEnable = 1;
             return r.tolvanFBiasTControl(1, 0);
         },
         -1, 18, 0xFD},
        {"TolvanF DAB notch", kTolvanF,
         [](auto& r) {
             r.deviceParams.tolvanF.rfDabNotchEnable = 1;
             return r.tolvanFDabNotchEnable(1);
         },
         -1, 18, 0xBF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.hw);
        device->clearRequests();
        EXPECT_EQ(c.apply(*rx), c.result);
        // A refused control must send nothing, and the row's register value is then not compared.
        if (c.result != 0) {
            EXPECT_TRUE(device->requests().empty());
            continue;
        }
        EXPECT_EQ(c.device < 0 ? device->extender(c.reg) : device->dualExtender(c.device, c.reg), c.value);
    }
}

// ---- Confirmation by the header toggles ----

TEST_F(ReceiverTest, UpdatesAreConfirmedOnThePacketThatCarriesTheFlippedToggle) {
    // The three delays differ, so each confirmation falls on its own packet and one cannot be
    // mistaken for another. A delay of 5 means that packets 0 to 4 carry the old toggle and packet
    // 5 the flipped one.
    device->setToggleDelay(Toggle::Gain, 5);
    device->setToggleDelay(Toggle::Rf, 3);
    device->setToggleDelay(Toggle::Fs, 7);
    StartStream();
    Retune(100e6);
    ASSERT_EQ(rx->setRf(1), 0u);
    // Notification is asked for on the rate and the gain but not on the RF step, which is why
    // rfChanged must stay 0 in the loop although the retune is confirmed on packet 3.
    rx->fsNotifyRequest = 1;
    ASSERT_EQ(rx->setFs(), 0u);
    rx->grNotifyRequest = 1;
    rx->chanA.params.gain.gRdB = 33;
    // The last argument of 1 marks the update as the user's own; it comes back as agcUserUpdate on
    // the confirming packet.
    ASSERT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 1), 0u);
    // A marker that no real gain has, set after setGr, so a change seen in the loop comes from the
    // packet reader.
    rx->chanA.grConfirmed = -1;
    device->grantBytes(kBlockBytes);
    for (int p = 0; p < 8; ++p) {
        SCOPED_TRACE(p);
        Read();
        EXPECT_EQ(rx->rfPending, p < 3 ? 1u : 0u);
        EXPECT_EQ(rx->grPending, p < 5 ? 1u : 0u);
        EXPECT_EQ(rx->fsPending, p < 7 ? 1u : 0u);
        EXPECT_EQ(rx->chanA.grConfirmed, p < 5 ? -1 : 33);
        // The changed flags stand on the confirming packet only, and only where asked for.
        EXPECT_EQ(rx->chanA.stream.rfChanged, 0u);
        EXPECT_EQ(rx->chanA.stream.grChanged, p == 5 ? 1u : 0u);
        EXPECT_EQ(rx->chanA.agcUserUpdate, p == 5 ? 1 : 0);
        EXPECT_EQ(rx->chanA.stream.fsChanged, p == 7 ? 1u : 0u);
        // Both tuners share one sample rate, so its change is flagged on both channels.
        EXPECT_EQ(rx->chanB.stream.fsChanged, p == 7 ? 1u : 0u);
    }
    EXPECT_DOUBLE_EQ(rx->chanA.fSynthConfirmed, rx->chanA.fSynth);
    EXPECT_DOUBLE_EQ(rx->fsConfirmed, rx->fsSynth);
    EXPECT_EQ(sink->count("Gain update confirmed: Gr=33dB GrToggle=1"), 1u);

    // A toggle that matches with nothing pending changes nothing.
    rx->chanA.grConfirmed = 7;
    // The header still carries the toggle that is expected, which alone must not count as a
    // confirmation. The marker of 7 would be overwritten if it did.
    Read();
    EXPECT_EQ(rx->chanA.grConfirmed, 7);
    EXPECT_EQ(rx->chanA.stream.grChanged + rx->chanA.stream.rfChanged + rx->chanA.stream.fsChanged, 0u);
}

TEST_F(ReceiverTest, TwoTunerGainUpdatesConfirmOneAfterTheOther) {
    Make(kTolvanE, 2);
    StartStream();
    rx->chanA.params.gain.gRdB = 30;
    rx->chanB.params.gain.gRdB = 45;
    // The delay in force when a gain word is written belongs to that word. Changing it before the
    // second setGr leaves the first update at packet 3 and puts the second at packet 10.
    device->setToggleDelay(Toggle::Gain, 3);
    ASSERT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 0), 0u);
    device->setToggleDelay(Toggle::Gain, 10);
    ASSERT_EQ(rx->setGr(quensa_api_Tuner_Second, 0, 0), 0u);
    rx->chanA.grConfirmed = -1;
    rx->chanB.grConfirmed = -1;
    device->grantBytes(kBlockBytes);
    // Channel B must stay unconfirmed when the first toggle arrives on packet 3, so one flip may
    // release just the tuner it belongs to.
    for (int p = 0; p < 11; ++p) {
        SCOPED_TRACE(p);
        Read();
        EXPECT_EQ(rx->chanA.grConfirmed, p < 3 ? -1 : 30);
        EXPECT_EQ(rx->chanB.grConfirmed, p < 10 ? -1 : 45);
    }
    EXPECT_EQ(rx->grPending, 0u);
}

TEST_F(ReceiverTest, RestartAdoptsTheHeaderTogglesAndEveryBlockServes384Packets) {
    StartStream();
    device->setToggleDelay(Toggle::Rf, 1);
    Retune(100e6);
    ASSERT_EQ(rx->setRf(1), 0u);
    // The device will not flip the gain toggle, so this update could not be confirmed by reading
    // packets.
    device->setToggleDelay(Toggle::Gain, SimTolvanFrontEnd::kNever);
    rx->chanA.params.gain.gRdB = 25;
    ASSERT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 0), 0u);
    device->grantBytes(kBlockBytes);
    // The bytes are granted first because the toggles are taken from received packet headers. The
    // expected gain toggle, 1 after setGr, goes back to 0, and both pending marks are dropped so
    // later steps are not refused. The requested 25 dB counts as confirmed all the same.
    ASSERT_EQ(rx->setToggleStates(), 0u);
    EXPECT_EQ(rx->expectedRfToggle, 1u);
    EXPECT_EQ(rx->expectedGrToggle, 0u);  // the hardware never took the gain up
    EXPECT_EQ(rx->grPending, 0u);
    EXPECT_EQ(rx->rfPending, 0u);
    EXPECT_EQ(rx->chanA.grConfirmed, 25);

    // The first read after a set-up fetches a block; the 385th the next one.
    rx->packetsLeft = 0;
    device->grantBytes(2 * kBlockBytes);
    const uint32_t first = Read();
    for (int p = 1; p < 384; ++p) {
        Read();
    }
    EXPECT_EQ(rx->packetsLeft, 0);
    // The sample numbers run on without a gap across the block boundary: 384 packets of 252
    // samples are 96768 samples. The new block then has 383 packets left.
    EXPECT_EQ(Read(), first + 384 * 252);
    EXPECT_EQ(rx->packetsLeft, 383);
}

TEST_F(ReceiverTest, SyncUpdateNearTheWrapIsProgrammedOnceTheNumbersWrap) {
    // 200 packets before the sample counter wraps.
    device->setFirstSampleNumber(static_cast<uint32_t>(0x100000000ull - 200 * 252));
    StartStream();
    // This point lies 256 samples before the wrap. One period of 1024 later, 0xFFFFFF00 + 1024 is
    // 768 modulo 2^32, and that is the point kept back until the counter has wrapped.
    rx->deviceParams.syncUpdate.atSample = 0xFFFFFF00u;
    ASSERT_EQ(rx->setSyncUpdate(), 0u);
    EXPECT_EQ(rx->syncDeferred, 768u);
    EXPECT_EQ(device->registerValues()[18], 1024u | 0x800000u);
    EXPECT_EQ(device->registerValues().count(19), 0u);
    device->grantBytes(kBlockBytes);
    // These 200 packets end exactly at the wrap, the last one starting at 2^32 - 252. The
    // following read starts at sample 0 and is the one that must write the deferred point.
    for (int p = 0; p < 200; ++p) {
        Read();
    }
    EXPECT_EQ(device->registerValues().count(19), 0u);
    Read();
    EXPECT_EQ(rx->syncDeferred, quensa_apiService_tolvan::kNoSyncDeferred);
    EXPECT_EQ(device->registerValues()[19], 768u);
    EXPECT_EQ(device->registerValues()[20], 0u);

    // A point well before the wrap is written at once.
    rx->deviceParams.syncUpdate.atSample = 0x12345;
    ASSERT_EQ(rx->setSyncUpdate(), 0u);
    // The sample number is split into 16-bit halves, low half first: 0x12345 becomes 0x2345 and
    // 0x1. The deferred 768 fits the low half, so register 20 was 0 there.
    EXPECT_EQ(device->registerValues()[19], 0x2345u);
    EXPECT_EQ(device->registerValues()[20], 0x1u);
}

// ---- The scene through the tuner ----

TEST_F(ReceiverTest, CarrierAppearsWhereTheTunerPutsItInEveryPacketFormat) {
    struct Case {
        double fs;
        int32_t ifKHz;
        uint32_t bw;
        int32_t samples;
        double toneHz;  // where the 100.1 MHz carrier lands: complex, or real on I alone
        bool realOnly;
    };
    // The carrier is 100 kHz above the tuned 100 MHz. At zero IF it lands at 100 kHz; at low IF it
    // lands at 450 - 100 = 350 kHz.
    const Case cases[] = {
        {2e6, 0, 1536, 252, 100e3, false},    // 14-bit pairs
        {2.5e6, 0, 1536, 336, 100e3, false},  // 12-bit pairs
        {8.5e6, 0, 1536, 384, 100e3, false},  // 10-bit blocks
        {9.5e6, 0, 1536, 504, 100e3, false},  // 8-bit pairs
        {2e6, 450, 200, 504, 350e3, true},    // low IF: 450 kHz above the carrier's offset
    };
    device->addCarrier({100.1e6, -10.0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fs);
        rx->deviceParams.fsFreq.fsHz = c.fs;
        rx->chanA.params.ifType = c.ifKHz;
        rx->chanA.params.bwType = c.bw;
        rx->chanA.params.gain.gRdB = 10;
        // Called after the row's parameters are set, since its initState picks the packet format
        // from the rate, IF and bandwidth. StartStream then sends that format to the device.
        Retune(100e6);
        ASSERT_EQ(rx->fsRecord.samplesPerPacket, c.samples);
        StartStream();
        ASSERT_EQ(rx->setFs(), 0u);
        ASSERT_EQ(rx->setRf(1), 0u);
        ASSERT_EQ(rx->setGr(quensa_api_Tuner_First, 0, 0), 0u);
        device->grantBytes(kBlockBytes);
        // Correlate a few packets against the expected tone.
        double re = 0.0, im = 0.0, qPower = 0.0;
        const int n = 8 * c.samples;
        for (int p = 0; p < 8; ++p) {
            // Q is cleared before each read, so samples left from an earlier zero IF row cannot
            // show up as power in the low IF row, where Q must be exactly 0.
            std::fill(q.begin(), q.end(), 0);
            const uint32_t first = Read();
            for (int k = 0; k < c.samples; ++k) {
                // The phase is counted from the packet's own first sample number, so the sum stays
                // coherent from packet to packet and a wrong number would lower the measured
                // level. The unknown start phase drops out when the magnitude is taken.
                const double phase = -2.0 * M_PI * c.toneHz * (double(first) + k) / c.fs;
                re += i[k] * std::cos(phase) - q[k] * std::sin(phase);
                im += i[k] * std::sin(phase) + q[k] * std::cos(phase);
                qPower += double(q[k]) * q[k];
            }
        }
        // A real tone correlates at half its amplitude.
        const double amplitude = std::hypot(re, im) / n / 32768.0 * (c.realOnly ? 2.0 : 1.0);
        // -10 dBFS less 10 dB of gain reduction.
        EXPECT_NEAR(20.0 * std::log10(amplitude), -20.0, 0.5);
        if (c.realOnly) {
            EXPECT_EQ(qPower, 0.0);
        }
        // The stream is taken down completely, so the next row can open it with another alternate
        // setting and format.
        ASSERT_EQ(rx->bridge_StopRx(), 0u);
        ASSERT_EQ(rx->bridge_StreamUninit(), 0u);
        // Eight of the block's 384 packets were read. The remaining 376 are in this row's format
        // and must not be decoded as the next one's.
        rx->packetsLeft = 0;
    }
}

}  // namespace
