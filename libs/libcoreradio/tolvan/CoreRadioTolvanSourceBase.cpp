/*
 * Finds the receivers the service knows, opens one, keeps its settings and passes its samples and
 * events to listeners. A setting such as gain or antenna is stored first and reaches the service
 * only when a device is open; Start writes the stored values into the parameter block before
 * quensa_api_Init. During a stream a change is a write to the block followed by SendUpdate with a
 * reason. Samples return through static callbacks into SamplesReady, whose change flags also
 * release a thread waiting in WaitUpdate. Open comes before Start, and Close stops a running
 * stream itself.
 */
#include "tolvan/CoreRadioTolvanSourceBase.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>

#include "tolvan/CoreRadioTolvanBSource.h"
#include "tolvan/CoreRadioTolvanCSource.h"
#include "tolvan/CoreRadioTolvanDSource.h"
#include "tolvan/CoreRadioTolvanEDualSource.h"
#include "tolvan/CoreRadioTolvanESingleSource.h"
#include "tolvan/CoreRadioTolvanFSource.h"
#include "tolvan/CoreRadioTolvanGSource.h"
#include "tolvan/CoreRadioTolvanNSource.h"
#include "tolvan/CoreRadioTolvanSampleConversion.h"
#include "tolvan/CoreRadioTolvanSourceBaseStaticApi.h"
#include "tolvan/quensa_api/src/quensa_api.h"
#include "tolvan/quensa_api/src/quensa_api_comms.h"

namespace {

constexpr uint32_t kHardwareVersionTolvanA = 1;
constexpr uint32_t kHardwareVersionTolvanE = 3;
// These two values are also model codes of Activate. Enumerate puts them in breadcrum, and Open
// compares its option with them.
constexpr uint32_t kOptionTolvanESingle = 4;
constexpr uint32_t kOptionTolvanEDual = 5;
// Used beyond dual-tuner mode: low IF, HDR and diversity run the front end at this rate too.
constexpr double kDualTunerRate = 6000000.0;
// _hdrBandwidthIndex points into this table and the same index goes to the service as hdrBw, so
// the order must not change.
constexpr uint32_t kHdrBandwidthsKHz[] = {200, 500, 1200, 1700};

void PrintError(const char* message, uint32_t code) {
    std::cout << message << code << " (" << quensa_api_GetErrorString(static_cast<int32_t>(code)) << ")"
              << std::endl;
}

// Reads at most the size of the field, so a serial number that fills it without a terminating zero
// does not run on into the next field.
std::string SerialOf(const quensa_api_DeviceT& record) {
    return std::string(record.SerNo, strnlen(record.SerNo, sizeof(record.SerNo)));
}

}  // namespace

// ---- factory and names ----------------------------------------------------------------------------

CoreRadioTolvanSourceBase* CoreRadioTolvanSourceBase::Activate(const std::string& kind, uint32_t modelCode) {
    // The caller owns the new object. The codes match those Enumerate stores in breadcrum; an
    // unknown one, such as the 0 from GetModelCodeFromVersion, gives a plain base source.
    switch (modelCode) {
        case 1:
            return new CoreRadioTolvanBSource();
        case 2:
            return new CoreRadioTolvanDSource();
        case 3:
            return new CoreRadioTolvanFSource();
        case 4:
            return new CoreRadioTolvanESingleSource();
        case 5:
            return new CoreRadioTolvanEDualSource();
        case 6:
            return new CoreRadioTolvanCSource();
        case 7:
            return new CoreRadioTolvanGSource();
        case 8:
            return new CoreRadioTolvanNSource();
        default:
            return new CoreRadioTolvanSourceBase();
    }
}

std::string CoreRadioTolvanSourceBase::GetDeviceNameFromVersion(int hardwareVersion) {
    switch (hardwareVersion) {
        case 2:
            return "TolvanD/TolvanH";
        case 3:
            return "TolvanE";
        case 4:
            return "TolvanF";
        case 5:
            return "TolvanN";
        case 6:
            return "TolvanC";
        case 7:
            return "TolvanG";
        case 255:
            return "TolvanB";
        default:
            return "Unknown Device";
    }
}

// Version and code are different numbers: version 4 is code 3 and version 5 is code 8. Version 3,
// the TolvanE, gives 0 because it has two codes, which Enumerate assigns itself.
int32_t CoreRadioTolvanSourceBase::GetModelCodeFromVersion(int hardwareVersion) {
    switch (hardwareVersion) {
        case 2:
            return 2;
        case 4:
            return 3;
        case 5:
            return 8;
        case 6:
            return 6;
        case 7:
            return 7;
        case 255:
            return 1;
        default:
            return 0;
    }
}

// Picks the smallest power of two that lifts the rate to at least 2 MS/s. 500 kS/s gives 4; 300
// kS/s fails at 4 with 1.2 MS/s and passes at 8. 62.5 kS/s reaches just 1 MS/s at 16, so it falls
// through to 32.
uint32_t CoreRadioTolvanSourceBase::GetDecimationFactor(double sampleRate) {
    if (sampleRate >= kLowIfOutputRate) {
        return 1;
    }
    // The service's decimator stops at 32: a rate needing more is delivered at 2 MS/s / 32.
    for (uint32_t d = 2; d < kLargestDecimation; d *= 2) {
        if (sampleRate * d >= kLowIfOutputRate) {
            return d;
        }
    }
    return kLargestDecimation;
}

// The result can differ from the request: 300 kS/s gives 2 MS/s / 8 = 250 kS/s. Applying the
// function again changes nothing, so ConfigureSampleRate finds the same factor from the stored
// rate.
double CoreRadioTolvanSourceBase::GetDeliveredSampleRate(double sampleRate) {
    if (sampleRate >= kLowIfOutputRate) {
        return sampleRate;
    }
    return kLowIfOutputRate / GetDecimationFactor(sampleRate);
}

// ---- callbacks ------------------------------------------------------------------------------------

void CoreRadioTolvanSourceBase::StreamCallbackAFn(int16_t* xi, int16_t* xq,
                                                  quensa_api_StreamCbParamsT* params, uint32_t numSamples,
                                                  uint32_t reset, void* context) {
    // Open selects the device with a null context, and Start passes this to quensa_api_Init. A
    // call that arrives without an object is dropped.
    if (context != nullptr) {
        static_cast<CoreRadioTolvanSourceBase*>(context)->SamplesReady(0, xi, xq, params, numSamples, reset);
    }
}

void CoreRadioTolvanSourceBase::StreamCallbackBFn(int16_t* xi, int16_t* xq,
                                                  quensa_api_StreamCbParamsT* params, uint32_t numSamples,
                                                  uint32_t reset, void* context) {
    if (context != nullptr) {
        static_cast<CoreRadioTolvanSourceBase*>(context)->SamplesReady(1, xi, xq, params, numSamples, reset);
    }
}

void CoreRadioTolvanSourceBase::EventCallbackFn(quensa_api_EventT eventId, quensa_api_TunerSelectT tuner,
                                                quensa_api_EventParamsT* params, void* context) {
    if (context != nullptr) {
        static_cast<CoreRadioTolvanSourceBase*>(context)->TolvanEvent(eventId, tuner, params);
    }
}

// ---- life cycle -----------------------------------------------------------------------------------

CoreRadioTolvanSourceBase::CoreRadioTolvanSourceBase() = default;

CoreRadioTolvanSourceBase::~CoreRadioTolvanSourceBase() {
    // Close must come before the buffer is freed, since it ends the stream whose callbacks fill
    // _conversion. The derived part is already destroyed here, so overrides in derived classes are
    // not reached from this call.
    if (_opened) {
        Close();
    }
    _conversion.Free();
}

bool CoreRadioTolvanSourceBase::Enumerate(CoreRadioDeviceList& devices, bool discover) {
    // Acquire and Release bracket the whole query, on the failed path too. When the query fails,
    // devices keeps its old contents.
    CoreRadioTolvanSourceBaseStaticApi::Acquire();
    quensa_api_DeviceT records[kMaxDevices] = {};
    uint32_t count = 0;
    const quensa_api_ErrT result = FetchDevices(records, &count, kMaxDevices);
    if (result != quensa_api_Success) {
        PrintError("Failed to get device list. Error = ", result);
        CoreRadioTolvanSourceBaseStaticApi::Release();
        return false;
    }
    devices.clear();
    // Turns a record into a list entry. form carries the mode letter and the opening bracket, so a
    // TolvanE reads "TolvanE S (", then the serial number and the closing bracket.
    const auto append = [&](const quensa_api_DeviceT& record, const std::string& form, int32_t code,
                            bool secondary) {
        coreradio_device_t entry;
        entry.type = GetSourceId();
        entry.deviceType = 1;
        entry.displayName = GetDeviceNameFromVersion(record.hwVer) + form + SerialOf(record) + ")";
        entry.id = SerialOf(record);
        entry.breadcrum = code;
        entry.hasSecondaryReceiver = secondary;
        entry.autoDiscovered = false;
        entry.tolvanN = false;
        devices.push_back(entry);
    };
    // count is checked against kMaxDevices as well, so the loop stays inside the array whatever
    // number the service reports.
    for (uint32_t k = 0; k < count && k < kMaxDevices; ++k) {
        const quensa_api_DeviceT& record = records[k];
        if (record.hwVer == kHardwareVersionTolvanA) {
            continue;
        }
        // One TolvanE gives two entries with the same serial number, so the code is what tells
        // them apart: 4 for single-tuner and 5 for dual-tuner use. The dual entry alone announces
        // a secondary receiver.
        if (record.hwVer == kHardwareVersionTolvanE) {
            append(record, " S (", kOptionTolvanESingle, false);
            append(record, " D (", kOptionTolvanEDual, true);
        } else {
            append(record, " (", GetModelCodeFromVersion(record.hwVer), false);
        }
    }
    CoreRadioTolvanSourceBaseStaticApi::Release();
    return true;
}

bool CoreRadioTolvanSourceBase::EnumerateDevice(const std::string& id) {
    // Cleared first, so a failed lookup can't leave the record of an earlier device behind. Open
    // relies on _device being filled when this returns true.
    _device = quensa_api_DeviceT{};
    quensa_api_DeviceT records[kMaxDevices] = {};
    uint32_t count = 0;
    const quensa_api_ErrT result = FetchDevices(records, &count, kMaxDevices);
    if (result != quensa_api_Success) {
        PrintError("Getting device list failed. Error = ", result);
        return false;
    }
    std::cout << "Found " << count << " device" << (count == 1 ? "" : "s") << std::endl;
    for (uint32_t k = 0; k < count && k < kMaxDevices; ++k) {
        if (SerialOf(records[k]) == id) {
            _device = records[k];
            return true;
        }
    }
    return false;
}

quensa_api_ErrT CoreRadioTolvanSourceBase::FetchDevices(quensa_api_DeviceT* records, uint32_t* count,
                                                        uint32_t maxCount) {
    return quensa_api_GetDevices(records, count, maxCount);
}

quensa_api_ErrT CoreRadioTolvanSourceBase::FetchDeviceParams(void* dev, quensa_api_DeviceParamSetT** params) {
    return quensa_api_GetDeviceParams(dev, params);
}

uint32_t CoreRadioTolvanSourceBase::Open(const std::string& id, uint32_t option) {
    if (_opened) {
        return kOpenAlreadyOpen;
    }
    CoreRadioTolvanSourceBaseStaticApi::Acquire();
    float version = 0.0f;
    // The version must equal quensa_api_Version exactly; a newer service is refused like an older
    // one. From Acquire on, an early return has to undo it, and further down the API lock as well.
    if (quensa_api_ApiVersion(&version) != quensa_api_Success || version != quensa_api_Version) {
        CoreRadioTolvanSourceBaseStaticApi::Release();
        return kOpenFailed;
    }
    // Held over both the lookup and the selection, so that the record found is still current when
    // it is selected.
    quensa_api_LockDeviceApi();
    if (!EnumerateDevice(id)) {
        std::cout << "Failed to enumerate device id " << id << std::endl;
        quensa_api_UnlockDeviceApi();
        CoreRadioTolvanSourceBaseStaticApi::Release();
        return kOpenFailed;
    }
    bool asSlave = false;
    if (_device.hwVer == kHardwareVersionTolvanE) {
        // Kept for ReleaseSelection, which needs it to choose the matching release call.
        _openOption = option;
        if (option == kOptionTolvanESingle) {
            _device.tolvanEMode = quensa_api_TolvanEMode_OneTuner;
            // Antenna 1 is the input of tuner 2; 0 and 2 belong to tuner 1. Another index leaves
            // the tuner as the service's record has it.
            if (_antenna == 1) {
                _device.tuner = quensa_api_Tuner_Second;
            } else if (_antenna == 0 || _antenna == 2) {
                _device.tuner = quensa_api_Tuner_First;
            }
        } else if (option == kOptionTolvanEDual) {
            // If the record has the master bit, this client becomes master on tuner 1 and sets the
            // 6 MHz rate. Otherwise it joins as slave on tuner 2. Both branches then store a
            // single mode value, which IsDualTunerMaster and IsDualTunerSlave compare exactly.
            if ((_device.tolvanEMode & quensa_api_TolvanEMode_AsMaster) != 0) {
                _device.tolvanERateHz = kDualTunerRate;
                _device.tuner = quensa_api_Tuner_First;
                _device.tolvanEMode = quensa_api_TolvanEMode_AsMaster;
            } else {
                _device.tuner = quensa_api_Tuner_Second;
                _device.tolvanEMode = quensa_api_TolvanEMode_AsSlave;
                asSlave = true;
            }
        }
    }
    // The slave call takes no callbacks; Start hands them over for either role through
    // quensa_api_Init.
    const quensa_api_ErrT selected = asSlave ? quensa_api_SelectSlaveDevice(&_device)
                                             : quensa_api_SelectDeviceCB(&_device, &_callbacks, nullptr);
    if (selected != quensa_api_Success) {
        PrintError("Failed to select device. Error = ", selected);
        quensa_api_UnlockDeviceApi();
        CoreRadioTolvanSourceBaseStaticApi::Release();
        return kOpenFailed;
    }
    quensa_api_UnlockDeviceApi();
    std::cout << "Opened device S/N: " << SerialOf(_device) << std::endl << std::endl;

    quensa_api_DeviceParamSetT* params = nullptr;
    const quensa_api_ErrT fetched = FetchDeviceParams(_device.dev, &params);
    // Success with a null pointer counts as failure, because the part getters take a null _params
    // to mean that there is no block.
    if (fetched != quensa_api_Success || params == nullptr) {
        PrintError("Failed to get device parameters. Error = ", fetched);
        // The engine deletes a source whose Open failed without closing it: let the front end
        // go now, or it would stay selected until the process ends.
        ReleaseSelection();
        return kOpenFailed;
    }
    // _opened is set last, when the block is in place. The disconnect flag is cleared so that a
    // removal in the new session is reported again.
    _params = params;
    _disconnectReported = false;
    _opened = true;
    return kOpenSuccess;
}

void CoreRadioTolvanSourceBase::ReleaseSelection() {
    // Mirrors the selection in Open: a dual-tuner client on tuner 2 was selected as slave and
    // needs the slave release. The Release at the end pairs with the Acquire in Open.
    if (_device.hwVer == kHardwareVersionTolvanE && _openOption == kOptionTolvanEDual &&
        _device.tuner == quensa_api_Tuner_Second) {
        quensa_api_ReleaseSlaveDevice(&_device);
    } else {
        quensa_api_ReleaseDevice(&_device);
    }
    _params = nullptr;
    CoreRadioTolvanSourceBaseStaticApi::Release();
}

bool CoreRadioTolvanSourceBase::Close() {
    if (!_opened) {
        return false;
    }
    // Stop needs _opened to be still true, or it would return without ending the stream. The front
    // end is released after that.
    if (_streaming) {
        Stop();
    }
    _opened = false;
    ReleaseSelection();
    // A dual-tuner master keeps the service streaming through Stop; the release ended it.
    _streaming = false;
    return true;
}

bool CoreRadioTolvanSourceBase::Start() {
    if (!_opened) {
        return false;
    }
    // Set before the early return: a stopped dual-tuner master is still streaming, so starting it
    // again only opens the gate that SamplesReady checks.
    _samplesEnabled = true;
    if (_streaming) {
        return true;
    }
    // From here to InitialiseDevice the stored settings go into the block. quensa_api_Init then
    // starts the device with them, so no update has to be sent for each.
    ConfigureSampleRate();
    quensa_api_RxChannelParamsT* active = ActiveTunerPart();
    if (active == nullptr) {
        return false;
    }
    active->rfFreq.rfHz = static_cast<double>(_centerFrequency);
    active->agc.attackMs = static_cast<uint16_t>(_ifAgcAttack);
    active->agc.decayMs = static_cast<uint16_t>(_ifAgcDecay);
    active->agc.decayDelayMs = static_cast<uint16_t>(_ifAgcDecayDelay);
    active->agc.decayThresholdDb = static_cast<uint16_t>(_ifAgcDecayThreshold);
    active->agc.enable = _agcEnable ? 4 : 0;
    active->gain.gRdB = _ifGainReduction;
    active->gain.LNAstate = _lnaState;
    active->agc.setPoint_dBfs = _setPoint;
    InitialiseDevice();
    // _streaming is still false here, so the correction is written to the block and not sent.
    if (_ppmCorrection != 0.0) {
        ApplyPpmCorrection();
    }
    const quensa_api_ErrT result = quensa_api_Init(_device.dev, &_callbacks, this);
    if (result != quensa_api_Success) {
        PrintError("Device initialisation failed. Error = ", result);
        return false;
    }
    {
        // A new stream starts with no change outstanding. A flag left set would make the next
        // frequency change wait for a confirmation that belongs to the last stream.
        std::lock_guard<std::mutex> lock(_rfUpdateMutex);
        _rfUpdatePending = false;
    }
    {
        std::lock_guard<std::mutex> lock(_gainUpdateMutex);
        _gainUpdatePending = false;
    }
    _streaming = true;
    // SetSampleRate does not pass the rate to _diversity. A single-tuner TolvanE gets it here,
    // because a rate change restarts its stream.
    _diversity.Configure(_sampleRate);
    _diversity.Reset();
    _diversity.SetCenterFrequency(_centerFrequency);
    return true;
}

bool CoreRadioTolvanSourceBase::Stop() {
    if (!_opened) {
        return false;
    }
    // Closes the gate first, so blocks that arrive while the stream is being shut down are
    // dropped.
    _samplesEnabled = false;
    if (!_streaming) {
        return true;
    }
    // A dual-tuner master skips this and stays _streaming, so a later Start just reopens the gate.
    // If the service refuses, _streaming stays true as well and Stop can be tried again.
    if (!IsDualTunerMaster()) {
        const quensa_api_ErrT result = quensa_api_Uninit(_device.dev);
        if (result != quensa_api_Success) {
            PrintError("Device uninitialisation failed. Error = ", result);
            return false;
        }
        _streaming = false;
    }
    {
        std::lock_guard<std::mutex> lock(_rfUpdateMutex);
        _rfUpdatePending = false;
    }
    {
        std::lock_guard<std::mutex> lock(_gainUpdateMutex);
        _gainUpdatePending = false;
    }
    return true;
}

bool CoreRadioTolvanSourceBase::IsDualTunerSlave() const {
    return _device.hwVer == kHardwareVersionTolvanE && _device.tolvanEMode == quensa_api_TolvanEMode_AsSlave;
}

bool CoreRadioTolvanSourceBase::IsDualTunerMaster() const {
    return _device.hwVer == kHardwareVersionTolvanE && _device.tolvanEMode == quensa_api_TolvanEMode_AsMaster;
}

// ---- parameter block ------------------------------------------------------------------------------

quensa_api_DevParamsT* CoreRadioTolvanSourceBase::DeviceParams() const {
    // Loaded once into a local, so the null test and the access use the same pointer even if
    // _params is replaced in between.
    const quensa_api_DeviceParamSetT* params = _params.load();
    return params == nullptr ? nullptr : params->deviceParams;
}

quensa_api_RxChannelParamsT* CoreRadioTolvanSourceBase::ChannelA() const {
    const quensa_api_DeviceParamSetT* params = _params.load();
    return params == nullptr ? nullptr : params->channelA;
}

quensa_api_RxChannelParamsT* CoreRadioTolvanSourceBase::ChannelB() const {
    const quensa_api_DeviceParamSetT* params = _params.load();
    return params == nullptr ? nullptr : params->channelB;
}

quensa_api_RxChannelParamsT* CoreRadioTolvanSourceBase::ActiveTunerPart() const {
    // Differs from SelectedTunerPart only when the tuner is neither First, Second nor Pair: this
    // one falls back to channel A, the other to channel B. The pair is served by channel A in
    // both.
    return _device.tuner == quensa_api_Tuner_Second ? ChannelB() : ChannelA();
}

quensa_api_RxChannelParamsT* CoreRadioTolvanSourceBase::SelectedTunerPart() const {
    return _device.tuner == quensa_api_Tuner_First || _device.tuner == quensa_api_Tuner_Pair ? ChannelA()
                                                                                             : ChannelB();
}

bool CoreRadioTolvanSourceBase::SendUpdate(uint32_t reason, uint32_t reasonExt) {
    // Call it after the fields are written: the update names the tuner and the reasons, and
    // carries no values of its own.
    return quensa_api_Update(_device.dev, static_cast<quensa_api_TunerSelectT>(_device.tuner),
                             static_cast<quensa_api_ReasonForUpdateT>(reason),
                             static_cast<quensa_api_ReasonForUpdateExtension1T>(reasonExt)) ==
           quensa_api_Success;
}

bool CoreRadioTolvanSourceBase::SwapActiveTuner(quensa_api_TolvanE_AmPortSelectT amPort) {
    // tuner goes in as the present choice and comes back as the service leaves it. It is stored
    // whatever the result, so later updates name the tuner the service reported.
    auto tuner = static_cast<quensa_api_TunerSelectT>(_device.tuner);
    const quensa_api_ErrT result = quensa_api_SwapTolvanEActiveTuner(_device.dev, &tuner, amPort);
    _device.tuner = tuner;
    return result == quensa_api_Success;
}

// ---- sample rate ----------------------------------------------------------------------------------

bool CoreRadioTolvanSourceBase::ConfigureSampleRate() {
    // Writes rate, bandwidth, IF type and decimation into the block and sends nothing. The result
    // does not mean success; it tells whether the service must be told a new front-end rate.
    const double fs = _sampleRate;
    quensa_api_DevParamsT* device = DeviceParams();
    quensa_api_RxChannelParamsT* tuner = ActiveTunerPart();
    // Decided before _lowIfMode changes below, because it depends on the mode still in force. Low
    // IF keeps the front end at 6 MHz, so going from 1 MS/s to 500 kS/s needs no new rate, while
    // going from 8 MS/s to 500 kS/s does.
    const bool sendFs = device != nullptr && !(fs <= kLowIfOutputRate && _lowIfMode);
    uint32_t bandwidth = 1536;
    if (fs < kLowIfOutputRate) {
        // Of the rates SetSampleRate stores, 1 MS/s gets 600, 500 kS/s gets 300, and 250 kS/s or
        // less gets 200, the narrowest choice.
        bandwidth = fs >= 1536000.0 ? 1536 : fs >= 600000.0 ? 600 : fs >= 300000.0 ? 300 : 200;
        _lowIfMode = true;
        if (tuner != nullptr) {
            tuner->decimation.on = 1;
            tuner->decimation.decimationFactor = static_cast<uint8_t>(GetDecimationFactor(fs));
            tuner->decimation.wideBandSignal = 2;
        }
    } else {
        // Takes the widest step not above the rate: 6.5 MS/s gets 6000. From 2 MS/s to just under
        // 5 MS/s it is 1536.
        bandwidth = fs >= 8000000.0   ? 8000
                    : fs >= 7000000.0 ? 7000
                    : fs >= 6000000.0 ? 6000
                    : fs >= 5000000.0 ? 5000
                                      : 1536;
        // Exactly 2 MS/s is low IF without decimation, as that is the rate the service divides for
        // the lower ones.
        _lowIfMode = fs == kLowIfOutputRate;
        if (tuner != nullptr) {
            tuner->decimation.on = 0;
        }
    }
    // HDR runs the front end at 6 MHz and takes its bandwidth from hdrBw in channel A, so bwType
    // and ifType are left alone. The decimation set above stays in the block.
    if (GetSupportsHdr() && _hdrEnable) {
        if (device != nullptr) {
            device->fsFreq.fsHz = kDualTunerRate;
        }
        if (quensa_api_RxChannelParamsT* a = ChannelA(); a != nullptr) {
            a->tolvanF.hdrBw = _hdrBandwidthIndex;
        }
    } else {
        if (tuner != nullptr) {
            tuner->bwType = bandwidth;
            tuner->ifType = _lowIfMode ? quensa_api_IF_1_620 : quensa_api_IF_Zero;
        }
        if (device != nullptr) {
            // In low IF the front end runs at 6 MHz whatever rate is delivered; in zero IF it runs
            // at the requested rate itself.
            device->fsFreq.fsHz = _lowIfMode ? kDualTunerRate : fs;
        }
    }
    // Outside the branches above, so that switching HDR off reaches the block too.
    if (GetSupportsHdr() && device != nullptr) {
        device->tolvanF.hdrEnable = _hdrEnable ? 1 : 0;
    }
    return sendFs;
}

bool CoreRadioTolvanSourceBase::UpdateSampleRate() {
    if (!HasParameterBlock()) {
        return false;
    }
    const bool sendFs = ConfigureSampleRate();
    if (!_streaming) {
        return true;
    }
    // A slave sends no rate update. SetSampleRate applies its new rate by stopping and starting
    // the stream instead.
    if (IsDualTunerSlave()) {
        return true;
    }
    const uint32_t reason = quensa_api_Reason_IfMode | quensa_api_Reason_Bandwidth |
                            quensa_api_Reason_Decimation |
                            (sendFs ? uint32_t(quensa_api_Reason_SampleRate) : 0u);
    // Versions 4, 5 and 7 are TolvanF, TolvanN and TolvanG. Their HDR reasons go out even with HDR
    // off, so that switching it off is applied.
    const bool hdrModel = _device.hwVer == 4 || _device.hwVer == 5 || _device.hwVer == 7;
    const uint32_t ext =
        hdrModel ? uint32_t(quensa_api_ReasonExt_TolvanF_Hdr | quensa_api_ReasonExt_TolvanF_HdrBandwidth)
                 : 0u;
    return SendUpdate(reason, ext);
}

bool CoreRadioTolvanSourceBase::SetSampleRate(double rate) {
    // Rejects NaN, infinity, zero and negative rates before the stored rate changes.
    if (!std::isfinite(rate) || rate <= 0.0) {
        return false;
    }
    // Below 2 MS/s the service divides its 2 MS/s by a power of two: report what it delivers, so
    // that every frequency downstream is measured against the true rate.
    _sampleRate = GetDeliveredSampleRate(rate);
    if (!_opened || !_streaming) {
        return true;
    }
    // A TolvanE in single mode or as slave takes a new rate through a restart: Stop clears
    // _streaming, UpdateSampleRate then only writes the block, and Start hands it over. For a
    // master Stop leaves the stream running, so it sends an update instead.
    const bool restart = _device.hwVer == kHardwareVersionTolvanE && !IsDualTunerMaster();
    if (restart) {
        Stop();
    }
    const bool result = UpdateSampleRate();
    if (restart) {
        Start();
    }
    return result;
}

bool CoreRadioTolvanSourceBase::SetHdrEnable(bool enable) {
    // HDR changes the front-end rate and the bandwidth, so it goes through UpdateSampleRate rather
    // than an update of its own.
    _hdrEnable = enable;
    return _opened ? UpdateSampleRate() : true;
}

bool CoreRadioTolvanSourceBase::SetHdrBandwidth(uint32_t kHz) {
    uint32_t index = 0;
    // Only the listed widths are accepted: 1200 stops at index 2, while 1000 runs to the end and
    // returns false with the old index kept.
    while (index < std::size(kHdrBandwidthsKHz) && kHdrBandwidthsKHz[index] != kHz) {
        ++index;
    }
    if (index == std::size(kHdrBandwidthsKHz)) {
        return false;
    }
    _hdrBandwidthIndex = index;
    return _opened ? UpdateSampleRate() : true;
}

uint32_t CoreRadioTolvanSourceBase::GetHdrBandwidth() {
    return kHdrBandwidthsKHz[_hdrBandwidthIndex];
}

int CoreRadioTolvanSourceBase::GetSetPointMin(double sampleRate) {
    // The floor rises with the rate: 9216000 itself still gives -60, anything above it -48, and
    // rates under 8064000 give -72.
    if (sampleRate > 9216000.0) {
        return -48;
    }
    if (sampleRate >= 8064000.0) {
        return -60;
    }
    return -72;
}

// ---- frequency and gain with confirmation ---------------------------------------------------------

void CoreRadioTolvanSourceBase::WaitUpdate(bool gain) {
    // Frequency and gain have separate locks, signals and flags, so an outstanding gain change
    // does not hold up tuning. With no stream or no outstanding change the call returns at once.
    std::mutex& mutex = gain ? _gainUpdateMutex : _rfUpdateMutex;
    std::condition_variable& done = gain ? _gainUpdateDone : _rfUpdateDone;
    bool& pending = gain ? _gainUpdatePending : _rfUpdatePending;
    std::unique_lock<std::mutex> lock(mutex);
    if (!_streaming || !pending) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + quensa_ScaledMs(kConfirmationWaitMs);
    // SamplesReady clears the flag and signals when a block reports the change. The deadline is a
    // fixed point in time, so spurious wake-ups do not prolong the wait.
    if (done.wait_until(lock, deadline, [&] { return !pending; })) {
        return;
    }
    // Not confirmed in time: the service drops its pending change before the next is sent. The
    // stream thread must not wait on this lock meanwhile.
    lock.unlock();
    // A slave asks for the reset in its own channel, since it has no device part; other clients
    // use the device part.
    if (IsDualTunerSlave()) {
        if (quensa_api_RxChannelParamsT* active = ActiveTunerPart(); active != nullptr) {
            (gain ? active->slaveGainReset : active->slaveRfReset) = 1;
        }
        SendUpdate(0, quensa_api_ReasonExt_TolvanE_ResetSlave);
    } else {
        if (quensa_api_DevParamsT* device = DeviceParams(); device != nullptr) {
            (gain ? device->resetRequests.gain : device->resetRequests.rf) = 1;
        }
        SendUpdate(quensa_api_Reason_ResetRequests, 0);
    }
    // The flag is cleared whether or not the reset was accepted, so the caller can go on with its
    // next change.
    lock.lock();
    pending = false;
}

bool CoreRadioTolvanSourceBase::UpdateCenterFrequency() {
    if (!HasParameterBlock()) {
        return false;
    }
    if (_streaming) {
        // Waits for the last frequency change first, so that one is outstanding at a time. The
        // flag is raised before sending, because the confirmation may arrive before SendUpdate
        // returns.
        WaitUpdate(false);
        std::lock_guard<std::mutex> lock(_rfUpdateMutex);
        _rfUpdatePending = true;
    }
    if (quensa_api_RxChannelParamsT* part = SelectedTunerPart(); part != nullptr) {
        part->rfFreq.rfHz = static_cast<double>(_centerFrequency);
    }
    if (!_streaming) {
        return true;
    }
    if (SendUpdate(quensa_api_Reason_Frequency, 0)) {
        return true;
    }
    // A refused update is not confirmed, so the flag is taken back; otherwise the next change
    // would wait out the whole deadline for nothing.
    std::lock_guard<std::mutex> lock(_rfUpdateMutex);
    _rfUpdatePending = false;
    return false;
}

bool CoreRadioTolvanSourceBase::SetCenterFrequency(uint64_t hz) {
    _centerFrequency = hz;
    _diversity.SetCenterFrequency(hz);
    return _opened ? UpdateCenterFrequency() : true;
}

bool CoreRadioTolvanSourceBase::UpdateGainReduction() {
    if (!HasParameterBlock()) {
        return false;
    }
    // With the AGC on, the value stays in _ifGainReduction and goes no further; Start writes it
    // for the next stream.
    if (_agcEnable) {
        return true;
    }
    WaitUpdate(true);
    std::lock_guard<std::mutex> lock(_gainUpdateMutex);
    _gainUpdatePending = true;
    if (quensa_api_RxChannelParamsT* part = SelectedTunerPart(); part != nullptr) {
        part->gain.gRdB = _ifGainReduction;
    }
    if (SendUpdate(quensa_api_Reason_Gain, 0)) {
        return true;
    }
    _gainUpdatePending = false;
    return false;
}

bool CoreRadioTolvanSourceBase::SetIfGainReduction(uint32_t db) {
    _ifGainReduction = static_cast<uint8_t>(db);
    if (!_opened || !_streaming) {
        return true;
    }
    return UpdateGainReduction();
}

// ---- other receiver settings ----------------------------------------------------------------------

template <typename Write>
bool CoreRadioTolvanSourceBase::UpdateStreamingSetting(uint32_t reason, Write write) {
    // Without a stream the member stored by the caller is enough, since Start writes these fields
    // into the block. During one, write changes the selected part before the update is sent.
    if (!_opened || !_streaming) {
        return true;
    }
    quensa_api_RxChannelParamsT* part = SelectedTunerPart();
    if (part == nullptr) {
        return false;
    }
    write(*part);
    return SendUpdate(reason, 0);
}

bool CoreRadioTolvanSourceBase::SetAgcEnable(bool enable) {
    _agcEnable = enable;
    if (!_opened) {
        return true;
    }
    quensa_api_RxChannelParamsT* part = SelectedTunerPart();
    if (part == nullptr) {
        return false;
    }
    // Written to the block even without a stream. Start writes the same 4 or 0, so the two places
    // must change together.
    part->agc.enable = enable ? 4 : 0;
    return _streaming ? SendUpdate(quensa_api_Reason_Agc, 0) : true;
}

bool CoreRadioTolvanSourceBase::SetSetPoint(int dbfs) {
    _setPoint = dbfs;
    return UpdateStreamingSetting(quensa_api_Reason_Agc,
                                  [&](quensa_api_RxChannelParamsT& part) { part.agc.setPoint_dBfs = dbfs; });
}

bool CoreRadioTolvanSourceBase::SetIfAgcAttack(uint32_t value) {
    _ifAgcAttack = value;
    return UpdateStreamingSetting(quensa_api_Reason_Agc, [&](quensa_api_RxChannelParamsT& part) {
        part.agc.attackMs = static_cast<uint16_t>(value);
    });
}

bool CoreRadioTolvanSourceBase::SetIfAgcDecay(uint32_t value) {
    _ifAgcDecay = value;
    return UpdateStreamingSetting(quensa_api_Reason_Agc, [&](quensa_api_RxChannelParamsT& part) {
        part.agc.decayMs = static_cast<uint16_t>(value);
    });
}

bool CoreRadioTolvanSourceBase::SetIfAgcDecayDelay(uint32_t value) {
    _ifAgcDecayDelay = value;
    return UpdateStreamingSetting(quensa_api_Reason_Agc, [&](quensa_api_RxChannelParamsT& part) {
        part.agc.decayDelayMs = static_cast<uint16_t>(value);
    });
}

bool CoreRadioTolvanSourceBase::SetIfAgcDecayThreshold(uint32_t value) {
    _ifAgcDecayThreshold = value;
    return UpdateStreamingSetting(quensa_api_Reason_Agc, [&](quensa_api_RxChannelParamsT& part) {
        part.agc.decayThresholdDb = static_cast<uint16_t>(value);
    });
}

bool CoreRadioTolvanSourceBase::SetLnaState(uint32_t state) {
    _lnaState = static_cast<uint8_t>(state);
    // Shares the gain reason with the IF gain reduction, but is not held back by the AGC and does
    // not wait for a confirmation.
    return UpdateStreamingSetting(quensa_api_Reason_Gain, [&](quensa_api_RxChannelParamsT& part) {
        part.gain.LNAstate = static_cast<uint8_t>(state);
    });
}

bool CoreRadioTolvanSourceBase::ApplyPpmCorrection() {
    // ppm sits in the device part, which a slave does not have, so for a slave the call counts as
    // done.
    if (IsDualTunerSlave()) {
        return true;
    }
    quensa_api_DevParamsT* device = DeviceParams();
    if (device == nullptr) {
        return false;
    }
    device->ppm = _ppmCorrection;
    return _streaming ? SendUpdate(quensa_api_Reason_Ppm, 0) : true;
}

bool CoreRadioTolvanSourceBase::SetPpmCorrection(double ppm) {
    _ppmCorrection = ppm;
    return _opened ? ApplyPpmCorrection() : true;
}

bool CoreRadioTolvanSourceBase::SetAntenna(uint32_t antenna) {
    // Stored first, because UpdateAntenna gets no argument and works from the stored index. The
    // notch, bias-T and clock setters below follow the same order.
    _antenna = antenna;
    return _opened ? UpdateAntenna() : true;
}

bool CoreRadioTolvanSourceBase::SetDabNotchEnable(bool enable) {
    _dabNotchEnable = enable;
    return _opened ? UpdateDabNotch() : true;
}

bool CoreRadioTolvanSourceBase::SetRfNotchEnable(bool enable) {
    _rfNotchEnable = enable;
    return _opened ? UpdateRfNotch() : true;
}

bool CoreRadioTolvanSourceBase::SetBiasTEnable(bool enable) {
    _biasTEnable = enable;
    return _opened ? UpdateBiasT() : true;
}

bool CoreRadioTolvanSourceBase::SetRefClkOutputEnable(bool enable) {
    _refClkOutput = enable;
    return _opened ? UpdateRefClkOutput() : true;
}

// ---- diversity ------------------------------------------------------------------------------------

bool CoreRadioTolvanSourceBase::UpdateDiversity() {
    quensa_api_DeviceParamSetT* params = _params.load();
    if (params == nullptr) {
        return false;
    }
    const bool both = _diversityEnable;
    // params goes in as the present block and comes back as the one to use. Diversity runs the
    // pair in low IF at 6 MHz; switching it off asks for one tuner, the first.
    const quensa_api_ErrT result = quensa_api_SwapTolvanEMode(
        &_device, &params, both ? quensa_api_TolvanEMode_TwoTuners : quensa_api_TolvanEMode_OneTuner,
        both ? quensa_api_Tuner_Pair : quensa_api_Tuner_First, 1536, quensa_api_IF_1_620, kDualTunerRate,
        quensa_api_TolvanE_AmPort_Normal);
    // The switch reselects the front end and hands out a new block (none when it failed after
    // letting the old one go): every later write goes to what it returned, never to the old one.
    _params = params;
    return result == quensa_api_Success;
}

bool CoreRadioTolvanSourceBase::SetDiversityEnable(bool enable) {
    _diversityEnable = enable;
    return _opened ? UpdateDiversity() : true;
}

bool CoreRadioTolvanSourceBase::SetDiversityAmplitude(float amplitude) {
    // The diversity setters from here down act on _diversity alone: they need no open device and
    // send no update.
    return _diversity.SetAmplitude(amplitude);
}

bool CoreRadioTolvanSourceBase::SetDiversityPhase(float phase) {
    return _diversity.SetPhase(phase);
}

bool CoreRadioTolvanSourceBase::SetDiversityAutoEnable(bool enable) {
    return _diversity.SetDiversityAutoMode(enable);
}

bool CoreRadioTolvanSourceBase::SetDiversityAutoBandwidth(uint32_t bandwidth) {
    return _diversity.SetBandwidth(bandwidth);
}

bool CoreRadioTolvanSourceBase::SetDiversityAutoVfoFrequency(int64_t frequency) {
    return _diversity.SetVfoFrequency(frequency);
}

std::list<std::string> CoreRadioTolvanSourceBase::GetAntennaSetList(uint8_t model) {
    switch (model) {
        case 2:
            return {"Port A", "Port B", "HiZ Port"};
        case 4:
            return {"Antenna A", "Antenna B", "Antenna C"};
        case 31:
        case 32:
            // For both TolvanE numbers the list depends on how the device is open, not on which
            // number was asked for. Single mode lists all three inputs; otherwise the list follows
            // this client's tuner and is empty for the pair.
            if (_device.tolvanEMode == quensa_api_TolvanEMode_OneTuner) {
                return {"Tuner 1 50 ohm", "Tuner 2 50 ohm", "HiZ Port"};
            }
            if (_device.tuner == quensa_api_Tuner_First) {
                return {"Tuner 1 50 ohm", "HiZ Port"};
            }
            if (_device.tuner == quensa_api_Tuner_Second) {
                return {"Tuner 2 50 ohm"};
            }
            return {};
        default:
            return {};
    }
}

// ---- stream and events ----------------------------------------------------------------------------

void CoreRadioTolvanSourceBase::SamplesReady(uint32_t tunerIndex, int16_t* xi, int16_t* xq,
                                             quensa_api_StreamCbParamsT* params, uint32_t count,
                                             uint32_t reset) {
    // Confirmations are handled before the sample checks, so they also count while _samplesEnabled
    // is false, as for a stopped master. The lock is released before the signal, so a woken thread
    // can take it at once.
    if (params != nullptr && params->rfChanged != 0) {
        {
            std::lock_guard<std::mutex> lock(_rfUpdateMutex);
            _rfUpdatePending = false;
        }
        _rfUpdateDone.notify_all();
    }
    if (params != nullptr && params->grChanged != 0) {
        std::lock_guard<std::mutex> lock(_gainUpdateMutex);
        if (_gainUpdatePending) {
            _gainUpdatePending = false;
            _gainUpdateDone.notify_all();
        }
    }
    if (!_samplesEnabled || xi == nullptr || xq == nullptr) {
        return;
    }
    // Each tuner delivers its own blocks and both go through Process. Publishing waits for the
    // block of the second tuner, so listeners get one combined block per pair.
    if (_diversityEnable) {
        if (_diversity.Process(count, xi, xq, static_cast<uint16_t>(tunerIndex), _conversion) &&
            tunerIndex == 1) {
            Publish(count);
        }
        return;
    }
    // Without diversity the stream is taken from callback A, and blocks from callback B are
    // dropped.
    if (tunerIndex == 1) {
        return;
    }
    // The buffer is grown but not shrunk here, so it may be longer than the block; Publish
    // therefore gets count and not the buffer's length.
    if (count > _conversion.length) {
        _conversion.Resize(count);
    }
    CoreRadioTolvanConvertInt16(xi, xq, _conversion.data, count);
    Publish(count);
}

void CoreRadioTolvanSourceBase::Publish(uint32_t count) {
    // Listeners get a pointer into _conversion, which the next block overwrites, so samples they
    // want to keep have to be copied.
    iqListeners.Notify(&ICoreRadioSourceIqListener::OnIqReady, _conversion.data, count);
}

void CoreRadioTolvanSourceBase::TolvanEvent(quensa_api_EventT kind, quensa_api_TunerSelectT tuner,
                                            quensa_api_EventParamsT* params) {
    switch (kind) {
        case quensa_api_Event_Gain: {
            if (params == nullptr) {
                return;
            }
            const quensa_api_GainCbParamT& gain = params->gainParams;
            // The correction is worked out and announced only when the gain changes. A gain of 40
            // dB gives 13 - 40 = -27.
            if (gain.gainDb != _currentGain) {
                _currentGain = gain.gainDb;
                _gainCorrection = 13.0 - gain.gainDb;
                gainCorrectionListeners.Notify(&ICoreRadioSourceGainCorrectionListener::OnGainCorrectionReady,
                                               static_cast<float>(_gainCorrection));
            }
            // Sent even when the gain has not changed, but not for a reduction above 199.
            if (gain.gRdB <= 199) {
                gainListeners.Notify(&ICoreRadioSourceGainListener::OnGainReady,
                                     static_cast<float>(_currentGain), gain.gRdB);
            }
            return;
        }
        case quensa_api_Event_Overload: {
            if (params == nullptr) {
                return;
            }
            // State 0 counts as an overload and any other value as its end. Listeners hear changes
            // only, so repeated events of the same state are dropped.
            const bool detected = params->powerOverloadParams.overloadState == 0;
            if (detected != _overload) {
                _overload = detected;
                overloadListeners.Notify(&ICoreRadioSourceOverloadListener::OnOverloadReady, detected);
            }
            return;
        }
        case quensa_api_Event_Removed:
        case quensa_api_Event_Failure:
            // exchange lets the first removal or failure event through and stops the rest, even
            // when two arrive at once. Open resets the flag.
            if (!_disconnectReported.exchange(true)) {
                disconnectedListeners.Notify(&ICoreRadioSourceDisconnectedListener::OnDisconnectedReady, 0u);
            }
            return;
        default:
            return;
    }
}
