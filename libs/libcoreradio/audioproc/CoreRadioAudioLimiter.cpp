#include "audioproc/CoreRadioAudioLimiter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kMaxEnvelope = 1.0e30;

// Whether a finite sample of the block has a magnitude above the ceiling. No early exit, so that
// the loop vectorises.
bool AnyPeakAbove(const float* x, uint32_t count, float ceiling) {
    constexpr float kLargest = std::numeric_limits<float>::max();
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        const float b = std::fabs(x[i]);
        any |= (b > ceiling) & (b <= kLargest);
    }
    return any;
}

}  // namespace

bool CoreRadioAudioLimiter::Configure(double sampleRate) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0) {
        return false;
    }
    sampleRate_ = sampleRate;
    setupNeeded_ = true;
    return true;
}

void CoreRadioAudioLimiter::Setup() {
    if (sampleRate_ <= 0.0) {
        decay_ = 1.0f;
        holdLength_ = 0;
    } else {
        decay_ = std::pow(0.5f, 1.0f / static_cast<float>(sampleRate_ * 0.01));
        const double hold = 0.00725 * sampleRate_ + 0.5;
        holdLength_ = hold < static_cast<double>(std::numeric_limits<int32_t>::max())
                          ? static_cast<int32_t>(hold)
                          : std::numeric_limits<int32_t>::max();
    }
    envelope_ = 1.0f;
    holdCounter_ = 0;
}

void CoreRadioAudioLimiter::Execute(CoreRadioBuffer<float>& buffer, uint32_t count) {
    if (setupNeeded_) {
        Setup();
        setupNeeded_ = false;
    }
    if (buffer.data == nullptr) {
        return;
    }
    if (count == 0 || count > buffer.length) {
        count =
            static_cast<uint32_t>(std::min<uint64_t>(buffer.length, std::numeric_limits<uint32_t>::max()));
    }
    if (count == 0) {
        return;
    }
    float* channels[1] = {buffer.data};
    Run(channels, 1, count);
    rightLineCurrent_ = false;
}

void CoreRadioAudioLimiter::Execute(CoreRadioBuffer<float>& left, CoreRadioBuffer<float>& right,
                                    uint32_t count) {
    if (setupNeeded_) {
        Setup();
        setupNeeded_ = false;
    }
    if (left.data == nullptr || right.data == nullptr) {
        return;
    }
    const uint64_t shorter = std::min<uint64_t>(left.length, right.length);
    if (count == 0 || count > shorter) {
        count = static_cast<uint32_t>(std::min<uint64_t>(shorter, std::numeric_limits<uint32_t>::max()));
    }
    if (count == 0) {
        return;
    }
    float* channels[2] = {left.data, right.data};
    Run(channels, 2, count);
    rightLineCurrent_ = true;
}

void CoreRadioAudioLimiter::Run(float* const* channels, size_t channelCount, uint32_t count) {
    // The first kLookAhead samples of the line are the end of the last block, still to be played:
    // a block of another length (the demodulators' counts vary by one, a writer's blocks by more)
    // keeps them instead of playing zeros in their place.
    const size_t lineLength = static_cast<size_t>(count) + kLookAhead;
    if (line_.size() != lineLength) {
        line_.resize(lineLength, 0.0f);
    }
    float* lines[2] = {line_.data(), nullptr};
    if (channelCount == 2) {
        if (rightLine_.size() != lineLength) {
            rightLine_.resize(lineLength, 0.0f);
        }
        if (!rightLineCurrent_) {
            // After mono blocks both channels played the left samples still pending in its line.
            std::copy(line_.begin(), line_.begin() + kLookAhead, rightLine_.begin());
        }
        lines[1] = rightLine_.data();
    }
    bool anyPeak = false;
    for (size_t c = 0; c < channelCount; ++c) {
        std::copy(channels[c], channels[c] + count, lines[c] + kLookAhead);
        anyPeak |= AnyPeakAbove(channels[c], count, ceiling_);
    }

    float a = envelope_;
    float e = divisor_;
    int32_t hold = holdCounter_;
    const float ceiling = ceiling_;
    if (a == 1.0f && e == 1.0f && !anyPeak) {
        // Nothing reaches the ceiling and the envelope rests at 1: every sample is divided by 1
        // and the hold only counts down, so the block is the line delayed.
        for (size_t c = 0; c < channelCount; ++c) {
            std::copy(lines[c], lines[c] + count, channels[c]);
        }
        hold = hold > static_cast<int32_t>(count) ? hold - static_cast<int32_t>(count) : 0;
    } else {
        const int32_t holdLength = holdLength_;
        const float decay = decay_;
        // Sample i is read before it is overwritten with the delayed sample the line holds for it.
        for (uint32_t i = 0; i < count; ++i) {
            float b = 0.0f;
            for (size_t c = 0; c < channelCount; ++c) {
                const float x = std::fabs(channels[c][i]);
                if (std::isfinite(x) && x > b) {
                    b = x;
                }
            }
            int32_t h;
            if (b > ceiling) {
                // Capped so that the envelope and the divisor stay finite even for absurd peaks.
                const double ratio =
                    std::min(static_cast<double>(b) / static_cast<double>(ceiling), kMaxEnvelope);
                // Only a peak that reaches the envelope holds it: audio that stays above the
                // ceiling but below an earlier, louder peak lets the envelope decay to its own level.
                if (ratio >= a) {
                    a = static_cast<float>(ratio);
                    hold = holdLength;
                    h = holdLength;
                } else {
                    h = hold;
                }
            } else {
                h = hold;
            }
            // A tenth by multiplication and one reciprocal for all channels: the recursion is
            // the loop's critical path, and a division in it would set the pace of every sample.
            e = (9.0f * e + a) * 0.1f;
            const float gain = 1.0f / e;
            for (size_t c = 0; c < channelCount; ++c) {
                channels[c][i] = lines[c][i] * gain;
            }
            if (h > 0) {
                hold = h - 1;
            } else {
                a = std::max(1.0f, a * decay);
            }
        }
    }
    envelope_ = a;
    divisor_ = e;
    holdCounter_ = hold;
    for (size_t c = 0; c < channelCount; ++c) {
        std::copy(lines[c] + count, lines[c] + count + kLookAhead, lines[c]);
    }
}
