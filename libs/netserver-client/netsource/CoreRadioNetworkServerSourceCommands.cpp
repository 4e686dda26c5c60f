// What the source asks of the server once a session is open: the front end, the display and the
// remote receivers' settings, and the server's state as the last Hello and Update gave it. The
// session itself (opening, callbacks, worker) is in CoreRadioNetworkServerSource.cpp.

#include "netserver-client/client/NetworkServerClient.h"
#include "netserver-client/netsource/CoreRadioNetworkServerSource.h"

// Runs the command on the client only while the source is open; a closed source answers false and
// sends nothing. _client is dereferenced without a null test, so _opened must be true only while a
// client exists. No mutex is held here, which leaves the command free to take _stateMutex itself.
template <typename Command>
bool CoreRadioNetworkServerSource::IfOpened(Command command) {
    if (!_opened) {
        return false;
    }
    return command(*_client);
}

// Gives 0 while closed. While open this is the stored centre, which SetCenterFrequency changes
// only once a request counts as taken.
uint64_t CoreRadioNetworkServerSource::GetDeviceCenterFrequency() {
    if (!_opened) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _centerFrequency;
}

// The centre is the server's to decide: a recording cannot move and a front end refuses what lies
// beyond its range. Storing the request before the answer would move the caller's axis and
// read-out while the samples stay where they were. A server of this program answers a centre it
// did not take with an Update holding the centre it keeps; once it has caught up with the request
// (its pong to a ping sent after it), no Update means the request was taken.
bool CoreRadioNetworkServerSource::SetCenterFrequency(uint64_t hz) {
    // Held through the whole exchange, so a second request waits until the first has its answer;
    // otherwise the Update answering one request could be counted as the answer to the other. It
    // is separate from _stateMutex, so the getters do not block during the wait.
    std::lock_guard<std::mutex> request(_centreRequestMutex);
    return IfOpened([&](NetworkServerClient& client) {
        uint64_t updatesBefore = 0;
        {
            // The count is read before the command goes out. Read afterwards, it could already
            // include a quick refusal, and the refused centre would then be stored as taken. The
            // lock ends with this block, so it is not held while sending or waiting.
            std::lock_guard<std::mutex> lock(_stateMutex);
            updatesBefore = _updatesReceived;
        }
        // A command that could not be sent leaves the stored centre as it was and skips the wait.
        if (!client.SetCenterFrequency(hz)) {
            return false;
        }
        // Without an answer in time the request most likely went through (a refusal that comes
        // later still corrects the stored centre, with a parameter-change notice).
        client.WaitServerCaughtUp(_timing.answerWait);
        // The count tells only that an Update came, not what it was about, so the centre now
        // stored decides. With 100 MHz stored and 101 MHz requested, an Update that keeps 100 MHz
        // gives false; with no Update, 101 MHz is stored and the result is true. Test and store
        // share one lock, so no Update can be stored between them.
        std::lock_guard<std::mutex> lock(_stateMutex);
        if (_updatesReceived != updatesBefore) {
            return _centerFrequency == hz;
        }
        _centerFrequency = hz;
        return true;
    });
}

// Changes the rate with the stream halted: a running stream is stopped, the command sent and the
// stream started again. The result is that of the command alone, not of the restart.
bool CoreRadioNetworkServerSource::SetSampleRate(double rate) {
    if (!_opened) {
        return false;
    }
    // Shared by both paths below. The inner block gives up _stateMutex before the client is
    // called, and the client takes the rate as a whole number, so a fraction is cut off: 2048000.5
    // goes out as 2048000.
    const auto send = [&] {
        {
            std::lock_guard<std::mutex> lock(_stateMutex);
            _sampleRate = rate;
        }
        return _client->SetSampleRate(static_cast<uint32_t>(rate));
    };
    // With no stream running the command is simply sent; going through Stop and Start here would
    // start a stream nobody asked for.
    if (!_started) {
        return send();
    }
    // Start runs whatever the command returned, so a failed rate change does not leave a running
    // stream stopped.
    Stop();
    const bool result = send();
    Start();
    return result;
}

bool CoreRadioNetworkServerSource::SetRemoteDisplayFftBins(uint32_t bins) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetRemoteDisplayFftSize(bins); });
}

bool CoreRadioNetworkServerSource::SetRemoteDisplayFftRate(uint32_t rate) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetRemoteDisplayFftRate(rate); });
}

// The remote-receiver commands: the devices call them only while the source is open.
#define VELTRIX_FORWARD(call) return _client ? _client->call : false

// This and the forwards below test the client pointer rather than _opened and give false when
// there is none. The macro holds the return statement itself, so anything written after it in a
// body would never run.
bool CoreRadioNetworkServerSource::AddRemoteReceiver(uint32_t id) {
    VELTRIX_FORWARD(AddReceiver(id));
}
bool CoreRadioNetworkServerSource::AddRemoteRawReceiver(uint32_t id) {
    VELTRIX_FORWARD(AddRawReceiver(id));
}
bool CoreRadioNetworkServerSource::RemoveRemoteReceiver(uint32_t id) {
    VELTRIX_FORWARD(RemoveReceiver(id));
}
bool CoreRadioNetworkServerSource::StartRemoteReceiver(uint32_t id) {
    VELTRIX_FORWARD(StartReceiver(id));
}
bool CoreRadioNetworkServerSource::StopRemoteReceiver(uint32_t id) {
    VELTRIX_FORWARD(StopReceiver(id));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverMainDisplayWidth(uint32_t id, uint32_t width) {
    VELTRIX_FORWARD(SetReceiverMainDisplayWidth(id, width));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverTunedOffset(uint32_t id, int64_t offset) {
    VELTRIX_FORWARD(SetReceiverTunedOffset(id, offset));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverBandwidth(uint32_t id, uint32_t bandwidth) {
    VELTRIX_FORWARD(SetReceiverBandwidth(id, bandwidth));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverDemodulator(uint32_t id, uint32_t demodulator) {
    VELTRIX_FORWARD(SetReceiverDemodulator(id, demodulator));
}
// The unsigned offset is reinterpreted as signed, so a negative one survives the trip:
// 18446744073709550616, which is 2^64 - 1000, arrives as -1000.
bool CoreRadioNetworkServerSource::SetRemoteReceiverDisplayOffset(uint32_t id, uint64_t offset) {
    VELTRIX_FORWARD(SetReceiverDisplayOffset(id, static_cast<int64_t>(offset)));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverDisplayZoom(uint32_t id, int64_t offset, uint32_t zoom) {
    VELTRIX_FORWARD(SetReceiverDisplayZoom(id, offset, zoom));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverDisplayTopLevel(uint32_t id, int level) {
    VELTRIX_FORWARD(SetReceiverDisplayTopLevel(id, level));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverDisplayBottomLevel(uint32_t id, int level) {
    VELTRIX_FORWARD(SetReceiverDisplayBottomLevel(id, level));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAudioGainPercent(uint32_t id, uint32_t percent) {
    VELTRIX_FORWARD(SetReceiverAudioGainPercent(id, percent));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAudioFilterEnable(uint32_t id, bool enable) {
    VELTRIX_FORWARD(SetReceiverAudioFilterEnable(id, enable));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAudioLimitersEnable(uint32_t id, bool enable) {
    VELTRIX_FORWARD(SetReceiverAudioLimitersEnable(id, enable));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAudioAmLowCut(uint32_t id, uint32_t hz) {
    VELTRIX_FORWARD(SetReceiverAudioAmLowCut(id, hz));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAudioSsbLowCut(uint32_t id, uint32_t hz) {
    VELTRIX_FORWARD(SetReceiverAudioSsbLowCut(id, hz));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAudioNfmLowCut(uint32_t id, uint32_t hz) {
    VELTRIX_FORWARD(SetReceiverAudioNfmLowCut(id, hz));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAudioWfmStereoEnable(uint32_t id, bool enable) {
    VELTRIX_FORWARD(SetReceiverAudioWfmStereoEnable(id, enable));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAudioWfmDeemphasisIndex(uint32_t id, uint32_t index) {
    VELTRIX_FORWARD(SetReceiverAudioWfmDeemphasisIndex(id, index));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAudioWfmLowCut(uint32_t id, uint32_t hz) {
    VELTRIX_FORWARD(SetReceiverAudioWfmLowCut(id, hz));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAudioWfmHighCut(uint32_t id, uint32_t hz) {
    VELTRIX_FORWARD(SetReceiverAudioWfmHighCut(id, hz));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAgcEnable(uint32_t id, bool enable) {
    VELTRIX_FORWARD(SetReceiverAgcEnable(id, enable));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAgcThreshold(uint32_t id, uint32_t threshold) {
    VELTRIX_FORWARD(SetReceiverAgcThreshold(id, threshold));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAgcAttack(uint32_t id, float value) {
    VELTRIX_FORWARD(SetReceiverAgcAttack(id, value));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAgcRelease(uint32_t id, float value) {
    VELTRIX_FORWARD(SetReceiverAgcRelease(id, value));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverAgcHold(uint32_t id, float value) {
    VELTRIX_FORWARD(SetReceiverAgcHold(id, value));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverSquelchEnable(uint32_t id, bool enable) {
    VELTRIX_FORWARD(SetReceiverSquelchEnable(id, enable));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverSquelchThreshold(uint32_t id, int threshold) {
    VELTRIX_FORWARD(SetReceiverSquelchThreshold(id, threshold));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverPowerMeasurementMode(uint32_t id, uint32_t mode) {
    VELTRIX_FORWARD(SetReceiverPowerMeasurementMode(id, mode));
}
// Offset and bandwidth travel in one command, so the server never gets one without the other;
// switching off needs only the id.
bool CoreRadioNetworkServerSource::SetRemoteReceiverDisplayPrescaleEnable(uint32_t id, int64_t offset,
                                                                          double bandwidth) {
    VELTRIX_FORWARD(SetReceiverDisplayPrescaleEnable(id, offset, bandwidth));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverDisplayPrescaleDisable(uint32_t id) {
    VELTRIX_FORWARD(SetReceiverDisplayPrescaleDisable(id));
}
// From here on some calls take a 64-bit id, but the client's commands take 32 bits. Ids must stay
// below 2^32: 4294967297 would be cut to 1 and address another receiver.
bool CoreRadioNetworkServerSource::SetRemoteReceiverDecimation(uint64_t id, uint32_t decimation) {
    VELTRIX_FORWARD(SetReceiverDecimation(static_cast<uint32_t>(id), decimation));
}
// The fraction of the rate is dropped, so 48000.9 is sent as 48000. The rate must lie within 0 to
// 4294967295, as converting a double outside that range to uint32_t is undefined.
bool CoreRadioNetworkServerSource::SetRemoteReceiverResamplerRate(uint64_t id, double rate) {
    VELTRIX_FORWARD(SetReceiverResamplerRate(static_cast<uint32_t>(id), static_cast<uint32_t>(rate)));
}
bool CoreRadioNetworkServerSource::RemoteReceiverResetRds(uint64_t id) {
    VELTRIX_FORWARD(ReceiverResetRds(static_cast<uint32_t>(id)));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverRdsDecoderEnable(uint64_t id, bool enable) {
    VELTRIX_FORWARD(SetReceiverRdsDecoderEnable(static_cast<uint32_t>(id), enable));
}
bool CoreRadioNetworkServerSource::SetRemoteReceiverCwShiftFrequencyOffset(uint64_t id, int hz) {
    VELTRIX_FORWARD(SetReceiverCwShiftFrequencyOffset(static_cast<uint32_t>(id), hz));
}
bool CoreRadioNetworkServerSource::SetRemoteIqStreamEnable(bool enable) {
    VELTRIX_FORWARD(SetStreamEnabled(enable));
}

#undef VELTRIX_FORWARD

// Unlike the state getters below, this does not look at _opened and returns whatever options are
// stored.
CoreRadioSourceRemoteOptions CoreRadioNetworkServerSource::GetRemoteOptions() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _remoteOptions;
}

// Getters of the remote front end's state: 0/false while closed.
#define VELTRIX_STATE_GETTER(type, name, member)       \
    type CoreRadioNetworkServerSource::name() {        \
        if (!_opened) {                                \
            return type{};                             \
        }                                              \
        std::lock_guard<std::mutex> lock(_stateMutex); \
        return member;                                 \
    }

// The _opened test comes before the lock, so a closed source answers without waiting for
// _stateMutex. The member is read while the lock is still held.
VELTRIX_STATE_GETTER(bool, GetAgcEnable, _agcEnable)
VELTRIX_STATE_GETTER(bool, GetDabNotchEnable, _dabNotch)
VELTRIX_STATE_GETTER(bool, GetRfNotchEnable, _rfNotch)
VELTRIX_STATE_GETTER(uint32_t, GetAntenna, _antenna)
VELTRIX_STATE_GETTER(bool, GetBiasTEnable, _biasT)
VELTRIX_STATE_GETTER(uint32_t, GetLnaState, _lnaState)
VELTRIX_STATE_GETTER(int, GetSetPoint, _setPoint)
VELTRIX_STATE_GETTER(uint32_t, GetIfAgcAttack, _ifAgcAttack)
VELTRIX_STATE_GETTER(uint32_t, GetIfAgcDecay, _ifAgcDecay)
VELTRIX_STATE_GETTER(uint32_t, GetIfAgcDecayDelay, _ifAgcDecayDelay)
VELTRIX_STATE_GETTER(uint32_t, GetIfAgcDecayThreshold, _ifAgcDecayThreshold)
VELTRIX_STATE_GETTER(bool, GetHdrEnable, _hdrMode)
VELTRIX_STATE_GETTER(bool, GetRefClkOutputEnable, _refClkOutput)
VELTRIX_STATE_GETTER(double, GetDeviceSampleRate, _sampleRate)

#undef VELTRIX_STATE_GETTER

bool CoreRadioNetworkServerSource::SetAgcEnable(bool enable) {
    // The front end setters only send. _agcEnable is not written here, so GetAgcEnable keeps
    // giving the earlier value until the stored state is renewed; the same goes for the setters
    // below, except SetHdrEnable.
    return IfOpened([&](NetworkServerClient& client) { return client.SetAgcEnable(enable); });
}
bool CoreRadioNetworkServerSource::SetDabNotchEnable(bool enable) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetDabNotch(enable); });
}
bool CoreRadioNetworkServerSource::SetRfNotchEnable(bool enable) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetRfNotch(enable); });
}
bool CoreRadioNetworkServerSource::SetAntenna(uint32_t antenna) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetAntenna(antenna); });
}
bool CoreRadioNetworkServerSource::SetBiasTEnable(bool enable) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetBiasT(enable); });
}
bool CoreRadioNetworkServerSource::SetLnaState(uint32_t state) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetLnaState(state); });
}
bool CoreRadioNetworkServerSource::SetSetPoint(int dbfs) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetSetPoint(dbfs); });
}
bool CoreRadioNetworkServerSource::SetIfGainReduction(uint32_t db) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetGainReduction(db); });
}
bool CoreRadioNetworkServerSource::SetIfAgcAttack(uint32_t value) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetIfAgcAttack(value); });
}
bool CoreRadioNetworkServerSource::SetIfAgcDecay(uint32_t value) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetIfAgcDecay(value); });
}
bool CoreRadioNetworkServerSource::SetIfAgcDecayDelay(uint32_t value) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetIfAgcDecayDelay(value); });
}
bool CoreRadioNetworkServerSource::SetIfAgcDecayThreshold(uint32_t value) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetIfAgcDecayThreshold(value); });
}
bool CoreRadioNetworkServerSource::SetRefClkOutputEnable(bool enable) {
    return IfOpened([&](NetworkServerClient& client) { return client.SetRefClockOutput(enable); });
}
bool CoreRadioNetworkServerSource::SetHdrEnable(bool enable) {
    return IfOpened([&](NetworkServerClient& client) {
        {
            // The mode is stored before the command is sent, so GetLnaStateMax, which reads it
            // through GetHdrEnable, works with the new mode at once. The block frees _stateMutex
            // before the client is called.
            std::lock_guard<std::mutex> lock(_stateMutex);
            _hdrMode = enable;
        }
        return client.SetHdrEnable(enable);
    });
}

// Returns the stored value without testing _opened, so it is not forced to 0 while closed as the
// macro getters are.
uint32_t CoreRadioNetworkServerSource::GetIfGainReduction() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _ifGainReduction;
}

// A constant answer: low IF is reported as off whatever the front end or its state.
bool CoreRadioNetworkServerSource::GetLowIfEnable() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return false;
}

// The same flag as GetHaveExclusiveControl. It informs the caller only: SetCenterFrequency does
// not consult it and goes by the server's answer.
bool CoreRadioNetworkServerSource::GetCanSetCenterFrequency() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _exclusiveControl;
}

bool CoreRadioNetworkServerSource::GetHaveExclusiveControl() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _exclusiveControl;
}

// Models 0, 1, 6 and 255 give false; 2 to 5 and 7 to 254 give true. The model is copied once so
// that all three comparisons see the same value.
bool CoreRadioNetworkServerSource::GetHasMultipleAntennas() {
    const uint8_t model = _hardwareModel;
    return model >= 2 && model <= 254 && model != 6;
}

// Hands out a copy made under the lock, so the caller can walk the list while the stored one is
// replaced.
std::list<std::string> CoreRadioNetworkServerSource::GetAvailableAntennas() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _antennaNames;
}

// Works out the highest LNA state for frequency f in Hz from the hardware model and, for some
// models, the antenna or HDR mode. The result is also kept in _lnaStateMax, so the call changes
// state and needs the lock throughout.
uint32_t CoreRadioNetworkServerSource::GetLnaStateMax(uint64_t f) {
    if (!_opened) {
        return 0;
    }
    // GetHdrEnable locks _stateMutex itself, and std::mutex is not recursive, so this must stay
    // above the lock; below it the thread would block on itself.
    const bool hdr = GetHdrEnable();
    std::lock_guard<std::mutex> lock(_stateMutex);
    // Gives 8 from 1 GHz to 2 GHz, both included, and 9 on either side. With model255 on top, 50
    // MHz gives 6, 100 MHz gives 9, 1.5 GHz gives 8 and 2.1 GHz gives 9.
    const auto upperBand = [f]() -> uint32_t { return f >= 1000000000ULL && f <= 2000000000ULL ? 8 : 9; };
    const auto model255 = [&]() -> uint32_t { return f < 60000000ULL ? 6 : upperBand(); };
    switch (_hardwareModel) {
        case 255:
            _lnaStateMax = model255();
            break;
        // Differs from model 255 only in where the low band ends: at 55 MHz this gives 9, while
        // model 255 gives 6.
        case 6:
            _lnaStateMax = f < 50000000ULL ? 6 : upperBand();
            break;
        // The antenna matters only up to 60 MHz, that value included: antenna 2 at 10 MHz gives 4,
        // another antenna gives 8. At 433 MHz the result is 5, and above 2 GHz it is 8 again.
        case 2:
            if (_antenna == 2 && f <= 60000000ULL) {
                _lnaStateMax = 4;
            } else if (f >= 420000000ULL && f <= 2000000000ULL) {
                _lnaStateMax = 5;
            } else {
                _lnaStateMax = 8;
            }
            break;
        case 31:
            _lnaStateMax = _antenna == 2 && f <= 60000000ULL ? 4 : model255();
            break;
        // Here every antenna but 0 has the lower limit, where model 31 has it for antenna 2 alone.
        // At 30 MHz antenna 1 gives 4 and antenna 0 gives 6.
        case 32:
            _lnaStateMax = _antenna != 0 && f <= 60000000ULL ? 4 : model255();
            break;
        case 4:
        case 5:
        case 7:
            // HDR overrides the frequency. The rest is a ladder in which each test relies on the
            // ones before it having failed, so the order must stay. The limits do not rise
            // steadily: 100 MHz gives 26, 300 MHz 27, 433 MHz 20 and 1.5 GHz 18. Exactly 2 GHz
            // still gives 18, anything above it 27.
            if (hdr) {
                _lnaStateMax = 21;
            } else if (f < 12000000ULL) {
                _lnaStateMax = 18;
            } else if (f < 50000000ULL) {
                _lnaStateMax = 19;
            } else if (f < 60000000ULL) {
                _lnaStateMax = 24;
            } else if (f < 250000000ULL) {
                _lnaStateMax = 26;
            } else if (f < 420000000ULL) {
                _lnaStateMax = 27;
            } else if (f < 1000000000ULL) {
                _lnaStateMax = 20;
            } else if (f <= 2000000000ULL) {
                _lnaStateMax = 18;
            } else {
                _lnaStateMax = 27;
            }
            break;
        // A model without a rule keeps the limit stored earlier.
        default:
            break;
    }
    return _lnaStateMax;
}

// The highest antenna number usable at f, with the band edges included: model 2 gives 2 at 30 MHz
// and 1 just above. Models not listed, and a closed source, give 0.
uint32_t CoreRadioNetworkServerSource::GetAntennaMax(uint64_t f) {
    if (!_opened) {
        return 0;
    }
    switch (_hardwareModel) {
        case 2:
        case 31:
            return f <= 30000000ULL ? 2 : 1;
        case 4:
        case 5:
        case 7:
            return f <= 200000000ULL ? 2 : 1;
        case 32:
            return f <= 30000000ULL ? 1 : 0;
        default:
            return 0;
    }
}

// The lowest set point depends on the rate passed in, not on the stored _sampleRate: 10000000
// gives -48, 9216000 and 8064000 both give -60, and 2048000 gives -72. The answer is also kept in
// _setPointMin, hence the lock.
int CoreRadioNetworkServerSource::GetSetPointMin(double rate) {
    if (!_opened) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(_stateMutex);
    if (rate > 9216000.0) {
        _setPointMin = -48;
    } else if (rate >= 8064000.0) {
        _setPointMin = -60;
    } else {
        _setPointMin = -72;
    }
    return _setPointMin;
}
