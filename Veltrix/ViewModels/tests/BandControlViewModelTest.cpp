// The band selector over a real device path on the scripted front end: the band table per group
// and region, the buttons, framing and unframing with the calls reaching the front end, the
// controller's requests, and selectors that outlive or predecease their controller.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Veltrix/Controllers/VirtualReceiverController.h"
#include "Veltrix/ViewModels/BandControlViewModel.h"
#include "Veltrix/ViewModels/BandTable.h"
#include "Veltrix/ViewModels/tests/PaneTestSupport.h"
#include "Veltrix/ViewModels/tests/SideBarTestSupport.h"

namespace {

using side_bar_test::StartedPathTest;
using Names = std::vector<std::string>;
using Region = IARU::Region;

// The texts of the visible buttons, in order; the hidden ones must be empty and unchecked.
Names VisibleButtons(const BandControlViewModel& bands) {
    Names names;
    for (int i = 0; i < BandControlViewModel::ButtonCount; ++i) {
        // The properties are read by name, so the spelling `Visable` must match the view model
        // exactly. An unknown name gives an invalid variant that reads as false or empty, and the
        // button would simply count as hidden.
        const QByteArray prefix = "Button" + QByteArray::number(i);
        const QString text = bands.property(prefix + "Text").toString();
        if (bands.property(prefix + "Visable").toBool()) {
            names.push_back(text.toStdString());
        } else {
            // Catches leftovers: a button used by a longer list must be cleared when a shorter one
            // takes its place.
            EXPECT_TRUE(text.isEmpty()) << i;
            EXPECT_TRUE(bands.property(prefix + "AltText").toString().isEmpty()) << i;
            EXPECT_FALSE(bands.property(prefix + "Checked").toBool()) << i;
        }
    }
    return names;
}

Names CheckedButtons(const BandControlViewModel& bands) {
    Names names;
    for (int i = 0; i < BandControlViewModel::ButtonCount; ++i) {
        const QByteArray prefix = "Button" + QByteArray::number(i);
        if (bands.property(prefix + "Checked").toBool()) {
            names.push_back(bands.property(prefix + "Text").toString().toStdString());
        }
    }
    return names;
}

int InUseCount(const BandControlViewModel& bands) {
    int count = 0;
    // Counts over the selector's whole band list, not just the buttons on show, so it also notices
    // a band still marked in use that has no visible button.
    for (const Band& band : bands.Bands()) {
        count += band.InUse() ? 1 : 0;
    }
    return count;
}

TEST(BandTable, OffersTheRowsOfEachGroupPerRegion) {
    const auto rows = band_table::Build();
    // Rows per group (down) and region 0..3 (across).
    const int expected[4][4] = {{10, 10, 10, 10}, {7, 7, 9, 7}, {15, 15, 15, 15}, {12, 12, 12, 13}};
    for (int group = 0; group < 4; ++group) {
        for (int region = 0; region < 4; ++region) {
            int offered = 0;
            std::vector<std::string> names;
            for (const Band& band : rows) {
                // Group and region decide together whether a row is offered. Nine rows for group 1
                // in region 2, against seven elsewhere, show that the region can add rows as well
                // as swap them.
                if (band_table::IsOffered(band, group, static_cast<Region>(region))) {
                    ++offered;
                    names.push_back(*band.Name());
                }
            }
            EXPECT_EQ(offered, expected[group][region]) << "group " << group << " region " << region;
            // Sorting puts equal names side by side, which is what `adjacent_find` needs. Names
            // must be unique within a group and region because bands are framed by name alone.
            std::sort(names.begin(), names.end());
            EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end())
                << "a name twice in group " << group << " region " << region;
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const Band& band = rows[i];
        EXPECT_FALSE(band.InUse()) << i;
        // Exactly the bands ending at or below 2 MHz have an HDR centre.
        const bool low = band.StartFrequencyHz() + static_cast<uint64_t>(band.BandwidthHz()) <= 2'000'000;
        // The limit includes 2 MHz itself: a band from 1,810,000 Hz that is 190,000 Hz wide ends
        // at exactly 2,000,000 and needs a centre. A zero centre means the band has none.
        EXPECT_EQ(band.HdrCenterFrequency() != 0, low) << i;
    }
    // These checks address rows by position, so inserting or moving a row above them shifts the
    // indexes. Rows 23 and 27 are offered in the Americas, while their neighbours 22 and 26 are
    // not.
    EXPECT_EQ(rows[23].BandwidthHz(), 4'000'000);
    EXPECT_EQ(rows[27].StartFrequencyHz(), 420'000'000u);
    EXPECT_TRUE(band_table::IsOffered(rows[23], 1, Region::Americas));
    EXPECT_TRUE(band_table::IsOffered(rows[27], 1, Region::Americas));
    EXPECT_FALSE(band_table::IsOffered(rows[22], 1, Region::Americas));
    EXPECT_FALSE(band_table::IsOffered(rows[26], 1, Region::Americas));
}

class BandControlTest : public StartedPathTest {
protected:
    std::unique_ptr<BandControlViewModel> MakeSelector() {
        // The selector is given a raw pointer to the path. Tests that loop over `Restart` create
        // it afterwards and let it go before the next round.
        return std::make_unique<BandControlViewModel>(path_.get(), globalSettings_);
    }
};

TEST_F(BandControlTest, ButtonsShowTheGroupForTheRegion) {
    auto bands = MakeSelector();
    EXPECT_TRUE(bands->ButtonsEnabled());
    EXPECT_EQ(VisibleButtons(*bands),
              (Names{"2200m", "630m", "160m", "80m", "60m", "40m", "30m", "20m", "17m", "15m"}));
    EXPECT_EQ(bands->Button0AltText(), "CW");
    EXPECT_EQ(bands->Button3AltText(), "LSB");

    globalSettings_.SetIARURegion(Region::Americas);
    bands->SetSelectedBandGroupIndex(1);
    // The chosen group is written through to the controller, not only kept in the selector.
    EXPECT_EQ(path_->SelectedBandGroupIndex(), 1);
    EXPECT_EQ(VisibleButtons(*bands),
              (Names{"12m", "10m", "6m", "4m", "2m", "1.25m", "70cm", "33cm", "23cm"}));

    bands->SetSelectedBandGroupIndex(2);
    EXPECT_EQ(VisibleButtons(*bands).size(), 15u);
    // Buttons count from 0, so the fifteenth and last visible one is `Button14`.
    EXPECT_EQ(bands->Button14Text(), "FM");
    EXPECT_EQ(bands->Button14AltText(), "WFM");

    // A button is announced as its four names, in order.
    pane_test::NameRecorder names(*bands);
    bands->UpdateButton(4, "X", true, true, "Y");
    EXPECT_EQ(names.Take(), (Names{"Button4Text", "Button4AltText", "Button4Visable", "Button4Checked"}));
    // The text is already "X" from the call above, and setting an equal value announces nothing.
    // `Take` has emptied the recorder before, so an empty result here refers to this call alone.
    bands->SetButton4Text("X");
    EXPECT_TRUE(names.Take().empty());
}

TEST_F(BandControlTest, ARegionChangeRebindsTheButtonsToThatRegionsRows) {
    globalSettings_.SetIARURegion(Region::Africa);
    auto bands = MakeSelector();
    bands->FrameBand("160m");
    EXPECT_EQ(path_->DisplayBandFrameStart(), 1'810'000u);
    // The second click on a framed band takes the frame away, so the region changes below with no
    // frame in place.
    bands->FrameBand("160m");
    pane_test::NameRecorder names(*bands);
    globalSettings_.SetIARURegion(Region::Americas);
    EXPECT_EQ(names.TakeOnly({"IARURegion", "Button2Text"}), (Names{"Button2Text", "IARURegion"}));
    EXPECT_EQ(VisibleButtons(*bands).size(), 10u);
    // The same name now finds the Americas row, which begins at 1,800,000 Hz instead of 1,810,000.
    // A button still bound to the old row would show up in the start edge.
    bands->FrameBand("160m");
    EXPECT_EQ(path_->DisplayBandFrameStart(), 1'800'000u);
    EXPECT_EQ(path_->DisplayBandFrameEnd(), 2'000'000u);
}

// One row of the framing table: the state to begin from, the clicks to make, and the front end's
// calls and the controller's state expected after the last click.
struct FramingCase {
    const char* what;
    Region region;
    int group;
    // The device rate set before the first click, and the one that unframing has to give back.
    double rateBefore;
    // Band names clicked in order. If a frame is left at the end, the last name is also its label
    // and the single checked button.
    std::vector<QString> clicks;
    // The front end's calls of the kinds below, in order.
    Names calls;
    uint64_t centre;
    uint64_t tuned;
    double rate;
    bool hdr;
    std::optional<std::pair<uint64_t, uint64_t>> frame;  // its edges, or no frame
    ::Demodulator demodulator;
};

// Only these kinds of call are compared, so other traffic to the front end does not matter. The
// comparison is on text, including how numbers are written, such as 1e+06 next to 62500.
const Names kCallKinds{"SetDeviceHdrEnable", "SetDeviceCenterFrequency", "SetDeviceSampleRate",
                       "SetReceiverMainDisplayPrescaleEnable", "SetReceiverDemodulator"};

TEST_F(BandControlTest, FramingTable) {
    using Edges = std::pair<uint64_t, uint64_t>;
    // The narrowed display span is the band plus 5% on each side, given as an offset from the
    // device centre and a width. For 20m, 350,000 Hz becomes 385,000, and the start is 14,000,000
    // - 17,500 - 14,175,000 = -192,500. For 2200m, 2,100 Hz becomes 2,310, and the start is
    // 135,700 - 105 - 135,000 = 595, positive because that centre lies below the band. Calls that
    // would change nothing are absent: 40m after 20m sends no rate, as 1e+06 is already set.
    const std::vector<FramingCase> cases{
        {"20m framed",
         Region::Africa,
         0,
         5e6,
         {"20m"},
         {"SetReceiverDemodulator(1, 7, 2)", "SetDeviceCenterFrequency(1, 14175000)",
          "SetDeviceSampleRate(1, 1e+06)", "SetReceiverMainDisplayPrescaleEnable(1, 7, -192500, 385000)"},
         14'175'000,
         14'175'000,
         1e6,
         false,
         Edges{14'000'000, 14'350'000},
         Demodulator::USB},
        {"20m clicked again gives the rate back, tuned to the centre",
         Region::Africa,
         0,
         5e6,
         {"20m", "20m"},
         {"SetReceiverDemodulator(1, 7, 2)", "SetDeviceCenterFrequency(1, 14175000)",
          "SetDeviceSampleRate(1, 1e+06)", "SetReceiverMainDisplayPrescaleEnable(1, 7, -192500, 385000)",
          "SetDeviceSampleRate(1, 5e+06)"},
         14'175'000,
         14'175'000,
         5e6,
         false,
         std::nullopt,
         Demodulator::USB},
        // From WFM, whose filter is wider than the band's span: tuned inside the band all the same.
        {"2200m takes the HDR path",
         Region::Africa,
         0,
         2e6,
         {"2200m"},
         {"SetReceiverDemodulator(1, 7, 6)", "SetDeviceHdrEnable(1, true)", "SetDeviceSampleRate(1, 62500)",
          "SetDeviceCenterFrequency(1, 135000)", "SetReceiverMainDisplayPrescaleEnable(1, 7, 595, 2310)"},
         135'000,
         135'000,
         62'500,
         true,
         Edges{135'700, 137'800},
         Demodulator::CW},
        {"160m of region 1 ends at 2 MHz and takes the HDR path",
         Region::Africa,
         0,
         2e6,
         {"160m"},
         {"SetReceiverDemodulator(1, 7, 3)", "SetDeviceHdrEnable(1, true)", "SetDeviceSampleRate(1, 250000)",
          "SetDeviceCenterFrequency(1, 1900000)",
          "SetReceiverMainDisplayPrescaleEnable(1, 7, -99500, 209000)"},
         1'900'000,
         1'900'000,
         250'000,
         true,
         Edges{1'810'000, 2'000'000},
         Demodulator::LSB},
        {"70cm is wider than its rate: not narrowed",
         Region::Africa,
         1,
         2e6,
         {"70cm"},
         {"SetReceiverDemodulator(1, 7, 4)", "SetDeviceCenterFrequency(1, 435000000)",
          "SetDeviceSampleRate(1, 6e+06)"},
         435'000'000,
         435'000'000,
         6e6,
         false,
         Edges{430'000'000, 440'000'000},
         Demodulator::NFM},
        {"FM is wider than its rate: not narrowed",
         Region::Africa,
         2,
         2e6,
         {"FM"},
         {"SetDeviceCenterFrequency(1, 98000000)", "SetDeviceSampleRate(1, 8e+06)"},
         98'000'000,
         98'000'000,
         8e6,
         false,
         Edges{88'000'000, 108'000'000},
         Demodulator::WFM},
        {"LW unframed leaves HDR mode and moves up to 1 MHz",
         Region::Africa,
         2,
         2e6,
         {"LW", "LW"},
         {"SetReceiverDemodulator(1, 7, 1)", "SetDeviceHdrEnable(1, true)", "SetDeviceSampleRate(1, 250000)",
          "SetDeviceCenterFrequency(1, 175000)", "SetReceiverMainDisplayPrescaleEnable(1, 7, -33250, 148500)",
          "SetDeviceHdrEnable(1, false)", "SetDeviceCenterFrequency(1, 1000000)",
          "SetDeviceSampleRate(1, 2e+06)"},
         1'000'000,
         1'000'000,
         2e6,
         false,
         std::nullopt,
         Demodulator::AM},
        {"20m, 40m, 40m give back the rate from before 20m",
         Region::Africa,
         0,
         5e6,
         {"20m", "40m", "40m"},
         {"SetReceiverDemodulator(1, 7, 2)", "SetDeviceCenterFrequency(1, 14175000)",
          "SetDeviceSampleRate(1, 1e+06)", "SetReceiverMainDisplayPrescaleEnable(1, 7, -192500, 385000)",
          "SetReceiverDemodulator(1, 7, 3)", "SetDeviceCenterFrequency(1, 7100000)",
          "SetReceiverMainDisplayPrescaleEnable(1, 7, -110000, 220000)", "SetDeviceSampleRate(1, 5e+06)"},
         7'100'000,
         7'100'000,
         5e6,
         false,
         std::nullopt,
         Demodulator::LSB},
    };
    for (const FramingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own start, or the mode, rate and frame left by the one before would
        // change which calls are made.
        Restart();
        globalSettings_.SetIARURegion(c.region);
        // Set before the first click because framing remembers the rate it finds. In the 20m, 40m,
        // 40m case that is 5e6 from here, not the 1e6 that 20m put in place.
        path_->SetDeviceSampleRate(c.rateBefore);
        auto bands = MakeSelector();
        bands->SetSelectedBandGroupIndex(c.group);
        // Drops the calls made by the preparation above, so the comparison holds only what the
        // clicks caused.
        backend_->ClearCalls();
        for (const QString& name : c.clicks) {
            // Runs the command with the band's name as its argument, while other tests call
            // `FrameBand` directly.
            bands->FrameBandCommand()->execute(name);
        }
        // Compares the complete sequence, so order counts. With HDR the enable call comes first,
        // then the rate, then the centre; without it the centre comes before the rate.
        EXPECT_EQ(backend_->CallsOf(kCallKinds), c.calls);
        EXPECT_EQ(path_->DeviceCenterFrequency(), c.centre);
        EXPECT_EQ(path_->DeviceTunedFrequency(), c.tuned);
        EXPECT_EQ(path_->DeviceSampleRate(), c.rate);
        EXPECT_EQ(path_->HdrModeActive(), c.hdr);
        EXPECT_EQ(path_->Demodulator(), c.demodulator);
        // The frame is tracked by the controller and by the selector, and the two must agree.
        EXPECT_EQ(path_->DisplayBandFrameEnabled(), c.frame.has_value());
        EXPECT_EQ(bands->BandFrameEnabled(), c.frame.has_value());
        // A frame marks exactly one band as in use. Moving from 20m to 40m must therefore release
        // the first.
        EXPECT_EQ(InUseCount(*bands), c.frame ? 1 : 0);
        if (c.frame) {
            EXPECT_EQ(path_->DisplayBandFrameStart(), c.frame->first);
            EXPECT_EQ(path_->DisplayBandFrameEnd(), c.frame->second);
            EXPECT_EQ(path_->DisplayBandFrameLabel(), c.clicks.back().toStdString());
            EXPECT_EQ(CheckedButtons(*bands), (Names{c.clicks.back().toStdString()}));
        } else {
            EXPECT_TRUE(CheckedButtons(*bands).empty());
        }
        // The selector goes before the next round calls `Restart`, so none from an earlier case is
        // still attached then.
        bands.reset();
    }
}

TEST_F(BandControlTest, AFrameEndsWhenTheRateChangesElsewhereOrControlGoes) {
    // Each entry ends the frame through the controller and not through a button, so the selector
    // has to learn of it from the controller.
    const std::vector<std::pair<const char*, std::function<void(RadioDeviceController&)>>> endings{
        {"a rate chosen in the pane", [](RadioDeviceController& path) { path.SetDeviceSampleRate(5e6); }},
        {"a stop", [](RadioDeviceController& path) { path.Stop(); }},
        {"a loss of exclusive control",
         [](RadioDeviceController& path) { path.SetHaveExclusiveControl(false); }},
        {"a disable request", [](RadioDeviceController& path) { path.RequestDisableBandFraming(); }},
    };
    for (const auto& [what, end] : endings) {
        SCOPED_TRACE(what);
        Restart();
        auto bands = MakeSelector();
        bands->FrameBand("20m");
        ASSERT_EQ(CheckedButtons(*bands), (Names{"20m"}));
        // Created after the framing click, so it records only what the ending itself announces.
        pane_test::NameRecorder names(*bands);
        end(*path_);
        EXPECT_TRUE(CheckedButtons(*bands).empty());
        EXPECT_EQ(InUseCount(*bands), 0);
        EXPECT_FALSE(path_->DisplayBandFrameEnabled());
        EXPECT_FALSE(bands->BandFrameEnabled());
        const auto raised = names.Take();
        const bool enabledRaised = std::find(raised.begin(), raised.end(), "ButtonsEnabled") != raised.end();
        // The buttons were enabled while the band was framed, so `ButtonsEnabled` must be
        // announced exactly when the ending disabled them: no missed change and no needless one.
        EXPECT_EQ(enabledRaised, !bands->ButtonsEnabled());
        // A click afterwards frames again from the rate then in force.
        if (bands->ButtonsEnabled()) {
            // If the selector still took 20m for framed, this click would count as the second one
            // and leave no frame.
            bands->FrameBand("20m");
            EXPECT_TRUE(path_->DisplayBandFrameEnabled());
        }
    }
}

TEST_F(BandControlTest, FramingRequestsTable) {
    // One row of the request table: group, frame and running state before the request, then the
    // group and frame expected afterwards.
    struct Case {
        const char* what;
        int groupBefore;
        // An empty name is passed to `FrameBand` all the same and frames nothing, which is how a
        // row starts without a frame.
        QString framedBefore;
        bool stopped;
        std::string request;
        int groupAfter;
        std::optional<uint64_t> frameStart;  // the frame afterwards, or none
        // Whether any call of the kinds in `kCallKinds` is expected; which calls they are is left
        // to the framing table.
        bool anyCalls;
    };
    // A request is not a click: asking for the band already framed keeps the frame, where a second
    // click would remove it. The name 60m exists in group 0, from 5,258,500 Hz, and in group 2,
    // from 4,750,000 Hz. A request picks the group 0 row, but if the group 2 row is framed the
    // name counts as framed already, so the list switches and the frame stays at 4,750,000.
    const std::vector<Case> cases{
        {"another group's band switches the list, then frames", 0, "", false, "FM", 2, 88'000'000, true},
        {"the framed band changes nothing", 0, "20m", false, "20m", 0, 14'000'000, false},
        {"while stopped only the group switches", 0, "", true, "FM", 2, std::nullopt, false},
        {"60m takes the amateur row of group 0", 2, "", false, "60m", 0, 5'258'500, true},
        {"60m with the broadcast band framed only switches the list", 2, "60m", false, "60m", 0, 4'750'000,
         false},
        {"an unknown name changes nothing", 2, "", false, "70 m", 2, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        auto bands = MakeSelector();
        bands->SetSelectedBandGroupIndex(c.groupBefore);
        bands->FrameBand(c.framedBefore);
        if (c.stopped) {
            // Stopped only after the group and frame are prepared, since framing needs a running
            // path.
            path_->Stop();
        }
        // The preparation and the stop may have made calls of their own; from here on only the
        // request counts.
        backend_->ClearCalls();
        path_->RequestBandFraming(c.request);
        // Checked on the selector and on the controller, because the switch starts from a
        // controller request and must leave both on the same group.
        EXPECT_EQ(bands->SelectedBandGroupIndex(), c.groupAfter);
        EXPECT_EQ(path_->SelectedBandGroupIndex(), c.groupAfter);
        EXPECT_EQ(path_->DisplayBandFrameEnabled(), c.frameStart.has_value());
        if (c.frameStart) {
            EXPECT_EQ(path_->DisplayBandFrameStart(), *c.frameStart);
        }
        EXPECT_EQ(!backend_->CallsOf(kCallKinds).empty(), c.anyCalls);
    }
}

TEST_F(BandControlTest, AnAdditionalReceiversSelectorStaysOnGroupZeroAndDisabled) {
    // Set before `Restart` so that the restarted path already finds support for several receivers
    // when `AddVirtualReceiver` is called.
    backend_->script.supportsMultipleVrx = true;
    Restart();
    auto* vrx = dynamic_cast<VirtualReceiverController*>(path_->AddVirtualReceiver());
    ASSERT_NE(vrx, nullptr);
    vrx->Start(-1);
    BandControlViewModel bands(vrx, globalSettings_);
    // Started and enabled are separate: the additional receiver runs, yet its band buttons stay
    // off.
    EXPECT_TRUE(bands.Started());
    EXPECT_FALSE(bands.ButtonsEnabled());
    bands.SetSelectedBandGroupIndex(2);
    // The attempt to select group 2 is ignored without an error, and the buttons keep the group 0
    // list that begins with 2200m.
    EXPECT_EQ(bands.SelectedBandGroupIndex(), 0);
    EXPECT_EQ(bands.Button0Text(), "2200m");
    // The selector is a local object and is destroyed only at the end of the test, so here it
    // outlives the receiver it was made for and must cope with that.
    path_->RemoveVirtualReceiver(vrx);
}

// The selectors of a removed second-tuner pane must not hear the region or their controller again,
// whichever goes first: the pane's views or the controller.
TEST_F(BandControlTest, SelectorsOfARemovedSecondTunerPaneHearNothingMore) {
    for (const bool controllerFirst : {false, true}) {
        SCOPED_TRACE(controllerFirst ? "controller removed first" : "pane removed first");
        // Made anew in each round. The pointer must not be used after `RemoveSecondaryDevice`,
        // which is why the calls on `second` below come before the removal.
        IRadioDeviceController* second = path_->AddSecondaryDevice();
        ASSERT_NE(second, nullptr);
        auto bands = std::make_unique<BandControlViewModel>(second, globalSettings_);
        if (controllerFirst) {
            // The controller goes while the selector still exists, so the selector's destructor
            // runs without a controller to detach from.
            path_->RemoveSecondaryDevice();
            bands.reset();
        } else {
            bands.reset();
            // The selector is gone but the controller still announces changes. A connection left
            // behind would be called here on a destroyed object.
            second->SetSelectedBandGroupIndex(3);
            second->RequestBandFraming("FM");
            path_->RemoveSecondaryDevice();
        }
        // Both are gone by now, so a region connection left behind would be reached here. The
        // rounds use different regions, Australia and then Americas, so that the second round is a
        // real change too.
        globalSettings_.SetIARURegion(controllerFirst ? Region::Americas : Region::Australia);
    }
    // The main selector still follows the region.
    auto bands = MakeSelector();
    // Changed after the selector was made, so it has to pick up Africa from the announcement and
    // not from its construction.
    globalSettings_.SetIARURegion(Region::Africa);
    EXPECT_EQ(bands->IARURegion(), Region::Africa);
}

}  // namespace
