#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/ICoreRadioSource.h"
#include "threading/CoreRadioComplex.h"
#include "threading/CoreRadioWorkerThread.h"

namespace veltrix::testing {

// A signal source for tests: once opened and started, its worker thread asks a caller-supplied
// generator for blocks of samples and hands each block to the IQ listeners, as a device's source
// does. Whether the listeners wait for room or drop samples follows GetUseBlockingInput, which
// answers the configured value. Gain, gain correction, overload, HDR, playback and disconnect
// reports are raised on demand; while the source runs they reach the listeners on the source's
// thread between two blocks, otherwise at once on the caller's thread.
class SyntheticIqSource : public ICoreRadioSource, public CoreRadioWorkerThread {
public:
    // Fills count samples; called on the source's thread, block after block. A generator that is
    // phase-continuous across calls produces one unbroken signal.
    using Generator = std::function<void(complex_t* samples, uint32_t count)>;

    struct Config {
        double sampleRate = 2000000.0;
        uint64_t centerFrequency = 100000000;
        uint32_t blockLength = 16384;  // samples per block handed to the listeners (at least 1)
        bool blockingInput = false;    // the answer of GetUseBlockingInput
        uint64_t totalSamples = 0;     // stop delivering after this many samples (over all runs); 0: no end
        bool realTime = false;         // pace the blocks at the sample rate instead of at full speed
        // With realTime: told, before each wait, how long after the start of the run the next
        // block is due (lets a test check the pacing without reading a clock).
        std::function<void(std::chrono::nanoseconds due)> onPace;
    };

    SyntheticIqSource(Config config, Generator generator);
    ~SyntheticIqSource() override;

    // ICoreRadioSource
    std::string GetSourceId() override { return "SYNTHETIC"; }
    bool Enumerate(CoreRadioDeviceList& devices, bool discover) override;
    uint32_t Open(const std::string& id, uint32_t option) override;
    bool Close() override;
    bool Start() override;
    bool Stop() override;
    uint64_t GetDeviceCenterFrequency() override;
    bool SetCenterFrequency(uint64_t hz) override;
    bool SetSampleRate(double rate) override;
    bool SetPpmCorrection(double ppm) override;
    bool SetDabNotchEnable(bool enable) override;
    bool GetDabNotchEnable() override;
    bool SetRfNotchEnable(bool enable) override;
    bool GetRfNotchEnable() override;
    uint32_t GetAntennaMax(uint64_t frequency) override { return 0; }
    uint32_t GetLnaStateMax(uint64_t frequency) override { return 0; }
    int GetSetPointMin(double sampleRate) override { return -72; }
    int GetSetPointMax() override { return -20; }
    bool SetHdrEnable(bool enable) override;
    bool GetHdrEnable() override;
    bool SetRefClkOutputEnable(bool enable) override { return false; }
    bool GetRefClkOutputEnable() override { return false; }
    double GetDeviceSampleRate() override;
    std::vector<double> GetSupportedRates() override { return {}; }
    double GetDefaultRate() override;
    bool GetCanSetCenterFrequency() override { return true; }
    bool GetHasMultipleAntennas() override { return false; }
    bool GetHasBiasT() override { return false; }
    bool GetHasRefClkOutput() override { return false; }
    bool GetHasDabNotch() override { return true; }
    bool GetHasRfNotch() override { return true; }
    bool GetSupportsHdr() override { return true; }
    bool GetSupportsDiversity() override { return false; }
    bool GetSupportsPpmCorrection() override { return true; }
    bool GetHaveExclusiveControl() override { return true; }
    bool SupportsStreamSeeking() override { return false; }
    std::list<std::string> GetAvailableAntennas() override { return {}; }
    uint8_t GetHardwareModelNumber() override { return 0; }
    bool GetUseBlockingInput() override { return _config.blockingInput; }

    // CoreRadioWorkerThread
    void WorkerThreadLoop() override;
    void SignalWorkerThread() override;

    // Reports on demand.
    void RaiseGain(float gain, uint32_t value);
    void RaiseGainCorrection(float db);
    void RaiseOverload(bool overload);
    void RaiseHdrMode(bool enabled);
    void RaisePlaybackStats(uint64_t value1, uint64_t value2, bool flag);
    // Reports the loss of the device; no further samples are delivered until the next Start.
    void RaiseDisconnect(uint32_t reason);

    bool IsOpen() const;
    uint64_t GetSamplesDelivered() const;
    uint64_t GetBlocksDelivered() const;
    // Wait (up to the time-out) until at least count samples have been delivered.
    bool WaitForSamples(uint64_t count, std::chrono::milliseconds timeout);
    // Wait until the configured total is delivered and every raised report has been delivered.
    bool WaitUntilFinished(std::chrono::milliseconds timeout);
    // Wait until every raised report has been delivered.
    bool WaitForReports(std::chrono::milliseconds timeout);

private:
    void Raise(std::function<void()> report);
    bool FinishedLocked() const;

    Config _config;
    Generator _generator;
    std::vector<complex_t> _block;

    mutable std::mutex _mutex;  // guards everything below
    std::condition_variable _changed;
    std::deque<std::function<void()>> _reports;
    bool _open = false;
    bool _disconnected = false;
    bool _dabNotch = false;
    bool _rfNotch = false;
    bool _hdr = false;
    double _ppm = 0.0;
    uint64_t _samplesDelivered = 0;
    uint64_t _blocksDelivered = 0;
    uint64_t _reportsRaised = 0;
    uint64_t _reportsDelivered = 0;
};

}  // namespace veltrix::testing
