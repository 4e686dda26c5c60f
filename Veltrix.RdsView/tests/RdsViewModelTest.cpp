// The RDS pane's model: the PI format, the updates and the names they raise, and the flags read
// through the router.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Veltrix.AudioSpectrum/tests/SpectrumPaneTestSupport.h"
#include "Veltrix.RdsView/ViewModels/RdsViewModel.h"

namespace rds_view_model_test {

using module_pane_host::Announcements;
using spectrum_pane_test::Sources;
using veltrix::RdsUpdateType;

TEST(RdsViewModel, PiCodeShowsDecimalAndUpperCaseHexadecimalAndNothingForZero) {
    const struct {
        uint16_t code;
        const char* text;
    } cases[] = {
        {0, ""}, {2578, "2578 (A12)"}, {65535, "65535 (FFFF)"}, {0xD3C2, "54210 (D3C2)"}, {1, "1 (1)"}};
    for (const auto& c : cases) {
        EXPECT_EQ(RdsViewModel::FormatPiCode(c.code), c.text) << c.code;
    }
}

TEST(RdsViewModel, EachUpdateTypeChangesItsTextAndRaisesItsNames) {
    Sources sources;
    RdsViewModel model;
    model.SetModuleController(&sources.host.moduleController);
    Announcements announced(model);
    const auto send = [&](int type, uint16_t pi, const char* ps, const char* rt, const char* pty, bool a) {
        sources.host.router.RdsUpdateReady(&sources.host.primary, static_cast<RdsUpdateType>(type), pi, ps,
                                           rt, pty, a);
    };
    // The flag is the A/B bit as the station sent it: 0 for text A, 1 for text B.
    const struct {
        int type;
        bool abFlag;
        std::vector<std::string> names;
    } cases[] = {
        {1, false, {"PiCode"}},
        {2, false, {"PsText"}},
        {3, false, {"RadioTextA"}},
        {3, true, {"RadioTextB"}},
        {4, false, {"ProgramTypeText"}},
        {5, false, {}},
        {-1, false, {}},
        {0, false, {"PiCode", "PsText", "RadioTextA", "RadioTextB", "ProgramTypeText"}},
        // A reset raises all five also when everything is empty already.
        {0, false, {"PiCode", "PsText", "RadioTextA", "RadioTextB", "ProgramTypeText"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        announced.names.clear();
        send(cases[i].type, 0xD3C2, "VELTRIX ", "Text", "Pop Music", cases[i].abFlag);
        EXPECT_EQ(announced.names, cases[i].names) << "case " << i;
        if (i == 4) {
            // Only the argument of its own type is read.
            EXPECT_EQ(model.PiCode(), "54210 (D3C2)");
            EXPECT_EQ(model.PsText(), "VELTRIX ");
            EXPECT_EQ(model.RadioTextA(), "Text");
            EXPECT_EQ(model.RadioTextB(), "Text");
            EXPECT_EQ(model.ProgramTypeText(), "Pop Music");
        }
    }
    EXPECT_EQ(model.PiCode(), "");
    EXPECT_EQ(model.PsText(), "");
    EXPECT_EQ(model.RadioTextA(), "");
    EXPECT_EQ(model.ProgramTypeText(), "");
    // Another source's updates do not pass the router.
    sources.host.router.RdsUpdateReady(&sources.vrx, RdsUpdateType::Ps, 0, "OTHER", "", "", true);
    EXPECT_EQ(model.PsText(), "");
}

TEST(RdsViewModel, FlagsReadTheSelectedSourceAndFollowItsChanges) {
    Sources sources;
    RdsViewModel model;
    EXPECT_FALSE(model.Started()) << "no host";
    model.SetModuleController(&sources.host.moduleController);
    Announcements announced(model);
    auto& primary = sources.host.primary;
    primary.SetStarted(true);
    primary.SetRdsDecoderEnable(true);
    primary.SetDemodulator(::Demodulator::WFM);
    EXPECT_TRUE(model.Started());
    EXPECT_TRUE(model.RdsDecoderEnable());
    EXPECT_TRUE(model.RdsAvailable());
    EXPECT_EQ(announced.names,
              (std::vector<std::string>{"Started", "RdsDecoderEnable", "Demodulator", "RdsAvailable"}));

    // The virtual receiver runs on the same device but demodulates NFM with its decoder on; it
    // announces nothing when selected, yet the flags are re-read at once.
    sources.vrx.SetStarted(true);
    sources.vrx.SetRdsDecoderEnable(true);
    sources.vrx.SetDemodulator(::Demodulator::NFM);
    announced.names.clear();
    sources.host.router.SelectSource(sources.vrx.DisplayName());
    EXPECT_EQ(announced.names, (std::vector<std::string>{"Started", "RdsDecoderEnable", "RdsAvailable"}));
    EXPECT_FALSE(model.RdsAvailable());
}

}  // namespace rds_view_model_test
