#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <utility>

#include "channelizer/CoreRadioFftWorker.h"
#include "channelizer/ICoreRadioFftDownconvertListener.h"
#include "device/CoreRadioReceiverEntry.h"
#include "display/CoreRadioDeviceFft.h"
#include "interfaces/ICoreRadioReceiverAudioSink.h"
#include "interfaces/ICoreRadioSourceGainCorrectionListener.h"
#include "interfaces/ICoreRadioSourceGainListener.h"
#include "interfaces/ICoreRadioSourceHdrModeListener.h"
#include "interfaces/ICoreRadioSourceIqListener.h"
#include "interfaces/ICoreRadioSourceOverloadListener.h"
#include "interfaces/ICoreRadioSourcePlaybackStatsListener.h"
#include "receiver/CoreRadioIqReceiver.h"
#include "server/DeviceController.h"
#include "server/ICoreRadioServerReceiverManagerReconfigureListener.h"

// The server-side receivers of every client of the served device. One FFT worker feeds a
// down-converter per receiver, and one main display FFT serves all receivers, each as a display
// client under its receiver id. The server core hands it every block of device IQ; the sessions
// add, tune and configure receivers by id and bind the receivers' own callbacks for their output.
//
// The data paths (down-converter threads, display thread, FFT worker thread) each look receivers
// up in an index of their own, so that configuring, starting and notifying under the receiver
// table lock never stalls the sample flow. Lock order: receiver table, then listener or run lock;
// the three index locks, the id lock and the device controller's lock are each taken alone.
class CoreRadioServerReceiverManager : public ICoreRadioSourceIqListener,
                                       public ICoreRadioSourceGainCorrectionListener,
                                       public ICoreRadioSourceOverloadListener,
                                       public ICoreRadioSourceHdrModeListener,
                                       public ICoreRadioSourceGainListener,
                                       public ICoreRadioFftDownconvertListener,
                                       public ICoreRadioSourcePlaybackStatsListener,
                                       public ICoreRadioReceiverAudioSink {
public:
    enum ReceiverType : uint32_t {
        AudioReceiver = 1,
        RawIqReceiver = 2,
    };

    static constexpr uint64_t kMaxReceiverId = 65534;
    // Raw IQ output limits: decimation by at most 2^20, and never below 1 kHz.
    static constexpr uint32_t kMaxRawDecimation = 20;
    static constexpr double kMinRawRate = 1000.0;

    CoreRadioServerReceiverManager(DeviceController& controller, uint32_t blockDurationMs,
                                   uint32_t bufferCount);
    // Stops and destroys receivers that are still present (their down-converters report here).
    ~CoreRadioServerReceiverManager() override;

    CoreRadioServerReceiverManager(const CoreRadioServerReceiverManager&) = delete;
    CoreRadioServerReceiverManager& operator=(const CoreRadioServerReceiverManager&) = delete;

    // ---- device configuration (server core) ----
    bool Initialise(double sampleRate);
    bool Start();
    bool Stop();

    // ---- receivers (sessions) ----
    bool AddReceiver(uint64_t& id, ReceiverType type);
    bool RemoveReceiver(uint64_t id);
    void StartReceiver(uint64_t id);
    void StopReceiver(uint64_t id);
    CoreRadioIqReceiver* GetReceiver(uint64_t id);
    bool SetReceiverBandwidth(uint64_t id, uint32_t bandwidth);
    // frequency is absolute; the offset from the device centre goes to receiver and downconverter.
    bool SetReceiverTuneOffset(uint64_t id, int64_t frequency);
    bool SetReceiverDemodulator(uint64_t id, ICoreRadioReceiver::Demodulator demodulator);
    // Refused (false, nothing changes) above 2^20 or below a 1 kHz output.
    bool SetReceiverDecimation(uint64_t id, uint32_t decimation);
    // 0 (no resampling) or 1 kHz up to the receiver's raw input rate; other rates are refused.
    bool SetReceiverResamplerRate(uint64_t id, double rate);
    void OnReceiverBandwidthChanged(uint64_t id);

    void AddReconfigureListener(ICoreRadioServerReceiverManagerReconfigureListener* listener);
    void RemoveReconfigureListener(ICoreRadioServerReceiverManagerReconfigureListener* listener);

    // ---- main display (sessions) ----
    void SetMainDisplayFftSize(uint32_t size);
    void SetMainDisplayFftPerSecond(uint32_t rate);
    void SetMainDisplayFftWindow(CoreRadioFftWindow::WindowType window);
    uint32_t GetMainDisplayFftSize();
    uint32_t GetMainDisplayFftPerSecond();
    void SetMainDisplayTopLevel(uint64_t id, int level);
    void SetMainDisplayBottomLevel(uint64_t id, int level);
    void SetMainDisplayOutputWidth(uint64_t id, uint32_t width);
    void SetMainDisplayOffset(uint64_t id, int64_t offset);
    double SetMainDisplayPrescaleEnable(uint64_t id, int64_t offset, double bandwidth);
    void SetMainDisplayPrescaleDisable(uint64_t id);
    // Offset, then a scale of 10^(0.15 x zoom).
    void SetMainDisplayCenterOffset(uint64_t id, int64_t offset, uint32_t zoom);
    static float ZoomScale(uint32_t zoom);

    // ---- data and events ----
    void OnIqReady(complex_t* samples, uint32_t count) override;
    void OnDownconvertedIqReady(uint64_t id, CoreRadioBuffer<complex_t>& samples) override;
    void OnDownconvertedIqReady(uint64_t id, CoreRadioSharedBuffer<complex_t>& samples) override;
    void OnAudioReady(audioinput_t inputId, float* samples, uint32_t frames) override {}
    void OnGainCorrectionReady(float db) override;
    void OnGainReady(float gain, uint32_t value) override;
    void OnOverloadReady(bool overload) override;
    void OnHdrModeReady(bool enabled) override;
    void OnPlaybackStatsReady(uint64_t value1, uint64_t value2, bool flag) override {}

    // ---- state, for the server core and tests ----
    bool IsRunning();
    int GetRunCount();
    double GetDeviceSampleRate() const { return _deviceSampleRate; }
    ICoreRadioFftDownconvert* GetDownconvert(uint64_t id);
    CoreRadioFftWorker& GetFftWorker() { return _fftWorker; }

private:
    using Entry = CoreRadioReceiverEntry;

    bool ConfigureReceiver(CoreRadioIqReceiver* receiver, ICoreRadioFftDownconvert* downconvert);
    void ConfigureAllReceivers();
    void StartAllReceivers();
    void StopAllReceivers();
    void Reference();
    void Dereference();
    void NotifyReconfigured(uint64_t id, double rate);
    // Takes the entry out, stops it while started, applies the change and the input configuration
    // under the table lock, restarts it and puts it back.
    template <typename Change>
    bool Reconfigure(uint64_t id, Change change);
    void OnFftBurstReady(CoreRadioSharedBuffer<complex_t>* const* spectra, uint32_t count);
    void OnMainDisplayFftReady(unsigned long id, unsigned char* line, unsigned int length);
    void OnFftNoiseFloorReady(float level, unsigned int n);
    void ReleaseId(uint64_t id);

    double _audioSampleRate = 48000.0;
    CoreRadioDeviceFft _displayFft;
    CoreRadioFftWorker _fftWorker;
    uint32_t _blockDuration;
    uint32_t _bufferCount;
    std::mutex _runMutex;
    int _runCount = 0;
    bool _running = false;
    bool _blockingInput = false;
    DeviceController& _controller;
    double _deviceSampleRate = 0.0;

    std::map<uint64_t, Entry> _receivers;
    std::mutex _receiversMutex;
    std::map<uint64_t, CoreRadioIqReceiver*> _downconvertIndex;
    std::mutex _downconvertIndexMutex;
    std::map<uint64_t, CoreRadioIqReceiver*> _displayIndex;
    std::mutex _displayIndexMutex;
    std::map<uint64_t, ICoreRadioFftDownconvert*> _distribution;
    std::mutex _distributionMutex;
    std::list<ICoreRadioServerReceiverManagerReconfigureListener*> _listeners;
    std::mutex _listenerMutex;
    std::mutex _idMutex;
    std::map<uint64_t, bool> _ids;
};
