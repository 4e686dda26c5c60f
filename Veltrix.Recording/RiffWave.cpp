/*
 * Writes float samples as a 16-bit PCM WAV file through a byte sink and turns it into RF64 in
 * place when it outgrows 32-bit sizes. Open creates the file and lays down a header with a spare
 * JUNK chunk; each Write converts a block, appends it and rewrites the length fields, so the file
 * stays readable while it grows. Close updates the lengths a last time and releases the sink. The
 * count of values in totalLength_ decides both where the next block lands and what the header
 * says.
 */
#include "Veltrix.Recording/RiffWave.h"

#include <array>
#include <cstring>

namespace {

// Positions of what is rewritten later: the RIFF size, the spare chunk and the data size. They
// must match the layout in WriteHeader.
constexpr uint64_t FsOffset = 4;
constexpr uint64_t Ds64Offset = 12;
constexpr uint64_t DsOffset = 76;
// A taken name is tried with these many counters before giving up.
constexpr int MaxNameCounter = 9999;

// Bytes are placed one by one, so the file is little-endian on any host: 0x1234 becomes 34 12.
void Le16(std::byte* at, uint16_t v) {
    at[0] = std::byte(v & 0xFF);
    at[1] = std::byte(v >> 8);
}
void Le32(std::byte* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = std::byte((v >> (8 * i)) & 0xFF);
    }
}
void Le64(std::byte* at, uint64_t v) {
    Le32(at, static_cast<uint32_t>(v));
    Le32(at + 4, static_cast<uint32_t>(v >> 32));
}
// Scaling by a power of two is exact in float; the cast truncates toward zero. Written without
// branches on the value so the block loop vectorises, and always inlined into it: a call per
// value costs more than the conversion (the instrumented test build did not inline it).
[[gnu::always_inline]] inline int16_t Sample16(float value) {
    float scaled = value * 32768.0f;
    // 1.0 scales to 32768, one more than int16_t holds, and is held at 32767; -1.0 fits exactly as
    // -32768.
    scaled = scaled > 32767.0f ? 32767.0f : scaled;
    scaled = scaled < -32768.0f ? -32768.0f : scaled;
    // A NaN passes both clamps, as its comparisons are false, and only it differs from itself. It
    // becomes silence, since casting it to an integer is undefined.
    scaled = scaled == scaled ? scaled : 0.0f;
    return static_cast<int16_t>(scaled);
}
void Id(std::byte* at, const char* id) {
    std::memcpy(at, id, 4);
}

std::string WithCounter(const std::string& path, int counter) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot counts only after the last slash: "/a/rec.wav" gives "/a/rec_2.wav", but "/a.b/rec"
    // gives "/a.b/rec_2".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? path.substr(dot) : std::string();
    return stem + "_" + std::to_string(counter) + extension;
}

}  // namespace

RiffWave::RiffWave(std::string fileName, uint16_t channels, uint32_t sampleRate)
    : fileName_(std::move(fileName)), sampleRate_(sampleRate), channels_(channels) {}

RiffWave::RiffWave(std::unique_ptr<IByteSink> sink, std::string fileName, uint16_t channels,
                   uint32_t sampleRate)
    : fileName_(std::move(fileName)),
      pendingSink_(std::move(sink)),
      sampleRate_(sampleRate),
      channels_(channels) {}

RiffWave::~RiffWave() {
    Close();
}

int16_t RiffWave::ToSample(float value) {
    return Sample16(value);
}

bool RiffWave::Open() {
    if (sink_) {
        return true;
    }
    if (channels_ == 0 || sampleRate_ == 0) {
        error_ = "no channels or no sample rate";
        return false;
    }
    if (pendingSink_) {
        // A sink handed in serves one Open; after that, opening goes by the file name.
        sink_ = std::move(pendingSink_);
    } else {
        const std::string base = fileName_;
        // The first try uses the plain name and the next ones "_2", "_3" and so on. Only a taken
        // name is worth another try; other errors end the search at once.
        for (int counter = 1; !sink_; ++counter) {
            const std::string name = counter == 1 ? base : WithCounter(base, counter);
            bool exists = false;
            sink_ = FileByteSink::CreateNew(name, error_, exists);
            if (sink_) {
                fileName_ = name;
            } else if (!exists || counter >= MaxNameCounter) {
                return false;
            }
        }
    }
    totalLength_ = 0;
    rf64_ = false;
    if (!WriteHeader()) {
        sink_->Close();
        // Without a sink, Write refuses and Close has nothing to do, so a failed Open leaves the
        // writer shut.
        sink_.reset();
        return false;
    }
    return true;
}

bool RiffWave::Put(uint64_t offset, std::span<const std::byte> bytes) {
    size_t written = 0;
    if (!sink_->WriteAt(offset, bytes, written)) {
        error_ = sink_->Error();
        return false;
    }
    return true;
}

bool RiffWave::WriteHeader() {
    std::array<std::byte, HeaderSize> h{};
    Id(&h[0], "RIFF");
    Le32(&h[4], 72);
    Id(&h[8], "WAVE");
    // Holds the place of the ds64 chunk, which has the same 28-byte body: 12 + 8 + 28 = 48, where
    // "fmt " begins. The switch to RF64 thus moves no samples.
    Id(&h[12], "JUNK");
    Le32(&h[16], 28);
    Id(&h[48], "fmt ");
    Le32(&h[52], 16);
    Le16(&h[56], 1);
    Le16(&h[58], channels_);
    Le32(&h[60], sampleRate_);
    // Bytes per second, multiplied in 64 bits before the cast: 2 * 48000 * 2 = 192000.
    Le32(&h[64], static_cast<uint32_t>(uint64_t{channels_} * sampleRate_ * 2));
    Le16(&h[68], BlockAlign());
    Le16(&h[70], 16);
    Id(&h[72], "data");
    Le32(&h[76], 0);
    return Put(0, h);
}

bool RiffWave::UpdateLengthHeader() {
    const uint64_t riffSize = DataBytes() + HeaderSize - 8;
    // Once switched, the file stays RF64, because its 32-bit fields no longer carry the lengths.
    if (riffSize > MaxRiffSize || rf64_) {
        return MakeRf64Headers();
    }
    std::array<std::byte, 4> field{};
    Le32(field.data(), static_cast<uint32_t>(riffSize));
    if (!Put(FsOffset, field)) {
        return false;
    }
    Le32(field.data(), static_cast<uint32_t>(DataBytes()));
    return Put(DsOffset, field);
}

bool RiffWave::MakeRf64Headers() {
    // The 64-bit sizes go in first and the ids last, so a file cut off during the switch still
    // reads as one of the two forms.
    std::array<std::byte, 36> ds64{};
    Id(&ds64[0], "ds64");
    Le32(&ds64[4], 28);
    Le64(&ds64[8], DataBytes() + HeaderSize - 8);
    Le64(&ds64[16], DataBytes());
    Le64(&ds64[24], DataBytes() / BlockAlign());
    Le32(&ds64[32], 0);
    if (rf64_) {
        // The chunk is already in place, so only its three 64-bit sizes are renewed.
        return Put(Ds64Offset + 8, std::span(ds64).subspan(8, 24));
    }
    // The body is written before the id, so the chunk is not called ds64 until its sizes are
    // there.
    if (!Put(Ds64Offset + 8, std::span(ds64).subspan(8)) || !Put(Ds64Offset, std::span(ds64).first(8))) {
        return false;
    }
    std::array<std::byte, 4> all{};
    // In RF64, all ones in a 32-bit size field send the reader to the ds64 chunk.
    Le32(all.data(), 0xFFFFFFFFu);
    std::array<std::byte, 8> head{};
    Id(&head[0], "RF64");
    Le32(&head[4], 0xFFFFFFFFu);
    if (!Put(DsOffset, all) || !Put(0, head)) {
        return false;
    }
    // Set only after every part has landed; after a failure the next update repeats the whole
    // switch.
    rf64_ = true;
    return true;
}

bool RiffWave::Write(std::span<const float> values, size_t count) {
    if (!sink_) {
        error_ = "the file is not open";
        return false;
    }
    // Zero, or more than the span holds, means the whole span.
    if (count == 0 || count > values.size()) {
        count = values.size();
    }
    const size_t bytes = count * 2;
    // The buffer only grows, so steady block sizes allocate once.
    if (conversionBuffer_.size() < bytes) {
        conversionBuffer_.resize(bytes);
    }
    for (size_t i = 0; i < count; ++i) {
        Le16(&conversionBuffer_[2 * i], static_cast<uint16_t>(Sample16(values[i])));
    }
    size_t written = 0;
    const bool ok =
        sink_->WriteAt(HeaderSize + DataBytes(), std::span(conversionBuffer_).first(bytes), written);
    if (ok) {
        totalLength_ += count;
        return UpdateLengthHeader();
    }
    error_ = sink_->Error();
    // Keep what landed in whole frames and cut the rest, so the header and the file agree.
    const uint64_t frames = (DataBytes() + written) / BlockAlign();
    totalLength_ = frames * channels_;
    sink_->Resize(HeaderSize + DataBytes());
    UpdateLengthHeader();
    return false;
}

bool RiffWave::Close() {
    if (!sink_) {
        return true;
    }
    const std::string earlier = error_;
    bool ok = UpdateLengthHeader();
    const std::string headerError = error_;
    // The sink is closed even when the header update failed, and an error from closing takes
    // precedence over the header's.
    if (!sink_->Close()) {
        error_ = sink_->Error();
        ok = false;
    } else if (!ok) {
        error_ = headerError;
    }
    // Makes a second Close, such as the destructor's, return at once.
    sink_.reset();
    if (ok) {
        error_ = earlier;
    }
    return ok;
}
