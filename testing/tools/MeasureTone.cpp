// Measures a tone in a stretch of a WAV file (the first channel) and prints one JSON line:
// {"frequency":…, "tone_db":…, "noise_db":…, "snr_db":…, "seconds":…}. The noise is everything
// else between 100 Hz and 15 kHz except the tone's harmonics.
//
//     measure-tone IN.wav TONE_HZ FROM_SECONDS TO_SECONDS
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>

#include "testing/SignalMeasure.h"
#include "testing/WavFiles.h"

int main(int argc, char** argv) {
    using namespace veltrix::testing;
    if (argc != 5) {
        std::fprintf(stderr, "usage: measure-tone IN.wav TONE_HZ FROM_SECONDS TO_SECONDS\n");
        return 2;
    }
    try {
        const WavFile wav = ReadWav(argv[1]);
        const double tone = std::stod(argv[2]);
        const double from = std::stod(argv[3]);
        const double to = std::stod(argv[4]);
        if (wav.sampleRate == 0 || wav.channels == 0 || !(from >= 0) || !(to > from)) {
            throw std::invalid_argument("empty file or bad stretch");
        }
        const auto channel = wav.Channel(0);
        const auto first = std::min<size_t>(channel.size(), static_cast<size_t>(from * wav.sampleRate));
        const auto last = std::min<size_t>(channel.size(), static_cast<size_t>(to * wav.sampleRate));
        if (last - first < wav.sampleRate / 4) {
            throw std::invalid_argument("less than a quarter second of audio in the stretch");
        }
        ToneSnrOptions options;
        options.bandLowHz = 100.0;
        options.bandHighHz = 15000.0;
        options.toneHz = tone;
        const auto report =
            ToneSnr(std::span<const float>(channel).subspan(first, last - first), wav.sampleRate, options);
        std::printf(
            "{\"frequency\": %.3f, \"tone_db\": %.2f, \"noise_db\": %.2f, \"snr_db\": %.2f, \"seconds\": "
            "%.3f}\n",
            report.frequencyHz, report.toneDb, report.noiseDb, report.snrDb,
            static_cast<double>(last - first) / wav.sampleRate);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "measure-tone: %s\n", error.what());
        return 1;
    }
    return 0;
}
