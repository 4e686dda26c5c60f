/*
 * Writes IQ samples as RIFF or RF64 files and reads WAV files back into floats. The writer's
 * constructor lays out the whole header in memory with provisional sizes and remembers where the
 * data size field and the samples lie. Both Write overloads convert to little-endian bytes and end
 * in WriteRaw, which counts the data; Close turns that count into the final size fields. ReadWav
 * loads the file at once, walks its chunks up to "data", then checks the format and decodes each
 * sample by its width.
 */
#include "testing/WavFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace veltrix::testing {

namespace {

// The largest value a 32-bit RIFF size field can hold; WriteRaw refuses data that would push the
// size past it.
constexpr uint64_t kRiffLimit = 0xFFFFFFFFull;
constexpr uint32_t kAuxiCentreOffset = 32;
constexpr uint32_t kAuxiMinBytes = 164;

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + ": " + path);
}

void PutU16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void PutU64(std::vector<uint8_t>& b, uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void PutId(std::vector<uint8_t>& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}

std::vector<uint8_t> U32Bytes(uint32_t v) {
    std::vector<uint8_t> b;
    PutU32(b, v);
    return b;
}

std::vector<uint8_t> U64Bytes(uint64_t v) {
    std::vector<uint8_t> b;
    PutU64(b, v);
    return b;
}

uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Bytes are widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
// shifted by 24 would run into the sign bit.
uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t GetU64(const uint8_t* p) {
    return GetU32(p) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
}

// 1.0 gives 255, 0.0 gives 128 and -1.0 gives 1; 0 is reached only by input below -1. NaN becomes
// the midpoint 128. Clamping comes before the cast because converting an out-of-range double to an
// integer is undefined.
uint8_t ToU8(float x) {
    const double v = std::round(128.0 + static_cast<double>(x) * 127.0);
    return static_cast<uint8_t>(std::clamp(std::isnan(v) ? 128.0 : v, 0.0, 255.0));
}

// Full scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767, while -32768 needs input below
// -1. NaN becomes 0. ReadWav divides by 32768, so a written 1.0 reads back as about 0.99997.
int16_t ToS16(float x) {
    const double v = std::round(static_cast<double>(x) * 32767.0);
    return static_cast<int16_t>(std::clamp(std::isnan(v) ? 0.0 : v, -32768.0, 32767.0));
}

}  // namespace

uint32_t BytesPerPair(WavSampleFormat format) {
    switch (format) {
        case WavSampleFormat::U8:
            return 2;
        case WavSampleFormat::S16:
            return 4;
        case WavSampleFormat::F32:
            return 8;
    }
    throw std::invalid_argument("unknown sample format");
}

// Every option is checked before the file is opened, so rejected options leave an existing file at
// that path untouched.
IqWavWriter::IqWavWriter(const std::string& path, const IqWavOptions& options)
    : path_(path), options_(options) {
    if (options_.fmtBodyBytes == 0) {
        options_.fmtBodyBytes = options.format == WavSampleFormat::F32 ? 18 : 16;
    }
    if (options_.fmtBodyBytes != 16 && options_.fmtBodyBytes != 18 && options_.fmtBodyBytes != 40) {
        throw std::invalid_argument("fmt chunk body must be 16, 18 or 40 bytes");
    }
    // Chunks start on even positions and no pad byte is written here, so an odd body size would
    // misplace every chunk after it. The same holds for JUNK below.
    if (options.centreFrequencyHz &&
        (options.auxiBodyBytes < kAuxiMinBytes || options.auxiBodyBytes % 2 != 0)) {
        throw std::invalid_argument("auxi chunk body must be an even size of at least 164 bytes");
    }
    if (options.junkBodyBytes % 2 != 0) {
        throw std::invalid_argument("JUNK chunk body must have an even size");
    }

    const uint32_t pair = BytesPerPair(options.format);
    // A pair holds two samples, so bits per sample are pair * 8 / 2: 4 bytes per pair make 16
    // bits.
    const uint16_t bits = static_cast<uint16_t>(pair * 4);
    const bool rf64 = options.container == WavContainer::Rf64;

    std::vector<uint8_t> h;
    PutId(h, rf64 ? "RF64" : "RIFF");
    PutU32(h, rf64 ? 0xFFFFFFFFu : 0u);
    PutId(h, "WAVE");
    // Must stay directly after "WAVE": 12 bytes of file header and 8 of chunk header put its three
    // sizes at positions 20, 28 and 36, which Close patches as fixed numbers. JUNK follows it and
    // so cannot move them.
    if (rf64) {
        PutId(h, "ds64");
        PutU32(h, 28);
        PutU64(h, 0);  // RIFF size, patched at Close
        PutU64(h, 0);  // data size
        PutU64(h, 0);  // frame count
        PutU32(h, 0);  // table length
    }
    if (options.junkBodyBytes != 0) {
        PutId(h, "JUNK");
        PutU32(h, options.junkBodyBytes);
        h.resize(h.size() + options.junkBodyBytes, 0);
    }
    PutId(h, "fmt ");
    PutU32(h, options_.fmtBodyBytes);
    PutU16(h, options.format == WavSampleFormat::F32 ? 3 : 1);
    PutU16(h, 2);
    PutU32(h, options.sampleRate);
    PutU32(h, options.sampleRate * pair);
    PutU16(h, static_cast<uint16_t>(pair));
    PutU16(h, bits);
    h.resize(h.size() + (options_.fmtBodyBytes - 16), 0);
    if (options.centreFrequencyHz) {
        PutId(h, "auxi");
        PutU32(h, options.auxiBodyBytes);
        const size_t body = h.size();
        h.resize(body + options.auxiBodyBytes, 0);
        const auto freq = U32Bytes(*options.centreFrequencyHz);
        std::copy(freq.begin(), freq.end(),
                  h.begin() + static_cast<std::ptrdiff_t>(body + kAuxiCentreOffset));
    }
    PutId(h, "data");
    // The optional chunks shift this field, so its position is recorded for Close. A plain S16
    // RIFF file has it at 40 and its samples at 44.
    dataSizeField_ = h.size();
    // In RF64, 0xFFFFFFFF sends the reader to the 64-bit size in "ds64". The 0 is a placeholder
    // until Close.
    PutU32(h, rf64 && !options.rf64RealDataSize ? 0xFFFFFFFFu : 0u);
    dataOffset_ = h.size();

    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        Fail(std::string("cannot create WAV file (") + std::strerror(errno) + ")", path);
    }
    WriteBytes(h.data(), h.size());
}

IqWavWriter::~IqWavWriter() {
    if (file_ != nullptr) {
        try {
            Close();
        } catch (...) {
            // Nothing sensible to do in a destructor.
        }
    }
}

// A null file_ means closed, which is how writes after Close come to throw. Empty input skips
// fwrite, as an empty span may carry a null pointer.
void IqWavWriter::WriteBytes(const void* data, size_t size) {
    if (file_ == nullptr) {
        Fail("WAV file is closed", path_);
    }
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) {
        Fail("cannot write WAV file", path_);
    }
}

// Leaves the file position behind the patched field, so it may be used only once all samples are
// written; a later append would overwrite the file from there.
void IqWavWriter::WriteAt(uint64_t position, const void* data, size_t size) {
    if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) {
        Fail("cannot seek in WAV file", path_);
    }
    WriteBytes(data, size);
}

// All sample data passes through here. Pairs are 2, 4 or 8 bytes, so the data chunk always has an
// even size and needs no pad byte.
void IqWavWriter::WriteRaw(std::span<const uint8_t> bytes) {
    if (bytes.size() % BytesPerPair(options_.format) != 0) {
        throw std::invalid_argument("raw data must be whole sample pairs");
    }
    // The RIFF size leaves out the first 8 bytes of the file. With samples starting at 44, the
    // header adds 36 to the data bytes. Checking before the write keeps an oversized block out of
    // the file altogether.
    if (options_.container == WavContainer::Riff &&
        dataOffset_ - 8 + dataBytes_ + bytes.size() > kRiffLimit) {
        Fail("too much data for a RIFF file (use RF64)", path_);
    }
    WriteBytes(bytes.data(), bytes.size());
    // Counted only after a successful write, since Close derives every size field from this
    // number.
    dataBytes_ += bytes.size();
}

void IqWavWriter::Write(std::span<const std::complex<float>> samples) {
    // Written in place into a buffer of the final size: the tests write hundreds of millions of
    // samples, and a byte at a time through push_back was a third of the cost of making them.
    buffer_.resize(samples.size() * BytesPerPair(options_.format));
    uint8_t* out = buffer_.data();
    for (const auto& s : samples) {
        for (float v : {s.real(), s.imag()}) {
            switch (options_.format) {
                case WavSampleFormat::U8:
                    *out++ = ToU8(v);
                    break;
                case WavSampleFormat::S16: {
                    // Shifting the unsigned pattern gives the two's complement bytes: -2 becomes
                    // 0xFFFE, stored as FE FF.
                    const auto bits = static_cast<uint16_t>(ToS16(v));
                    *out++ = static_cast<uint8_t>(bits);
                    *out++ = static_cast<uint8_t>(bits >> 8);
                    break;
                }
                case WavSampleFormat::F32: {
                    uint32_t bits;
                    // Taking the bit pattern and shifting it out low byte first gives
                    // little-endian files on any host.
                    std::memcpy(&bits, &v, sizeof bits);
                    for (int shift = 0; shift < 32; shift += 8) {
                        *out++ = static_cast<uint8_t>(bits >> shift);
                    }
                    break;
                }
            }
        }
    }
    WriteRaw(buffer_);
}

// Converts to std::complex first so that both overloads share one sample conversion.
void IqWavWriter::Write(std::span<const complex_t> samples) {
    std::vector<std::complex<float>> converted(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        converted[i] = {samples[i].re, samples[i].im};
    }
    Write(converted);
}

// A second call does nothing. If patching a size throws, file_ stays set and the destructor tries
// once more.
void IqWavWriter::Close() {
    if (file_ == nullptr) {
        return;
    }
    // With samples at 44 and 1000 S16 pairs this is 36 + 4000 = 4036.
    const uint64_t riffSize = dataOffset_ - 8 + dataBytes_;
    if (options_.container == WavContainer::Riff) {
        WriteAt(4, U32Bytes(static_cast<uint32_t>(riffSize)).data(), 4);
        WriteAt(dataSizeField_, U32Bytes(static_cast<uint32_t>(dataBytes_)).data(), 4);
    } else {
        WriteAt(20, U64Bytes(riffSize).data(), 8);
        WriteAt(28, U64Bytes(dataBytes_).data(), 8);
        WriteAt(36, U64Bytes(PairsWritten()).data(), 8);
        if (options_.rf64RealDataSize) {
            WriteAt(dataSizeField_, U32Bytes(static_cast<uint32_t>(dataBytes_)).data(), 4);
        }
    }
    std::FILE* f = file_;
    // Cleared before fclose because the stream is gone even when fclose fails; the destructor must
    // not close it again. Buffered bytes may reach the disk only in fclose, so its result counts
    // as a write error.
    file_ = nullptr;
    if (std::fclose(f) != 0) {
        Fail("cannot close WAV file", path_);
    }
}

void WriteIqWav(const std::string& path, const IqWavOptions& options,
                std::span<const std::complex<float>> samples) {
    IqWavWriter writer(path, options);
    writer.Write(samples);
    // Closed explicitly so that errors reach the caller; the destructor would swallow them.
    writer.Close();
}

void WriteIqWav(const std::string& path, const IqWavOptions& options, std::span<const complex_t> samples) {
    IqWavWriter writer(path, options);
    writer.Write(samples);
    writer.Close();
}

// ---- reader -------------------------------------------------------------------------------------

std::vector<float> WavFile::Channel(int channel) const {
    if (channel < 0 || channel >= channels) {
        throw std::invalid_argument("no such channel");
    }
    std::vector<float> out(frames);
    for (uint64_t i = 0; i < frames; ++i) {
        // Frames are interleaved: channel 1 of frame 3 in a stereo file is sample 7.
        out[i] = samples[i * channels + static_cast<uint64_t>(channel)];
    }
    return out;
}

std::vector<std::complex<float>> WavFile::AsIq() const {
    // Channels beyond the second are ignored.
    if (channels < 2) {
        throw std::invalid_argument("an IQ file needs two channels");
    }
    std::vector<std::complex<float>> out(frames);
    for (uint64_t i = 0; i < frames; ++i) {
        out[i] = {samples[i * channels], samples[i * channels + 1]};
    }
    return out;
}

WavFile ReadWav(const std::string& path, WavDataHint hint) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        Fail("cannot open WAV file", path);
    }
    // One bulk read: captures from the ALSA file plugin can be tens of megabytes.
    const std::streamoff fileSize = in.tellg();
    std::vector<uint8_t> bytes(fileSize > 0 ? static_cast<size_t>(fileSize) : 0);
    in.seekg(0);
    if (!bytes.empty()) {
        // A file that another process cuts short meanwhile (a sound stream reopened onto it)
        // reads short: take what was there.
        in.read(reinterpret_cast<char*>(bytes.data()), fileSize);
        if (in.bad()) {
            Fail("cannot read WAV file", path);
        }
        bytes.resize(static_cast<size_t>(in.gcount()));
    }
    // Taken after the resize, so every bound below refers to bytes really read, even after a short
    // read.
    const uint64_t size = bytes.size();
    if (size < 12) {
        Fail("too short for a WAV file", path);
    }

    WavFile wav;
    const bool riff = std::memcmp(bytes.data(), "RIFF", 4) == 0;
    wav.rf64 = std::memcmp(bytes.data(), "RF64", 4) == 0;
    if ((!riff && !wav.rf64) || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        Fail("not a RIFF/RF64 WAVE file", path);
    }

    std::optional<uint64_t> ds64DataSize;
    bool haveFmt = false;
    uint64_t pos = 12;
    uint64_t dataStart = 0;
    uint64_t dataSize = 0;
    bool haveData = false;
    // Room for the 8-byte chunk header is assured here, so reading the id and size stays in bounds
    // and the subtraction for available cannot wrap.
    while (pos + 8 <= size) {
        const uint8_t* chunk = bytes.data() + pos;
        const uint32_t chunkSize = GetU32(chunk + 4);
        const uint64_t body = pos + 8;
        const uint64_t available = size - body;
        if (std::memcmp(chunk, "data", 4) == 0) {
            haveData = true;
            dataStart = body;
            dataSize = chunkSize;
            // The 64-bit size applies only where the chunk carries the marker; any other 32-bit
            // size is taken as it stands. Without a "ds64" before this point, the marker falls
            // through to the rest of the file.
            if (wav.rf64 && chunkSize == 0xFFFFFFFFu && ds64DataSize) {
                dataSize = *ds64DataSize;
            }
            // An unfinished header: take what the file holds.
            if (dataSize == 0 || dataSize == 0xFFFFFFFFu || dataSize > available) {
                dataSize = available;
            }
            // Nothing after the data is looked at, so a "fmt " chunk has to come before it or the
            // file is rejected below.
            break;
        }
        // Only "data" may claim more than the file holds; for other chunks it is an error.
        if (chunkSize > available) {
            Fail("chunk runs past the end of the file", path);
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16) {
                Fail("fmt chunk too short", path);
            }
            const uint8_t* f = chunk + 8;
            wav.formatTag = GetU16(f);
            wav.channels = GetU16(f + 2);
            wav.sampleRate = GetU32(f + 4);
            wav.blockAlign = GetU16(f + 12);
            wav.bitsPerSample = GetU16(f + 14);
            // 0xFFFE marks the extensible form. Its sub-format GUID takes body bytes 24 to 39,
            // hence the 40-byte minimum.
            if (wav.formatTag == 0xFFFE) {
                if (chunkSize < 40) {
                    Fail("extensible fmt chunk too short", path);
                }
                wav.formatTag = GetU16(f + 24);  // first two bytes of the sub-format GUID
            }
            haveFmt = true;
        } else if (std::memcmp(chunk, "ds64", 4) == 0 && chunkSize >= 28) {
            // Skips the 8-byte chunk header and the 8-byte RIFF size that precede the data size.
            ds64DataSize = GetU64(chunk + 16);
        } else if (std::memcmp(chunk, "auxi", 4) == 0 && chunkSize >= kAuxiCentreOffset + 4) {
            wav.auxiCentreFrequencyHz = GetU32(chunk + 8 + kAuxiCentreOffset);
        }
        // An odd body is followed by a pad byte its size does not count: a 5-byte body at 20 puts
        // the next chunk at 26.
        pos = body + chunkSize + (chunkSize & 1u);
    }
    if (!haveFmt || !haveData) {
        Fail("WAV file without fmt or data chunk", path);
    }
    if (wav.channels == 0 || wav.blockAlign == 0 || wav.blockAlign % wav.channels != 0) {
        Fail("bad channel count or block align", path);
    }

    // The width comes from the block align, not from bitsPerSample, so samples stored in wider
    // containers are still stepped over correctly.
    const uint32_t width = wav.blockAlign / wav.channels;
    // The hint overrules the tag. Without it, 4-byte samples under tag 1 are decoded as integers.
    const bool isFloat = hint == WavDataHint::Float32 || wav.formatTag == 3;
    if (hint == WavDataHint::Float32 && width != 4) {
        Fail("float data needs 4 bytes per sample", path);
    }
    if (isFloat ? (width != 4 && width != 8) : (wav.formatTag != 1 || width < 1 || width > 4)) {
        Fail("unsupported sample format", path);
    }

    // Integer division drops a partial last frame: 10 bytes at a block align of 4 give 2 frames.
    // This also keeps the decoding loop inside the data.
    wav.frames = dataSize / wav.blockAlign;
    const uint64_t count = wav.frames * wav.channels;
    wav.samples.resize(count);
    const uint8_t* p = bytes.data() + dataStart;
    for (uint64_t i = 0; i < count; ++i, p += width) {
        float v = 0.0f;
        if (isFloat && width == 4) {
            const uint32_t b = GetU32(p);
            std::memcpy(&v, &b, sizeof v);
        } else if (isFloat) {
            const uint64_t b = GetU64(p);
            double d;
            std::memcpy(&d, &b, sizeof d);
            v = static_cast<float>(d);
        } else if (width == 1) {
            // Unsigned bytes centre on 128: 0 gives -1, 128 gives 0 and 255 gives about 0.992.
            v = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        } else {
            // Signed little-endian integer of 2..4 bytes, scaled by its full range.
            uint32_t raw = 0;
            for (uint32_t k = 0; k < width; ++k) {
                raw |= static_cast<uint32_t>(p[k]) << (8 * k);
            }
            // Moving the sample to the top of 32 bits puts its sign bit in bit 31, so one divisor
            // serves all widths. 16-bit 0x8000 becomes 0x80000000, or -1.0; 24-bit 0x400000
            // becomes 0x40000000, or 0.5.
            const uint32_t shift = 32 - 8 * width;
            const int32_t value = static_cast<int32_t>(raw << shift);
            v = static_cast<float>(static_cast<double>(value) / 2147483648.0);
        }
        wav.samples[i] = v;
    }
    return wav;
}

}  // namespace veltrix::testing
