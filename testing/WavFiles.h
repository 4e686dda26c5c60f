#pragma once

// WAV fixtures for tests: a writer of IQ recordings (RIFF or RF64, 8-bit unsigned, 16-bit or
// 32-bit float sample pairs, optional "auxi" chunk with a centre frequency) and a small reader of
// plain WAV files (what the ALSA file plugin or the recorder wrote).
//
// The writer is written from the published file format only; it shares nothing with the engine's
// recording reader, so a test that plays a fixture through that reader checks the reader against
// an independent implementation. Errors throw std::runtime_error (GoogleTest reports them).
//
// Files as written (little-endian):
//   RIFF: "RIFF" <size> "WAVE" [JUNK] "fmt " [auxi] "data" <bytes> samples
//   RF64: "RF64" 0xFFFFFFFF "WAVE" "ds64"(28: riff size, data size, frame count as uint64, table
//         length 0) [JUNK] "fmt " [auxi] "data" 0xFFFFFFFF samples
//   fmt:  16 bytes for PCM, 18 for float (or 16/18/40 as asked, extra bytes zero); tag 1 (PCM)
//         for U8/S16, 3 for F32;
//         2 channels; block align 2, 4 or 8.
//   auxi: 164-byte body (or longer, zero-padded), all zero except the centre frequency in Hz as
//         uint32 at body offset 32.
// Sample conversion: F32 as is; S16 round(x * 32767) clamped; U8 128 + round(x * 127) clamped to
// 0..255. WriteRaw() stores data bytes exactly as given, for tests of conversion edge values.
//
//     IqWavOptions opt;
//     opt.sampleRate = 2'000'000;
//     opt.format = WavSampleFormat::S16;
//     opt.centreFrequencyHz = 100'000'000;
//     WriteIqWav(path, opt, gen.Generate(2'000'000));        // one call
//
//     IqWavWriter w(path, opt);                                // or in blocks
//     for (...) w.Write(block);
//     w.Close();                                               // sizes are patched here

#include <complex>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "threading/CoreRadioComplex.h"

namespace veltrix::testing {

enum class WavSampleFormat { U8, S16, F32 };
enum class WavContainer { Riff, Rf64 };

// Bytes of one I/Q pair in the given format: 2, 4 or 8.
uint32_t BytesPerPair(WavSampleFormat format);

struct IqWavOptions {
    uint32_t sampleRate = 2'000'000;
    WavSampleFormat format = WavSampleFormat::S16;
    WavContainer container = WavContainer::Riff;
    // Writes an "auxi" chunk carrying this centre frequency.
    std::optional<uint32_t> centreFrequencyHz{};
    // Body size of the "auxi" chunk; at least 164.
    uint32_t auxiBodyBytes = 164;
    // Size of the "fmt " chunk body: 16, 18 or 40 (extra bytes are zero); 0 = the usual size,
    // 16 for PCM and 18 (with a zero extension size) for float.
    uint32_t fmtBodyBytes = 0;
    // When non-zero, a "JUNK" chunk of this body size is written before "fmt ".
    uint32_t junkBodyBytes = 0;
    // RF64 only: write the real data size (low 32 bits) in the "data" chunk instead of 0xFFFFFFFF.
    bool rf64RealDataSize = false;
};

class IqWavWriter {
public:
    // Creates (replaces) the file and writes the header.
    IqWavWriter(const std::string& path, const IqWavOptions& options);
    // Closes if still open; errors at that point are swallowed (call Close() to see them).
    ~IqWavWriter();
    IqWavWriter(const IqWavWriter&) = delete;
    IqWavWriter& operator=(const IqWavWriter&) = delete;

    void Write(std::span<const std::complex<float>> samples);
    void Write(std::span<const complex_t> samples);
    // Appends data bytes as they are (must be whole sample pairs).
    void WriteRaw(std::span<const uint8_t> bytes);
    // Patches the size fields and closes the file. Further writes throw.
    void Close();

    uint64_t PairsWritten() const { return dataBytes_ / BytesPerPair(options_.format); }
    uint64_t DataBytes() const { return dataBytes_; }
    // File position of the first sample byte.
    uint64_t DataOffset() const { return dataOffset_; }

private:
    void WriteBytes(const void* data, size_t size);
    void WriteAt(uint64_t position, const void* data, size_t size);

    std::string path_;
    IqWavOptions options_;
    std::FILE* file_ = nullptr;
    uint64_t dataBytes_ = 0;
    uint64_t dataOffset_ = 0;
    uint64_t dataSizeField_ = 0;
    std::vector<uint8_t> buffer_;
};

// Whole file in one call.
void WriteIqWav(const std::string& path, const IqWavOptions& options,
                std::span<const std::complex<float>> samples);
void WriteIqWav(const std::string& path, const IqWavOptions& options, std::span<const complex_t> samples);

// ---- reader -------------------------------------------------------------------------------------

// How to take the sample bytes of a file.
enum class WavDataHint {
    FromHeader,  // as the "fmt " chunk says
    // The bytes are 32-bit floats whatever the header says. The ALSA file plugin writes float
    // audio with a PCM header (tag 1, 32 bits); use this to read such files.
    Float32,
};

struct WavFile {
    bool rf64 = false;
    uint16_t formatTag = 0;  // 1 PCM, 3 float (the sub-format for WAVE_FORMAT_EXTENSIBLE)
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint16_t blockAlign = 0;
    uint64_t frames = 0;
    // Interleaved samples scaled to [-1, 1): PCM 8-bit (v - 128) / 128, 16-bit v / 32768,
    // 24/32-bit likewise; floats as stored.
    std::vector<float> samples;
    // Centre frequency of an "auxi" chunk, if there is one.
    std::optional<uint32_t> auxiCentreFrequencyHz;

    double Seconds() const { return sampleRate ? static_cast<double>(frames) / sampleRate : 0.0; }
    // One channel (0 = left / I).
    std::vector<float> Channel(int channel) const;
    // Channels 0 and 1 as I/Q pairs.
    std::vector<std::complex<float>> AsIq() const;
};

// Reads RIFF or RF64 WAV files (PCM 8/16/24/32-bit, float 32/64-bit, also in extensible form).
// A data size that is 0, 0xFFFFFFFF or beyond the end of the file (a writer that never finished
// its header) is taken as "up to the end of the file", rounded down to whole frames.
WavFile ReadWav(const std::string& path, WavDataHint hint = WavDataHint::FromHeader);

}  // namespace veltrix::testing
