#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audioproc/CoreRadioNoiseReduction.h"
#include "codec/CoreRadioAudioOpusDecoder.h"
#include "display/CoreRadioDeviceFft.h"
#include "interfaces/ICoreRadioReceiver.h"
#include "netserver-client/netsource/CoreRadioZstdDecompressor.h"
#include "threading/CoreRadioMessageQueue.h"
#include "threading/CoreRadioWorkerThread.h"

// A receiver of the compact audio device: the server demodulates, this side only decodes. Opus
// packets are queued by the network thread and decoded on the receiver's own worker, so a slow
// decoder drops packets instead of stalling the connection; raw audio, display lines and status
// are handed on synchronously on the calling thread.
class CoreRadioNetworkAudioReceiver : public ICoreRadioReceiver, public CoreRadioWorkerThread {
public:
    struct CompressedBufferType {};

    static constexpr size_t kQueueMessages = 10;
    static constexpr size_t kQueueMessageBytes = 16000;
    // 20 ms at 48 kHz, the server's packet duration.
    static constexpr uint32_t kDecodeFrames = 960;
    static constexpr size_t kMaxDisplayLine = 65536;

    // What was dropped, for diagnostics and tests.
    struct Drops {
        uint64_t queueFull = 0;
        uint64_t oversizedPackets = 0;
        uint64_t undecodablePackets = 0;
        uint64_t displayLines = 0;
    };

    CoreRadioNetworkAudioReceiver(ICoreRadioReceiverAudioSink& sink, receiverid_t receiverId,
                                  audioinput_t audioInputId);
    ~CoreRadioNetworkAudioReceiver() override;

    bool Start() override;
    bool Stop() override;
    void Configure(double displayBandwidth, double inputSampleRate, double audioSampleRate, uint32_t bufferMs,
                   uint32_t extraStages, bool blockingInput) override;
    void OnIqReady(CoreRadioBuffer<complex_t>&) override {}
    void OnIqReady(complex_t*, uint32_t) override {}
    void OnIqReady(CoreRadioSharedBuffer<complex_t>&) override {}
    void OnCompressedAudioReady(uint8_t* packet, uint32_t length) override;
    void OnRawAudioReady(float* samples, uint32_t count) override;
    void OnCompressedMainDisplayReady(uint8_t* data, uint32_t length) override;
    void OnRemotePowerMeasurementReady(float value1, float value2, float value3) override;
    void OnRemoteWfmStereoStatusReady(bool stereo) override;
    void OnRemoteRdsUpdateReady(const CoreRadioRdsGroupDecoderUpdate& update) override;
    void OnDeviceGainCorrectionReady(float) override {}
    void OnDeviceGainReady(float gain, uint32_t value) override;
    void OnDeviceOverloadReady(bool overload) override;
    void OnDeviceHdrModeReady(bool) override {}
    void OnDeviceDisplayFftReady(uint8_t*, uint32_t) override {}
    void OnDeviceDisplayFftNoiseFloorReady(float, uint32_t) override {}
    void OnDevicePlaybackStatsReady(uint32_t, uint32_t, bool) override {}
    double GetMaxDisplayBandwidth() override { return 10000.0; }
    double GetMaxDemodBandwidth() override;
    double GetInputSampleRate() override { return 10000.0; }
    double GetOutputSampleRate() override { return 48000.0; }
    double GetDesiredInputBandwidth(bool includeExtraStages = true) override;
    uint32_t GetDisplayFftSize() override { return 0; }

    void SetDemodulator(Demodulator demodulator) override { _demodulator = demodulator; }
    Demodulator GetDemodulator() override { return _demodulator; }
    void SetNoiseReductionEnable(bool enable) override { _noiseReductionEnabled = enable; }
    void SetAudioFftEnabled(bool enabled) override;
    void SetAudioFftOutputWidth(uint32_t width) override { _audioFft.SetOutputWidth(width); }
    void SetAudioFftTopLevel(int level) override { _audioFft.SetTopLevel(level); }
    void SetAudioFftBottomLevel(int level) override { _audioFft.SetBottomLevel(level); }

    Drops GetDrops() const;
    // Display lines dropped for one reason (unknown, error or oversized content size, corrupt
    // frame, size mismatch).
    uint64_t GetDroppedDisplayLines(CoreRadioZstdDecompressor::Result kind) const;

    void WorkerThreadLoop() override;
    void SignalWorkerThread() override;

private:
    using Queue = CoreRadioMessageQueue<uint8_t, CompressedBufferType>;

    void Deliver(float* samples, uint32_t frames);
    void NoteDisplayDrop(CoreRadioZstdDecompressor::Result kind);

    Queue _queue;
    std::mutex _workerMutex;
    std::condition_variable _workerCondition;
    CoreRadioAudioOpusDecoder _decoder;
    CoreRadioNoiseReduction _noiseReduction;
    CoreRadioDeviceFft _audioFft{false};
    std::atomic<bool> _audioFftEnabled{false};
    std::atomic<bool> _noiseReductionEnabled{false};
    std::atomic<Demodulator> _demodulator{Am};
    std::atomic<uint32_t> _bufferMs{0};
    std::atomic<double> _audioSampleRate{48000.0};

    // Display lines arrive on the network thread only; the decompressor is made on first use.
    std::unique_ptr<CoreRadioZstdDecompressor> _display;
    std::vector<uint8_t> _displayLine;
    bool _displayDropReported = false;
    std::array<std::atomic<uint64_t>, static_cast<size_t>(CoreRadioZstdDecompressor::Result::Count)>
        _displayDropsByKind{};

    std::atomic<uint64_t> _queueFull{0};
    std::atomic<uint64_t> _oversized{0};
    std::atomic<uint64_t> _undecodable{0};
    std::atomic<uint64_t> _displayDrops{0};
};
