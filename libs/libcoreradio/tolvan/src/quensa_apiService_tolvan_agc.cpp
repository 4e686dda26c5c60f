/*
 * Turns the measured power of a block into a change of IF gain reduction. Agc smooths half the
 * error, while AgcWithParams accumulates it at separate attack and decay rates. Both cut the
 * result to a whole-dB step and hand it to Decide, which waits out a hold, drops steps too small
 * to matter and passes the rest to the gain programmer. Power above the set point gives a positive
 * step, meaning more gain reduction.
 */
#include "tolvan/src/quensa_apiService_tolvan_agc.h"

#include <cmath>
#include <cstdlib>

#include "tolvan/src/quensa_apiService_tolvan_log.h"

namespace {

// The decision both loops share. accBefore: AgcWithParams's accumulator for its log line, or
// null for Agc.
void Decide(tolvan_DspServiceT& service, quensa_api_TunerSelectT tuner, tolvan_ChannelStateT& channel,
            int32_t step, bool large, const double* accBefore, double pow_dB, double err, int32_t minStep) {
    tolvan_AgcStateT& agc = channel.agc;
    quensa_api_GainT& gain = *channel.gain;
    // After a gain update error sets the hold to 20, the next 19 calls return here and the
    // twentieth goes on.
    if (agc.agcHold > 0) {
        agc.agcHold -= 1;
        if (agc.agcHold != 0) {
            return;
        }
    }
    const bool forced = agc.agcForce.load(std::memory_order_acquire) != 0;
    const bool lnaChanged = static_cast<int32_t>(gain.LNAstate) != agc.agcLastLna;
    if (!large && !forced && !lnaChanged) {
        return;
    }
    if (accBefore != nullptr) {
        // Takes the whole dB out and keeps the fraction: an accumulator of -3.4 gives step 3 and
        // is left at -0.4. This precedes the limit test, so the accumulator is drained even while
        // the gain sits at a limit.
        agc.agcAcc += step;
    }
    const bool atMin = agc.agcLastGr == static_cast<int32_t>(gain.minGr) && step <= 0;
    const bool atMax = agc.agcLastGr == tolvan_MaxGr && step >= 0;
    if (!forced && !lnaChanged && (atMin || atMax)) {
        agc.agcForce.store(0, std::memory_order_release);
        agc.agcUserGr.store(0, std::memory_order_release);
        return;
    }
    if (accBefore != nullptr && service.log != nullptr) {
        service.log->log(
            1, "AgcWithParams",
            "Tuner%d: agcState = %d GainStep = %.2f SetPoint_dBfs = %.1f (pow_dB=%.1f pow_det=%.1f "
            "minStep = %d) ",
            static_cast<int>(tuner), agc.agcState, *accBefore, double(agc.SetPoint_dBfs), pow_dB, err,
            minStep);
    }
    gain.gRdB += step;
    service.agcChange.store(1, std::memory_order_release);
    const uint32_t result =
        service.gainProgrammer != nullptr
            ? service.gainProgrammer->setGr(tuner, 1, agc.agcUserGr.load(std::memory_order_acquire))
            : static_cast<uint32_t>(quensa_api_Fail);
    if (result == quensa_api_Success) {
        agc.agcPending = 1;
        agc.agcLastGr = gain.gRdB;
        agc.agcLastLna = gain.LNAstate;
    } else if (result == quensa_api_GainUpdateError) {
        service.agcChange.store(0, std::memory_order_release);
        agc.agcHold = 20;
    }
    agc.agcForce.store(0, std::memory_order_release);
    agc.agcUserGr.store(0, std::memory_order_release);
}

}  // namespace

void Agc(tolvan_DspServiceT& service, quensa_api_TunerSelectT tuner, tolvan_ChannelStateT& channel,
         double pow_dB) {
    // Exactly 0.0 is what the power estimate gives before it has measured anything.
    if (pow_dB == 0.0 || channel.gain == nullptr) {
        return;
    }
    tolvan_AgcStateT& agc = channel.agc;
    // With a set point of -30 and a power of -20 the filter heads for -5; once it reaches -2 the
    // step is large enough to send.
    agc.agcFilt += (0.5 * (agc.SetPoint_dBfs - pow_dB) - agc.agcFilt) * agc.agcLoopCoeff;
    const auto step = static_cast<int32_t>(std::trunc(-agc.agcFilt));
    Decide(service, tuner, channel, step, std::abs(step) >= 2, nullptr, pow_dB, 0.0, 2);
}

void AgcWithParams(tolvan_DspServiceT& service, quensa_api_TunerSelectT tuner, tolvan_ChannelStateT& channel,
                   double pow_dB) {
    if (pow_dB == 0.0 || channel.gain == nullptr) {
        return;
    }
    tolvan_AgcStateT& agc = channel.agc;
    double err = agc.SetPoint_dBfs - pow_dB;
    int32_t minStep = 1;
    bool moved = false;
    if (err > -1.0 && err < 1.0) {
        agc.agcState = 0;
        err = 0.0;
    } else {
        // The least step worth sending grows with the error, so a big error is not chased in many
        // tiny changes: -10 gives 4 and 10 gives 5.
        minStep = std::max(1, std::abs(static_cast<int32_t>(std::trunc(0.5 * err + 0.5))));
        const auto decay = [&] {
            agc.agcAcc += agc.decayCoeff * err;
            moved = true;
        };
        if (err < 0.0) {
            agc.agcAcc += agc.attackCoeff * err;
            agc.agcState = 1;
            // Each block that is too strong restarts the wait. With decayPktCnt at 3, three blocks
            // beyond the threshold pass in state 3 and the fourth starts the decay.
            agc.decayDelayLeft = agc.decayPktCnt;
            moved = true;
        } else if (err > agc.decayThresh) {
            if (agc.agcState == 2) {
                decay();
            } else if (agc.decayDelayLeft > 0) {
                agc.agcState = 3;
                agc.decayDelayLeft -= 1;
            } else {
                agc.agcState = 2;
                decay();
            }
        } else if (agc.agcState == 2) {
            // A decay that has begun carries on below the threshold until the error is within 1
            // dB.
            decay();
        }
    }
    const int32_t step = moved ? static_cast<int32_t>(std::trunc(-agc.agcAcc)) : 0;
    const double accBefore = agc.agcAcc;
    Decide(service, tuner, channel, step, std::abs(step) >= minStep, &accBefore, pow_dB, err, minStep);
}

void tolvan_SetAgcParams(tolvan_AgcStateT& agc, double blockMs, uint16_t attackMs, uint16_t decayMs,
                         uint16_t decayDelayMs, uint16_t decayThresholdDb) {
    // A block as long as the attack time gives 0.9, a far longer attack time gives nearly 0, and
    // zero applies the whole error at once.
    agc.attackCoeff = attackMs == 0 ? 1.0 : 1.0 - std::pow(10.0, -blockMs / attackMs);
    agc.decayCoeff = decayMs == 0 ? 1.0 : 1.0 - std::pow(10.0, -blockMs / decayMs);
    // Rounds to whole blocks, so 25 ms with 10 ms blocks gives 3. blockMs must be above zero.
    agc.decayPktCnt = static_cast<int32_t>(std::trunc(decayDelayMs / blockMs + 0.5));
    agc.decayThresh = decayThresholdDb;
    agc.decayDelayLeft = agc.decayPktCnt;
    agc.agcState = 0;
}
