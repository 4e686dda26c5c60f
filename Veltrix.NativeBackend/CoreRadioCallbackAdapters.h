#pragma once

// The backend's callback adapters: each turns the engine's calls of one callback kind into calls of
// one listener. Display rows (group A) and meters (group C) reach the listener on the engine's
// thread. Sample blocks (group B) and events (group D) are copied and posted to the user-interface
// thread, in order; the engine thread never waits for it.
//
// Sample blocks: every post carries its own buffer from a pool of the adapter, so each block is
// delivered once, in order, and no lock is held while the listener runs. Copied data waiting for
// the user-interface thread is bounded (SampleBacklog): past the bound whole blocks are dropped and
// counted, so a stalled user interface costs blocks, not memory.

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "CoreRadioCallbacks.h"
#include "CoreRadioNativeBackendImpl.h"
#include "IUiDispatcher.h"
#include "Veltrix.Shared/ICoreRadioBackend.h"

namespace veltrix::native::adapters {

// Group A: one reusable row, the listener called under the lock on the engine's thread.
template <typename Tag, typename Base, typename Listener>
class DisplayRowAdapter final : public ConnectedCallback<DisplayRowAdapter<Tag, Base, Listener>, Base>,
                                public ICallbackAdapter {
public:
    explicit DisplayRowAdapter(Listener* listener) : listener_(listener) {}

    void Execute(uint64_t receiverId, void* line, uint32_t count) override {
        if (listener_ == nullptr) {
            return;
        }
        std::lock_guard lock(lock_);
        buffer_.resize(count);
        if (count > 0) {
            std::memcpy(buffer_.data(), line, count);
        }
        Tag::Deliver(*listener_, receiverId, std::span<const uint8_t>(buffer_));
    }

private:
    Listener* const listener_;
    std::mutex lock_;
    std::vector<uint8_t> buffer_;
};

struct MainDisplayTag {
    static void Deliver(IMainDisplayFftListener& l, uint64_t, std::span<const uint8_t> bins) {
        l.OnMainDisplayFftReady(bins);
    }
};
struct AuxDisplayTag {
    static void Deliver(IAuxDisplayFftListener& l, uint64_t id, std::span<const uint8_t> bins) {
        l.OnAuxDisplayFftReady(id, bins);
    }
};
struct AudioFftTag {
    static void Deliver(IReceiverAudioFftListener& l, uint64_t id, std::span<const uint8_t> bins) {
        l.OnReceiverAudioFftReady(id, bins);
    }
};
struct MpxFftTag {
    static void Deliver(IReceiverMpxFftListener& l, uint64_t id, std::span<const uint8_t> bins) {
        l.OnReceiverMpxFftReady(id, bins);
    }
};

using ReceiverMainDisplayFftCallback =
    DisplayRowAdapter<MainDisplayTag, ICoreRadioReceiverMainDisplayFftCallback, IMainDisplayFftListener>;
using ReceiverFftCallback =
    DisplayRowAdapter<AuxDisplayTag, ICoreRadioReceiverFftCallback, IAuxDisplayFftListener>;
using ReceiverAudioFftCallback =
    DisplayRowAdapter<AudioFftTag, ICoreRadioReceiverAudioFftCallback, IReceiverAudioFftListener>;
using ReceiverMpxFftCallback =
    DisplayRowAdapter<MpxFftTag, ICoreRadioReceiverMpxFftCallback, IReceiverMpxFftListener>;

// Buffers for sample blocks on their way to the user-interface thread. A block goes back to the
// pool, and its bytes off the backlog, when its last holder lets go of it (after the listener ran,
// or when a posted call is dropped).
class SampleBlockPool : public std::enable_shared_from_this<SampleBlockPool> {
public:
    explicit SampleBlockPool(std::shared_ptr<SampleBacklog> backlog) : backlog_(std::move(backlog)) {}

    // A block holding a copy of the samples, or null when the backlog is full.
    std::shared_ptr<const std::vector<float>> Copy(const float* samples, uint32_t count);
    size_t PendingBytes() const { return pendingBytes_.load(); }

private:
    std::shared_ptr<SampleBacklog> backlog_;
    std::atomic<size_t> pendingBytes_{0};
    std::mutex mutex_;
    std::vector<std::unique_ptr<std::vector<float>>> free_;
};

// Group B.
class DeviceIqCallback final : public ConnectedCallback<DeviceIqCallback, ICoreRadioDeviceIqCallback>,
                               public ICallbackAdapter {
public:
    DeviceIqCallback(IDeviceIqListener* listener, std::unique_ptr<IUiDispatcher> dispatcher,
                     std::shared_ptr<SampleBacklog> backlog);
    void Execute(void* samples, uint32_t count) override;

private:
    IDeviceIqListener* const listener_;
    std::unique_ptr<IUiDispatcher> dispatcher_;
    std::shared_ptr<SampleBlockPool> pool_;
};

class ReceiverAudioCallback final
    : public ConnectedCallback<ReceiverAudioCallback, ICoreRadioReceiverAudioCallback>,
      public ICallbackAdapter {
public:
    ReceiverAudioCallback(IReceiverAudioListener* listener, std::unique_ptr<IUiDispatcher> dispatcher,
                          std::shared_ptr<SampleBacklog> backlog);
    void Execute(uint64_t receiverId, void* samples, uint32_t count, bool squelchMuted) override;

private:
    IReceiverAudioListener* const listener_;
    std::unique_ptr<IUiDispatcher> dispatcher_;
    std::shared_ptr<SampleBlockPool> pool_;
};

class ReceiverRdsConstellationCallback final
    : public ConnectedCallback<ReceiverRdsConstellationCallback, ICoreRadioReceiverRdsConstellationCallback>,
      public ICallbackAdapter {
public:
    ReceiverRdsConstellationCallback(IReceiverRdsConstellationListener* listener,
                                     std::unique_ptr<IUiDispatcher> dispatcher,
                                     std::shared_ptr<SampleBacklog> backlog);
    void Execute(uint64_t receiverId, void* points, uint32_t count) override;

private:
    IReceiverRdsConstellationListener* const listener_;
    std::unique_ptr<IUiDispatcher> dispatcher_;
    std::shared_ptr<SampleBlockPool> pool_;
};

// Group C: straight through on the engine's thread.
#define VELTRIX_DIRECT_ADAPTER(Name, Base, Listener, Parameters, Call)                 \
    class Name final : public ConnectedCallback<Name, Base>, public ICallbackAdapter { \
    public:                                                                            \
        explicit Name(Listener* listener) : listener_(listener) {}                     \
        void Execute Parameters override {                                             \
            if (listener_ != nullptr) {                                                \
                listener_->Call;                                                       \
            }                                                                          \
        }                                                                              \
                                                                                       \
    private:                                                                           \
        Listener* const listener_;                                                     \
    };

VELTRIX_DIRECT_ADAPTER(ReceiverGainCallback, ICoreRadioReceiverGainCallback, IGainListener,
                       (uint64_t id, float gain, uint32_t ifgr), OnGainReady(id, gain, ifgr))
VELTRIX_DIRECT_ADAPTER(ReceiverHdrModeCallback, ICoreRadioReceiverHdrModeCallback, IHdrModeListener,
                       (uint64_t id, bool hdrMode), OnHdrModeReady(id, hdrMode))
VELTRIX_DIRECT_ADAPTER(ReceiverOverloadCallback, ICoreRadioReceiverOverloadCallback, IOverloadListener,
                       (uint64_t id, bool overload), OnOverloadReady(id, overload))
VELTRIX_DIRECT_ADAPTER(ReceiverPowerMeasurementCallback, ICoreRadioReceiverPowerMeasurementCallback,
                       IPowerMeasurementListener, (uint64_t id, float smeter, float power, float snr),
                       OnPowerMeasurementReady(id, smeter, power, snr))
VELTRIX_DIRECT_ADAPTER(RecieverWfmStereoCallback, ICoreRadioReceiverWfmStereoCallback, IWfmStereoListener,
                       (uint64_t id, bool stereoPllStatus), OnWfmStereoChange(id, stereoPllStatus))
VELTRIX_DIRECT_ADAPTER(ReceiverPlaybackStatsCallback, ICoreRadioReceiverPlaybackStatsCallback,
                       IPlaybackStatsListener, (uint64_t id, uint32_t total, uint32_t current, bool stop),
                       OnPlaybackStatsReady(id, uint64_t{total}, uint64_t{current}, stop))
VELTRIX_DIRECT_ADAPTER(DeviceNetworkStatisticsCallback, ICoreRadioDeviceNetworkStatisticsCallback,
                       IDeviceNetworkStatisticsListener, (uint64_t bitrate, uint32_t rtt),
                       OnDeviceNetworkStatisticsReady(bitrate, rtt))
VELTRIX_DIRECT_ADAPTER(DeviceParamsChangedCallback, ICoreRadioDeviceParamsChangedCallback,
                       IDeviceParamsChangedListener, (DeviceParamsChangedType type),
                       OnDeviceParamsChanged(type))
VELTRIX_DIRECT_ADAPTER(DeviceRemoteInformationCallback, ICoreRadioDeviceRemoteInformationCallback,
                       IDeviceRemoteInformationListener,
                       (uint32_t users, uint32_t queuePosition, uint32_t linkSpeed, int32_t wifiRssi),
                       OnDeviceRemoteInformationReady(users, queuePosition, linkSpeed, wifiRssi))
#undef VELTRIX_DIRECT_ADAPTER

// Group D: the arguments copied and posted.
class DeviceDisconnectedCallback final
    : public ConnectedCallback<DeviceDisconnectedCallback, ICoreRadioDeviceDisconnectedCallback>,
      public ICallbackAdapter {
public:
    DeviceDisconnectedCallback(IDeviceDisconnectedListener* listener,
                               std::unique_ptr<IUiDispatcher> dispatcher);
    void Execute(uint32_t reason) override;

private:
    IDeviceDisconnectedListener* const listener_;
    std::unique_ptr<IUiDispatcher> dispatcher_;
};

class ReceiverRdsUpdateCallback final
    : public ConnectedCallback<ReceiverRdsUpdateCallback, ICoreRadioReceiverRdsUpdateCallback>,
      public ICallbackAdapter {
public:
    ReceiverRdsUpdateCallback(IReceiverRdsUpdateListener* listener,
                              std::unique_ptr<IUiDispatcher> dispatcher);
    void Execute(uint64_t id, RdsUpdateType updateType, uint16_t piCode, const char* ps,
                 const char* radioText, const char* pty, bool isAText) override;

private:
    IReceiverRdsUpdateListener* const listener_;
    std::unique_ptr<IUiDispatcher> dispatcher_;
};

class ReceiverSamOffsetCallback final
    : public ConnectedCallback<ReceiverSamOffsetCallback, ICoreRadioReceiverSamOffsetCallback>,
      public ICallbackAdapter {
public:
    ReceiverSamOffsetCallback(IReceiverSamOffsetListener* listener,
                              std::unique_ptr<IUiDispatcher> dispatcher);
    void Execute(uint64_t id, float offset) override;

private:
    IReceiverSamOffsetListener* const listener_;
    std::unique_ptr<IUiDispatcher> dispatcher_;
};

}  // namespace veltrix::native::adapters
