// The "MPX SP" pane: its axis and availability read through the router, what it announces and
// when, its view's darkening and message, and the width a real device path hands to the engine.
#include <gtest/gtest.h>
#include <QtQuick/QQuickItem>

#include <memory>
#include <string>
#include <vector>

#include "Spectrum.h"
#include "Veltrix.AudioSpectrum/tests/SpectrumPaneTestSupport.h"
#include "Veltrix.MpxSpectrum/ViewModels/MpxSpectrumViewModel.h"

void qml_register_types_Veltrix_MpxSpectrum();
void qml_register_types_Veltrix_AudioSpectrum();
void qml_register_types_Veltrix_Themes();
void qml_register_types_Veltrix_Shared_Controls();

namespace mpx_spectrum_test {

using namespace spectrum_pane_test;
using module_pane_host::Announcements;

const QString kView = QStringLiteral("qrc:/qt/qml/Veltrix/MpxSpectrum/Views/MpxSpectrumView.qml");

// Storing the addresses in a volatile array keeps the compiler from dropping the references, so
// the linker takes in the registrations. The tests that open a view call this before they build
// the window, since the QML needs these types.
void KeepTypes() {
    using Registration = void (*)();
    static volatile Registration keep[] = {
        &qml_register_types_Veltrix_MpxSpectrum, &qml_register_types_Veltrix_AudioSpectrum,
        &qml_register_types_Veltrix_Themes, &qml_register_types_Veltrix_Shared_Controls};
    (void)keep;
}

TEST(MpxSpectrumViewModel, TheAxisSpansHalfTheDemodulatorRateCentredOnAWholeQuarter) {
    // The span keeps the fraction and the centre loses it: 250001 gives 125000.5 and, from
    // 62500.25, 62500. At 250003.9 the rate is cut to 250003 first, then 62500.75 to 62500.
    const struct {
        double rate;
        double span;
        qint64 centre;
    } cases[] = {{250000, 125000, 62500}, {250001, 125000.5, 62500}, {250003.9, 125001.95, 62500}, {0, 0, 0}};
    Sources sources;
    MpxSpectrumViewModel model;
    model.SetModuleController(&sources.host.moduleController);
    for (const auto& c : cases) {
        sources.host.primary.SetDemodSampleRate(c.rate);
        EXPECT_DOUBLE_EQ(model.MpxSampleRate(), c.span) << c.rate;
        EXPECT_EQ(model.DisplayCenterFrequency(), c.centre) << c.rate;
    }
    sources.host.router.UnregisterSource(sources.vrx.DisplayName());
    sources.host.router.UnregisterSource(PrimarySourceName);
    EXPECT_EQ(model.MpxSampleRate(), 0.0) << "no source";
    EXPECT_EQ(model.DisplayCenterFrequency(), 0);
    EXPECT_FALSE(model.MpxViewAvailable());
    EXPECT_EQ(model.SourceDisplayName(), "");
}

TEST(MpxSpectrumViewModel, AvailableOnlyForWideFmOnADeviceWithTheMultiplexSpectrum) {
    // The first row alone meets both conditions; the others break exactly one each, so a failing
    // row points to the condition behind it.
    const struct {
        ::Demodulator demodulator;
        bool supports;
        bool available;
    } cases[] = {{::Demodulator::WFM, true, true},
                 {::Demodulator::WFM, false, false},
                 {::Demodulator::NFM, true, false},
                 {::Demodulator::AM, true, false}};
    Sources sources;
    MpxSpectrumViewModel model;
    model.SetModuleController(&sources.host.moduleController);
    // Both inputs are set in each round, so no row leans on the one before. The device is not
    // started here, as the availability does not read that state.
    for (const auto& c : cases) {
        sources.host.primary.SetDemodulator(c.demodulator);
        sources.host.primary.SetSupportsMpxFft(c.supports);
        EXPECT_EQ(model.MpxViewAvailable(), c.available)
            << static_cast<int>(c.demodulator) << " " << c.supports;
    }
}

// Each change re-reads the availability: also a change of the device's multiplex support, the
// start of the device, and a change of the selection (a virtual receiver announces neither
// "Started" nor its demodulator when it becomes the selected source).
TEST(MpxSpectrumViewModel, AnnouncesTheAxisAndAvailabilityWheneverTheyCanHaveChanged) {
    Sources sources;
    MpxSpectrumViewModel model;
    model.SetModuleController(&sources.host.moduleController);
    Announcements announced(model);
    // Names stand in the order they are raised: first the router's name, passed on by the base
    // class, then the ones this model adds. FrequencyTicks is a change that leaves the axis alone,
    // and the empty list belongs to a receiver that is not selected.
    const struct {
        std::function<void()> change;
        std::vector<std::string> names;
    } cases[] = {
        {[&] { sources.host.primary.SetDemodSampleRate(250000); },
         {"DemodSampleRate", "DisplayCenterFrequency", "MpxSampleRate", "MpxViewAvailable"}},
        {[&] { sources.host.primary.SetDemodulator(::Demodulator::WFM); },
         {"Demodulator", "DisplayCenterFrequency", "MpxSampleRate", "MpxViewAvailable"}},
        {[&] { sources.host.primary.SetSupportsMpxFft(true); }, {"SupportsMpxFft", "MpxViewAvailable"}},
        {[&] { sources.host.primary.SetStarted(true); }, {"Started", "MpxViewAvailable"}},
        {[&] { sources.host.primary.SetFrequencyTicks(true); }, {"FrequencyTicks"}},
        {[&] { sources.vrx.SetDemodulator(::Demodulator::WFM); }, {}},
        {[&] { sources.host.router.SelectSource(sources.vrx.DisplayName()); },
         {"SourceDisplayName", "Started", "DisplayCenterFrequency", "MpxSampleRate", "MpxViewAvailable"}},
    };
    // The rows run as one sequence on the same objects. The virtual receiver is already on WFM
    // when the last row selects it, so that row's names come from the selection alone.
    for (size_t i = 0; i < std::size(cases); ++i) {
        announced.names.clear();
        cases[i].change();
        EXPECT_EQ(announced.names, cases[i].names) << "case " << i;
    }
}

TEST(MpxSpectrumView, DarkeningAndMessageFollowStartedAndTheAvailability) {
    KeepTypes();
    Sources sources;
    MpxSpectrumViewModel model;
    model.SetModuleController(&sources.host.moduleController);
    pane_view_window::PaneViewWindow w(kView, &model, QSize(400, 200));
    auto& primary = sources.host.primary;
    // The rate changes with the view already open, so the plot has to follow the announcement:
    // 250000 gives a span of 125000 around 62500.
    primary.SetDemodSampleRate(250000);
    auto* spectrum = qobject_cast<Spectrum*>(&w.Required("Spectrum"));
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(spectrum->plotSpan(), 125000.0);
    EXPECT_EQ(spectrum->plotCenterFrequency(), 62500);
    EXPECT_EQ(spectrum->plotBottomLevel(), -70);
    // A stopped device darkens the plot without a message, whatever the demodulator. Once started,
    // the message joins the darkening when the demodulator is not WFM or the multiplex is not
    // supported; only the last row clears both.
    const struct {
        bool started;
        ::Demodulator demodulator;
        bool supports;
        bool darkened;
        bool message;
    } cases[] = {
        {false, ::Demodulator::WFM, true, true, false}, {false, ::Demodulator::NFM, true, true, false},
        {true, ::Demodulator::NFM, true, true, true},   {true, ::Demodulator::WFM, false, true, true},
        {true, ::Demodulator::WFM, true, false, false},
    };
    for (const auto& c : cases) {
        primary.SetStarted(c.started);
        primary.SetDemodulator(c.demodulator);
        primary.SetSupportsMpxFft(c.supports);
        const auto trace = ::testing::Message()
                           << c.started << " " << static_cast<int>(c.demodulator) << " " << c.supports;
        EXPECT_EQ(w.Required("MpxSpectrumDarkening").isVisible(), c.darkened) << trace;
        EXPECT_EQ(w.Required("MpxSpectrumMessage").isVisible(), c.message) << trace;
        EXPECT_EQ(w.Text("MpxSpectrumMessage"), c.message ? "MPX view is unavailable" : "") << trace;
    }
}

// A fractional width must not lose bins: 802 fits 400.5 pixels counted as 401 with two bins for
// each. At 400.1 the result stays the same, so the engine gets no second call.
TEST(MpxSpectrumWidth, AControlOf400Point5PixelsAsksFor802Bins) {
    KeepTypes();
    RealPath path;
    MpxSpectrumViewModel model;
    model.SetModuleController(&path.host.moduleController);
    pane_view_window::PaneViewWindow window(kView, &model, QSize(500, 200));
    // Opening the window at 500 pixels can already send widths; clearing leaves just the calls
    // caused by the resizing below.
    path.backend.ClearCalls();
    SetControlWidth(window, 400.5);
    EXPECT_EQ(path.backend.CallsTo("SetReceiverMpxFftOutputWidth"),
              (std::vector<std::string>{"SetReceiverMpxFftOutputWidth(1, 7, 802)"}));
    SetControlWidth(window, 400.1);
    EXPECT_EQ(path.backend.CallsTo("SetReceiverMpxFftOutputWidth").size(), 1u);
    // The layout is shared with the audio pane, so the width must reach the multiplex setter and
    // leave the audio one alone.
    EXPECT_TRUE(path.backend.CallsTo("SetReceiverAudioFftOutputWidth").empty());
}

}  // namespace mpx_spectrum_test
