// The aux spectrum pane's model on the real display router over stand-in receivers.
#include "Veltrix.AuxSpectrum/ViewModels/AuxSpectrumViewModel.h"

#include <gtest/gtest.h>
#include <QLocale>
#include <QSignalSpy>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testing/ModulePaneHost.h"

namespace aux_spectrum_model_test {

using module_pane_host::Announcements;
using module_pane_host::Host;

// Gives each test a model attached to a router with one selected receiver. Tests change the
// receiver directly to play the source's side and call the model to play the view's side.
class AuxSpectrumModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Percentages are formatted in the default locale, which one test switches to German.
        // Setting it here for each test keeps the results independent of the order they run in.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // The router's first source is selected as it registers.
        host_.router.RegisterSource(PrimarySourceName, &host_.primary);
        // Comes after the registration, so the model starts with a source already selected.
        model_.SetModuleController(&host_.moduleController);
    }

    // The receiver's demodulator, channel rate and edges, with the bandwidth they span.
    void Tune(::Demodulator demodulator, int32_t lower, int32_t upper, double rate = 48000) {
        // Writes to the receiver itself, not through the model, so the starting state is not
        // subject to the model's own checks and differences.
        auto& r = host_.primary;
        r.SetDemodulator(demodulator);
        r.SetDemodSampleRate(rate);
        r.SetSelectionFilterLower(lower);
        r.SetSelectionFilterUpper(upper);
        // Edges of -3000 and 3000 give 6000; -2700 and 0 give 2700.
        r.SetFilterBandwidth(static_cast<uint32_t>(std::abs(lower) + std::abs(upper)));
    }

    // The names the pane raised itself: the last ones of the spy's list.
    static std::vector<std::string> Last(const Announcements& spy, size_t count) {
        const auto& n = spy.names;
        // The count is capped at the list's length, so a short list gives a failed comparison
        // instead of an iterator before the beginning. With names A, B, C and a count of 2 the
        // result is B, C.
        return {n.end() - static_cast<std::ptrdiff_t>(std::min(count, n.size())), n.end()};
    }

    // A second receiver the router can switch to; it outlives the host, which unregisters it.
    controllers_test::StubRadioDeviceController secondary_{DeviceIdentifier::Secondary};
    Host host_;
    // Declared last and therefore destroyed first, while the host and its router still exist.
    AuxSpectrumViewModel model_;
};

// Uses no fixture, because the fixture would already provide a host and a selected source.
TEST(AuxSpectrumModelFresh, ShowsItsOwnStateAndTheRouterDefaultsWithoutASource) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    AuxSpectrumViewModel model;
    EXPECT_EQ(model.FftSizeIndex(), 6);
    // Ties the initial index to the size table: if either changes alone, this fails.
    EXPECT_EQ(model.AvailableFftSizes().at(6).toInt(), 65536);
    EXPECT_EQ(model.FftWindowIndex(), 0);
    EXPECT_EQ(model.AvailableFftWindows().at(0), "Sin3");
    EXPECT_EQ(model.FilterType(), 3);
    EXPECT_FALSE(model.AsymmetricFilterEnable());
    EXPECT_FALSE(model.AuxDisplayNotchEditEnable());
    EXPECT_EQ(model.SelectedNotch(), 0);
    EXPECT_TRUE(model.FillSpectrum());
    EXPECT_EQ(model.WaterfallPaletteKey(), "Radidavu");
    EXPECT_EQ(model.SpectrumGradientKey(), "Default");
    EXPECT_EQ(model.AuxDisplaySpectrumViewHeight(), 200.0);
    EXPECT_EQ(model.Demodulator(), 1);
    EXPECT_EQ(model.AuxDisplayZoomPercentage(), "0.0%");
    EXPECT_EQ(model.Name(), "AuxSpectrum");
    EXPECT_FALSE(model.Started());

    // Without a source the notch operations touch nothing, yet tell the view.
    Announcements spy(model);
    // Starts at a value other than 0, so the check below proves that the failed insert wrote to
    // it.
    int32_t id = 7;
    EXPECT_FALSE(model.InsertNotch(100, 100, id));
    EXPECT_EQ(id, 0);
    model.RemoveNotch(3);
    // One notice comes from the refused insert and one from the removal.
    EXPECT_EQ(spy.names, (std::vector<std::string>{"ActiveNotches", "ActiveNotches"}));
    // No palette tables without a host: the view keeps what it shows.
    EXPECT_EQ(model.GetWaterfallPalette("Radidavu"), nullptr);
}

// One row holds a starting passband, one drag and the state expected after it.
struct EdgeCase {
    const char* what;
    ::Demodulator demodulator;
    // The passband set up before the drag, in Hz from the tuned frequency.
    int32_t lower, upper;
    bool asymmetric;
    // Chooses which edge is dragged; the next field is the frequency it is dragged to.
    bool dragUpper;
    int64_t to;
    int64_t wantLower, wantUpper;
    uint32_t wantBandwidth;
    // The names the model must raise, in order. An empty list means that the drag must be ignored
    // without a single notice.
    std::vector<std::string> ownNames;
};

TEST_F(AuxSpectrumModelTest, FilterEdgeDragsFollowTheDemodulator) {
    using D = ::Demodulator;
    const std::vector<std::string> all{"SelectionFilterLower", "SelectionFilterUpper", "FilterBandwidth"};
    // The rows run at Tune's default rate of 48000, so the limit is 24000: a drag to -24000 is
    // taken and one to -24001 changes nothing. In the asymmetric row the lower edge moves to -5000
    // while the bandwidth stays 6000, because only that one edge is written. LSB and USB each have
    // one edge that ignores drags.
    const EdgeCase cases[] = {
        {"AM lower mirrors", D::AM, -3000, 3000, false, false, -4000, -4000, 4000, 8000, all},
        {"AM at half the rate", D::AM, -3000, 3000, false, false, -24000, -24000, 24000, 48000, all},
        {"AM past half the rate", D::AM, -3000, 3000, false, false, -24001, -3000, 3000, 6000, {}},
        {"AM upper mirrors", D::AM, -3000, 3000, false, true, 5000, -5000, 5000, 10000, all},
        {"asymmetric moves one edge",
         D::AM,
         -3000,
         3000,
         true,
         false,
         -5000,
         -5000,
         3000,
         6000,
         {"SelectionFilterLower"}},
        {"CW mirrors", D::CW, -400, 400, false, false, -600, -600, 600, 1200, all},
        {"LSB lower",
         D::LSB,
         -2700,
         0,
         false,
         false,
         -3000,
         -3000,
         0,
         3000,
         {"SelectionFilterLower", "FilterBandwidth"}},
        {"LSB upper does nothing", D::LSB, -2700, 0, false, true, 500, -2700, 0, 2700, {}},
        {"USB upper",
         D::USB,
         0,
         2700,
         false,
         true,
         3000,
         0,
         3000,
         3000,
         {"SelectionFilterUpper", "FilterBandwidth"}},
        {"USB lower does nothing", D::USB, 0, 2700, false, false, -500, 0, 2700, 2700, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one receiver, so each sets its full starting state and does not depend
        // on the case before it.
        Tune(c.demodulator, c.lower, c.upper);
        model_.SetAsymmetricFilterEnable(c.asymmetric);
        // Created after the set-up, so it records only what the drag causes.
        Announcements spy(model_);
        if (c.dragUpper) {
            model_.SelectionFilterUpperChanged(c.to);
        } else {
            model_.SelectionFilterLowerChanged(c.to);
        }
        EXPECT_EQ(model_.SelectionFilterLower(), c.wantLower);
        EXPECT_EQ(model_.SelectionFilterUpper(), c.wantUpper);
        EXPECT_EQ(model_.FilterBandwidth(), static_cast<int>(c.wantBandwidth));
        // Only the end of the list is compared, as the receiver's own notices may come before the
        // names the model raises.
        EXPECT_EQ(Last(spy, c.ownNames.size()), c.ownNames);
        // With no names expected the comparison above compares two empty lists and cannot fail, so
        // silence needs its own check.
        if (c.ownNames.empty()) {
            EXPECT_TRUE(spy.names.empty());
        }
    }
}

TEST_F(AuxSpectrumModelTest, ZoomIsAskedOfTheViewWithinItsStepsAndShownAsAShare) {
    QSignalSpy asked(&model_, &AuxSpectrumViewModel::OnZoomChanged);
    // Both limits are tried first, one through the method and one through the command; neither may
    // ask the view for a step.
    host_.primary.SetAuxDisplayViewZoom(15);
    model_.ZoomIn();
    host_.primary.SetAuxDisplayViewZoom(0);
    model_.ZoomOutCommand()->execute();
    EXPECT_EQ(asked.count(), 0);
    host_.primary.SetAuxDisplayViewZoom(3);
    model_.ZoomInCommand()->execute();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toInt(), 4);
    EXPECT_EQ(model_.AuxDisplayViewZoom(), 3) << "the view writes the step it applied";

    // The step the view applied comes back and is announced with its share.
    Announcements spy(model_);
    // The receiver is already at 3, so writing 3 again must stay silent.
    model_.SetAuxDisplayViewZoom(3);
    EXPECT_TRUE(spy.names.empty());
    model_.SetAuxDisplayViewZoom(8);
    EXPECT_EQ(host_.primary.AuxDisplayViewZoom(), 8u);
    EXPECT_EQ(Last(spy, 2), (std::vector<std::string>{"AuxDisplayViewZoom", "AuxDisplayZoomPercentage"}));

    // Step 1 of 15 is 6.67% and step 8 is 53.33%, each rounded to one decimal place.
    const std::pair<uint32_t, const char*> shares[] = {
        {0, "0.0%"}, {1, "6.7%"}, {8, "53.3%"}, {15, "100.0%"}};
    for (const auto& [step, text] : shares) {
        EXPECT_EQ(AuxSpectrumViewModel::ZoomPercentage(step), text) << step;
    }
    // German uses a decimal comma. The changed default is put right by the next SetUp.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(AuxSpectrumViewModel::ZoomPercentage(8), "53,3%");
}

TEST_F(AuxSpectrumModelTest, RateSizeAndWindowReachTheSourceOnlyWithinTheirTables) {
    auto& r = host_.primary;
    // A valid rate to begin with, so that a refused value cannot pass just by being equal to the
    // current one.
    r.SetAuxDisplayFftRate(20);
    for (const int refused : {0, 61, -1}) {
        // Cleared in each round, so an entry found afterwards can only come from the refused
        // write.
        r.setterCalls.clear();
        model_.SetAuxDisplayFftRate(refused);
        EXPECT_TRUE(r.setterCalls.empty()) << refused;
    }
    // Both ends of the range belong to it.
    for (const int taken : {1, 60}) {
        model_.SetAuxDisplayFftRate(taken);
        EXPECT_EQ(r.AuxDisplayFftRate(), static_cast<uint32_t>(taken));
    }

    // A size from the source shows as its position; one the table lacks as the first.
    r.SetAuxDisplayFftSize(8192);
    // The table begins 1024, 2048, 4096, 8192, which puts 8192 at position 3.
    EXPECT_EQ(model_.FftSizeIndex(), 3);
    r.SetAuxDisplayFftSize(3000);
    EXPECT_EQ(model_.FftSizeIndex(), 0);
    model_.SetFftSizeIndex(9);
    model_.SetFftSizeIndex(-1);
    // The source still holds 3000, a size no index can produce, so neither refused index wrote
    // anything.
    EXPECT_EQ(r.AuxDisplayFftSize(), 3000u);
    model_.SetFftSizeIndex(2);
    EXPECT_EQ(r.AuxDisplayFftSize(), 4096u);
    EXPECT_EQ(model_.FftSizeIndex(), 2);

    model_.SetFftWindowIndex(4);
    // Position 4 is the last window, so the 5 tried next is the first index past the table.
    EXPECT_EQ(r.AuxDisplayFftWindow(), ::FftWindowType::Blackman);
    model_.SetFftWindowIndex(5);
    EXPECT_EQ(model_.FftWindowIndex(), 4);
    r.SetAuxDisplayFftWindow(::FftWindowType::Nuttall);
    // The index follows a window chosen at the source, just as it does for sizes.
    EXPECT_EQ(model_.FftWindowIndex(), 2);
}

TEST_F(AuxSpectrumModelTest, ANarrowerChannelRemovesTheNotchesOutsideIt) {
    auto& r = host_.primary;
    // At 96000 half the rate is 48000, so the three offsets inserted below all fit at first.
    r.SetDemodSampleRate(96000);
    int32_t id = 0;
    ASSERT_TRUE(model_.InsertNotch(-24000, 100, id));
    const int32_t lowEdge = id;
    ASSERT_TRUE(model_.InsertNotch(24000, 100, id));
    const int32_t highEdge = id;
    // One Hz beyond the coming limit, so this notch alone has to go.
    ASSERT_TRUE(model_.InsertNotch(24001, 100, id));
    EXPECT_EQ(model_.SelectedNotch(), id);

    Announcements spy(model_);
    // Half the rate is now 24000. The notches exactly on the limit stay, which shows that the
    // limit itself still counts as inside.
    r.SetDemodSampleRate(48000);
    const auto notches = model_.ActiveNotches();
    EXPECT_EQ(notches.size(), 2u);
    EXPECT_TRUE(notches.count(static_cast<uint32_t>(lowEdge)));
    EXPECT_TRUE(notches.count(static_cast<uint32_t>(highEdge)));
    EXPECT_EQ(model_.SelectedNotch(), lowEdge) << "the selection moves to the first notch left";
    EXPECT_NE(std::find(spy.names.begin(), spy.names.end(), "SelectedNotch"), spy.names.end());

    // Removing the last one leaves no selection.
    model_.RemoveNotch(lowEdge);
    // Selects the remaining notch explicitly, so that the next removal takes away the selected
    // one.
    model_.SetSelectedNotch(highEdge);
    model_.RemoveNotch(highEdge);
    EXPECT_EQ(model_.SelectedNotch(), 0);
    EXPECT_TRUE(model_.ActiveNotches().empty());
}

TEST_F(AuxSpectrumModelTest, ASourceChangeRaisesExactlyTheNineNames) {
    host_.router.RegisterSource(SecondarySourceName, &secondary_);
    // Set before the switch and before the spy, so the new rate is seen only as part of the source
    // change.
    secondary_.SetDemodSampleRate(12000);
    Announcements spy(model_);
    host_.router.SelectSource(SecondarySourceName);
    // Compares the whole list, so an additional, missing or reordered name fails.
    EXPECT_EQ(spy.names,
              (std::vector<std::string>{"SourceDisplayName", "AuxDisplayPrefilterEnable",
                                        "SelectionFilterLower", "SelectionFilterUpper", "DemodSampleRate",
                                        "WaterfallPaletteKey", "ActiveNotches",
                                        "NarrowbandNoiseBlankerEnable", "NarrowbandNoiseBlankerThreshold"}));
    EXPECT_EQ(model_.SourceDisplayName(), SecondarySourceName);
    EXPECT_EQ(model_.DemodSampleRate(), 12000.0);
}

TEST_F(AuxSpectrumModelTest, PassThroughWritesReachTheSourceOnlyWhenTheyDiffer) {
    auto& r = host_.primary;
    r.SetAuxDisplayTopLevel(-30);
    // The line before is itself a recorded setter call and has to be forgotten first.
    r.setterCalls.clear();
    model_.SetAuxDisplayTopLevel(-30);
    EXPECT_TRUE(r.setterCalls.empty());
    Announcements spy(model_);
    model_.SetAuxDisplayTopLevel(-31);
    EXPECT_EQ(r.AuxDisplayTopLevel(), -31);
    // Exactly one name is expected; if the model announced the change as well, the list would hold
    // two.
    EXPECT_EQ(spy.names, (std::vector<std::string>{"AuxDisplayTopLevel"})) << "the source's own notice";
    model_.SetAuxDisplaySpectrumViewHeight(321.5);
    EXPECT_EQ(r.AuxDisplaySpectrumViewHeight(), 321.5);
    model_.SetAuxDisplayWidth(300.6);
    EXPECT_EQ(r.AuxDisplayWidth(), 300.6);
}

// The view leaves the row event as it goes while the engine's display thread hands rows over:
// once leaving has returned, no row reaches the handler, and a row reaches it as it came.
TEST_F(AuxSpectrumModelTest, RowsGoOnAsTheyCameAndNoneArrivesAfterTheHandlerLeft) {
    std::vector<uint8_t> row(4096);
    for (size_t i = 0; i < row.size(); ++i) {
        // The values wrap round at 256, so the row repeats the bytes 0 to 255 sixteen times.
        row[i] = static_cast<uint8_t>(i);
    }
    std::atomic<bool> stop{false};
    // Plays the engine's display thread and raises rows without a pause, so that leaving the event
    // nearly always meets a delivery under way.
    std::thread engine([&] {
        while (!stop) {
            host_.router.AuxSpectrumBinsReady(&host_.primary, row);
        }
    });
    // A plain int is enough: only the handler on the engine thread writes it, and it is read after
    // that thread has been joined.
    int late = 0;
    // The clash between leaving and delivering depends on timing, so it is tried many times.
    for (int round = 0; round < 200; ++round) {
        std::atomic<bool> left{false};
        std::atomic<int> received{0};
        std::atomic<bool> same{true};
        const auto token = model_.OnAuxFftAvailable().Subscribe([&](std::span<const uint8_t> bins) {
            late += left ? 1 : 0;
            // Comparing the address as well as the size proves that the handler sees the raiser's
            // own buffer.
            same = same && bins.data() == row.data() && bins.size() == row.size();
            ++received;
        });
        // Waits until rows are really flowing, so that Unsubscribe competes with live deliveries.
        while (received < 2) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(model_.OnAuxFftAvailable().Unsubscribe(token));
        // Set only once Unsubscribe has returned, so a handler call that sees it true came too
        // late. The handler refers to locals of this round, which also relies on no call coming
        // after that point.
        left = true;
        EXPECT_TRUE(same) << "the row was copied";
    }
    stop = true;
    // The thread uses the row and the flag by reference, so it has to end before they go out of
    // scope.
    engine.join();
    EXPECT_EQ(late, 0);
}

}  // namespace aux_spectrum_model_test
