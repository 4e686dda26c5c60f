/*
 * Puts RIFF and RF64 recordings together byte by byte, writes them to a temporary folder and
 * checks what CoreRadioWavRecordingReader makes of them. The chunk bodies come from small builders
 * and go through one function that adds the ids, the sizes and the outer header, so a single wrong
 * field can be planted without touching the rest. In most 16-bit files a sample's value is the
 * number of its pair, which shows at once where a read started and where it wrapped. Other tests
 * take their expected samples from sox, which must be installed. Opening succeeds for a damaged
 * file as well, so the tests look at validity or the reported problem as a separate step.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "iqfile/CoreRadioWavRecordingReader.h"
#include "testing/TempHome.h"
#include "testing/WavBytes.h"
#include "testing/WavFiles.h"

namespace fs = std::filesystem;

namespace {

// ---- a tiny WAV byte builder, independent of the reader ---------------------------------------

using namespace veltrix::testing::wav_bytes;

// One chunk for Build: id, body bytes and, where a test wants a false or special size, the number
// to put in the header in place of the body length. The body itself is written unchanged in either
// case.
struct Chunk {
    Chunk(std::string i, Bytes b, std::optional<uint32_t> s = std::nullopt)
        : id(std::move(i)), body(std::move(b)), sizeField(s) {}
    std::string id;
    Bytes body;
    std::optional<uint32_t> sizeField;  // the stated size when it differs from the body's
};

// Body of a "fmt " chunk: 16 bytes, plus `extra` zero bytes for the longer forms (2 gives 18
// bytes, 24 gives 40). `byteRate` replaces the consistent value rate x blockAlign, which lets a
// test plant a field that contradicts the others.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint32_t extra = 0,
          std::optional<uint32_t> byteRate = std::nullopt) {
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, byteRate.value_or(rate * blockAlign));
    Put16(b, blockAlign);
    // Bits per sample follow from the block align: 4 bytes over 2 channels give 8 * 4 / 2 = 16,
    // and 6 bytes give 24. The max keeps a channel count of 0 from dividing by zero.
    Put16(b, static_cast<uint16_t>(8 * blockAlign / std::max<uint16_t>(channels, 1)));
    b.resize(b.size() + extra, 0);
    return b;
}

// Body of a "ds64" chunk, the place where RF64 keeps 64-bit sizes: 28 bytes, then 12 for each
// table entry. The entries name a chunk that the files built here do not contain, so a reader has
// to step over them by the chunk size to find "fmt ".
Bytes Ds64(uint64_t dataSize, uint32_t tableEntries = 0) {
    Bytes b;
    Put64(b, 0);  // RIFF size: not used
    Put64(b, dataSize);
    Put64(b, 0);  // sample count: not used
    Put32(b, tableEntries);
    for (uint32_t i = 0; i < tableEntries; ++i) {
        PutId(b, "bext");
        Put64(b, 12345);
    }
    return b;
}

// Body of an "auxi" chunk, all zero except for the frequency in bytes 32 to 35, lowest byte first.
// The loop stops at the end of a short body: 36 bytes just hold the field, 20 bytes hold none of
// it.
Bytes Auxi(uint32_t frequency, size_t size = 164) {
    Bytes b(size, 0);
    for (int i = 0; i < 4 && 32 + i < static_cast<int>(size); ++i) {
        b[32 + i] = static_cast<uint8_t>(frequency >> (8 * i));
    }
    return b;
}

// 16-bit pairs whose I is the pair number and Q its negative (within the int16 range).
Bytes S16Pairs(uint32_t pairs) {
    Bytes b;
    for (uint32_t k = 0; k < pairs; ++k) {
        // The remainder keeps the number inside int16, so pair 30000 would read 0 again. Tests
        // that identify a pair by its value stay below that.
        Put16(b, static_cast<uint16_t>(static_cast<int16_t>(k % 30000)));
        Put16(b, static_cast<uint16_t>(static_cast<int16_t>(-static_cast<int32_t>(k % 30000))));
    }
    return b;
}

// Joins the outer header and the chunks into a complete file. No pad byte is added after an odd
// body; a caller that wants one puts it in the body and states the odd size, as in 8 bytes of body
// with a size of 7. Chunk order is the order of the list, which the tests for misplaced chunks
// depend on.
Bytes Build(const char* outerId, const std::vector<Chunk>& chunks, std::optional<uint32_t> outerSize = {}) {
    Bytes b;
    PutId(b, outerId);
    Put32(b, 0);
    PutId(b, "WAVE");
    for (const Chunk& c : chunks) {
        PutId(b, c.id.c_str());
        Put32(b, c.sizeField.value_or(static_cast<uint32_t>(c.body.size())));
        b.insert(b.end(), c.body.begin(), c.body.end());
    }
    // The outer size counts everything after its own field, hence the 8 bytes less. It is known
    // only once all chunks are in, so the 0 written at offset 4 is replaced here. RF64 carries
    // 0xFFFFFFFF instead, unless the caller gives a size.
    uint32_t size = outerSize.value_or(std::string(outerId) == "RF64" ? 0xFFFFFFFFu
                                                                      : static_cast<uint32_t>(b.size() - 8));
    // Copied in the byte order of the host, which agrees with RIFF on a little-endian machine.
    std::memcpy(b.data() + 4, &size, 4);
    return b;
}

// A RIFF 16-bit recording at `rate` with `pairs` pairs.
Bytes RiffS16(uint32_t rate, uint32_t pairs) {
    return Build("RIFF", {{"fmt ", Fmt(1, 2, rate, 4)}, {"data", S16Pairs(pairs)}});
}

// The RF64 counterpart of RiffS16, with the true data size in "ds64". The data chunk states
// 0xFFFFFFFF, or its real size when `realDataSize` is set; both forms must lead a reader to the
// same samples.
Bytes Rf64S16(uint32_t rate, uint32_t pairs, bool realDataSize = false, uint32_t table = 0) {
    Bytes data = S16Pairs(pairs);
    return Build("RF64",
                 {{"ds64", Ds64(data.size(), table)},
                  {"fmt ", Fmt(1, 2, rate, 4)},
                  {"data", data, realDataSize ? std::nullopt : std::optional<uint32_t>(0xFFFFFFFFu)}});
}

// sox takes float samples through 32-bit integers and writes them out again rounded to 2^-24:
// its float output equals the file's samples to within half of that.
const float kSoxFloatResolution = std::ldexp(1.0f, -25);

// Expected float for a 16-bit sample. Tests compare it with the reader's output for exact
// equality, so the scale is fixed by its bits, which leaves no room for a differently rounded
// constant.
float S16Value(int v) {
    return static_cast<float>(v) * std::bit_cast<float>(0x38000080u);
}

// Gives each test a folder of its own, so file names may repeat between tests.
class WavReaderTest : public ::testing::Test {
protected:
    // Replaces an existing file of the same name, which lets the loops below reuse one name for
    // all their cases. The stream is closed on return, so the bytes have reached the file before
    // the caller opens it.
    std::string Write(const std::string& name, const Bytes& bytes) {
        fs::path p = root_ / name;
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }

    // Runs a shell command and returns its standard output.
    static std::optional<Bytes> Run(const std::string& command) {
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return std::nullopt;
        }
        // The pipe is read to its end before pclose, otherwise a command with much output could
        // block on a full pipe and never exit.
        Bytes out;
        uint8_t buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) {
            out.insert(out.end(), buf, buf + n);
        }
        // A non-zero exit status discards the output collected so far, so half a decoded file from
        // a failing sox is never compared.
        if (pclose(pipe) != 0) {
            return std::nullopt;
        }
        return out;
    }

    // Reads `pairs` samples in blocks of `block`.
    static std::vector<complex_t> ReadAll(CoreRadioWavRecordingReader& reader, size_t pairs, uint32_t block) {
        // The last block is cut so that exactly `pairs` samples come back: 62500 pairs in blocks
        // of 1001 end with a block of 438. A short Read fails the check, but the loop goes on by
        // the count it asked for and therefore still ends.
        std::vector<complex_t> all;
        std::vector<complex_t> buf(block);
        while (all.size() < pairs) {
            uint32_t want = static_cast<uint32_t>(std::min<size_t>(block, pairs - all.size()));
            EXPECT_EQ(reader.Read(buf.data(), want), want);
            all.insert(all.end(), buf.begin(), buf.begin() + want);
        }
        return all;
    }

    // Must stay declared before root_, which is initialised from it.
    veltrix::testing::TempDir folder_{"veltrix-iqreader"};
    fs::path root_ = folder_.Path();
};

// ---- recordings made by sox --------------------------------------------------------------------

TEST_F(WavReaderTest, ReadsRecordingsMadeBySoxAsSoxDecodesThem) {
    struct Case {
        const char* name;
        const char* encoding;  // sox options for the recording
        const char* rawType;   // sox raw type that decodes it without loss
        uint32_t format;
    };
    const Case cases[] = {
        {"s16", "-b 16 -e signed-integer", "s16", CoreRadioWavRecordingReader::kSampleFormatS16},
        {"f32", "-b 32 -e floating-point", "f32", CoreRadioWavRecordingReader::kSampleFormatF32},
        {"u8", "-b 8 -e unsigned-integer", "u8", CoreRadioWavRecordingReader::kSampleFormatU8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = (root_ / (std::string(c.name) + ".wav")).string();
        ASSERT_TRUE(Run("sox -D -n -r 48000 -c 2 " + std::string(c.encoding) + " '" + path +
                        "' synth 1.25 sine 1000 sine 2000 vol 0.9 2>&1"))
            << "sox could not make the recording";
        // Decodes into the recording's own encoding, so the raw bytes are the stored samples and
        // no conversion by sox gets between them and the expected floats.
        std::optional<Bytes> raw = Run("sox -D '" + path + "' -t " + c.rawType + " -");
        ASSERT_TRUE(raw.has_value());

        std::vector<complex_t> expected;
        if (c.format == CoreRadioWavRecordingReader::kSampleFormatS16) {
            for (size_t k = 0; k + 3 < raw->size(); k += 4) {
                int16_t i, q;
                std::memcpy(&i, raw->data() + k, 2);
                std::memcpy(&q, raw->data() + k + 2, 2);
                expected.push_back({S16Value(i), S16Value(q)});
            }
        } else if (c.format == CoreRadioWavRecordingReader::kSampleFormatF32) {
            expected.resize(raw->size() / sizeof(complex_t));
            std::memcpy(static_cast<void*>(expected.data()), raw->data(),
                        expected.size() * sizeof(complex_t));
        } else {
            // Unsigned 8-bit samples have their zero at 128, which is subtracted before scaling.
            // The scale is given by its bits for the same exact comparison as in S16Value.
            const float scale = std::bit_cast<float>(0x3B808081u);
            for (size_t k = 0; k + 1 < raw->size(); k += 2) {
                expected.push_back({static_cast<float>((*raw)[k] - 128) * scale,
                                    static_cast<float>((*raw)[k + 1] - 128) * scale});
            }
        }
        // 48000 pairs per second for 1.25 seconds. A wrong count here points to sox or the
        // decoding above, not to the reader.
        ASSERT_EQ(expected.size(), 60000u);

        CoreRadioWavRecordingReader reader;
        ASSERT_TRUE(reader.Open(path));
        ASSERT_TRUE(reader.IsValid());
        EXPECT_EQ(reader.GetSampleRate(), 48000.0);
        EXPECT_EQ(reader.GetChannels(), 2);
        // Durations count whole seconds, so 1.25 becomes 1.
        EXPECT_EQ(reader.GetDuration(), 1u);
        EXPECT_EQ(reader.GetSampleFormat(), c.format);
        EXPECT_EQ(reader.GetCenterFrequency(), 0u);

        // One pass and the start of the next, in blocks that do not divide the file.
        std::vector<complex_t> got = ReadAll(reader, expected.size() + 2500, 1001);
        // Mismatches are counted and checked once at the end; a wrong scale then gives one
        // failure, not tens of thousands.
        size_t mismatches = 0;
        for (size_t k = 0; k < got.size(); ++k) {
            // Past the last pair the first one is expected again. After 59 blocks of 1001 the
            // reader stands at pair 59059, so the 60th block takes the last 941 pairs and then 60
            // from the start, which tests the wrap in the middle of a block.
            const complex_t& e = expected[k % expected.size()];
            const float tolerance =
                c.format == CoreRadioWavRecordingReader::kSampleFormatF32 ? kSoxFloatResolution : 0.0f;
            if (std::fabs(got[k].re - e.re) > tolerance || std::fabs(got[k].im - e.im) > tolerance) {
                ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_FALSE(reader.IsEof()) << "repeat is on by default";
    }
}

// ---- RF64 ------------------------------------------------------------------------------------

TEST_F(WavReaderTest, ReadsRf64FilesThatSoxAlsoReads) {
    struct Case {
        const char* name;
        bool realDataSize;
        uint32_t tableEntries;
    };
    // The data size is found in "ds64" alone, in both places, or in a "ds64" made longer by a
    // table of two entries.
    const Case cases[] = {
        {"size-from-ds64", false, 0},
        {"real-data-size", true, 0},
        {"ds64-with-table", false, 2},
    };
    constexpr uint32_t kRate = 8000;
    // 123 pairs more than two full seconds, so the duration has to be rounded down to 2.
    constexpr uint32_t kPairs = 8000 * 2 + 123;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path =
            Write(std::string(c.name) + ".wav", Rf64S16(kRate, kPairs, c.realDataSize, c.tableEntries));
        std::optional<Bytes> raw = Run("sox -D '" + path + "' -t s16 - 2>/dev/null");
        ASSERT_TRUE(raw.has_value()) << "sox does not read the file";
        ASSERT_EQ(raw->size(), kPairs * 4u);

        CoreRadioWavRecordingReader reader;
        ASSERT_TRUE(reader.Open(path));
        ASSERT_TRUE(reader.IsValid());
        // 64492 bytes whichever field the size came from; a reader that took 0xFFFFFFFF literally
        // would report something else.
        EXPECT_EQ(reader.GetDataSize(), kPairs * 4u);
        EXPECT_EQ(reader.GetDuration(), 2u);
        std::vector<complex_t> got = ReadAll(reader, kPairs, 4096);
        for (size_t k = 0; k < got.size(); ++k) {
            int16_t i, q;
            std::memcpy(&i, raw->data() + 4 * k, 2);
            std::memcpy(&q, raw->data() + 4 * k + 2, 2);
            ASSERT_EQ(got[k].re, S16Value(i)) << k;
            ASSERT_EQ(got[k].im, S16Value(q)) << k;
        }
    }
}

// RF64 recordings from the shared fixture writer (an implementation independent of the reader),
// decoded by sox as well: both must agree sample for sample.
TEST_F(WavReaderTest, ReadsFixtureRf64RecordingsAsSoxDecodesThem) {
    using veltrix::testing::WavContainer;
    using veltrix::testing::WavSampleFormat;
    struct Case {
        const char* name;
        WavSampleFormat format;
        const char* rawType;
        bool realDataSize;
    };
    const Case cases[] = {
        {"u8", WavSampleFormat::U8, "u8", false},
        {"s16", WavSampleFormat::S16, "s16", false},
        {"s16-real-size", WavSampleFormat::S16, "s16", true},
        {"f32", WavSampleFormat::F32, "f32", false},
    };
    constexpr uint32_t kRate = 25000;
    constexpr uint32_t kPairs = 25000 + 777;
    std::vector<complex_t> signal(kPairs);
    for (uint32_t k = 0; k < kPairs; ++k) {
        // Evaluated from left to right in double, so the division by the integer rate loses
        // nothing.
        const double phase = 2.0 * M_PI * 1234.5 * k / kRate;
        signal[k] = {static_cast<float>(0.8 * std::cos(phase)), static_cast<float>(0.8 * std::sin(phase))};
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        veltrix::testing::IqWavOptions options;
        options.sampleRate = kRate;
        options.format = c.format;
        options.container = WavContainer::Rf64;
        options.rf64RealDataSize = c.realDataSize;
        // Has to come back from GetCenterFrequency below.
        options.centreFrequencyHz = 433'920'000u;
        std::string path = (root_ / (std::string(c.name) + ".wav")).string();
        veltrix::testing::WriteIqWav(path, options, std::span<const complex_t>(signal));

        std::optional<Bytes> raw = Run("sox -D '" + path + "' -t " + c.rawType + " - 2>/dev/null");
        ASSERT_TRUE(raw.has_value()) << "sox does not read the file";
        CoreRadioWavRecordingReader reader;
        ASSERT_TRUE(reader.Open(path));
        ASSERT_TRUE(reader.IsValid());
        EXPECT_EQ(reader.GetCenterFrequency(), 433'920'000u);
        EXPECT_EQ(reader.GetDuration(), 1u);
        std::vector<complex_t> got = ReadAll(reader, kPairs, 3000);
        // Must hold before the loop, which indexes the raw bytes by pair number without further
        // checks.
        ASSERT_EQ(raw->size(), kPairs * veltrix::testing::BytesPerPair(c.format));

        size_t mismatches = 0;
        for (size_t k = 0; k < kPairs; ++k) {
            complex_t e{};
            if (c.format == WavSampleFormat::S16) {
                int16_t i, q;
                std::memcpy(&i, raw->data() + 4 * k, 2);
                std::memcpy(&q, raw->data() + 4 * k + 2, 2);
                e = {S16Value(i), S16Value(q)};
            } else if (c.format == WavSampleFormat::U8) {
                const float scale = std::bit_cast<float>(0x3B808081u);
                e = {static_cast<float>((*raw)[2 * k] - 128) * scale,
                     static_cast<float>((*raw)[2 * k + 1] - 128) * scale};
            } else {
                // A float pair takes 8 bytes and needs no scaling.
                std::memcpy(static_cast<void*>(&e), raw->data() + 8 * k, 8);
            }
            const float tolerance = c.format == WavSampleFormat::F32 ? kSoxFloatResolution : 0.0f;
            if (std::fabs(got[k].re - e.re) > tolerance || std::fabs(got[k].im - e.im) > tolerance) {
                ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0u);
        // And the content is the signal that was written, within the format's resolution (8-bit
        // pairs read back at half scale).
        const double scale = c.format == WavSampleFormat::U8 ? 0.5 : 1.0;
        EXPECT_NEAR(got[100].re, scale * signal[100].re, c.format == WavSampleFormat::U8 ? 0.01 : 1e-4);
        EXPECT_NEAR(got[100].im, scale * signal[100].im, c.format == WavSampleFormat::U8 ? 0.01 : 1e-4);
    }
}

// ---- header checks ---------------------------------------------------------------------------

TEST_F(WavReaderTest, HeaderFormsAreAcceptedOrRefused) {
    constexpr uint32_t kRate = 1000;  // one second is 1000 pairs
    const Bytes second = S16Pairs(kRate);
    const Bytes secondF32(kRate * 8, 0);
    Bytes truncatedHeader = RiffS16(kRate, kRate);
    // Cuts inside the "fmt " body: 12 bytes of outer header, 8 of chunk header and only 10 of the
    // 16 body bytes remain.
    truncatedHeader.resize(30);
    // The data chunk states a full second but the file ends right after its header.
    Bytes dataAtEnd = Build("RIFF", {{"fmt ", Fmt(1, 2, kRate, 4)}, {"data", {}, 4000u}});
    Bytes shortByOne =
        Build("RIFF", {{"fmt ", Fmt(1, 2, kRate, 4)}, {"data", Bytes(second.begin(), second.end() - 1)}});
    // The chunk states 8000 bytes while, after the cut below, the file holds 3996, one pair short
    // of a second. Trusting the stated size would accept it.
    Bytes statesMoreThanHeld = Build("RIFF", {{"fmt ", Fmt(1, 2, kRate, 4)}, {"data", second, 8000u}});
    statesMoreThanHeld.resize(statesMoreThanHeld.size() - 4);

    struct Case {
        const char* name;
        Bytes bytes;
        bool valid;
    };
    // Many entries sit right at a limit or differ from a valid file in one point. Odd chunks are
    // accepted with and without a pad byte. A rate of 64,000,001 is refused for the rate alone.
    // The single 8-bit pair with a byte rate of 1 would last 2 / 1 = 2 seconds by that field, but
    // rate x block align makes it a tiny fraction of one, so it must be refused. For RF64 the
    // order counts too: "ds64" has to come before the data chunk whose size it supplies.
    const std::vector<Case> cases = {
        {"exactly one second", RiffS16(kRate, kRate), true},
        {"one byte less than one second", shortByOne, false},
        {"stated size beyond the end of the file", statesMoreThanHeld, false},
        {"data offset at the end of the file", dataAtEnd, false},
        {"fmt of 18 bytes", Build("RIFF", {{"fmt ", Fmt(1, 2, kRate, 4, 2)}, {"data", second}}), true},
        {"fmt of 40 bytes", Build("RIFF", {{"fmt ", Fmt(1, 2, kRate, 4, 24)}, {"data", second}}), true},
        {"fmt of 14 bytes", Build("RIFF", {{"fmt ", [&] { Bytes f = Fmt(1, 2, kRate, 4); f.resize(14); return f; }()}, {"data", second}}), false},
        {"odd unknown chunk before fmt", Build("RIFF", {{"JUNK", Bytes(7, 0)}, {"fmt ", Fmt(1, 2, kRate, 4)}, {"data", second}}), true},
        {"odd unknown chunk and its pad byte before fmt", Build("RIFF", {{"JUNK", Bytes(8, 0), 7u}, {"fmt ", Fmt(1, 2, kRate, 4)}, {"data", second}}), true},
        {"odd chunk and its pad byte before data", Build("RIFF", {{"fmt ", Fmt(1, 2, kRate, 4)}, {"LIST", Bytes{'a', 'b', 'c', 0}, 3u}, {"data", second}}), true},
        {"byte rate field half the real one", Build("RIFF", {{"fmt ", Fmt(1, 2, kRate, 4, 0, 2 * kRate)}, {"data", second}}), true},
        {"one pair claiming 2 s at 64 MS/s by its byte rate", Build("RIFF", {{"fmt ", Fmt(1, 2, 64'000'000, 2, 0, 1)}, {"data", Bytes{128, 128}}}), false},
        {"byte rate field far above the real one", Build("RIFF", {{"fmt ", Fmt(1, 2, kRate, 4, 0, 1u << 30)}, {"data", second}}), true},
        {"8-bit pairs", Build("RIFF", {{"fmt ", Fmt(1, 2, kRate, 2)}, {"data", Bytes(2 * kRate, 128)}}), true},
        {"float pairs", Build("RIFF", {{"fmt ", Fmt(3, 2, kRate, 8)}, {"data", secondF32}}), true},
        {"mono", Build("RIFF", {{"fmt ", Fmt(1, 1, kRate, 2)}, {"data", second}}), false},
        {"24-bit pairs", Build("RIFF", {{"fmt ", Fmt(1, 2, kRate, 6)}, {"data", Bytes(6 * kRate, 0)}}), false},
        {"float with three channels", Build("RIFF", {{"fmt ", Fmt(3, 3, kRate, 12)}, {"data", Bytes(12 * kRate, 0)}}), false},
        {"extensible format tag", Build("RIFF", {{"fmt ", Fmt(0xFFFE, 2, kRate, 4, 24)}, {"data", second}}), false},
        {"rate above 64 MS/s", Build("RIFF", {{"fmt ", Fmt(1, 2, 64'000'001, 4, 0, 4000)}, {"data", second}}), false},
        {"rate 0", Build("RIFF", {{"fmt ", Fmt(1, 2, 0, 4, 0, 4000)}, {"data", second}}), false},
        {"byte rate 0 (derived from the rate)", Build("RIFF", {{"fmt ", Fmt(1, 2, kRate, 4, 0, 0)}, {"data", second}}), true},
        {"float tag with 16-bit pairs", Build("RIFF", {{"fmt ", Fmt(3, 2, kRate, 4)}, {"data", second}}), false},
        {"no fmt before data", Build("RIFF", {{"data", second}, {"fmt ", Fmt(1, 2, kRate, 4)}}), false},
        {"not RIFF", Build("RIFX", {{"fmt ", Fmt(1, 2, kRate, 4)}, {"data", second}}), false},
        {"form not WAVE", [&] { Bytes b = RiffS16(kRate, kRate); std::memcpy(b.data() + 8, "AVI ", 4); return b; }(), false},
        {"truncated header", truncatedHeader, false},
        {"empty file", {}, false},
        {"chunk running past the end", Build("RIFF", {{"fmt ", Fmt(1, 2, kRate, 4)}, {"LIST", Bytes(8, 0), 1u << 30}, {"data", second}}), false},
        {"RIFF with ds64", Build("RIFF", {{"ds64", Ds64(second.size())}, {"fmt ", Fmt(1, 2, kRate, 4)}, {"data", second}}), false},
        {"RF64", Rf64S16(kRate, kRate), true},
        {"RF64 with ds64 table", Rf64S16(kRate, kRate, false, 3), true},
        {"RF64 outer size not 0xFFFFFFFF", Build("RF64", {{"ds64", Ds64(second.size())}, {"fmt ", Fmt(1, 2, kRate, 4)}, {"data", second, 0xFFFFFFFFu}}, 1234u), false},
        {"RF64 data before ds64", Build("RF64", {{"fmt ", Fmt(1, 2, kRate, 4)}, {"data", second, 0xFFFFFFFFu}, {"ds64", Ds64(second.size())}}), false},
        {"RF64 short ds64", Build("RF64", {{"ds64", Bytes(20, 0)}, {"fmt ", Fmt(1, 2, kRate, 4)}, {"data", second, 0xFFFFFFFFu}}), false},
        {"RF64 ds64 size beyond the file", Build("RF64", {{"ds64", Ds64(1ull << 40)}, {"fmt ", Fmt(1, 2, kRate, 4)}, {"data", Bytes(second.begin(), second.end() - 4), 0xFFFFFFFFu}}), false},
    };
    for (const Case& c : cases) {
        std::string path = Write("case.wav", c.bytes);
        CoreRadioWavRecordingReader reader;
        // Succeeds even for the empty file; refusing the content is the job of IsValid.
        ASSERT_TRUE(reader.Open(path)) << c.name;
        EXPECT_EQ(reader.IsValid(), c.valid) << c.name;
        // The sevens are a marker no recording here produces, so any write by a refused Read
        // shows.
        complex_t out[4] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
        if (!c.valid) {
            EXPECT_EQ(reader.Read(out, 4), 0u) << c.name;
            EXPECT_EQ(out[0].re, 7.0f) << c.name << ": output touched";
            EXPECT_FALSE(reader.Seek(0)) << c.name;
        } else {
            EXPECT_EQ(reader.Read(out, 4), 4u) << c.name;
            // Each accepted case holds 1000 pairs at 1000 per second. The duration is 1 even where
            // the byte-rate field is half the real one, which would turn 4000 bytes into 2 seconds
            // if it were used.
            EXPECT_EQ(reader.GetDuration(), 1u) << c.name;
        }
    }
}

TEST_F(WavReaderTest, AuxiChunkCarriesTheCentreFrequency) {
    struct Case {
        size_t auxiSize;
        uint64_t expected;
    };
    // The usual size, a longer one, the shortest that still holds bytes 32 to 35, and one too
    // short for the field. The last must report 0 and leave the recording valid.
    const Case cases[] = {{164, 100'000'000}, {300, 7'100'000}, {36, 14'200'000}, {20, 0}};
    for (const Case& c : cases) {
        // The short case passes a real frequency to Auxi, which has no room to store it.
        uint32_t frequency = static_cast<uint32_t>(c.expected ? c.expected : 5'000'000);
        std::string path = Write("auxi.wav", Build("RIFF", {{"fmt ", Fmt(1, 2, 1000, 4)},
                                                            {"auxi", Auxi(frequency, c.auxiSize)},
                                                            {"data", S16Pairs(1000)}}));
        CoreRadioWavRecordingReader reader;
        ASSERT_TRUE(reader.Open(path));
        EXPECT_TRUE(reader.IsValid()) << c.auxiSize;
        EXPECT_EQ(reader.GetCenterFrequency(), c.expected) << c.auxiSize;
    }
}

// ---- reading ---------------------------------------------------------------------------------

TEST_F(WavReaderTest, RepeatWrapsAndEndReachedFollowsTheRepeatFlag) {
    // 10 pairs at 10 per second; trailing bytes after the data body (an odd byte inside the
    // stated size, then another chunk) must never be delivered.
    Bytes data = S16Pairs(10);
    data.push_back(0x55);
    std::string path = Write(
        "ten.wav", Build("RIFF", {{"fmt ", Fmt(1, 2, 10, 4)}, {"data", data}, {"LIST", Bytes(13, 0x7F)}}));
    for (bool repeat : {true, false}) {
        CoreRadioWavRecordingReader reader;
        // Set before Open on purpose: opening a file must not reset the flag.
        reader.SetRepeatEnable(repeat);
        ASSERT_TRUE(reader.Open(path));
        ASSERT_TRUE(reader.IsValid());
        // Ten pairs in blocks of four: the third block takes pairs 8 and 9 and goes on with 0 and
        // 1, still full length.
        const int expected[4][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 0, 1}, {2, 3, 4, 5}};
        // The end is reported by the read that wraps, not by the one after it, and stays reported
        // during the fourth block until SetEof clears it. With repeat on it is not reported at
        // all.
        const bool eofAfter[4] = {false, false, !repeat, !repeat};
        for (int block = 0; block < 4; ++block) {
            complex_t out[4];
            ASSERT_EQ(reader.Read(out, 4), 4u);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(out[k].re, S16Value(expected[block][k])) << "block " << block << " pair " << k;
                EXPECT_EQ(out[k].im, S16Value(-expected[block][k])) << "block " << block << " pair " << k;
            }
            EXPECT_EQ(reader.IsEof(), eofAfter[block]) << "block " << block;
        }
        reader.SetEof(false);
        EXPECT_FALSE(reader.IsEof());
    }
}

TEST_F(WavReaderTest, ConvertsEdgeValues) {
    // Two pairs, (128, 255) and (0, 128): the zero point and both extremes. The range is lopsided
    // around 128, so the results are +0.498 and -0.502.
    Bytes u8 = {128, 255, 0, 128};
    // Filled with zero level up to ten pairs, one second at rate 10, since a shorter file would be
    // refused.
    u8.resize(2 * 10, 128);
    Bytes s16;
    for (int v : {32767, -32768, 0, 1}) {
        Put16(s16, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    s16.resize(4 * 10, 0);
    {
        CoreRadioWavRecordingReader reader;
        ASSERT_TRUE(reader.Open(Write("u8.wav", Build("RIFF", {{"fmt ", Fmt(1, 2, 10, 2)}, {"data", u8}}))));
        complex_t out[2];
        ASSERT_EQ(reader.Read(out, 2), 2u);
        EXPECT_EQ(out[0].re, 0.0f);
        EXPECT_NEAR(out[0].im, 0.498, 1e-3);
        EXPECT_NEAR(out[1].re, -0.502, 1e-3);
    }
    {
        CoreRadioWavRecordingReader reader;
        ASSERT_TRUE(
            reader.Open(Write("s16.wav", Build("RIFF", {{"fmt ", Fmt(1, 2, 10, 4)}, {"data", s16}}))));
        complex_t out[2];
        ASSERT_EQ(reader.Read(out, 2), 2u);
        // Neither extreme is exactly full scale, hence the tolerances: 32767 falls just short of
        // 1, and -32768 comes out close to -1.
        EXPECT_NEAR(out[0].re, 0.99998, 1e-5);
        EXPECT_NEAR(out[0].im, -1.0, 1e-4);
        EXPECT_EQ(out[1].re, 0.0f);
    }
}

TEST_F(WavReaderTest, SeeksByWholeSecondsOnWholePairs) {
    CoreRadioWavRecordingReader reader;
    // 16-bit at 1000 pairs per second, 5.5 seconds.
    ASSERT_TRUE(reader.Open(Write("seek.wav", RiffS16(1000, 5500))));
    ASSERT_TRUE(reader.IsValid());
    EXPECT_EQ(reader.GetDuration(), 5u);
    // Second 3 at 1000 pairs per second is pair 3000, which the value read below confirms.
    EXPECT_TRUE(reader.Seek(3));
    EXPECT_EQ(reader.GetCurrentSeconds(), 3u);
    complex_t out[1];
    ASSERT_EQ(reader.Read(out, 1), 1u);
    EXPECT_EQ(out[0].re, S16Value(3000));

    // Beyond the end: the next read starts again at the first pair.
    reader.SetRepeatEnable(false);
    // A position past the end is accepted, and the wrap happens in the next Read. Since repeat is
    // off by now, that read also reports the end.
    EXPECT_TRUE(reader.Seek(100));
    ASSERT_EQ(reader.Read(out, 1), 1u);
    EXPECT_EQ(out[0].re, S16Value(0));
    EXPECT_TRUE(reader.IsEof());

    // The byte-rate field only repeats rate x block align: one that lies (not even a whole number
    // of pairs) or is missing moves neither a seek nor the reported position.
    for (const uint32_t field : {4002u, 7u, 0u}) {
        CoreRadioWavRecordingReader odd;
        ASSERT_TRUE(odd.Open(Write(
            "odd.wav", Build("RIFF", {{"fmt ", Fmt(1, 2, 1000, 4, 0, field)}, {"data", S16Pairs(3000)}}))));
        ASSERT_TRUE(odd.IsValid()) << field;
        // The reader reports 1000 x 4, not the number stored in the file.
        EXPECT_EQ(odd.GetByteRate(), 4000u) << field;
        EXPECT_EQ(odd.GetDuration(), 3u) << field;
        EXPECT_TRUE(odd.Seek(2));
        EXPECT_EQ(odd.GetCurrentSeconds(), 2u) << field;
        ASSERT_EQ(odd.Read(out, 1), 1u);
        // Both channels are checked because a start in mid-pair could go unnoticed in one alone.
        EXPECT_EQ(out[0].re, S16Value(2000)) << field;
        EXPECT_EQ(out[0].im, S16Value(-2000)) << field;
    }
}

TEST_F(WavReaderTest, FloatSamplesThatAreNoNumbersBecomeNumbers) {
    // NaN, both infinities and values far beyond full scale, between ordinary samples.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> values = {0.5f,     nan,    -inf,   inf,     3.0e38f,
                                       -3.0e38f, -0.25f, 1.0e6f, -2.0e6f, 0.0f};
    Bytes data;
    // Ten values spread over 2000 floats. As ten is even, each value stays in one channel: NaN
    // always lands in Q and minus infinity in I, for example.
    for (size_t k = 0; k < 1000; ++k) {
        for (int c = 0; c < 2; ++c) {
            // The bits are copied, not converted, so NaN and the infinities reach the file intact.
            uint32_t bits;
            const float v = values[(2 * k + static_cast<size_t>(c)) % values.size()];
            std::memcpy(&bits, &v, 4);
            Put32(data, bits);
        }
    }
    CoreRadioWavRecordingReader reader;
    ASSERT_TRUE(reader.Open(Write("nan.wav", Build("RIFF", {{"fmt ", Fmt(3, 2, 1000, 8)}, {"data", data}}))));
    ASSERT_TRUE(reader.IsValid());
    std::vector<complex_t> out(1000);
    ASSERT_EQ(reader.Read(out.data(), 1000), 1000u);
    // Taken from the reader, so the test follows if the limit changes.
    const float bound = CoreRadioWavRecordingReader::kMaxFloatSample;
    for (size_t k = 0; k < out.size(); ++k) {
        // Steps from re to im by index, which needs the two to be adjacent in complex_t.
        const float* pair = &out[k].re;
        for (int c = 0; c < 2; ++c) {
            const float stored = values[(2 * k + static_cast<size_t>(c)) % values.size()];
            // NaN and both infinities become 0, not the limit; finite values are cut to the limit
            // on either side and otherwise pass unchanged.
            const float expected = !std::isfinite(stored) ? 0.0f : std::clamp(stored, -bound, bound);
            ASSERT_EQ(pair[c], expected) << "pair " << k << " channel " << c;
        }
    }
}

TEST_F(WavReaderTest, AFileThatIsNoRecordingTellsWhy) {
    struct Case {
        const char* name;
        Bytes bytes;
        CoreRadioWavRecordingReader::Problem problem;
        std::string text;
    };
    const Bytes second = S16Pairs(1000);
    // Each bad file breaks a single rule, so the expected problem does not depend on the order of
    // the reader's checks. The texts carry the offending numbers: block align 4 over two channels
    // gives the 16 bits named in the first one. A missing data chunk counts as no WAV file, and a
    // good file gives an empty text.
    const std::vector<Case> cases = {
        {"float tag, 16 bits", Build("RIFF", {{"fmt ", Fmt(3, 2, 1000, 4)}, {"data", second}}),
         CoreRadioWavRecordingReader::kProblemSampleFormat,
         "unsupported sample format (IEEE float with 16 bits per sample, block align 4)"},
        {"mono", Build("RIFF", {{"fmt ", Fmt(1, 1, 1000, 2)}, {"data", second}}),
         CoreRadioWavRecordingReader::kProblemChannels, "not a WAV IQ file (1 channel, IQ needs 2)"},
        {"rate 0", Build("RIFF", {{"fmt ", Fmt(1, 2, 0, 4, 0, 4)}, {"data", second}}),
         CoreRadioWavRecordingReader::kProblemSampleRate, "unsupported sample rate (0 Hz; 1 Hz to 64 MHz)"},
        {"half a second", RiffS16(1000, 500), CoreRadioWavRecordingReader::kProblemTooShort,
         "shorter than one second"},
        {"no data chunk", Build("RIFF", {{"fmt ", Fmt(1, 2, 1000, 4)}}),
         CoreRadioWavRecordingReader::kProblemNotWav, "not a WAV IQ file"},
        {"good", RiffS16(1000, 1000), CoreRadioWavRecordingReader::kProblemNone, ""},
    };
    for (const Case& c : cases) {
        CoreRadioWavRecordingReader reader;
        ASSERT_TRUE(reader.Open(Write("why.wav", c.bytes))) << c.name;
        EXPECT_EQ(reader.GetProblem(), c.problem) << c.name;
        EXPECT_EQ(reader.GetProblemText(), c.text) << c.name;
    }
    CoreRadioWavRecordingReader missing;
    // Write creates x.wav, but the path opened has a suffix added and does not exist. Here Open
    // itself fails, and the reason is still available afterwards.
    EXPECT_FALSE(missing.Open(Write("x.wav", {}) + ".missing"));
    EXPECT_EQ(missing.GetProblemText(), "no such file");
}

TEST_F(WavReaderTest, DataThatDisappearsEndsTheReadInsteadOfSpinning) {
    std::string path = Write("shrink.wav", RiffS16(1000, 2000));
    CoreRadioWavRecordingReader reader;
    ASSERT_TRUE(reader.Open(path));
    ASSERT_TRUE(reader.IsValid());
    // Kept for the two truncations below, which cut the file relative to the first sample.
    const uint64_t offset = reader.GetDataOffset();
    std::vector<complex_t> out(700);
    ASSERT_EQ(reader.Read(out.data(), 700), 700u);

    // The file loses its tail, mid-pair: the read wraps to the first pair with I and Q in step.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(offset + 4 * 1000 + 2)), 0);
    ASSERT_EQ(reader.Read(out.data(), 700), 700u);
    EXPECT_EQ(out[299].re, S16Value(999));
    EXPECT_EQ(out[300].re, S16Value(0));
    EXPECT_EQ(out[300].im, S16Value(0));
    EXPECT_EQ(out[301].re, S16Value(1));
    EXPECT_EQ(out[301].im, S16Value(-1));

    // Nothing is left after the data offset: Read returns 0 (and returns).
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(offset)), 0);
    // Marks the buffer, which still holds the previous block, so a write during the failed read
    // can be seen.
    out[0] = {7, 7};
    EXPECT_EQ(reader.Read(out.data(), 700), 0u);
    EXPECT_EQ(out[0].re, 7.0f);
    // Asked again because the failed read must not leave a state in which the next one loops.
    EXPECT_EQ(reader.Read(out.data(), 700), 0u);
}

// Read and pread calls this process made so far.
uint64_t ReadCalls() {
    // Linux keeps this count per process, so it takes in everything the test program reads,
    // including the reads of this file. Callers can use only a difference, with some slack.
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "syscr:") {
            return value;
        }
    }
    // Reached when the count is not to be found.
    return 0;
}

TEST_F(WavReaderTest, BodyFarShorterThanTheBlockIsReadFromTheFileOnce) {
    std::string path = Write("short.wav", RiffS16(1000, 1000));
    CoreRadioWavRecordingReader reader;
    ASSERT_TRUE(reader.Open(path));
    ASSERT_TRUE(reader.IsValid());
    // Three pairs are left after opening; a block of 50000 pairs repeats them.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(reader.GetDataOffset() + 3 * 4)), 0);

    // Far more than the three pairs left, so one call repeats them over 16000 times.
    std::vector<complex_t> out(50000);
    const uint64_t before = ReadCalls();
    ASSERT_EQ(reader.Read(out.data(), 50000), 50000u);
    ASSERT_EQ(reader.Read(out.data(), 50000), 50000u);
    // Going to the file for each pass would take about 33000 calls over the two blocks. The
    // allowance of 50 leaves room for the reader's few reads and those of ReadCalls itself.
    EXPECT_LT(ReadCalls() - before, 50u) << "one file read per pass of the body";
    // The second block goes on where the first stopped (50000 = 3 x 16666 + 2).
    for (size_t k : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{49998}, size_t{49999}}) {
        // The first block ends after pair 1, so the second begins with pair 2: index 0 gives (0 +
        // 2) % 3 = 2 and index 1 gives pair 0. The indices cover the first wrap and the very end
        // of the block.
        EXPECT_EQ(out[k].re, S16Value(static_cast<int>((k + 2) % 3))) << k;
        EXPECT_EQ(out[k].im, S16Value(-static_cast<int>((k + 2) % 3))) << k;
    }
}

TEST_F(WavReaderTest, OpenAndClose) {
    CoreRadioWavRecordingReader reader;
    EXPECT_FALSE(reader.Open((root_ / "missing.wav").string()));
    EXPECT_FALSE(reader.Open(root_.string())) << "a folder is no recording";
    std::string fifo = (root_ / "fifo.wav").string();
    // A plain open of a pipe for reading waits for a writer, and none ever comes here, so a reader
    // that did that would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(reader.Open(fifo)) << "a pipe is no recording (and must not block)";

    complex_t out[1];
    EXPECT_EQ(reader.Read(out, 1), 0u) << "nothing open";

    std::string first = Write("first.wav", RiffS16(1000, 1000));
    std::string second = Write("second.wav", RiffS16(2000, 2000));
    ASSERT_TRUE(reader.Open(first));
    // Opening a second file without Close reports success but changes nothing: name and rate
    // remain those of the first.
    EXPECT_TRUE(reader.Open(second)) << "already opened";
    EXPECT_EQ(reader.GetFileName(), first);
    EXPECT_EQ(reader.GetSampleRate(), 1000.0);

    reader.SetRepeatEnable(false);
    EXPECT_TRUE(reader.Close());
    EXPECT_FALSE(reader.IsValid());
    EXPECT_EQ(reader.Read(out, 1), 0u);
    // Closing twice is allowed and still returns true.
    EXPECT_TRUE(reader.Close());
    ASSERT_TRUE(reader.Open(second));
    EXPECT_TRUE(reader.IsValid());
    // The rate of the new file, so nothing of the first one has survived Close.
    EXPECT_EQ(reader.GetSampleRate(), 2000.0);
    EXPECT_FALSE(reader.GetRepeatEnable()) << "repeat survives Close and Open";
    // A count of 0 and a null buffer both give 0, here with a valid file open, so the arguments
    // alone are the reason.
    EXPECT_EQ(reader.Read(out, 0), 0u);
    EXPECT_EQ(reader.Read(nullptr, 4), 0u);
}

}  // namespace
