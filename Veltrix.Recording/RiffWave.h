#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Veltrix.Recording/ByteSink.h"

// One recording file: 16-bit PCM WAV whose header is right after every block, turning into RF64
// as soon as the data outgrows what the 32-bit sizes can hold. A file cut off at any moment (a
// crash, a full disk) therefore reads at its true length. One thread uses a writer.
class RiffWave {
public:
    static constexpr uint64_t HeaderSize = 80;
    // The largest RIFF size field; beyond it the file is RF64.
    static constexpr uint64_t MaxRiffSize = 0xFFFFFFFFull;

    RiffWave(std::string fileName, uint16_t channels, uint32_t sampleRate);
    // Writes through a sink that is already open (`fileName` is only reported back).
    RiffWave(std::unique_ptr<IByteSink> sink, std::string fileName, uint16_t channels, uint32_t sampleRate);
    ~RiffWave();
    RiffWave(const RiffWave&) = delete;
    RiffWave& operator=(const RiffWave&) = delete;

    // Creates the file, never over an existing one: a taken name gets "_2", "_3"... before its
    // extension, which keeps every "_" field of the name as it was. True when open.
    bool Open();
    // Converts and appends `count` values (0: all of them). False when closed or when the file
    // takes less; the file then ends at the last whole frame and its header says so.
    bool Write(std::span<const float> values, size_t count = 0);
    // Writes the final header and closes; false when that fails. A closed writer returns true.
    bool Close();

    bool IsOpen() const { return sink_ != nullptr; }
    // The name the file got (after a counter was added, if one was).
    const std::string& FileName() const { return fileName_; }
    uint64_t TotalLength() const { return totalLength_; }
    bool IsRf64() const { return rf64_; }
    // The cause of the last failure, for the user.
    const std::string& Error() const { return error_; }

    // One value as a 16-bit sample: scaled by 32768 and truncated, saturating at the ends of the
    // range; NaN gives 0.
    static int16_t ToSample(float value);

private:
    bool WriteHeader();
    bool UpdateLengthHeader();
    bool MakeRf64Headers();
    bool Put(uint64_t offset, std::span<const std::byte> bytes);
    uint64_t DataBytes() const { return totalLength_ * 2; }
    uint16_t BlockAlign() const { return static_cast<uint16_t>(2 * channels_); }

    std::string fileName_;
    std::unique_ptr<IByteSink> sink_;
    std::unique_ptr<IByteSink> pendingSink_;
    std::vector<std::byte> conversionBuffer_;
    uint64_t totalLength_ = 0;
    uint32_t sampleRate_;
    uint16_t channels_;
    bool rf64_ = false;
    std::string error_;
};
