/*
 * Checks how the display router selects one of its registered sources and lets only that one
 * through. Reads, writes, rows and property changes pass between the router and the selected
 * source, and what another stub sends must leave no trace. A test registers stubs, acts on the
 * router or on a stub, and then compares the recorded setter calls or the list its own
 * subscriptions filled. The fixture counts selection events, since a selection can come about
 * without an event and an event can come without a change.
 */
#include "Veltrix/Controllers/DisplayRouterController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Veltrix/Controllers/tests/StubRadioDeviceController.h"
#include "testing/WaitUntil.h"

namespace {

using controllers_test::StubRadioDeviceController;

class DisplayRouterControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        selectionChanges_ = 0;
        router_.SelectedSourceChanged().Subscribe([this] { ++selectionChanges_; });
    }

    // The sources outlive the router, which unsubscribes from them when it goes.
    // Both stubs registered, the primary first.
    void RegisterBoth() {
        router_.RegisterSource(PrimarySourceName, &primary_);
        router_.RegisterSource(vrxName_, &vrx_);
    }

    StubRadioDeviceController primary_{DeviceIdentifier::Primary};
    StubRadioDeviceController vrx_{DeviceIdentifier::Primary, VrxIdentifier::Zero};
    StubRadioDeviceController secondary{DeviceIdentifier::Secondary};
    StubRadioDeviceController vrx1{DeviceIdentifier::Primary, VrxIdentifier::One};
    const std::string vrxName_ = "Primary SP-VRX0";
    DisplayRouterController router_;
    int selectionChanges_ = 0;
};

// With nothing selected, reads give fixed values and writes vanish: after 2048 is set, the FFT
// size still reads 0. A refused notch resets the identifier it was handed from 7 to 0.
TEST_F(DisplayRouterControllerTest, WithoutASourceTheGettersGiveTheirDefaults) {
    EXPECT_EQ(router_.WaterfallPaletteKey(), "Radidavu");
    EXPECT_EQ(router_.SpectrumGradientKey(), "Default");
    EXPECT_EQ(router_.Demodulator(), Demodulator::AM);
    EXPECT_EQ(router_.AuxDisplaySpectrumViewHeight(), 200.0);
    EXPECT_TRUE(router_.FillSpectrum());
    EXPECT_FALSE(router_.Started());
    EXPECT_FALSE(router_.SelectedSourceName());
    uint32_t notchId = 7;
    EXPECT_FALSE(router_.InsertNotch(100, 50, notchId));
    EXPECT_EQ(notchId, 0u);
    router_.SetAuxDisplayFftSize(2048);  // nothing to hand it to
    EXPECT_EQ(router_.AuxDisplayFftSize(), 0u);
}

// The first source registered becomes the selected one silently, so the event count stays 0. A
// name already taken is refused with an exception, and the list still holds two.
TEST_F(DisplayRouterControllerTest, RegistrationSelectsTheFirstSourceWithoutAnEvent) {
    RegisterBoth();
    EXPECT_TRUE(router_.IsActiveSource(&primary_));
    EXPECT_EQ(router_.SelectedSourceName(), PrimarySourceName);
    EXPECT_EQ(selectionChanges_, 0);
    EXPECT_EQ(router_.AvailableSources(), (std::vector<std::string>{PrimarySourceName, vrxName_}));
    EXPECT_THROW(router_.RegisterSource(vrxName_, &primary_), std::invalid_argument);
    EXPECT_EQ(router_.AvailableSources().size(), 2u);
}

// Selecting copies the old source's display settings into the new one. The top level is -40 on
// both and is left out, while the bottom level goes from -100 to -120. This test sets the audio
// and MPX widths on neither stub, yet they appear in the list, so they are handed over whatever
// their value.
TEST_F(DisplayRouterControllerTest,
       SelectingCopiesTheDisplaySettingsInOrderAndOnlyDifferingOnesWhereThatIsTheRule) {
    RegisterBoth();
    primary_.SetAuxDisplayBottomLevel(-120);
    primary_.SetAuxDisplayTopLevel(-40);
    primary_.SetAuxDisplayFftSize(2048);
    primary_.SetAuxDisplayWidth(640);
    vrx_.SetAuxDisplayBottomLevel(-100);
    vrx_.SetAuxDisplayTopLevel(-40);  // equal: not handed over
    // Forgets the calls made while preparing the stub, so that the list holds only what the
    // selection itself causes.
    vrx_.setterCalls.clear();

    router_.SelectSource(vrxName_);

    EXPECT_EQ(vrx_.AuxDisplayBottomLevel(), -120);
    EXPECT_EQ(vrx_.AuxDisplayFftSize(), 2048u);
    EXPECT_EQ(vrx_.AuxDisplayWidth(), 640.0);
    EXPECT_EQ(vrx_.setterCalls,
              (std::vector<std::string>{"AuxDisplayWidth", "AudioDisplayWidth", "MpxDisplayWidth",
                                        "AuxDisplayFftSize", "AuxDisplayBottomLevel",
                                        "AuxDisplaySpectrumAveraging", "AuxDisplayWaterfallAveraging",
                                        "AuxDisplayWaterfallGain", "AuxDisplayWaterfallContrast"}));
    EXPECT_TRUE(router_.IsActiveSource(&vrx_));
    EXPECT_EQ(router_.SelectedSourceName(), vrxName_);
    EXPECT_EQ(selectionChanges_, 1);
    EXPECT_EQ(router_.AuxDisplayBottomLevel(), -120);
}

// A listener must therefore read the selection again and not take the event as proof of a change.
TEST_F(DisplayRouterControllerTest, SelectingAnUnknownNameKeepsTheSelectionButRaisesTheEvent) {
    RegisterBoth();
    router_.SelectSource("Secondary SP");
    EXPECT_TRUE(router_.IsActiveSource(&primary_));
    EXPECT_EQ(selectionChanges_, 1);
}

// Both stubs send the same five kinds of data, the receiver first, and their values tell them
// apart: a row starting with 9 or the PI code 1 would betray the unselected sender. The number in
// the last entry is 0xD3C2 in decimal, 54210.
TEST_F(DisplayRouterControllerTest, OnlyTheSelectedSourcesRowsAndUpdatesArePassedOn) {
    RegisterBoth();
    std::vector<std::string> passed;
    router_.OnAuxFftAvailable().Subscribe(
        [&](std::span<const uint8_t> b) { passed.push_back("aux" + std::to_string(b[0])); });
    router_.OnAudioFftAvailable().Subscribe(
        [&](std::span<const uint8_t> b) { passed.push_back("audio" + std::to_string(b[0])); });
    router_.OnMpxFftAvailable().Subscribe(
        [&](std::span<const uint8_t> b) { passed.push_back("mpx" + std::to_string(b[0])); });
    router_.OnRdsConstellationAvailable().Subscribe(
        [&](std::span<const float>) { passed.push_back("points"); });
    router_.OnRdsUpdateAvailable().Subscribe([&](veltrix::RdsUpdateType, uint16_t pi, const std::string& ps,
                                                 const std::string&, const std::string&,
                                                 bool) { passed.push_back(ps + std::to_string(pi)); });

    const std::vector<uint8_t> fromPrimary{1, 2, 3};
    const std::vector<uint8_t> fromVrx{9, 9, 9};
    const std::vector<float> points{0.5f, -0.5f};
    for (auto* sender :
         {static_cast<IRadioDeviceController*>(&vrx_), static_cast<IRadioDeviceController*>(&primary_)}) {
        const auto& row = sender == &primary_ ? fromPrimary : fromVrx;
        router_.AuxSpectrumBinsReady(sender, row);
        router_.AudioSpectrumBinsReady(sender, row);
        router_.MpxSpectrumBinsReady(sender, row);
        router_.RdsConstellationPointsReady(sender, points);
        router_.RdsUpdateReady(sender, veltrix::RdsUpdateType::Ps, sender == &primary_ ? 0xD3C2 : 1, "RADIO",
                               "", "", false);
    }
    EXPECT_EQ(passed, (std::vector<std::string>{"aux1", "audio1", "mpx1", "points", "RADIO54210"}));
}

// Removing an unselected source moves nothing. Removing the selected one passes the selection to a
// remaining source with an event, and removing the last one clears it with another, after which
// reads give the defaults again.
TEST_F(DisplayRouterControllerTest, UnregisteringMovesOrClearsTheSelection) {
    RegisterBoth();
    router_.RegisterSource(SecondarySourceName, &secondary);
    router_.SelectSource(vrxName_);
    selectionChanges_ = 0;

    router_.UnregisterSource(PrimarySourceName);  // not the selected one
    EXPECT_EQ(selectionChanges_, 0);
    EXPECT_TRUE(router_.IsActiveSource(&vrx_));

    router_.UnregisterSource(vrxName_);
    EXPECT_EQ(selectionChanges_, 1);
    EXPECT_TRUE(router_.IsActiveSource(&secondary));  // the last entry left

    router_.UnregisterSource(SecondarySourceName);
    EXPECT_EQ(selectionChanges_, 2);
    EXPECT_FALSE(router_.IsActiveSource(&secondary));
    EXPECT_FALSE(router_.SelectedSourceName());
    EXPECT_EQ(router_.AuxDisplayBottomLevel(), 0);

    router_.UnregisterSource(SecondarySourceName);  // unknown by now
    EXPECT_EQ(selectionChanges_, 2);
}

// The three sources fill slots 0, 1 and 2. Freeing slot 1 makes the newcomer take it, so it is
// listed between the older two and not at the end.
TEST_F(DisplayRouterControllerTest, ANewSourceTakesTheSlotFreedLast) {
    RegisterBoth();
    router_.RegisterSource(SecondarySourceName, &secondary);
    router_.UnregisterSource(vrxName_);
    router_.RegisterSource("Primary SP-VRX1", &vrx1);
    EXPECT_EQ(router_.AvailableSources(),
              (std::vector<std::string>{PrimarySourceName, "Primary SP-VRX1", SecondarySourceName}));
}

TEST_F(DisplayRouterControllerTest, DisplayRatesOutsideOneToSixtyAreIgnored) {
    RegisterBoth();
    primary_.SetAuxDisplayFftRate(20);
    for (const uint32_t rate : {0u, 61u}) {
        router_.SetAuxDisplayFftRate(rate);
        EXPECT_EQ(primary_.AuxDisplayFftRate(), 20u) << rate;
    }
    router_.SetAuxDisplayFftRate(60);
    EXPECT_EQ(primary_.AuxDisplayFftRate(), 60u);
    EXPECT_EQ(router_.DisplayFftRateMin(), 1u);
    EXPECT_EQ(router_.DisplayFftRateMax(), 60u);
}

// The router compares before it writes: 10000 over 10000 does not reach the source, and 12000
// does. The audio width is an exception, passed on even when equal.
TEST_F(DisplayRouterControllerTest, WritesReachTheSelectedSourceOnlyWhenTheyChangeIt) {
    RegisterBoth();
    primary_.SetFilterBandwidth(10000);
    primary_.setterCalls.clear();
    router_.SetFilterBandwidth(10000);
    router_.SetAudioDisplayWidth(primary_.AudioDisplayWidth());  // handed over whatever its value
    EXPECT_EQ(primary_.setterCalls, (std::vector<std::string>{"AudioDisplayWidth"}));
    router_.SetFilterBandwidth(12000);
    EXPECT_EQ(primary_.FilterBandwidth(), 12000u);
    EXPECT_EQ(vrx_.FilterBandwidth(), 0u);
}

// A new demodulator sample rate is told twice, first as a property and then by its own event,
// while "FillSpectrum" is told only as a property. The same rate change on the unselected receiver
// gives nothing.
TEST_F(DisplayRouterControllerTest, OnlyTheSelectedSourcesPropertyChangesAreRelayed) {
    RegisterBoth();
    std::vector<std::string> relayed;
    router_.PropertyChanged().Subscribe([&](IDisplayRouterController* sender, const std::string& name) {
        EXPECT_EQ(sender, &router_);
        relayed.push_back(name);
    });
    router_.DemodSampleRateChanged().Subscribe([&] { relayed.push_back("<rate>"); });

    vrx_.SetDemodSampleRate(48000);
    EXPECT_TRUE(relayed.empty());
    primary_.SetDemodSampleRate(48000);
    primary_.SetFillSpectrum(true);
    EXPECT_EQ(relayed, (std::vector<std::string>{"DemodSampleRate", "<rate>", "FillSpectrum"}));
}

TEST_F(DisplayRouterControllerTest, RowsFromAnEngineThreadFollowTheSelectionWhileItChanges) {
    RegisterBoth();
    std::atomic<int> fromPrimary{0};
    std::atomic<int> fromVrx{0};
    // Runs on the engine thread, hence the atomic counters; a row's first byte, 1 or 2, tells
    // whose it is.
    router_.OnAuxFftAvailable().Subscribe(
        [&](std::span<const uint8_t> bins) { (bins[0] == 1 ? fromPrimary : fromVrx).fetch_add(1); });
    std::atomic<bool> stop{false};
    std::thread engine([&] {
        const std::vector<uint8_t> primaryRow(256, 1);
        const std::vector<uint8_t> vrxRow(256, 2);
        while (!stop) {
            router_.AuxSpectrumBinsReady(&primary_, primaryRow);
            router_.AuxSpectrumBinsReady(&vrx_, vrxRow);
        }
    });
    using namespace std::chrono_literals;
    // Waits until rows really flow, so that the selections below happen while the thread is
    // reading. EXPECT lets the test go on to join() after a failed wait; an ASSERT would leave
    // here and destroy a thread not yet joined, which ends the process.
    EXPECT_TRUE(veltrix::testing::WaitUntil([&] { return fromPrimary > 0; }, 30s));
    // Even turns select the receiver and odd ones the primary, so the loop ends, at 199, on the
    // primary and the selection after it is a real change.
    for (int i = 0; i < 200; ++i) {
        router_.SelectSource(i % 2 ? PrimarySourceName : vrxName_);
    }
    // The selection records are swapped under the engine thread's reads (AddressSanitizer would
    // report a record read after it was freed), and the rows follow the last selection.
    router_.SelectSource(vrxName_);
    const int primaryRows = fromPrimary;
    EXPECT_TRUE(veltrix::testing::WaitUntil([&] { return fromVrx > 0; }, 30s));
    stop = true;
    engine.join();
    EXPECT_LE(fromPrimary - primaryRows, 1);  // at most the row already under way
}

}  // namespace
