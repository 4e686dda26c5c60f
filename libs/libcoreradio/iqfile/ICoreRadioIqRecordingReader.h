#pragma once

#include <cstdint>
#include <string>

#include "threading/CoreRadioComplex.h"

// A reader of IQ recordings: checks a file's header and hands out blocks of complex samples,
// starting again at the first sample when the recording ends.
class ICoreRadioIqRecordingReader {
public:
    virtual ~ICoreRadioIqRecordingReader() = default;

    // True when the file was opened (valid or not: see IsValid); false when it cannot be opened.
    virtual bool Open(const std::string& path) = 0;
    virtual bool Close() = 0;
    // The opened file is a recording this reader can play.
    virtual bool IsValid() = 0;
    // The end was reached (and playback started again) while repeat was off.
    virtual bool IsEof() = 0;
    virtual bool SetRepeatEnable(bool enable) = 0;
    virtual bool GetRepeatEnable() = 0;
    // Positions playback at a whole second.
    virtual bool Seek(uint32_t seconds) = 0;

    virtual double GetSampleRate() const { return _sampleRate; }
    virtual uint16_t GetChannels() const { return _channels; }
    virtual std::string GetFileName() const { return _fileName; }

    // Fills `out` with `count` samples and returns `count`; 0 on failure (out untouched).
    virtual uint32_t Read(complex_t* out, uint32_t count) = 0;

protected:
    std::string _fileName;
    double _sampleRate = 0.0;
    uint16_t _channels = 0;
};
