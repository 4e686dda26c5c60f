// Writes an IQ recording (16-bit WAV with an "auxi" chunk naming the centre frequency) of broadcast
// FM stations, each carrying one tone in both channels, or of AM stations carrying one tone, for
// tests that play a file as a user would.
//
//     make-iq-recording OUT.wav CENTRE_HZ SAMPLE_RATE SECONDS STATION ...
//
// A station is OFFSET_HZ:TONE_HZ:LEVEL_DB (FM), or am:OFFSET_HZ:TONE_HZ:LEVEL_DB (AM, 50 % deep),
// which may be followed by timed changes: :tone=HZ@SECONDS (the tone from then on) and
// :level=DB@SECONDS (the carrier's level from then on). For example a recording centred on 100 MHz
// with a station at +400 kHz (1 kHz tone) and a 20 dB weaker one at -300 kHz (3 kHz tone):
//
//     make-iq-recording fm.wav 100000000 1000000 20 400000:1000:0 -300000:3000:-20
//
// and one AM station whose 500 Hz tone becomes 1500 Hz at 30 s and whose carrier drops by 20 dB
// at 50 s:
//
//     make-iq-recording am.wav 7100000 2000000 60 am:0:500:0:tone=1500@30:level=-20@50
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// A tone whose frequency may change at set samples; the phase runs on without a jump.
class SwitchedTone : public veltrix::testing::ModulatingSignal {
public:
    SwitchedTone(double sampleRate, double frequencyHz) : sampleRate_(sampleRate), frequency_(frequencyHz) {}
    void Fill(double* out, size_t count) override {
        for (size_t i = 0; i < count; ++i, ++sample_) {
            while (next_ < changes_.size() && changes_[next_].first <= sample_) {
                frequency_ = changes_[next_++].second;
            }
            out[i] = std::cos(2 * M_PI * cycles_);
            cycles_ += frequency_ / sampleRate_;
            cycles_ -= std::floor(cycles_);
        }
    }
    void Reset() override {}
    void ChangeAt(uint64_t sample, double frequencyHz) { changes_.emplace_back(sample, frequencyHz); }

private:
    double sampleRate_;
    double frequency_;
    double cycles_ = 0;
    uint64_t sample_ = 0;
    std::vector<std::pair<uint64_t, double>> changes_;
    size_t next_ = 0;
};

struct LevelChange {
    uint64_t sample;
    veltrix::testing::Station* station;
    double amplitude;
};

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
        std::vector<LevelChange> levelChanges;
        for (int i = 5; i < argc; ++i) {
            const std::string station = argv[i];
            if (station.rfind("am:", 0) == 0) {
                const auto fields = Split(station.substr(3), ':');
                if (fields.size() < 3) {
                    throw std::invalid_argument("an AM station is am:OFFSET_HZ:TONE_HZ:LEVEL_DB, not " +
                                                station);
                }
                const double offset = Number(fields[0], "offset");
                auto tone = std::make_unique<SwitchedTone>(rate, Number(fields[1], "tone"));
                SwitchedTone& switched = *tone;
                // Headroom for the peaks of a 50 % deep carrier and the other stations.
                const double scale = 0.6 / stations;
                auto& am = generator.AddAmModulated(offset, DbToAmplitude(Number(fields[2], "level")) * scale,
                                                    0.5, std::move(tone));
                for (size_t f = 3; f < fields.size(); ++f) {
                    const auto at = fields[f].find('@');
                    const auto eq = fields[f].find('=');
                    if (at == std::string::npos || eq == std::string::npos || eq > at) {
                        throw std::invalid_argument("a change is tone=HZ@SECONDS or level=DB@SECONDS, not " +
                                                    fields[f]);
                    }
                    const std::string what = fields[f].substr(0, eq);
                    const double value = Number(fields[f].substr(eq + 1, at - eq - 1), "change");
                    const auto sample =
                        static_cast<uint64_t>(Number(fields[f].substr(at + 1), "time") * rate);
                    if (what == "tone") {
                        switched.ChangeAt(sample, value);
                    } else if (what == "level") {
                        levelChanges.push_back({sample, &am, DbToAmplitude(value) * scale});
                    } else {
                        throw std::invalid_argument("unknown change " + what);
                    }
                }
                continue;
            }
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
        for (uint64_t done = 0; done < total;) {
            uint64_t count = std::min(block, total - done);
            // A level changes exactly at its sample: the block ends there.
            for (const auto& change : levelChanges) {
                if (change.sample > done && change.sample < done + count) {
                    count = change.sample - done;
                }
            }
            for (const auto& change : levelChanges) {
                if (change.sample == done) {
                    change.station->SetAmplitude(change.amplitude);
                }
            }
            writer.Write(generator.GenerateComplexT(static_cast<size_t>(count)));
            done += count;
        }
        writer.Close();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-iq-recording: %s\n", error.what());
        return 1;
    }
    return 0;
}
