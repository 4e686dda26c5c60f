#pragma once

#include <cstdint>
#include <string>

#include "iqfile/ICoreRadioIqRecordingReader.h"

// Reads two-channel IQ recordings in RIFF or RF64 WAV form: 8-bit unsigned, 16-bit signed or
// 32-bit float sample pairs (I first), with an optional "auxi" chunk holding the centre
// frequency.
//
// Every size taken from the file is checked against the file: chunks that run past its end make
// the file invalid, and only the "data" chunk's body (its stated size, cut to the bytes the file
// holds and to whole sample pairs) is ever delivered. When the body is exhausted, reading starts
// again at its first pair. No lock of its own: calls must come from one thread at a time.
class CoreRadioWavRecordingReader : public ICoreRadioIqRecordingReader {
public:
    // The 12-byte outer header.
    struct RiffChunk_t {
        char id[4];
        uint32_t size;
        char form[4];
    };

    enum SampleFormat : uint32_t {
        kSampleFormatNone = 0,
        kSampleFormatU8 = 1,   // 8-bit unsigned pairs
        kSampleFormatS16 = 2,  // 16-bit signed pairs
        kSampleFormatF32 = 3,  // 32-bit float pairs
    };

    // Why the last Open could not open the file, or why the opened file is not a recording this
    // reader plays. Only the first failing check is kept.
    enum Problem : uint32_t {
        kProblemNone = 0,
        kProblemCannotOpen,      // the system refused; the error number tells why
        kProblemNotRegularFile,  // a folder, device or pipe
        kProblemNotWav,          // no RIFF/RF64 WAVE header, chunks cut short, no "fmt " or "data"
        kProblemChannels,        // not two channels
        kProblemSampleFormat,    // a format tag, block align or bit depth this reader cannot read
        kProblemSampleRate,      // 0 or above 64 MS/s
        kProblemTooShort,        // less than one second of samples
    };

    CoreRadioWavRecordingReader() = default;
    ~CoreRadioWavRecordingReader() override;
    CoreRadioWavRecordingReader(const CoreRadioWavRecordingReader&) = delete;
    CoreRadioWavRecordingReader& operator=(const CoreRadioWavRecordingReader&) = delete;

    // Already opened: true, nothing changes (even for another path). A path that is not a
    // regular file cannot be opened.
    bool Open(const std::string& path) override;
    // Closes the file; repeat and end reached keep their values.
    bool Close() override;
    bool IsValid() override { return _valid; }
    bool IsEof() override { return _eof; }
    bool SetRepeatEnable(bool enable) override;
    bool GetRepeatEnable() override { return _repeat; }
    // Positions at data start + seconds × byte rate, rounded down to a whole pair; a position
    // beyond the data makes the next read start again at the first pair. False when no valid
    // recording is open.
    bool Seek(uint32_t seconds) override;
    uint32_t Read(complex_t* out, uint32_t count) override;

    // Whole seconds played from the data start.
    uint64_t GetCurrentSeconds() const;
    void SetEof(bool eof) { _eof = eof; }

    // Length of the recording in whole seconds, from the data size and the sample rate.
    uint64_t GetDuration() const { return _duration; }
    // Centre frequency from the "auxi" chunk in Hz; 0 without one.
    uint64_t GetCenterFrequency() const { return _centerFrequency; }
    // Bytes of sample data (the stated size, cut to what the file holds).
    uint64_t GetDataSize() const { return _dataSize; }
    uint64_t GetDataOffset() const { return _dataOffset; }
    uint32_t GetByteRate() const { return _byteRate; }
    uint32_t GetSampleFormat() const { return _sampleFormat; }
    Problem GetProblem() const { return _problem; }
    // A short lower-case text for the user, without the path: "permission denied", "shorter
    // than one second", "unsupported sample format (IEEE float with 16 bits per sample)"...
    // Empty when the last Open found a valid recording.
    std::string GetProblemText() const;

    // Float samples beyond this magnitude are taken as this value: no recording holds a sample
    // 120 dB above full scale, and squares of larger ones overflow in the receivers' filters.
    static constexpr float kMaxFloatSample = 1.0e6f;

    // Largest block Read accepts, in bytes of file data.
    static constexpr uint64_t kMaxReadBytes = 512ull * 1024 * 1024;

private:
    bool ParseHeader();
    // Records why the file is not valid (the first reason found) and gives false.
    bool Refuse(Problem problem);
    bool ParseRiff(const RiffChunk_t& header);
    bool ParseRf64(const RiffChunk_t& header);
    bool ParseSubChunks(bool rf64);
    // Reads exactly `size` bytes at `position`; false when the file holds fewer.
    bool ReadAt(uint64_t position, void* data, size_t size);
    void ResetHeaderFields();
    uint32_t BytesPerPair() const;
    // Starts the data again at its first pair; false when that already happened during this read
    // without any byte in between (the data cannot be read at all).
    bool Rewind(bool& rewoundWithoutData);
    // After a rewind: the first one marks where a pass from the first pair begins in the read
    // buffer (false); at the next, that pass is whole and fills the rest of the block (true).
    bool RepeatPass(uint64_t& passStart, uint64_t& gathered, uint64_t needed);
    // Bytes per second at the header's sample rate, whatever its byte-rate field says.
    uint64_t BytesPerSecond() const;

    static constexpr uint64_t kNoPass = ~uint64_t{0};

    uint64_t _dataSize = 0;
    uint64_t _dataOffset = 0;
    uint32_t _byteRate = 0;
    uint16_t _blockAlign = 0;
    uint16_t _formatTag = 0;
    uint16_t _bitsPerSample = 0;
    uint64_t _duration = 0;
    uint64_t _centerFrequency = 0;
    uint32_t _sampleFormat = kSampleFormatNone;

    int _fd = -1;
    uint64_t _fileSize = 0;
    // Whole sample pairs of the data body, in bytes, and the read position inside it.
    uint64_t _bodyBytes = 0;
    uint64_t _position = 0;

    Problem _problem = kProblemNone;
    int _openErrno = 0;

    bool _opened = false;
    bool _valid = false;
    bool _repeat = true;
    bool _eof = false;

    uint8_t* _readBuffer = nullptr;
    uint64_t _readBufferBytes = 0;
};
