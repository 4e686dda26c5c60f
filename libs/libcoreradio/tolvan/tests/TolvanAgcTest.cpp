// The service AGC loops against a plant: the measured power is the input level less the gain
// reduction in force, a gain change is confirmed a few blocks after setGr, and setGr refuses
// while an earlier change is unconfirmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TolvanDspFixture.h"
#include "tolvan/src/quensa_apiService_tolvan_agc.h"

namespace {

using namespace tolvan_test;

class Plant : public tolvan_GainProgrammer {
public:
    explicit Plant(int mode, int32_t minGr = 0) : _mode(mode) {
        rig.service.gainProgrammer = this;
        rig.gainA.minGr = static_cast<uint32_t>(minGr);
        rig.gainA.gRdB = 20;
        applied = 20;
        tolvan_AgcStateT& agc = rig.a->agc;
        agc.mode = mode;
        agc.SetPoint_dBfs = -30;
        agc.AGCcoeff = mode == 1 ? 0.29 : mode == 2 ? 0.145 : 0.0145;
        agc.agcLoopCoeff = agc.AGCcoeff;  // 2 MS/s, 252 samples per packet
        if (mode == 4) {
            tolvan_SetAgcParams(agc, 1.0, 5, 50, 5, 3);
        }
    }

    uint32_t setGr(quensa_api_TunerSelectT, int32_t fromAgc, int32_t) override {
        EXPECT_EQ(fromAgc, 1);
        ++calls;
        if (refuse > 0) {
            --refuse;
            return quensa_api_GainUpdateError;
        }
        if (_left > 0) {
            return quensa_api_GainUpdateError;
        }
        rig.gainA.gRdB = std::clamp<int32_t>(rig.gainA.gRdB, int32_t(rig.gainA.minGr), tolvan_MaxGr);
        _requested = rig.gainA.gRdB;
        _left = confirmAfter;
        return quensa_api_Success;
    }

    // One block at input level inputDb; returns whether the loop ran.
    bool Block(double inputDb) {
        if (_left > 0 && --_left == 0) {
            applied = _requested;
            rig.a->agc.agcPending = 0;
        }
        power = inputDb - applied;
        if (rig.a->agc.agcPending != 0) {
            return false;
        }
        if (_mode == 4) {
            AgcWithParams(rig.service, quensa_api_Tuner_First, *rig.a, power);
        } else {
            Agc(rig.service, quensa_api_Tuner_First, *rig.a, power);
        }
        return true;
    }

    // Runs blocks at one level; every gain reduction seen stays within the limits.
    void Run(double inputDb, int blocks) {
        for (int b = 0; b < blocks; ++b) {
            Block(inputDb);
            EXPECT_GE(rig.gainA.gRdB, int32_t(rig.gainA.minGr));
            EXPECT_LE(rig.gainA.gRdB, tolvan_MaxGr);
        }
    }

    DspRig rig;
    int32_t applied = 0;
    double power = 0.0;
    int calls = 0;
    int refuse = 0;
    int confirmAfter = 4;

private:
    int _mode;
    int _left = 0;
    int32_t _requested = 0;
};

class AgcLoop : public ::testing::TestWithParam<int> {};

TEST_P(AgcLoop, SettlesAtTheSetPointAfterStepsOfTwentyDb) {
    Plant plant(GetParam());
    plant.rig.a->agc.agcForce = 1;
    // The smoothing loops apply only steps of 2 dB or more, and their smoothed half error only
    // approaches 2 for an error of 4 dB, so up to 4 dB can remain; the parameterised loop's dead
    // band is 1 dB.
    const double tolerance = GetParam() == 4 ? 2.0 : 4.0;
    for (double input : {-10.0, 10.0, -10.0, -30.0}) {
        plant.Run(input, 4000);
        EXPECT_NEAR(plant.power, -30.0, tolerance) << "input " << input;
    }
}

TEST_P(AgcLoop, KeepsTheGainReductionWithinItsLimits) {
    Plant plant(GetParam(), 20);
    plant.Run(60.0, 4000);
    EXPECT_EQ(plant.applied, tolvan_MaxGr);
    // Silence reads -200 dB: down to the smallest reduction, and then no further requests.
    plant.Run(-200.0, 4000);
    EXPECT_EQ(plant.applied, 20);
    const int calls = plant.calls;
    plant.Run(-200.0, 200);
    EXPECT_EQ(plant.calls, calls);
}

TEST_P(AgcLoop, AfterARefusalNineteenRunsApplyNothing) {
    Plant plant(GetParam());
    plant.refuse = 1;
    int runs = 0;
    std::vector<int> callRuns;
    for (int b = 0; b < 60 && callRuns.size() < 2; ++b) {
        const int before = plant.calls;
        if (plant.Block(30.0)) {
            ++runs;
        }
        if (plant.calls != before) {
            callRuns.push_back(runs);
        }
    }
    ASSERT_EQ(callRuns.size(), 2u);
    EXPECT_EQ(callRuns[1] - callRuns[0], 20);
}

INSTANTIATE_TEST_SUITE_P(Modes, AgcLoop, ::testing::Values(1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& testInfo) {
                             return "Mode" + std::to_string(testInfo.param);
                         });

TEST(AgcWithParams, WaitsOutTheDecayDelayBeforeRaisingTheGain) {
    Plant plant(4);
    // A decay time of 0 decays the whole error at once.
    tolvan_SetAgcParams(plant.rig.a->agc, 1.0, 5, 0, 5, 3);
    // The first run programs once, as the LNA state has never been applied.
    plant.Block(-10.0);
    ASSERT_EQ(plant.calls, 1);
    while (!plant.Block(-10.0)) {
    }
    // 10 dB too weak: five blocks in the delay state, then decay.
    std::vector<int32_t> states;
    while (plant.calls == 1 && states.size() < 20) {
        if (plant.Block(-20.0)) {
            states.push_back(plant.rig.a->agc.agcState);
        }
    }
    EXPECT_EQ(states, (std::vector<int32_t>{3, 3, 3, 3, 3, 2}));
    EXPECT_EQ(plant.rig.gainA.gRdB, 10);
}

TEST(AgcWithParams, InsideTheDeadBandNothingChanges) {
    Plant plant(4);
    plant.Block(-10.0);
    while (!plant.Block(-10.0)) {
    }
    const int calls = plant.calls;
    plant.Run(-9.5, 50);
    EXPECT_EQ(plant.calls, calls);
    EXPECT_EQ(plant.rig.a->agc.agcState, 0);
}

TEST(Agc, ASmallStepIsNotAppliedUnlessForced) {
    Plant plant(1);
    plant.Block(-10.0);
    while (!plant.Block(-10.0)) {
    }
    const int calls = plant.calls;
    // 10 dB too strong: the first step is trunc(0.5 x 10 x 0.29) = 1, not applied.
    plant.Block(0.0);
    EXPECT_EQ(plant.calls, calls);
    // Back at the set point the smoothed error still gives a step of 1, applied when forced.
    plant.rig.a->agc.agcForce = 1;
    plant.Block(-10.0);
    EXPECT_EQ(plant.calls, calls + 1);
    EXPECT_EQ(plant.rig.a->agc.agcForce.load(), 0);
}

}  // namespace
