#pragma once

// The service receiver of one front end: the working copies of the client's parameters, the
// per-tuner channel states, and the steps that program the tuner, the sample-rate synthesiser,
// the gain and each model's GPIO lines over the bridge. Every write that the hardware confirms
// (synthesiser, rate, gain) flips an expected toggle; ReadPacket sees the hardware flip the
// matching header bit and takes the new value over.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "tolvan/quensa_api/src/quensa_api_types.h"
#include "tolvan/src/quensa_apiService_tolvan_bridge.h"
#include "tolvan/src/quensa_apiService_tolvan_dsp.h"
#include "tolvan/src/quensa_apiService_tolvan_gaintables.h"
#include "tolvan/src/quensa_apiService_tolvan_state.h"
#include "tolvan/src/quensa_apiService_tolvan_utilities.h"

class quensa_apiService_tolvan_log;
struct shared_resource_t;

// Locks the mutex within the limit, or gives up. Waits in slices against the system clock rather
// than in one try_lock_for: libstdc++ waits there in pthread_mutex_clocklock, which the thread
// sanitizer does not see, so a section entered that way would look unguarded to it. The limit
// itself is kept on the steady clock; a step of the system clock moves one slice at most.
template <typename Mutex>
bool tolvan_TryLockFor(Mutex& mutex, std::chrono::steady_clock::duration limit) {
    constexpr auto kSlice = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return mutex.try_lock();
        }
        const auto slice = std::min<std::chrono::steady_clock::duration>(left, kSlice);
        if (mutex.try_lock_until(std::chrono::system_clock::now() +
                                 std::chrono::duration_cast<std::chrono::system_clock::duration>(slice))) {
            return true;
        }
    }
}

struct quensa_thread_t;

// One client's ring (data or events) as the device object made it: the slot block, the
// free-slot semaphore the producer waits on and the filled-slot one it releases.
struct quensa_apiService_tolvan_ring {
    uint8_t* slots = nullptr;
    shared_resource_t* freeSem = nullptr;
    shared_resource_t* filledSem = nullptr;
    uint32_t writeIndex = 0;
    uint32_t blocks = 0;
};

// The DSP settings of one tuner as the commands chose them. The stream thread's DSP state is its
// own while it runs: it takes these over between two blocks, with the resets asked for since.
struct quensa_apiService_tolvan_dspSettings {
    enum Reset : uint32_t {
        kResetAll = 1u << 0,        // every stage back to its initial state
        kResetDcCoeff = 1u << 1,    // the DC loop's coefficient
        kResetDc = 1u << 2,         // the DC estimator
        kResetIq = 1u << 3,         // the IQ imbalance estimator
        kAgcOff = 1u << 4,          // AGC off, its filter and accumulator cleared
        kAgcLoopCoeff = 1u << 5,    // the AGC loop coefficient back to the mode's own
        kAgcReconfigure = 1u << 6,  // the AGC loop recomputed for the block length
    };
    tolvan_DownConvertConfigT downConvert;
    uint8_t dcEnable = 0;
    uint8_t iqEnable = 0;
    int32_t agcMode = 0;
    int32_t agcSetPoint = -30;
    double agcCoeff = 0.29;
    uint32_t resets = 0;
};

// What the stream thread works one block with: the commands' settings as last handed over.
struct quensa_apiService_tolvan_blockSettings {
    struct Tuner {
        quensa_api_RxChannelParamsT params{};
        uint8_t hdr = 0;
        quensa_apiService_tolvan_dspSettings dsp;
    };
    std::array<Tuner, 2> tuners{};  // A, B
    tolvan_FsDependentParamsT fs;
    uint32_t tuner = 1;
    uint32_t slaveTuner = 0;
    uint32_t slaveInitialised = 0;
    uint8_t overloadMessage = 0;
    bool resetDecimators = false;
};

// One tuner's state.
struct quensa_apiService_tolvan_channel {
    quensa_api_RxChannelParamsT params{};
    tolvan_RfDependentParamsT rf;
    double fSynth = 0.0;
    double fSynthConfirmed = 0.0;
    double lowIfHz = 0.0;
    double tunerIfHz = 0.0;
    int32_t lo = 120000000;
    int32_t nonDefaultLo = 0;
    // Gain state.
    int32_t grConfirmed = 0;
    int32_t gRset = 0;
    int32_t grInUse = -1;
    int32_t mixerFlag = 0;
    int32_t lnaFlag = 0;
    int32_t mixerGr = 0;
    int32_t tolvanDRowInUse = 0;
    uint8_t dcCalMode = 3;
    uint8_t dcCalSpeedUp = 0;
    int32_t totalGr = 0;
    // Packets per block this tuner needs; 0 while the tuner is not set up.
    int32_t packetCount = 0;
    tolvan_GainBandIndexT gainIndex;
    // The DSP settings the commands chose; dsp below is the stream thread's (see
    // quensa_apiService_tolvan_dspSettings).
    quensa_apiService_tolvan_dspSettings dspSettings;
    tolvan_ChannelStateT dsp;
    quensa_api_StreamCbParamsT stream{};
    int32_t agcUserUpdate = 0;
    // Overload reporting.
    int32_t overloadCount = 0;
    uint8_t overloadReported = 0;
    uint8_t correctedReported = 0;
    uint32_t reReportCount = 0;
    uint32_t reReportPeriod = 1000;
};

class quensa_apiService_tolvan : public quensa_apiService_tolvan_bridge, public tolvan_GainProgrammer {
public:
    // Device events go here (kind, tuner, parameters); the device object routes them to a client.
    using EventSink =
        std::function<void(uint32_t kind, uint32_t tuner, const quensa_api_EventParamsT& params)>;

    static constexpr int kBlockPackets = 384;
    static constexpr uint32_t kNoSyncDeferred = 0xFFFFFFFF;

    quensa_apiService_tolvan() = default;
    ~quensa_apiService_tolvan() override = default;

    void quensa_apiService_tolvan_constructor(uint8_t hwVersion, quensa::usb::Handle* usbDevice,
                                              uint32_t tolvanEMode, uint32_t dualRate8192, uint32_t tuner,
                                              quensa_apiService_tolvan_log* log, int32_t devIdx);
    void setEventSink(EventSink sink) { _eventSink = std::move(sink); }

    // ---- Lifetime and commands (the command threads hold apiMtx and then grMtx) ----
    uint32_t PostConstruct(quensa_api_DevParamsT* device, quensa_api_RxChannelParamsT* chA,
                           quensa_api_RxChannelParamsT* chB, quensa_api_InternalParamsT* internal);
    void PreDestruct();
    void PostDestruct() {}
    uint32_t Init();
    uint32_t Uninit();
    uint32_t InitSlave();
    uint32_t UninitSlave();
    uint32_t Update(uint32_t tuner, uint32_t reason, uint32_t reasonExt1, uint32_t withDevice);
    uint32_t InternalUpdate(uint32_t reason);
    uint32_t InternalUpdateSlave(uint32_t reason) {
        return reason != 0 ? uint32_t(quensa_api_InvalidParam) : 0u;
    }
    uint32_t SwapTuner(uint32_t newTuner, quensa_api_RxChannelParamsT* chA, quensa_api_RxChannelParamsT* chB);
    uint32_t LockThenUninit();
    uint32_t LockThenUninitSlave();
    uint32_t Start(uint32_t withToggles);
    void Stop();
    uint32_t AttachToSlaveDevice();
    uint32_t DetachFromSlaveDevice();
    uint32_t sendEventRequest(uint32_t kind, uint32_t tunerNumber, const quensa_api_EventParamsT& params) {
        return eventRequest(kind, tunerNumber, params);
    }
    // The rings the stream thread and the events write into; any may be null.
    void setRings(quensa_apiService_tolvan_ring* masterData, quensa_apiService_tolvan_ring* masterEvents,
                  quensa_apiService_tolvan_ring* slaveData, quensa_apiService_tolvan_ring* slaveEvents);

    // ---- Hardware programming ----
    uint32_t initHw(uint32_t tuner, uint32_t full);
    uint32_t initRfFreqDependentHw(uint32_t tuner, uint32_t fromUpdate);
    uint32_t ProgramFs();
    uint32_t ProgramRf(uint32_t tuner);
    uint32_t ProgramGr(uint32_t tuner, int32_t fromAgc, int32_t reportValue);
    uint32_t initGpioDualExtender(uint32_t tuner);
    uint32_t tolvanETunerChannelConfig(uint32_t config, uint32_t write);
    uint32_t tolvanFHdrEnable();
    uint32_t setPpm();
    uint32_t resetSlaveUpdateFlags(uint32_t tuner);
    uint32_t dcOffsetIQimbalanceControl(uint32_t tuners);
    uint32_t decimateControl(uint32_t tuners);
    uint32_t agcControl(uint32_t tuners);
    uint32_t adsbControl(uint32_t tuners);
    uint32_t overloadMsgAck(uint32_t tuners);
    // Posts one event into the client's ring; waits for a free slot until the receiver shuts down.
    uint32_t eventRequest(uint32_t kind, uint32_t tuner, const quensa_api_EventParamsT& params);

    // ---- Stream thread ----
    // Hands the commands' settings over to the stream thread, which takes them before its next
    // block; takes them here when there is no stream thread. Called by a command with apiMtx and
    // grMtx held, once the settings are complete. wait: returns only once the stream thread has
    // taken them (bounded), for a command that must know they hold before it goes on.
    void handOverSettings(bool wait = false);
    void StreamPause();
    void StreamUnpause();
    double PowerEstimation(uint32_t tuner, quensa_apiService_tolvan_channel& state, const int16_t* i,
                           const int16_t* q, uint32_t count);
    void devRemovedCallback(int code);
    // Blocks the stream thread had no free slot for.
    std::atomic<uint64_t> discardedBlocks{0};

    // ---- Working state ----
    // Copies the client's blocks in and builds the records of tuner (1, 2 or 3); withDevice also
    // resets the sample-rate record and the handshakes.
    uint32_t initState(uint32_t tuner, uint32_t withDevice);
    uint32_t initTunerState(uint32_t tuner, quensa_apiService_tolvan_channel& state);
    uint32_t initFsFreqDependentHw(int32_t ifKHz);
    uint32_t configureBridgeGpio();
    // Writes the tuner's band word (register 0): band, IF, bandwidth and LO fields.
    uint32_t writeTunerBandWord(uint32_t tuner, uint32_t fromUpdate);
    bool tolvanFCheckHdrEnable() const;
    // The gain-table band index of tuner; 1 for a model without tables.
    uint32_t CreateGainMappingTable(uint32_t tuner);

    // ---- Programming steps ----
    uint32_t setRf(uint32_t tuner);
    uint32_t setFs();
    uint32_t setGr(quensa_api_TunerSelectT tuner, int32_t fromAgc, int32_t reportValue) override;
    uint32_t setGrLimits(uint32_t tuner);
    uint32_t setTunerDc(uint32_t tuner);
    uint32_t setSyncUpdate();
    uint32_t resetUpdateFlags(uint32_t tuner);
    uint32_t setLoMode(uint32_t tuner);
    uint32_t TunerSelect(uint32_t tuner);
    uint32_t GpioDualExtWrite(uint32_t extender, uint8_t reg, uint8_t value);

    // ---- Model GPIO controls (write 0: shadow only) ----
    uint32_t tolvanBBiasTControl(uint32_t write, uint32_t forceOff);
    uint32_t tolvanBDabNotchEnable(uint32_t write);
    uint32_t tolvanBBroadcastNotchEnable(uint32_t write);
    uint32_t tolvanBRfTest(uint32_t write);
    uint32_t tolvanCBiasTControl(uint32_t write, uint32_t forceOff);
    uint32_t tolvanCDabNotchEnable(uint32_t write);
    uint32_t tolvanCBroadcastNotchEnable(uint32_t write);
    uint32_t tolvanDAntennaControl(uint32_t write);
    uint32_t tolvanDExternalReferenceControl(uint32_t write);
    uint32_t tolvanDBiasTControl(uint32_t write, uint32_t forceOff);
    uint32_t tolvanDRfNotchEnable(uint32_t write);
    uint32_t tolvanDAmPortSelect();
    uint32_t tolvanEAmPortSelect(uint32_t tuner);
    uint32_t tolvanEExternalReferenceControl(uint32_t write);
    uint32_t tolvanEBiasTControl(uint32_t tuner, uint32_t write, uint32_t forceOff);
    uint32_t tolvanETuner1AmNotchEnable(uint32_t tuner, uint32_t write);
    uint32_t tolvanEBroadcastNotchEnable(uint32_t tuner, uint32_t write);
    uint32_t tolvanEDabNotchEnable(uint32_t tuner, uint32_t write);
    uint32_t tolvanERfTest(uint32_t write);
    uint32_t tolvanFBiasTControl(uint32_t write, uint32_t forceOff);
    uint32_t tolvanFAntennaControl(uint32_t write);
    uint32_t tolvanFBroadcastNotchEnable(uint32_t write);
    uint32_t tolvanFDabNotchEnable(uint32_t write);
    uint32_t tolvanFHdrMode();

    // ---- Sample packets ----
    uint32_t ReadPacket(int16_t* i, int16_t* q, quensa_apiService_tolvan_channel& state);
    uint32_t setToggleStates();

    quensa_apiService_tolvan_channel& channel(uint32_t tunerNumber) {
        return tunerNumber == 2 ? chanB : chanA;
    }

    // ---- Fields (plain members, as the device object and the stream thread use them) ----
    uint8_t hwVersion = 0;
    uint32_t tolvanEMode = 0;
    uint32_t tuner = 1;
    uint32_t slaveTuner = 0;
    uint32_t dualRate8192 = 0;
    uint8_t bothTuners = 0;
    int32_t runState = 0;
    uint8_t slaveStartPending = 0;
    uint8_t slaveStopPending = 0;
    uint32_t slaveInitialised = 0;
    uint32_t slaveAttached = 0;
    quensa_api_TimedErrorInfoT lastError{};

    std::recursive_timed_mutex apiMtx;
    std::recursive_timed_mutex grMtx;

    quensa_api_DevParamsT deviceParams{};
    quensa_api_InternalParamsT internalParams{};
    quensa_apiService_tolvan_channel chanA;
    quensa_apiService_tolvan_channel chanB;
    tolvan_FsDependentParamsT fsRecord;

    // Handshakes: set by the command threads, read and cleared by the stream thread without a
    // further lock. The RF and sample-rate handshakes are 1 while an update waits for its toggle
    // and kHandshakeConfirming while the stream thread records its confirmation.
    static constexpr uint32_t kHandshakeConfirming = 2;
    // Takes back an update the device has not confirmed: false when none was pending (confirmed
    // meanwhile), and then the expected toggle must stay as it is.
    static bool CancelPendingHandshake(std::atomic<uint32_t>& pending);
    std::atomic<uint32_t> expectedRfToggle{0};
    std::atomic<uint32_t> rfPending{0};
    std::atomic<uint32_t> rfTunerMask{0};
    std::atomic<uint32_t> rfNotifyRequest{0};
    std::atomic<uint32_t> rfNotify{0};
    double fsSynth = 0.0;
    double fsConfirmed = 0.0;
    std::atomic<uint32_t> expectedFsToggle{0};
    std::atomic<uint32_t> fsPending{0};
    std::atomic<uint32_t> fsNotifyRequest{0};
    std::atomic<uint32_t> fsNotify{0};
    uint32_t grLast = 0;
    std::atomic<uint32_t> expectedGrToggle{0};
    std::atomic<uint32_t> grPending{0};
    std::atomic<uint32_t> grPendingNext{0};
    std::atomic<uint32_t> grNotifyRequest{0};
    // Per slot: the tuner to notify and the value to report.
    std::array<std::atomic<uint32_t>, 2> grReportTuner{};
    std::array<std::atomic<int32_t>, 2> grReportValue{};
    // Per slot: the header toggle that confirms it and the IF gain reduction it carries.
    std::array<std::atomic<uint32_t>, 2> grSlotToggle{};
    std::array<std::atomic<int32_t>, 2> grSlotValue{};
    uint32_t syncPeriodWritten = 0;
    std::atomic<uint32_t> syncDeferred{kNoSyncDeferred};
    std::atomic<bool> syncSawUpperHalf{false};
    // The decimators are reconfigured with the next settings handed over.
    bool decimatorReset = false;
    std::atomic<uint32_t> forceFsChanged{0};

    // Stream thread handshakes.
    std::atomic<uint32_t> pauseRequest{1};
    std::atomic<uint32_t> pauseAck{0};
    std::atomic<uint32_t> readError{0};
    std::atomic<uint32_t> shutDown{0};
    std::atomic<uint32_t> streamActive{1};
    std::atomic<uint32_t> masterHold{0};
    std::atomic<uint32_t> stalled{0};
    std::atomic<uint32_t> slavePresent{0};

    // Last value written to each GPIO extender register.
    struct GpioShadows {
        uint8_t bcA = 0xFF, bcB = 0xFF;  // TolvanB/TolvanC registers 18, 19
        uint8_t dA = 0x00, dB = 0x00;    // TolvanD
        uint8_t d1a = 0x9F, d1b = 0xFF;  // TolvanE extender 0
        uint8_t d2a = 0xFF, d2b = 0xFF;  // TolvanE extender 1
        uint8_t fA = 0xFF, fB = 0xFF;    // TolvanF family
    } gpio;

    // Client blocks; any may be null.
    quensa_api_DevParamsT* clientDevice = nullptr;
    quensa_api_RxChannelParamsT* clientChA = nullptr;
    quensa_api_RxChannelParamsT* clientChB = nullptr;
    quensa_api_InternalParamsT* clientInternal = nullptr;

    uint32_t selectedTuner = 0;
    quensa_apiService_tolvan_log* logger = nullptr;

    // The packet block and the header of the packet last read.
    std::vector<uint8_t> packetBuffer = std::vector<uint8_t>(kBlockPackets * tolvan_PacketBytes);
    size_t packetCursor = 0;
    int32_t packetsLeft = 0;
    UsbPktInfoT packetInfo{};

    tolvan_StateContextT stateContext();

    // The settings the stream thread works the current block with (see handOverSettings).
    quensa_apiService_tolvan_blockSettings blockSettings;

private:
    quensa_api_RxChannelParamsT* clientChannel(uint32_t tunerNumber) {
        return tunerNumber == 2 ? clientChB : clientChA;
    }
    void runDownConverter(uint32_t tuner, quensa_apiService_tolvan_channel& state);
    // The tuner listens on its AM port (band type 0 with the port selected).
    bool amPortInUse(uint32_t tuner, const quensa_apiService_tolvan_channel& state) const;
    uint32_t gpioWrite(uint32_t tuner, uint8_t reg, uint8_t value);
    uint32_t dualWrite(uint32_t tuner, uint32_t extender, uint8_t reg, uint8_t value);
    uint32_t extWrite(uint32_t write, uint8_t reg, uint8_t value);
    uint32_t extDualWrite(uint32_t write, uint32_t extender, uint8_t reg, uint8_t value);
    uint32_t setGrGpio(uint32_t tuner, const quensa_apiService_tolvan_channel& state, int32_t lnaGr);
    int32_t lnaMapRow(uint32_t tuner, quensa_apiService_tolvan_channel& state);
    uint32_t writeGainWord(uint32_t tuner, const quensa_apiService_tolvan_channel& state);
    void reportGain(uint32_t tuner, quensa_apiService_tolvan_channel& state);
    void bookGainUpdate(uint32_t tuner, int32_t grValue, int32_t reportValue);
    void resetGainHandshake();
    bool gainSlotsFull() const;
    // A point too near the counter's wrap is deferred: the stream thread writes it after the wrap.
    uint32_t programSyncUpdate();
    uint32_t readBlock();
    // The stream thread's settings of the tuner whose channel state this is.
    quensa_apiService_tolvan_blockSettings::Tuner& blockTuner(const quensa_apiService_tolvan_channel& ch) {
        return blockSettings.tuners[&ch == &chanB ? 1 : 0];
    }
    // Takes the settings last handed over, if any, into blockSettings and the DSP state.
    void takeSettings();
    void applyDspSettings(quensa_apiService_tolvan_channel& ch,
                          const quensa_apiService_tolvan_dspSettings& s);
    // The stream thread's own gain requests: its AGC's gain goes to the command side and back
    // under grMtx.
    uint32_t streamSetGr(quensa_api_TunerSelectT tuner, int32_t fromAgc, int32_t reportValue);
    uint32_t writeSyncPoint(uint32_t tuner, uint32_t at);
    void streamThread();
    static void* streamEntry(void* self);
    uint32_t waitForHandshake(const std::atomic<uint32_t>& pending, const std::atomic<uint32_t>* next);
    uint32_t updateSteps(uint32_t tuner, uint32_t reason, uint32_t reasonExt1, uint32_t withDevice);
    uint32_t applySampleRate(uint32_t tuner, uint32_t& reason);
    // portSwitched: the TolvanE AM-port step ran, which ends the update.
    uint32_t applyTunerBits(uint32_t tuner, quensa_apiService_tolvan_channel& ch, uint32_t& reason,
                            bool& portSwitched);
    uint32_t applyGain(uint32_t tuner, quensa_apiService_tolvan_channel& ch);
    void parkTuner(uint32_t tuner);
    quensa_apiService_tolvan_ring* _masterData = nullptr;
    quensa_apiService_tolvan_ring* _masterEvents = nullptr;
    quensa_apiService_tolvan_ring* _slaveData = nullptr;
    quensa_apiService_tolvan_ring* _slaveEvents = nullptr;
    quensa_thread_t* _streamThread = nullptr;
    // The settings hand-over: the record last handed over and its number, the number the stream
    // thread took last.
    std::mutex _settingsMtx;
    std::condition_variable _settingsTaken;
    quensa_apiService_tolvan_blockSettings _pendingSettings;
    uint64_t _settingsHanded = 0;
    std::atomic<uint64_t> _settingsTakenSeq{0};
    std::atomic<uint64_t> _settingsHandedSeq{0};
    void log(int32_t level, const char* function, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    EventSink _eventSink;
};
