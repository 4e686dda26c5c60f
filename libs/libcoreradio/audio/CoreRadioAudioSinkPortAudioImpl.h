#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <portaudio.h>

#include "audio/ICoreRadioAudioSink.h"

// Sound-card output through PortAudio: one output-only stream of 2 channels of 32-bit float
// samples. The stream's thread asks the request callback for every period; the callback must not
// block. Each sink initialises and terminates PortAudio for itself, so several sinks (and the
// temporary ones that only read the device list) may exist side by side.
//
// When the first sink of the process initialises PortAudio, ALSA's cached global configuration is
// dropped first, so the configuration (~/.asoundrc included) is read afresh.
class CoreRadioAudioSinkPortAudioImpl : public ICoreRadioAudioSink {
public:
    // Fills the output with frameCount interleaved stereo frames.
    using RequestCallback = std::function<void(float* output, unsigned int frameCount)>;
    // Called on the stream's thread when a started stream stops without being asked to (device
    // error, device gone). Not called for Stop.
    using StreamLostCallback = std::function<void()>;

    CoreRadioAudioSinkPortAudioImpl();
    ~CoreRadioAudioSinkPortAudioImpl() override;

    CoreRadioAudioSinkPortAudioImpl(const CoreRadioAudioSinkPortAudioImpl&) = delete;
    CoreRadioAudioSinkPortAudioImpl& operator=(const CoreRadioAudioSinkPortAudioImpl&) = delete;

    bool Open(int deviceIndex, double sampleRate, int framesPerBuffer, double suggestedLatency) override;
    void Close() override;
    bool Start() override;
    void Stop() override;
    int GetDefaultDeviceIndex() override { return 0; }
    const std::vector<std::string>& GetDeviceList() override { return _deviceNames; }

    // Set before Open; the stream's thread reads them without a lock.
    void SetRequestCallback(RequestCallback callback) { _requestCallback = std::move(callback); }
    void SetStreamLostCallback(StreamLostCallback callback) { _streamLostCallback = std::move(callback); }

    bool IsInitialised() const { return _initialised; }
    bool IsOpen() const { return _stream != nullptr; }
    // True from a successful Start until Stop, a failed start or the stream stopping by itself.
    bool IsStarted() const { return _started.load(); }
    // The stream stopped by itself (a device error): it is never drained or started again, only
    // aborted and closed; a new Open makes a new stream.
    bool IsLost() const { return _lost.load(); }

    // Called by PortAudio on the stream's thread.
    static int PortAudioCallback(const void* input, void* output, unsigned long frameCount,
                                 const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags,
                                 void* userData);
    int AudioCallback(float* output, unsigned int frameCount);

private:
    static void PortAudioFinishedCallback(void* userData);

    void Initialise();
    void Deinitialise();
    void BuildDeviceList();

    RequestCallback _requestCallback;
    StreamLostCallback _streamLostCallback;
    PaStreamParameters _outputParameters{};
    // Serialises Open, Close, Start and Stop: a restart on one thread never meets a stop or close
    // of the same stream on another (alsa-lib does not allow two calls on one device at once).
    std::recursive_mutex _controlMutex;
    PaStream* _stream = nullptr;
    bool _initialised = false;
    std::atomic<bool> _started{false};
    std::atomic<bool> _lost{false};
    // Closed while Pa_StartStream runs; the stream's first period waits for it. PortAudio passes
    // errors inside its code through one process-wide variable: the tail of Pa_StartStream on
    // this thread, running while the new stream's thread handles a failed write, could overwrite
    // that thread's error with success, and PortAudio would go on driving the failed ALSA device
    // (alsa-lib then aborts the process).
    std::atomic<bool> _startReturned{true};
    std::vector<std::string> _deviceNames;
    std::map<int, PaDeviceIndex> _deviceTable;
};
