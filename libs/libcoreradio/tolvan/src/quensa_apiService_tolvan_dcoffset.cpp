#include "tolvan/src/quensa_apiService_tolvan_dcoffset.h"

#include <cmath>
#include <cstdlib>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"

namespace {

// Failed capture checks of every tuner in the process, to throttle the statistics line.
std::atomic<int32_t> g_dcCaptureFailures{0};

// Updates the running mean with each sample before subtracting it. With an estimate of 0, a
// coefficient of 0.01 and a sample of 100, the estimate becomes 1 and the output 99. The
// subtraction is done in 32 bits because it can leave the 16-bit range.
void RemoveDc(int16_t* x, uint32_t n, double& estimate, double coeff) {
    double e = estimate;
    for (uint32_t k = 0; k < n; ++k) {
        e += (x[k] - e) * coeff;
        x[k] = tolvan_Sat16(static_cast<int32_t>(x[k]) - static_cast<int32_t>(std::trunc(e)));
    }
    estimate = e;
}

}  // namespace

uint32_t DCoffsetCorrection(tolvan_DspServiceT& service, quensa_api_TunerSelectT tuner, int16_t* i,
                            int16_t* q, uint32_t n, uint32_t reset) {
    tolvan_ChannelStateT& channel = service.channel(tuner);
    // A reset takes effect even if correction is disabled. It restarts the capture but keeps the
    // estimates already learned.
    if (reset != 0) {
        channel.dc.dcCoeff = service.dcCoeffInit;
        channel.dc.dcTracking = 0;
        channel.dc.dcCounter = 0;
    }
    if (channel.dc.DCenable == 0) {
        quensa_api_SetLastError(service.lastError, __FILE__, "DCoffsetCorrection", __LINE__,
                                "DCoffset not enabled");
        return quensa_api_NotEnabled;
    }
    if (n > 0 && i == nullptr) {
        return quensa_api_InvalidParam;
    }
    dcOffsetCorrection(service, tuner, channel, i, q, n);
    return quensa_api_Success;
}

void dcOffsetCorrection(tolvan_DspServiceT& service, quensa_api_TunerSelectT tuner,
                        tolvan_ChannelStateT& channel, int16_t* i, int16_t* q, uint32_t n) {
    tolvan_DcStateT& dc = channel.dc;
    RemoveDc(i, n, dc.iDCoffset, dc.dcCoeff);
    if (q != nullptr) {
        RemoveDc(q, n, dc.qDCoffset, dc.dcCoeff);
    }
    if (dc.dcTracking != 0) {
        return;
    }
    // The reference is taken at the start of a capture period. With a period of 8 and one active
    // packet, calls 1 to 8 count and call 9 compares.
    if (dc.dcCounter == 0) {
        dc.dcLast = dc.iDCoffset;
    }
    if (dc.dcCounter < service.dcCapturePeriod) {
        dc.dcCounter += service.numActivePackets;
        return;
    }
    dc.dcCounter = 0;
    const int32_t diff =
        std::abs(static_cast<int32_t>(static_cast<int16_t>(std::trunc(dc.iDCoffset - dc.dcLast))));
    if (diff < service.dcCaptureThreshold) {
        // The estimate has settled, so it now follows 20 times more slowly and disturbs the signal
        // less. Tracking lasts until a reset.
        dc.dcCoeff /= 20.0;
        dc.dcTracking = 1;
        g_dcCaptureFailures.store(0, std::memory_order_relaxed);
        if (service.log != nullptr) {
            service.log->log(
                1, "dcOffsetCorrection",
                "Tuner%d: dcOffsetCorrection: switched to tracking mode diff=%d curr=%.2f last=%.2f",
                static_cast<int>(tuner), diff, dc.iDCoffset, dc.dcLast);
        }
        return;
    }
    // The count is shared by all tuners, and the line is written on every 102nd failure in a row.
    if (g_dcCaptureFailures.load(std::memory_order_relaxed) > 100) {
        g_dcCaptureFailures.store(0, std::memory_order_relaxed);
        if (service.log != nullptr) {
            service.log->log(1, "dcOffsetCorrection",
                             "Tuner%d: dcOffsetCorrection: capture stats diff=%d curr=%.2f last=%.2f",
                             static_cast<int>(tuner), diff, dc.iDCoffset, dc.dcLast);
        }
    } else {
        g_dcCaptureFailures.fetch_add(1, std::memory_order_relaxed);
    }
}

void tolvan_ResetIqState(tolvan_IqStateT& iq) {
    iq.iqSel = {0, 0};
    iq.iqGain = {32767, 32767};
    iq.iqLevel = {32768, 32768};
    iq.iqSumA = {0.0f, 0.0f};
    iq.iqSumB = {0.0f, 0.0f};
}

uint32_t IQimbalanceCorrection(tolvan_ChannelStateT& channel, int16_t* i, int16_t* q, uint32_t n,
                               uint32_t reset) {
    if (reset != 0) {
        tolvan_ResetIqState(channel.iq);
    }
    if (channel.iq.IQenable == 0 || channel.downConvert.Lif != 0) {
        return quensa_api_NotEnabled;
    }
    if (n > 0 && (i == nullptr || q == nullptr)) {
        return quensa_api_InvalidParam;
    }
    // Each stage is corrected before it is measured, so the estimate sees only the remaining
    // error. The second stage needs the output of IQSumDiff.
    IQAmplitudeCorrection(channel, i, q, n, 0);
    IQAmplitudeEstimation(channel, 0);
    IQSumDiff(i, q, n);
    IQAmplitudeCorrection(channel, i, q, n, 1);
    IQAmplitudeEstimation(channel, 1);
    return quensa_api_Success;
}

namespace {

int32_t AbsSum(const int16_t* x, uint32_t n) {
    // At most 16,128 samples of at most 32768: the sum stays well inside 32 bits.
    int32_t sum = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const int32_t v = x[k];
        sum += v < 0 ? -v : v;
    }
    return sum;
}

}  // namespace

void IQAmplitudeCorrection(tolvan_ChannelStateT& channel, int16_t* a, int16_t* b, uint32_t n, int stage) {
    tolvan_IqStateT& iq = channel.iq;
    if (iq.iqSel[stage] == 1) {
        IQImbalanceCorrectionSum(channel, a, stage, n);
    } else if (iq.iqSel[stage] == 2) {
        IQImbalanceCorrectionSum(channel, b, stage, n);
    }
    if (n == 0) {
        return;
    }
    iq.iqSumA[stage] += static_cast<float>(AbsSum(a, n));
    iq.iqSumB[stage] += static_cast<float>(AbsSum(b, n));
}

void IQAmplitudeEstimation(tolvan_ChannelStateT& channel, int stage) {
    tolvan_IqStateT& iq = channel.iq;
    const int32_t d = static_cast<int32_t>(std::trunc(iq.iqSumA[stage] - iq.iqSumB[stage]));
    // Moves one fixed step per block towards balance. If a stays louder, the level rises: at
    // 33000, a is scaled by 65536 - 33000 = 32536, about 0.993. Within the dead band neither side
    // is scaled. Only the louder side is turned down, so the gain does not exceed 32768, which is
    // unity after the shift by 15.
    int32_t level = iq.iqLevel[stage] + (d >= 0 ? iq.iqLevelStep : -iq.iqLevelStep);
    level = std::clamp(level, 0, 65536);
    iq.iqLevel[stage] = level;
    if (std::abs(level - 32768) < iq.iqDeadBand) {
        iq.iqSel[stage] = 0;
    } else if (level >= 32768) {
        iq.iqSel[stage] = 1;
        iq.iqGain[stage] = 65536 - level;
    } else {
        iq.iqSel[stage] = 2;
        iq.iqGain[stage] = level;
    }
    iq.iqSumA[stage] = 0.0f;
    iq.iqSumB[stage] = 0.0f;
}

void IQImbalanceCorrectionSum(tolvan_ChannelStateT& channel, int16_t* buffer, int stage, uint32_t n) {
    const int32_t gain = channel.iq.iqGain[stage];
    for (uint32_t k = 0; k < n; ++k) {
        buffer[k] = static_cast<int16_t>((static_cast<int32_t>(buffer[k]) * gain) >> 15);
    }
}

void IQSumDiff(int16_t* a, int16_t* b, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
        const int32_t x = a[k];
        const int32_t y = b[k];
        // 23170 / 32768 is about 0.7071, which keeps the power unchanged. For a = 1000 and b = 200
        // the results are 565 and 848. The largest product still fits in 32 bits.
        a[k] = tolvan_Sat16(((x - y) * 23170) >> 15);
        b[k] = tolvan_Sat16(((x + y) * 23170) >> 15);
    }
}
