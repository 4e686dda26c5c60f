// IQ WAV fixtures are read by independent tools (soxi/sox, python3's wave module and a chunk walk
// in Python) with the right layout, rate, channels, length and sample values.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "testing/SignalGenerator.h"
#include "testing/TempHome.h"
#include "testing/WavFiles.h"
#include "testing/tests/ToolRunner.h"

namespace veltrix::testing {
namespace {

// Walks the chunks of a WAV file and reports what it finds as JSON; for PCM RIFF files it also
// asks the standard library's wave module.
constexpr const char* kChunkWalker = R"PY(
import json, struct, sys, wave
path = sys.argv[1]
data = open(path, 'rb').read()
out = {'id': data[0:4].decode('latin1'), 'size32': struct.unpack('<I', data[4:8])[0],
       'form': data[8:12].decode('latin1'), 'file_size': len(data), 'chunks': []}
pos = 12
while pos + 8 <= len(data):
    cid = data[pos:pos + 4].decode('latin1')
    size = struct.unpack('<I', data[pos + 4:pos + 8])[0]
    body = data[pos + 8:]
    out['chunks'].append([cid, size])
    if cid == 'ds64':
        out['ds64'] = list(struct.unpack('<QQQI', body[:28]))
    elif cid == 'fmt ':
        out['fmt'] = list(struct.unpack('<HHIIHH', body[:16]))
    elif cid == 'auxi':
        out['auxi_centre'] = struct.unpack('<I', body[32:36])[0]
    elif cid == 'data':
        out['data_offset'] = pos + 8
        out['data_head'] = list(body[:8])
        break
    pos += 8 + size + (size & 1)
if out['id'] == 'RIFF' and out.get('fmt', [0])[0] == 1:
    w = wave.open(path, 'rb')
    out['wave'] = [w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()]
    w.close()
print(json.dumps(out))
)PY";

// One file layout to write and read back. `name` serves as file name and as gtest name, so it must
// be unique and keep to letters, digits and underscores.
struct WavCase {
    std::string name;
    WavSampleFormat format;
    WavContainer container;
    std::optional<uint32_t> centreHz;
    uint32_t fmtBodyBytes;
    uint32_t junkBodyBytes;
    double tolerance;  // of sample values read back
};

class IqWavFixture : public ::testing::TestWithParam<WavCase> {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing tool gives one clear
    // message instead of a string of later errors.
    void SetUp() override {
        ASSERT_TRUE(HaveTool("sox") && HaveTool("soxi"))
            << "sox is needed (scripts/install-deps installs it)";
        ASSERT_TRUE(HaveTool("python3"));
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before python3 reads it.
        std::ofstream(dir_.File("walk.py")) << kChunkWalker;
    }

    // Standard error is not merged in here, as it would spoil the JSON. If the script dies early,
    // parse throws on the incomplete output and the test fails.
    nlohmann::json Walk(const std::string& path) {
        const auto r =
            RunCommand("python3 " + ShellQuote(dir_.File("walk.py").string()) + " " + ShellQuote(path));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return nlohmann::json::parse(r.output);
    }

    std::string Soxi(const std::string& option, const std::string& path) {
        const auto r = RunCommand("soxi " + option + " " + ShellQuote(path) + " 2>&1");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        // Cuts the trailing newlines. If nothing else was printed, find_last_not_of returns npos,
        // npos + 1 wraps to 0 and the result is an empty string.
        return r.output.substr(0, r.output.find_last_not_of('\n') + 1);
    }

    TempDir dir_;
};

TEST_P(IqWavFixture, IndependentToolsReadIt) {
    const WavCase& c = GetParam();
    constexpr uint32_t kIqSampleRate = 250'000;
    constexpr size_t kPairs = 300'000;  // 1.2 s

    SignalGenerator gen(kIqSampleRate);
    // With amplitudes of 0.4 and 0.3 and noise at -40 dB the signal stays below full scale, so
    // clamping plays no part in the sample comparison.
    gen.AddCarrier(12'500.0, 0.4);
    gen.AddNfm(-40'000.0, 0.3, 1000.0, 5000.0);
    gen.AddNoise(-40.0);
    // Keeps the whole signal as the reference for both read-backs further down.
    std::vector<cfloat> iq(kPairs);
    IqWavOptions opt;
    opt.sampleRate = kIqSampleRate;
    opt.format = c.format;
    opt.container = c.container;
    opt.centreFrequencyHz = c.centreHz;
    opt.fmtBodyBytes = c.fmtBodyBytes;
    opt.junkBodyBytes = c.junkBodyBytes;
    const std::string path = dir_.File(c.name + ".wav").string();
    {
        // Written in blocks, the way a long fixture would be.
        IqWavWriter w(path, opt);
        // Four blocks of 70,000 pairs and a last one of 20,000. The generator runs on from block
        // to block, so the file holds one unbroken signal.
        for (size_t at = 0; at < kPairs; at += 70'000) {
            const size_t n = std::min<size_t>(70'000, kPairs - at);
            gen.Generate(iq.data() + at, n);
            w.Write(std::span<const cfloat>(iq.data() + at, n));
        }
        EXPECT_EQ(w.PairsWritten(), kPairs);
        // The file has to be closed before the other tools open it, so that its contents and size
        // fields are complete.
        w.Close();
    }
    const uint32_t pair = BytesPerPair(c.format);
    // For S16 a pair takes 4 bytes, which makes 1,200,000 bytes of data.
    const uint64_t dataBytes = kPairs * pair;

    // Layout, as a chunk walk sees it.
    const auto j = Walk(path);
    const bool rf64 = c.container == WavContainer::Rf64;
    EXPECT_EQ(j["id"], rf64 ? "RF64" : "RIFF");
    EXPECT_EQ(j["form"], "WAVE");
    const uint64_t fileSize = j["file_size"];
    // The RIFF size leaves out the 8 bytes of the id and of the size field itself. RF64 puts
    // 0xFFFFFFFF here and keeps the real size in the ds64 chunk.
    EXPECT_EQ(j["size32"], rf64 ? 0xFFFFFFFFull : fileSize - 8);
    // The data must reach exactly to the end of the file, with no chunk or padding after it.
    EXPECT_EQ(fileSize, j["data_offset"].get<uint64_t>() + dataBytes);
    const auto& fmt = j["fmt"];
    // Format tag 3 stands for IEEE float and 1 for PCM.
    EXPECT_EQ(fmt[0], c.format == WavSampleFormat::F32 ? 3 : 1);
    EXPECT_EQ(fmt[1], 2);
    EXPECT_EQ(fmt[2], kIqSampleRate);
    EXPECT_EQ(fmt[3], kIqSampleRate * pair);
    EXPECT_EQ(fmt[4], pair);
    // Bits per sample of one channel: pair bytes * 8 / 2 channels. S16 gives 4 * 4 = 16.
    EXPECT_EQ(fmt[5], pair * 4);
    if (rf64) {
        // ds64 has to come first, since a reader needs the 64-bit sizes before it meets the 32-bit
        // placeholders. Its fields are the RIFF size, the data size, the number of pairs and the
        // length of an empty table.
        EXPECT_EQ(j["chunks"][0][0], "ds64");
        EXPECT_EQ(j["ds64"][0], fileSize - 8);
        EXPECT_EQ(j["ds64"][1], dataBytes);
        EXPECT_EQ(j["ds64"][2], kPairs);
        EXPECT_EQ(j["ds64"][3], 0);
        // The walker stops at the data chunk, so the last entry in its list is that chunk.
        EXPECT_EQ(j["chunks"].back()[1], 0xFFFFFFFFull);
    } else {
        EXPECT_EQ(j["chunks"].back()[1], dataBytes);
    }
    if (c.centreHz) {
        EXPECT_EQ(j["auxi_centre"], *c.centreHz);
    } else {
        EXPECT_FALSE(j.contains("auxi_centre"));
    }
    if (j.contains("wave")) {
        // wave reports bytes per sample of one channel, hence pair / 2: 2 for S16 and 1 for U8.
        EXPECT_EQ(j["wave"], nlohmann::json({2, pair / 2, kIqSampleRate, kPairs}));
    } else {
        // Python's wave module reads PCM RIFF files only.
        EXPECT_TRUE(rf64 || c.format == WavSampleFormat::F32);
    }

    // sox: rate, channels, length and the samples themselves.
    EXPECT_EQ(Soxi("-r", path), std::to_string(kIqSampleRate));
    EXPECT_EQ(Soxi("-c", path), "2");
    EXPECT_EQ(Soxi("-s", path), std::to_string(kPairs));
    EXPECT_EQ(Soxi("-b", path), std::to_string(pair * 4));
    const std::string raw = dir_.File(c.name + ".f32").string();
    const auto conv = RunCommand("sox " + ShellQuote(path) + " -t raw -e floating-point -b 32 " +
                                 ShellQuote(raw) + " 2>&1");
    ASSERT_EQ(conv.exitCode, 0) << conv.output;
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> values(kPairs * 2);
    in.read(reinterpret_cast<char*>(values.data()),
            static_cast<std::streamsize>(values.size() * sizeof(float)));
    // Catches a short file, whose missing values would otherwise be compared as zeros.
    ASSERT_EQ(static_cast<size_t>(in.gcount()), values.size() * sizeof(float));
    double worst = 0.0;
    for (size_t i = 0; i < kPairs; ++i) {
        worst = std::max({worst, static_cast<double>(std::abs(values[2 * i] - iq[i].real())),
                          static_cast<double>(std::abs(values[2 * i + 1] - iq[i].imag()))});
    }
    // A U8 step is 1/128 = 0.0078, so 0.012 allows about one and a half steps; 1e-4 is about three
    // S16 steps.
    EXPECT_LE(worst, c.tolerance);

    // The test-side reader agrees.
    const WavFile back = ReadWav(path);
    EXPECT_EQ(back.rf64, rf64);
    EXPECT_EQ(back.sampleRate, kIqSampleRate);
    EXPECT_EQ(back.frames, kPairs);
    // Compares two optionals, so a case without a centre frequency also demands that the reader
    // finds none.
    EXPECT_EQ(back.auxiCentreFrequencyHz, c.centreHz);
    const auto backIq = back.AsIq();
    worst = 0.0;
    for (size_t i = 0; i < kPairs; ++i) {
        worst = std::max(worst, static_cast<double>(std::abs(backIq[i] - iq[i])));
    }
    // This error is the length of the complex difference, which can reach sqrt(2) = 1.41 times the
    // error of one component; 1.5 leaves a little room.
    EXPECT_LE(worst, 1.5 * c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, IqWavFixture,
    ::testing::Values(
        WavCase{"riff_s16", WavSampleFormat::S16, WavContainer::Riff, std::nullopt, 16, 0, 1e-4},
        WavCase{"riff_s16_auxi", WavSampleFormat::S16, WavContainer::Riff, 100'000'000u, 16, 0, 1e-4},
        WavCase{"riff_f32", WavSampleFormat::F32, WavContainer::Riff, std::nullopt, 18, 0, 1e-6},
        WavCase{"riff_u8", WavSampleFormat::U8, WavContainer::Riff, 7'100'000u, 16, 0, 0.012},
        WavCase{"riff_s16_fmt40_junk", WavSampleFormat::S16, WavContainer::Riff, std::nullopt, 40, 28, 1e-4},
        WavCase{"rf64_s16", WavSampleFormat::S16, WavContainer::Rf64, 433'920'000u, 16, 0, 1e-4},
        WavCase{"rf64_f32", WavSampleFormat::F32, WavContainer::Rf64, std::nullopt, 0, 0, 1e-6},
        WavCase{"rf64_u8", WavSampleFormat::U8, WavContainer::Rf64, std::nullopt, 16, 0, 0.012}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(IqWavWriter, RawBytesAndOptionChecks) {
    TempDir dir;
    const std::string path = dir.File("raw.wav").string();
    IqWavOptions opt;
    opt.sampleRate = 10;
    opt.format = WavSampleFormat::U8;
    opt.container = WavContainer::Rf64;
    // Asks for the true size in the data chunk, where the RF64 cases above have 0xFFFFFFFF.
    opt.rf64RealDataSize = true;
    IqWavWriter w(path, opt);
    // Six bytes are three U8 pairs, passed through without conversion.
    const std::vector<uint8_t> bytes = {0, 128, 255, 1, 127, 129};
    w.WriteRaw(bytes);
    EXPECT_THROW(w.WriteRaw(std::vector<uint8_t>{1}), std::invalid_argument);  // half a pair
    w.Close();
    EXPECT_THROW(w.Write(std::vector<cfloat>(1)), std::runtime_error);  // closed

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Also shows that the refused half pair left nothing in the file.
    ASSERT_EQ(file.size(), w.DataOffset() + bytes.size());
    EXPECT_TRUE(
        std::equal(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(w.DataOffset())));
    uint32_t dataSize;
    // The 32-bit size field is the last thing before the data. Copying it like this relies on a
    // little-endian machine, as WAV stores the low byte first.
    std::memcpy(&dataSize, file.data() + w.DataOffset() - 4, 4);
    EXPECT_EQ(dataSize, bytes.size());  // the real size, as asked

    opt.fmtBodyBytes = 17;
    EXPECT_THROW(IqWavWriter(dir.File("bad.wav").string(), opt), std::invalid_argument);
    // Back to a valid size, so that the next exception can come from the auxi body size alone.
    // That chunk needs a centre frequency to be written at all.
    opt.fmtBodyBytes = 16;
    opt.centreFrequencyHz = 1;
    opt.auxiBodyBytes = 100;
    EXPECT_THROW(IqWavWriter(dir.File("bad.wav").string(), opt), std::invalid_argument);
    // A path that cannot be created is a runtime_error, unlike bad options, which are an
    // invalid_argument.
    EXPECT_THROW(IqWavWriter(dir.File("no/such/folder.wav").string(), IqWavOptions{}), std::runtime_error);
}

TEST(IqWavWriter, SampleConversions) {
    TempDir dir;
    // Full scale, half scale, twice full scale and values at or next to zero.
    const std::vector<cfloat> v = {{1.0f, -1.0f}, {0.5f, -0.5f}, {2.0f, -2.0f}, {0.0f, 1e-6f}};
    IqWavOptions opt;
    opt.sampleRate = 8;
    opt.format = WavSampleFormat::S16;
    WriteIqWav(dir.File("s16.wav").string(), opt, v);
    opt.format = WavSampleFormat::U8;
    WriteIqWav(dir.File("u8.wav").string(), opt, v);

    auto data = [&](const std::string& name) {
        std::ifstream in(dir.File(name), std::ios::binary);
        std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The header takes 44 bytes here: 12 for RIFF and WAVE, 8 + 16 for the fmt chunk and 8 for
        // the head of the data chunk.
        return std::vector<uint8_t>(f.begin() + 44, f.end());
    };
    const auto s16 = data("s16.wav");
    ASSERT_EQ(s16.size(), 16u);
    // Joins two bytes, low one first; the cast turns values from 32768 up into negative ones.
    auto i16 = [&](size_t k) { return static_cast<int16_t>(s16[2 * k] | (s16[2 * k + 1] << 8)); };
    EXPECT_EQ(i16(0), 32767);
    EXPECT_EQ(i16(1), -32767);
    EXPECT_EQ(i16(2), 16384);  // round(0.5 * 32767)
    EXPECT_EQ(i16(4), 32767);  // clamped
    // Clamping goes to the end of the int16 range, one step below the -32767 that -1.0 gives.
    EXPECT_EQ(i16(5), -32768);
    EXPECT_EQ(i16(6), 0);
    // The bytes fit round(128 + 127 * v), clamped to 0..255: 0.5 gives 191.5 and so 192, -0.5
    // gives 64.5 and so 65, and -2.0 ends at 0.
    EXPECT_EQ(data("u8.wav"), (std::vector<uint8_t>{255, 1, 192, 65, 255, 0, 128, 128}));
}

TEST(ReadWav, TakesAnUnfinishedHeaderUpToTheEndOfTheFile) {
    TempDir dir;
    const std::string path = dir.File("unfinished.wav").string();
    IqWavOptions opt;
    opt.sampleRate = 1000;
    WriteIqWav(path, opt, std::vector<cfloat>(1001, cfloat(0.25f, -0.25f)));
    // Zero both size fields, as a writer that died before patching them would leave them, and
    // cut the last pair in half.
    {
        // Opening with both in and out changes bytes in place; out alone would empty the file. The
        // two fields are the RIFF size at offset 4 and the data size at offset 40.
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        const uint32_t zero = 0;
        f.seekp(4);
        f.write(reinterpret_cast<const char*>(&zero), 4);
        f.seekp(40);
        f.write(reinterpret_cast<const char*>(&zero), 4);
    }
    // Leaves 44 + 4000 + 2 bytes: 1000 whole S16 pairs and half of the last one, which the reader
    // must drop. The stream above is closed by then, so its writes are already in the file.
    std::filesystem::resize_file(path, 44 + 1000 * 4 + 2);
    const WavFile wav = ReadWav(path);
    EXPECT_EQ(wav.frames, 1000u);
    EXPECT_NEAR(wav.samples[0], 0.25f, 1e-4);
    // Index 1999 is the Q value of the last whole pair.
    EXPECT_NEAR(wav.samples[1999], -0.25f, 1e-4);

    std::ofstream(dir.File("text.wav")) << "this is not a wave file";
    // Content that is not a WAV file and a file that does not exist both end in a runtime_error,
    // not in an empty result.
    EXPECT_THROW(ReadWav(dir.File("text.wav").string()), std::runtime_error);
    EXPECT_THROW(ReadWav(dir.File("missing.wav").string()), std::runtime_error);
}

}  // namespace
}  // namespace veltrix::testing
