// Writes an IQ recording (16-bit WAV with an "auxi" chunk naming the centre frequency) of broadcast
// FM stations, each carrying one tone in both channels, for tests that play a file as a user would.
//
//     make-iq-recording OUT.wav CENTRE_HZ SAMPLE_RATE SECONDS OFFSET_HZ:TONE_HZ:LEVEL_DB ...
//
// For example a recording centred on 100 MHz with a station at +400 kHz (1 kHz tone) and a
// 20 dB weaker one at -300 kHz (3 kHz tone):
//
//     make-iq-recording fm.wav 100000000 1000000 20 400000:1000:0 -300000:3000:-20
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "testing/SignalGenerator.h"
#include "testing/WavFiles.h"
#include "testing/WfmStereoGenerator.h"

namespace {

double Number(const std::string& text, const char* what) {
    size_t used = 0;
    const double value = std::stod(text, &used);
    if (used != text.size()) {
        throw std::invalid_argument(std::string("bad ") + what + ": " + text);
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace veltrix::testing;
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: make-iq-recording OUT.wav CENTRE_HZ SAMPLE_RATE SECONDS "
                     "OFFSET_HZ:TONE_HZ:LEVEL_DB ...\n");
        return 2;
    }
    try {
        const double centre = Number(argv[2], "centre frequency");
        const double rate = Number(argv[3], "sample rate");
        const double seconds = Number(argv[4], "length");
        if (centre < 0 || centre > 4.0e9 || rate < 1000 || rate > 20.0e6 || seconds <= 0 || seconds > 600) {
            throw std::invalid_argument("centre, rate or length out of range");
        }
        SignalGenerator generator(rate);
        const int stations = argc - 5;
        for (int i = 5; i < argc; ++i) {
            const std::string station = argv[i];
            const auto a = station.find(':');
            const auto b = station.find(':', a == std::string::npos ? a : a + 1);
            if (a == std::string::npos || b == std::string::npos) {
                throw std::invalid_argument("a station is OFFSET_HZ:TONE_HZ:LEVEL_DB, not " + station);
            }
            const double offset = Number(station.substr(0, a), "offset");
            const double tone = Number(station.substr(a + 1, b - a - 1), "tone");
            const double level = Number(station.substr(b + 1), "level");
            // Leave headroom so that the sum of all stations stays inside 16 bits.
            AddWfmStereo(generator, offset, DbToAmplitude(level) * 0.9 / stations, tone, tone);
        }
        IqWavOptions options;
        options.sampleRate = static_cast<uint32_t>(rate);
        options.format = WavSampleFormat::S16;
        options.centreFrequencyHz = static_cast<uint32_t>(centre);
        IqWavWriter writer(argv[1], options);
        const auto total = static_cast<uint64_t>(seconds * rate);
        const uint64_t block = 65536;
        for (uint64_t done = 0; done < total; done += block) {
            writer.Write(generator.GenerateComplexT(static_cast<size_t>(std::min(block, total - done))));
        }
        writer.Close();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-iq-recording: %s\n", error.what());
        return 1;
    }
    return 0;
}
