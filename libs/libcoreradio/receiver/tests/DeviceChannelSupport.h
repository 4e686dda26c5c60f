#pragma once

// The device's half of a receiver test: an FFT worker and a down-converter that extract the
// receiver's channel from a generated device-rate stream and hand it to the receiver, as the IQ
// device wires them. Used by the receiver's tests and by the demodulator and RDS tests that run
// through a whole receiver.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "channelizer/CoreRadioFftWorker.h"
#include "channelizer/ICoreRadioFftDownconvert.h"
#include "channelizer/ICoreRadioFftDownconvertListener.h"
#include "receiver/CoreRadioIqReceiver.h"
#include "receiver/tests/ReceiverTestSupport.h"
#include "testing/SignalGenerator.h"

namespace veltrix::receivertest {

// The down-converter's listener: hands each channel block to the receiver until the wanted number
// has been handed (no limit by default), and counts them.
class DeviceChannel final : public ICoreRadioFftDownconvertListener {
public:
    explicit DeviceChannel(CoreRadioIqReceiver& receiver) : _receiver(receiver) {}

    void OnDownconvertedIqReady(uint64_t, CoreRadioBuffer<complex_t>& samples) override {
        if (_handed.load() >= _limit.load()) {
            return;
        }
        _blockLength = samples.length;
        _receiver.OnIqReady(samples);
        std::lock_guard<std::mutex> lock(_mutex);
        _handed.fetch_add(1);
        _condition.notify_all();
    }
    void OnDownconvertedIqReady(uint64_t, CoreRadioSharedBuffer<complex_t>&) override {
        ADD_FAILURE() << "the down-converter delivers plain blocks";
    }

    void SetLimit(uint64_t blocks) { _limit = blocks; }
    uint64_t Handed() const { return _handed.load(); }
    uint64_t BlockLength() const { return _blockLength.load(); }
    bool WaitHanded(uint64_t blocks) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _condition.wait_for(lock, kTimeout, [&] { return _handed.load() >= blocks; });
    }

private:
    CoreRadioIqReceiver& _receiver;
    std::mutex _mutex;
    std::condition_variable _condition;
    std::atomic<uint64_t> _handed{0};
    std::atomic<uint64_t> _limit{std::numeric_limits<uint64_t>::max()};
    std::atomic<uint64_t> _blockLength{0};
};

// How a device divides a receiver's decimation between its down-converter and the receiver's own
// half-band stages: the largest power of two (at least 4) that keeps the receiver's wanted
// bandwidth, the receiver taking its stages from it.
struct ChannelPlan {
    uint32_t downconvertExponent = 0;
    uint32_t receiverStages = 0;
};

inline ChannelPlan PlanChannel(double deviceRate, CoreRadioIqReceiver& receiver) {
    const double bandwidth = receiver.GetDesiredInputBandwidth(false);
    uint32_t total = 1;
    for (int e = 49; e >= 2; --e) {
        if (std::ldexp(deviceRate, -e) >= bandwidth) {
            total = static_cast<uint32_t>(e);
            break;
        }
    }
    const uint32_t stages = receiver.GetDesiredExtraStageCount();
    if (stages < total) {
        return {total - stages, stages};
    }
    return {total, 0};
}

// Receivers behind a device's FFT worker and down-converters at a device sample rate, each
// planned as the device plans it for the receiver's current demodulator (set that before adding
// the receiver) and tuned to its own offset. Blocking input throughout: nothing is dropped, and
// the feed runs as fast as the chain works.
class DeviceChain {
public:
    explicit DeviceChain(double deviceRate) : _deviceRate(deviceRate) {
        _deviceBlock = CoreRadioIqReceiver::CalculateBlockLength(deviceRate, kBufferMs);
        _piece.resize(_deviceBlock);
        EXPECT_TRUE(_worker.Configure(deviceRate, 2, _deviceBlock));
        _worker.SetFftReadyCallback([this](CoreRadioSharedBuffer<complex_t>* block) {
            for (const auto& entry : _entries) {
                entry->converter->OnFftReady(block);
            }
        });
    }

    // One receiver, tuned to offsetHz.
    DeviceChain(CoreRadioIqReceiver& receiver, double deviceRate, int32_t offsetHz = 0)
        : DeviceChain(deviceRate) {
        AddReceiver(receiver, offsetHz);
    }

    ~DeviceChain() {
        Stop();
        for (const auto& entry : _entries) {
            _worker.DestroyDownconvert(entry->converter);
        }
    }

    DeviceChain(const DeviceChain&) = delete;
    DeviceChain& operator=(const DeviceChain&) = delete;

    // Adds a receiver before Start: creates and plans its down-converter and configures the
    // receiver for the channel it delivers.
    void AddReceiver(CoreRadioIqReceiver& receiver, int32_t offsetHz) {
        auto entry = std::make_unique<Entry>(receiver);
        entry->converter = _worker.CreateDownconvert(entry->channel, _entries.size() + 1);
        ASSERT_NE(entry->converter, nullptr);
        entry->plan = PlanChannel(_deviceRate, receiver);
        EXPECT_TRUE(_worker.ConfigureDownconvert(entry->converter, _worker.GetSampleRate(),
                                                 _worker.GetFftSize(), _worker.GetFilterLength(), kBufferMs));
        EXPECT_TRUE(_worker.SetDownconvertDecimation(entry->converter, entry->plan.downconvertExponent));
        _worker.SetDownconvertFrequencyOffset(entry->converter, offsetHz);
        receiver.Configure(_deviceRate, entry->converter->GetOutputSampleRate(), kAudioRate, kBufferMs,
                           entry->plan.receiverStages, true);
        _entries.push_back(std::move(entry));
    }

    bool Start() {
        bool ok = !_entries.empty();
        for (const auto& entry : _entries) {
            ok = entry->receiver.Start() && ok;
        }
        ok = _worker.Start() && ok;
        for (const auto& entry : _entries) {
            ok = entry->converter->Start() && ok;
        }
        return ok;
    }

    // In the device's order: each down-converter and its receiver, then the FFT worker.
    void Stop() {
        for (const auto& entry : _entries) {
            entry->converter->Stop();
            entry->receiver.Stop();
        }
        _worker.Stop();
    }

    // Feeds the generator's device-rate samples until every receiver has been handed channel
    // blocks covering at least `seconds` more, then waits until each has processed them. Blocks
    // that follow from samples still in the worker reach the receivers as well: the streams have
    // no gaps.
    bool FeedSeconds(veltrix::testing::SignalGenerator& generator, double seconds) {
        std::vector<uint64_t> targets;
        for (const auto& entry : _entries) {
            const double block = entry->receiver.GetBlockLength();
            targets.push_back(entry->channel.Handed() +
                              static_cast<uint64_t>(std::ceil(seconds * RateOf(*entry) / block)));
        }
        const auto reached = [&] {
            for (size_t i = 0; i < _entries.size(); ++i) {
                if (_entries[i]->channel.Handed() < targets[i]) {
                    return false;
                }
            }
            return true;
        };
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while (!reached() && std::chrono::steady_clock::now() < deadline) {
            generator.Generate(_piece.data(), _piece.size());
            _worker.OnIqReady(_piece.data(), static_cast<uint32_t>(_piece.size()), true);
            _samplesFed += _piece.size();
        }
        bool ok = reached();
        EXPECT_TRUE(ok) << "the channels stopped";
        for (size_t i = 0; i < _entries.size(); ++i) {
            const bool processed = _entries[i]->receiver.WaitForProcessedBlocks(targets[i], kTimeout);
            EXPECT_TRUE(processed) << "receiver " << i << " processed "
                                   << _entries[i]->receiver.GetProcessedBlockCount() << " of " << targets[i];
            ok = ok && processed;
        }
        return ok;
    }

    // Feeds steps of `stepSeconds` until done() holds or `maxSeconds` have been fed; returns
    // done().
    template <typename Done>
    bool FeedUntil(veltrix::testing::SignalGenerator& generator, Done&& done, double maxSeconds,
                   double stepSeconds = 0.25) {
        for (double fed = 0.0; fed < maxSeconds && !done(); fed += stepSeconds) {
            if (!FeedSeconds(generator, stepSeconds)) {
                break;
            }
        }
        return done();
    }

    // Moves receiver i's channel (and the receiver's idea of its tuning) to another offset.
    void Tune(size_t i, int32_t offsetHz) {
        _worker.SetDownconvertFrequencyOffset(_entries.at(i)->converter, offsetHz);
        _entries.at(i)->receiver.SetTuneOffset(offsetHz);
    }

    // Rate of the blocks the down-converter of receiver i hands it.
    double ChannelInputRate(size_t i = 0) const { return RateOf(*_entries.at(i)); }
    ChannelPlan Plan(size_t i = 0) const { return _entries.at(i)->plan; }
    uint64_t Handed(size_t i = 0) const { return _entries.at(i)->channel.Handed(); }
    double DeviceRate() const { return _deviceRate; }
    // Device samples fed so far, in seconds.
    double SecondsFed() const { return static_cast<double>(_samplesFed) / _deviceRate; }

private:
    struct Entry {
        explicit Entry(CoreRadioIqReceiver& r) : receiver(r), channel(r) {}
        CoreRadioIqReceiver& receiver;
        DeviceChannel channel;
        ICoreRadioFftDownconvert* converter = nullptr;
        ChannelPlan plan;
    };

    static double RateOf(const Entry& entry) { return entry.converter->GetOutputSampleRate(); }

    double _deviceRate;
    uint32_t _deviceBlock = 0;
    std::vector<complex_t> _piece;
    uint64_t _samplesFed = 0;
    std::vector<std::unique_ptr<Entry>> _entries;
    CoreRadioFftWorker _worker;
};

}  // namespace veltrix::receivertest
