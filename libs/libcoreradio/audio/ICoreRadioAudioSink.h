#pragma once

#include <string>
#include <vector>

// A sound-card output that plays interleaved stereo float audio. The sink asks its owner for each
// period of audio on the sound card's own thread (see CoreRadioAudioSinkPortAudioImpl).
class ICoreRadioAudioSink {
public:
    virtual ~ICoreRadioAudioSink() = default;

    // Opens an output stream on a device of the device list (0 is the system default).
    virtual bool Open(int deviceIndex, double sampleRate, int framesPerBuffer, double suggestedLatency) = 0;
    virtual void Close() = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // Always 0: the system's default output device.
    virtual int GetDefaultDeviceIndex() = 0;
    // "Default" followed by every output device with at least two channels; a name's position is
    // the device index that Open takes. Empty when the audio library did not initialise.
    virtual const std::vector<std::string>& GetDeviceList() = 0;
};
