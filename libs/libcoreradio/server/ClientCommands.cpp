// The session's commands, receivers, streams and notices; the handshake, login and framing are
// in Client.cpp.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "netserver-client/protocol/NetworkServerCommands.h"
#include "netserver-client/protocol/NetworkServerGainMessage.h"
#include "netserver-client/protocol/NetworkServerHelloMessage.h"
#include "netserver-client/protocol/NetworkServerInformationMessage.h"
#include "netserver-client/protocol/NetworkServerMessage.h"
#include "netserver-client/protocol/NetworkServerNoiseFloorUpdateMessage.h"
#include "netserver-client/protocol/NetworkServerPayload.h"
#include "netserver-client/protocol/NetworkServerPowerMeasurementMessage.h"
#include "netserver-client/protocol/NetworkServerRdsUpdateMessage.h"
#include "netserver-client/protocol/NetworkServerSetReceiverAgcPropertyCommand.h"
#include "netserver-client/protocol/NetworkServerSetReceiverAudioPropertyCommand.h"
#include "netserver-client/protocol/NetworkServerSetReceiverDisplayPrescaleCommand.h"
#include "netserver-client/protocol/NetworkServerSetReceiverDisplayZoomCommand.h"
#include "netserver-client/protocol/NetworkServerUpdateMessage.h"
#include "server/Client.h"
#include "server/ClientAudioProcessor.h"
#include "server/ClientRawIqProcessor.h"
#include "server/ClientSessionLimits.h"
#include "server/CoreRadioServerReceiverManager.h"

namespace {

using namespace NetworkServerPayload;

// Widest main display line a client may ask for: one byte per bin of the largest display FFT.
constexpr uint32_t kMaxDisplayWidth = 8192;

// Full IQ travels in the clear.
const std::vector<uint32_t> kNoKey;

bool IsFullIqType(NetworkServerCommand type) {
    return type == NetworkServerCommand::RawIq16 || type == NetworkServerCommand::RawIq8;
}

// A rate the source can take: within its maximum and, where it lists its rates, one of them.
bool SourceAcceptsRate(ICoreRadioSource& source, double rate) {
    if (!(rate > 0.0) || rate > source.GetDeviceMaxSampleRate()) {
        return false;
    }
    const std::vector<double> rates = source.GetSupportedRates();
    return rates.empty() || std::find(rates.begin(), rates.end(), rate) != rates.end();
}

}  // namespace

// ---- dispatch ----------------------------------------------------------------------------------

bool Client::Dispatch(NetworkServerCommand command, const uint8_t* p, uint32_t length) {
    using C = NetworkServerCommand;
    switch (command) {
        case C::CenterFrequency:
            return ClientSetCenterFrequency(p, length);
        case C::SampleRate:
            return ClientSetSampleRate(p, length);
        case C::AgcEnable:
            return ApplyHardware(p, length, 4, [&](uint16_t id) {
                return controller.SetAgcEnable(GetBool(p, BoolRule::LowBit), id, this);
            });
        case C::GainReduction:
            return ApplyHardware(p, length, 4, [&](uint16_t id) {
                return controller.SetIfGainReduction(GetByteValue(p), id, this);
            });
        case C::LnaState:
            return ApplyHardware(
                p, length, 4, [&](uint16_t id) { return controller.SetLnaState(GetByteValue(p), id, this); });
        case C::DabNotch:
            return ApplyHardware(p, length, 4, [&](uint16_t id) {
                return controller.SetDabNotchEnable(GetBool(p, BoolRule::LowBit), id, this);
            });
        case C::RfNotch:
            return ApplyHardware(p, length, 4, [&](uint16_t id) {
                return controller.SetRfNotchEnable(GetBool(p, BoolRule::LowBit), id, this);
            });
        case C::Antenna:
            return ApplyHardware(
                p, length, 4, [&](uint16_t id) { return controller.SetAntenna(GetByteValue(p), id, this); });
        case C::StreamEnabled:
            return ClientSetStreamEnabled(p, length);
        case C::HdrEnable:
            return ApplyHardware(p, length, 4, [&](uint16_t id) {
                return controller.SetHdrEnable(GetBool(p, BoolRule::LowBit), id, this);
            });
        case C::BiasTEnable:
            return ApplyHardware(p, length, 4, [&](uint16_t id) {
                return controller.SetBiasTEnable(GetBool(p, BoolRule::LowBit), id, this);
            });
        case C::SetRefClk:
            return ApplyHardware(p, length, 4, [&](uint16_t id) {
                return controller.SetRefClkOutputEnable(GetBool(p, BoolRule::LowBit), id, this);
            });
        case C::SetPoint:
            return ApplyHardware(p, length, 4,
                                 [&](uint16_t id) { return controller.SetSetPoint(GetI32(p), id, this); });
        case C::IfAgcAttack:
            return ApplyHardware(p, length, 4,
                                 [&](uint16_t id) { return controller.SetIfAgcAttack(GetU32(p), id, this); });
        case C::IfAgcDecay:
            return ApplyHardware(p, length, 4,
                                 [&](uint16_t id) { return controller.SetIfAgcDecay(GetU32(p), id, this); });
        case C::IfAgcDecayDelay:
            return ApplyHardware(p, length, 4, [&](uint16_t id) {
                return controller.SetIfAgcDecayDelay(GetU32(p), id, this);
            });
        case C::IfAgcDecayThreshold:
            return ApplyHardware(p, length, 4, [&](uint16_t id) {
                return controller.SetIfAgcDecayThreshold(GetU32(p), id, this);
            });
        case C::SetReceiverFftRate:
            return ClientSetDisplayFft(p, length, false);
        case C::SetReceiverFftSize:
            return ClientSetDisplayFft(p, length, true);
        case C::AddReceiver:
            return length >= 4 && AddReceiver(GetU32(p), CoreRadioServerReceiverManager::AudioReceiver);
        case C::AddRawReceiver:
            return length >= 4 && AddReceiver(GetU32(p), CoreRadioServerReceiverManager::RawIqReceiver);
        case C::RemoveReceiver:
            return ClientRemoveReceiver(p, length);
        case C::SetReceiverState:
            return ClientSetReceiverState(p, length);
        case C::SetMainDisplayWidth:
        case C::SetReceiverOffset:
        case C::SetReceiverBandwidth:
        case C::SetReceiverDemodulator:
        case C::SetReceiverDisplayOffset:
        case C::SetReceiverDisplayZoom:
        case C::SetReceiverDisplayTopLevel:
        case C::SetReceiverDisplayBottomLevel:
        case C::SetReceiverAudioGain:
        case C::SetReceiverAudioProperty:
        case C::SetReceiverAgcProperty:
        case C::SetReceiverPowerMeasurementMode:
        case C::SetReceiverDisplayPrescale:
        case C::SetReceiverDecimation:
        case C::SetReceiverResamplerRate:
        case C::ReceiverResetRds:
            return ClientReceiverSetting(command, p, length);
        case C::RequestUpdates:
            return ClientRequestUpdates(p, length);
        default:
            // The streaming mode (1) is accepted and has no effect; unknown types are dropped.
            return false;
    }
}

// ---- hardware ----------------------------------------------------------------------------------

// A centre the device does not take (a recording cannot move, a front end refuses what lies beyond
// its range, a session without control may not tune) is answered at once with an Update holding
// the centre the device keeps: without it the client would show a centre that its samples do not
// have. The answer goes out before anything the session sends later, its pongs included, so a
// client that pings after its request knows the outcome when the pong comes. A centre taken is
// not answered, as before: the other sessions hear of it through their Updates.
bool Client::ClientSetCenterFrequency(const uint8_t* payload, uint32_t length) {
    if (length < 8) {
        return false;
    }
    const uint64_t hz = GetU64(payload);
    if (hasControl) {
        controller.SetCenterFrequency(hz, deviceId, this);
    }
    const uint64_t held =
        controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceCenterFrequency(); });
    if (held != hz) {
        SendUpdate();
    }
    return true;
}

template <typename Setter>
bool Client::ApplyHardware(const uint8_t* payload, uint32_t length, uint32_t minimum, Setter setter) {
    (void)payload;
    if (length < minimum) {
        return false;
    }
    if (hasControl) {
        setter(deviceId);
    }
    return true;
}

bool Client::ClientSetSampleRate(const uint8_t* payload, uint32_t length) {
    if (length != 4) {
        return false;
    }
    const double rate = GetWhole(payload);
    if (!hasControl) {
        return true;
    }
    if (!controller.QuerySource(
            [rate](ICoreRadioSource& source) { return SourceAcceptsRate(source, rate); })) {
        return true;
    }
    controller.SetSampleRate(rate, deviceId, this);
    return true;
}

bool Client::ClientSetDisplayFft(const uint8_t* payload, uint32_t length, bool size) {
    if (length < 4) {
        return false;
    }
    CoreRadioServerReceiverManager* manager = server.GetReceiverManager();
    if (!hasControl || manager == nullptr) {
        return true;
    }
    if (size) {
        manager->SetMainDisplayFftSize(GetU32(payload));
    } else {
        manager->SetMainDisplayFftPerSecond(GetU32(payload));
    }
    return true;
}

bool Client::ClientSetStreamEnabled(const uint8_t* payload, uint32_t length) {
    if (length != 4) {
        return false;
    }
    const bool enable = GetU32(payload) != 0;
    if (!enable || server.GetParameters().allowFullIq) {
        streamEnabled = enable;
        started = started || enable;
    }
    return true;
}

bool Client::ClientRequestUpdates(const uint8_t* payload, uint32_t length) {
    (void)payload;
    if (length < 4) {
        return false;
    }
    overloadPending = true;
    gainPending = true;
    hdrPending = true;
    infoPending = true;
    server.Notify();
    return true;
}

// ---- receivers ---------------------------------------------------------------------------------

size_t Client::GetReceiverCount() {
    std::lock_guard<std::mutex> lock(receiversLock);
    return receivers.size();
}

bool Client::AddReceiver(uint64_t clientReceiverId, uint32_t kind) {
    CoreRadioServerReceiverManager* manager = server.GetReceiverManager();
    if (manager == nullptr) {
        return false;
    }
    const auto id = static_cast<uint32_t>(clientReceiverId);
    const CoreRadioServerParameters parameters = server.GetParameters();
    std::lock_guard<std::mutex> lock(receiversLock);
    if (receivers.count(id) != 0) {
        return false;
    }
    if ((kind == CoreRadioServerReceiverManager::AudioReceiver && !parameters.allowAudio) ||
        (kind == CoreRadioServerReceiverManager::RawIqReceiver && !parameters.allowChannelIq) ||
        (!parameters.allowVirtualReceivers && !receivers.empty())) {
        return false;
    }
    // Over the session's share of the server's receivers, or the server's cap: refused as every
    // request the server will not serve is, with no receiver and no reply.
    if (receivers.size() >= ClientSessionLimits::kMaxReceiversPerSession ||
        !server.ReserveReceiverSlot(this)) {
        return false;
    }
    uint64_t managerId = 0;
    if (!manager->AddReceiver(managerId, static_cast<CoreRadioServerReceiverManager::ReceiverType>(kind))) {
        server.ReleaseReceiverSlot(this);
        return false;
    }
    CoreRadioIqReceiver* receiver = manager->GetReceiver(managerId);
    if (receiver == nullptr) {
        manager->RemoveReceiver(managerId);
        server.ReleaseReceiverSlot(this);
        return false;
    }
    receiver->SetClientReceiverId(id);

    ReceiverRecord record;
    record.managerId = managerId;
    record.display = std::make_shared<ClientDisplayProcessor>(*this, managerId, id);
    if (connectionKind2) {
        record.display->SetUseCompression(false);
    }
    receiver->SetInternalMainDisplayFftCallback(
        [this](receiverid_t m, std::vector<uint8_t>& line) { ReceiverMainDisplayFftCallback(m, line); });
    if (kind == CoreRadioServerReceiverManager::AudioReceiver) {
        auto audio = std::make_shared<ClientAudioProcessor>(*this, managerId, id);
        if (preAuthorised) {
            audio->SetAudioCompressionEnable(false);
        }
        record.stream = audio;
        receiver->SetInternalAudioCallback([this](receiverid_t m, const float* samples, uint32_t count) {
            ReceiverAudioCallback(m, samples, count);
        });
        receiver->SetInternalPowerMeasurementCallback(
            [this](receiverid_t, receivercontext_t r, float a, float b, float c) {
                ReceiverPowerMeasurementCallback(r, a, b, c);
            });
        receiver->SetInternalWfmStereoCallback(
            [this](receiverid_t, receivercontext_t r, bool stereo) { ReceiverWfmStereoCallback(r, stereo); });
        receiver->SetInternalRdsUpdateCallback(
            [this](receiverid_t, receivercontext_t r, const CoreRadioRdsGroupDecoderUpdate& update) {
                ReceiverRdsUpdateCallback(r, update);
            });
    } else {
        record.stream = std::make_shared<ClientRawIqProcessor>(*this, managerId, id);
        receiver->SetInternalRawIqCallback([this](receiverid_t m, complex_t* samples, uint32_t count) {
            ReceiverRawIqCallback(m, samples, count);
        });
        receiver->SetInternalNoiseFloorCallback(
            [this](receiverid_t, receivercontext_t r, float floor, uint32_t value) {
                ReceiverNoiseFloorCallback(r, floor, value);
            });
    }
    {
        std::lock_guard<std::mutex> displayLock(displayProcessorsLock);
        displayProcessors[managerId] = record.display;
    }
    {
        std::lock_guard<std::mutex> streamLock(streamProcessorsLock);
        streamProcessors[managerId] = record.stream;
    }
    receivers[id] = std::move(record);
    started = true;
    return true;
}

bool Client::ClientRemoveReceiver(const uint8_t* payload, uint32_t length) {
    if (length < 4) {
        return false;
    }
    ReceiverRecord record;
    {
        std::lock_guard<std::mutex> lock(receiversLock);
        auto entry = receivers.find(GetU32(payload));
        if (entry == receivers.end()) {
            return false;
        }
        record = std::move(entry->second);
        receivers.erase(entry);
    }
    CoreRadioServerReceiverManager* manager = server.GetReceiverManager();
    manager->StopReceiver(record.managerId);
    manager->RemoveReceiver(record.managerId);
    server.ReleaseReceiverSlot(this);
    {
        std::lock_guard<std::mutex> lock(streamProcessorsLock);
        record.stream->Stop();
        streamProcessors.erase(record.managerId);
    }
    {
        std::lock_guard<std::mutex> lock(displayProcessorsLock);
        record.display->Stop();
        displayProcessors.erase(record.managerId);
    }
    return true;
}

bool Client::ClientSetReceiverState(const uint8_t* payload, uint32_t length) {
    if (length < 8) {
        return false;
    }
    const uint32_t id = GetU32(payload);
    const bool run = GetU32(payload + 4) != 0;
    ReceiverRecord record;
    {
        std::lock_guard<std::mutex> lock(receiversLock);
        auto entry = receivers.find(id);
        if (entry == receivers.end()) {
            return false;
        }
        record = entry->second;
    }
    // No table lock is held while threads start or stop: a processor thread that looks a table up
    // never waits for them.
    CoreRadioServerReceiverManager* manager = server.GetReceiverManager();
    if (run) {
        record.stream->Start();
        record.display->Start();
        manager->StartReceiver(record.managerId);
    } else {
        record.stream->Stop();
        record.display->Stop();
        manager->StopReceiver(record.managerId);
    }
    return true;
}

void Client::CloseAllReceivers() {
    CoreRadioServerReceiverManager* manager = server.GetReceiverManager();
    std::map<uint32_t, ReceiverRecord> toClose;
    {
        std::lock_guard<std::mutex> lock(receiversLock);
        toClose.swap(receivers);
    }
    for (auto& [id, record] : toClose) {
        manager->StopReceiver(record.managerId);
        manager->RemoveReceiver(record.managerId);
        server.ReleaseReceiverSlot(this);
        record.stream->Stop();
        record.display->Stop();
    }
    {
        std::lock_guard<std::mutex> lock(displayProcessorsLock);
        displayProcessors.clear();
    }
    {
        std::lock_guard<std::mutex> lock(streamProcessorsLock);
        streamProcessors.clear();
    }
}

bool Client::ClientReceiverSetting(NetworkServerCommand command, const uint8_t* p, uint32_t length) {
    using C = NetworkServerCommand;
    static const std::map<C, uint32_t> kMinimum = {
        {C::SetMainDisplayWidth, 8},         {C::SetReceiverOffset, 12},
        {C::SetReceiverBandwidth, 8},        {C::SetReceiverDemodulator, 8},
        {C::SetReceiverDisplayOffset, 12},   {C::SetReceiverDisplayZoom, 16},
        {C::SetReceiverDisplayTopLevel, 8},  {C::SetReceiverDisplayBottomLevel, 8},
        {C::SetReceiverAudioGain, 8},        {C::SetReceiverAudioProperty, 52},
        {C::SetReceiverAgcProperty, 40},     {C::SetReceiverPowerMeasurementMode, 8},
        {C::SetReceiverDisplayPrescale, 20}, {C::SetReceiverDecimation, 8},
        {C::SetReceiverResamplerRate, 8},    {C::ReceiverResetRds, 4},
    };
    if (length < kMinimum.at(command)) {
        return false;
    }
    CoreRadioServerReceiverManager* manager = server.GetReceiverManager();
    std::lock_guard<std::mutex> lock(receiversLock);
    auto entry = receivers.find(GetU32(p));
    if (entry == receivers.end() || manager == nullptr) {
        return false;
    }
    const uint64_t m = entry->second.managerId;
    CoreRadioIqReceiver* receiver = manager->GetReceiver(m);
    if (receiver == nullptr) {
        return false;
    }
    const double deviceRate = manager->GetDeviceSampleRate();
    switch (command) {
        case C::SetMainDisplayWidth:
            if (GetU32(p + 4) <= kMaxDisplayWidth) {
                manager->SetMainDisplayOutputWidth(m, GetU32(p + 4));
            }
            break;
        case C::SetReceiverOffset: {
            // The value is the receiver's absolute frequency: it must lie within the device's band.
            const int64_t frequency = GetI64(p + 4);
            const double centre = static_cast<double>(
                controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceCenterFrequency(); }));
            if (std::abs(static_cast<double>(frequency) - centre) <= deviceRate / 2.0) {
                manager->SetReceiverTuneOffset(m, frequency);
            }
            break;
        }
        case C::SetReceiverBandwidth:
            manager->SetReceiverBandwidth(m, GetU32(p + 4));
            break;
        case C::SetReceiverDemodulator: {
            const uint32_t demodulator = GetU32(p + 4);
            if (demodulator < ICoreRadioReceiver::Am || demodulator > ICoreRadioReceiver::RawIq) {
                break;
            }
            if (demodulator == ICoreRadioReceiver::Wfm && !server.GetParameters().allowWfm) {
                break;
            }
            manager->SetReceiverDemodulator(m, static_cast<ICoreRadioReceiver::Demodulator>(demodulator));
            break;
        }
        case C::SetReceiverDisplayOffset:
            manager->SetMainDisplayOffset(m, GetI64(p + 4));
            break;
        case C::SetReceiverDisplayZoom: {
            NetworkServerSetReceiverDisplayZoomCommand zoom(p, length);
            if (zoom.parse() && std::isfinite(CoreRadioServerReceiverManager::ZoomScale(zoom.zoomLevel))) {
                manager->SetMainDisplayCenterOffset(m, zoom.offset, zoom.zoomLevel);
            }
            break;
        }
        case C::SetReceiverDisplayTopLevel:
            manager->SetMainDisplayTopLevel(m, GetI32(p + 4));
            break;
        case C::SetReceiverDisplayBottomLevel:
            manager->SetMainDisplayBottomLevel(m, GetI32(p + 4));
            break;
        case C::SetReceiverAudioGain: {
            std::lock_guard<std::mutex> streamLock(streamProcessorsLock);
            if (entry->second.stream) {
                entry->second.stream->SetAudioGainPercent(GetU32(p + 4));
            }
            break;
        }
        case C::SetReceiverAudioProperty:
            ClientSetReceiverAudioProperty(*receiver, p, length);
            break;
        case C::SetReceiverAgcProperty:
            ClientSetReceiverAgcProperty(*receiver, p, length);
            break;
        case C::SetReceiverPowerMeasurementMode:
            receiver->SetPowerMeasurementMode(
                static_cast<ICoreRadioReceiver::PowerMeasurementMode>(GetU32(p + 4)));
            break;
        case C::SetReceiverDisplayPrescale: {
            NetworkServerSetReceiverDisplayPrescaleCommand prescale(p, length);
            if (prescale.parse()) {
                if (prescale.enabled) {
                    manager->SetMainDisplayPrescaleEnable(m, prescale.offset, prescale.value);
                } else {
                    manager->SetMainDisplayPrescaleDisable(m);
                }
            }
            break;
        }
        case C::SetReceiverDecimation:
            manager->SetReceiverDecimation(m, GetU32(p + 4));
            break;
        case C::SetReceiverResamplerRate:
            manager->SetReceiverResamplerRate(m, GetWhole(p + 4));
            break;
        case C::ReceiverResetRds:
            receiver->ResetRdsDecoder();
            break;
        default:
            break;
    }
    return true;
}

bool Client::ClientSetReceiverAudioProperty(CoreRadioIqReceiver& receiver, const uint8_t* payload,
                                            uint32_t length) {
    using Property = NetworkServerSetReceiverAudioPropertyCommand;
    Property property(payload, length);
    if (!property.parse()) {
        return false;
    }
    const CoreRadioServerParameters parameters = server.GetParameters();
    switch (property.selector) {
        case Property::FilterEnable:
            receiver.SetAudioFilteringEnabled(property.filterEnabled);
            break;
        case Property::LimitersEnable:
            receiver.SetAudioLimitersEnabled(property.limitersEnabled);
            break;
        case Property::AmLowCut:
            receiver.SetAmLowCutFrequency(property.amLowCut);
            break;
        case Property::SsbLowCut:
            receiver.SetSsbLowCutFrequency(property.ssbLowCut);
            break;
        case Property::WfmStereoEnable:
            if (!property.wfmStereoEnabled || parameters.allowWfmStereo) {
                receiver.SetWfmStereoEnabled(property.wfmStereoEnabled);
            }
            break;
        case Property::WfmDeemphasis:
            receiver.SetWFmDeemphasisMode(
                static_cast<CoreRadioWfmDemphasisFilter::TimeConstant>(property.wfmDeemphasisIndex));
            break;
        case Property::WfmLowCut:
            receiver.SetWfmLowCutFrequency(property.wfmLowCut);
            break;
        case Property::WfmHighCut:
            receiver.SetWfmHighCutFrequency(property.wfmHighCut);
            break;
        case Property::RdsDecoderEnable:
            if (!property.rdsDecoderEnabled || parameters.allowRds) {
                receiver.SetRdsDecoderEnable(property.rdsDecoderEnabled);
            }
            break;
        case Property::CwShiftOffset:
            receiver.SetCwShiftFrequencyOffset(property.cwShiftOffset);
            break;
        case Property::NfmLowCut:
            receiver.SetNfmLowCutFrequency(property.nfmLowCut);
            break;
        default:
            break;
    }
    return true;
}

bool Client::ClientSetReceiverAgcProperty(CoreRadioIqReceiver& receiver, const uint8_t* payload,
                                          uint32_t length) {
    using Property = NetworkServerSetReceiverAgcPropertyCommand;
    Property property(payload, length);
    if (!property.parse()) {
        return false;
    }
    switch (property.selector) {
        case Property::AgcEnable:
            receiver.SetAgcEnable(property.agcEnabled);
            break;
        case Property::AgcThreshold:
            receiver.SetAgcRefLevel(property.agcThreshold);
            break;
        case Property::SquelchEnable:
            receiver.SetSquelchEnable(property.squelchEnabled);
            break;
        case Property::SquelchThreshold:
            receiver.SetSquelchThreshold(static_cast<float>(property.squelchThreshold));
            break;
        case Property::AgcAttack:
            receiver.SetAgcAttack(static_cast<float>(property.attackTime));
            break;
        case Property::AgcRelease:
            receiver.SetAgcRelease(static_cast<float>(property.releaseTime));
            break;
        case Property::AgcHold:
            receiver.SetAgcHold(static_cast<float>(property.holdTime));
            break;
        default:
            break;
    }
    return true;
}

void Client::OnReceiverReconfigured(uint64_t managerId, double outputSampleRate) {
    std::lock_guard<std::mutex> lock(streamProcessorsLock);
    auto entry = streamProcessors.find(managerId);
    if (entry != streamProcessors.end() && entry->second) {
        entry->second->Configure(outputSampleRate);
    }
}

// ---- receiver callbacks ------------------------------------------------------------------------

void Client::ReceiverAudioCallback(uint64_t managerId, const float* samples, uint32_t count) {
    std::lock_guard<std::mutex> lock(streamProcessorsLock);
    auto entry = streamProcessors.find(managerId);
    if (entry != streamProcessors.end()) {
        entry->second->PostAudio(samples, count);
    }
}

void Client::ReceiverRawIqCallback(uint64_t managerId, const complex_t* samples, uint32_t count) {
    std::lock_guard<std::mutex> lock(streamProcessorsLock);
    auto entry = streamProcessors.find(managerId);
    if (entry != streamProcessors.end()) {
        entry->second->PostRawIq(samples, count);
    }
}

void Client::ReceiverMainDisplayFftCallback(uint64_t managerId, const std::vector<uint8_t>& line) {
    std::lock_guard<std::mutex> lock(displayProcessorsLock);
    auto entry = displayProcessors.find(managerId);
    if (entry != displayProcessors.end()) {
        entry->second->PostDisplay(line.data(), static_cast<uint32_t>(line.size()));
    }
}

void Client::ReceiverPowerMeasurementCallback(uint32_t receiverId, float value1, float value2, float value3) {
    NetworkServerPowerMeasurementMessage message;
    message.receiverId = receiverId;
    message.values = {value1, value2, value3};
    message.make();
    SendSessionMessage(NetworkServerCommand::PowerMeasurement, message.get().data(), message.get().size());
}

void Client::ReceiverWfmStereoCallback(uint32_t receiverId, bool stereo) {
    uint8_t payload[8];
    PutU32(payload, receiverId);
    PutBool(payload + 4, stereo);
    SendSessionMessage(NetworkServerCommand::WfmStereoStatus, payload, sizeof payload);
}

void Client::ReceiverNoiseFloorCallback(uint32_t receiverId, float noiseFloor, uint32_t value) {
    NetworkServerNoiseFloorUpdateMessage message;
    message.receiverId = receiverId;
    message.companion = value;
    message.noiseFloor = noiseFloor;
    message.make();
    SendSessionMessage(NetworkServerCommand::NoiseFloorUpdate, message.get().data(), message.get().size());
}

void Client::ReceiverRdsUpdateCallback(uint32_t receiverId, const CoreRadioRdsGroupDecoderUpdate& update) {
    NetworkServerRdsUpdateMessage message;
    message.receiverId = receiverId;
    message.updateType = static_cast<uint32_t>(update._updateType);
    message.piCode = update._piCode & 0xFFFFu;
    message.programService = update._programService;
    message.radioText = update._radioText;
    message.isAText = update._isAText;
    message.programType = update._programType;
    // Texts of the wrong length for their type do not travel.
    if (message.make()) {
        SendSessionMessage(NetworkServerCommand::RdsUpdate, message.get().data(), message.get().size());
    }
}

// ---- streams -----------------------------------------------------------------------------------

void Client::EncodedAudioReady(uint32_t receiverId, const uint8_t* data, uint32_t length, bool compressed) {
    WriteStream(compressed ? NetworkServerCommand::CompressedAudio : NetworkServerCommand::RawAudio,
                receiverId, data, length);
}

void Client::MainDisplayReady(uint32_t receiverId, const uint8_t* data, uint32_t length, bool compressed) {
    WriteStream(
        compressed ? NetworkServerCommand::CompressedMainDisplay : NetworkServerCommand::RawMainDisplay,
        receiverId, data, length);
}

void Client::RawIqReady(uint32_t receiverId, const uint8_t* data, uint32_t length, bool compressed) {
    WriteStream(compressed ? NetworkServerCommand::CompressedChannelIq : NetworkServerCommand::ChannelIq,
                receiverId, data, length);
}

void Client::WriteStream(NetworkServerCommand type, uint32_t receiverId, const uint8_t* data,
                         uint32_t length) {
    if (closing) {
        return;
    }
    MessageQueue<char>::Message* frame = sendQueue.PopFree();
    if (frame == nullptr) {
        return;
    }
    const uint64_t payloadLength = uint64_t{length} + 4;
    const uint64_t needed =
        NetworkServerMessage::PaddedLength(payloadLength) + NetworkServerMessage::kHeaderSize;
    if (needed > frame->size) {
        sendQueue.PushFree(frame);
        return;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(frame->Reserve(needed));
    PutU32(bytes + NetworkServerMessage::kHeaderSize, receiverId);
    if (length > 0) {
        std::memcpy(bytes + NetworkServerMessage::kHeaderSize + 4, data, length);
    }
    const size_t written = NetworkServerMessage::FinishFrame(static_cast<uint8_t>(type), bytes, payloadLength,
                                                             frame->data.size(), sessionKey, sessionMask);
    if (written == 0) {
        sendQueue.PushFree(frame);
        return;
    }
    frame->length = written;
    sendQueue.PushFilled(frame);
    server.Notify();
}

void Client::ProcessIq(CoreRadioSharedBuffer<complex_t>* block) {
    if (streamEnabled && iqPipeline.ShouldQueue(block)) {
        iqQueue.Append(block);
    }
}

void Client::SetSampleRate(uint16_t device, double rate) {
    (void)device;
    iqPipeline.SetSampleRate(rate);
}

void Client::WorkerLoop() {
    while (workerRunning) {
        CoreRadioSharedBuffer<complex_t>* block = iqQueue.Take();
        if (block == nullptr) {
            return;
        }
        ProcessIqMode(block);
    }
}

void Client::ProcessIqMode(CoreRadioSharedBuffer<complex_t>* block) {
    if (closing) {
        block->DropReference();
        return;
    }
    MessageQueue<char>::Message* frame = sendQueue.PopFree();
    if (frame == nullptr) {
        block->DropReference();
        return;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(frame->Prepare());
    const size_t capacity = std::min<size_t>(
        frame->size, NetworkServerMessage::kMaxPaddedLength + NetworkServerMessage::kHeaderSize);
    NetworkServerCommand type = NetworkServerCommand::RawIq16;
    const uint32_t n =
        iqPipeline.Process(block, bytes + NetworkServerMessage::kHeaderSize,
                           static_cast<uint32_t>(capacity - NetworkServerMessage::kHeaderSize), type);
    const size_t written = n == 0 || !IsFullIqType(type)
                               ? 0
                               : NetworkServerMessage::FinishFrame(static_cast<uint8_t>(type), bytes, n,
                                                                   capacity, kNoKey, sessionMask);
    if (written == 0) {
        sendQueue.PushFree(frame);
        return;
    }
    frame->length = written;
    sendQueue.PushFilled(frame);
    server.Notify();
}

// ---- notices -----------------------------------------------------------------------------------

bool Client::SendUpdate() {
    using Hello = NetworkServerHelloMessage;
    NetworkServerUpdateMessage update;
    update.centerFrequency =
        controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceCenterFrequency(); });
    update.sampleRate = controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceSampleRate(); });
    update.agcEnabled = controller.QuerySource([](ICoreRadioSource& s) { return s.GetAgcEnable(); });
    update.gainReduction = controller.QuerySource([](ICoreRadioSource& s) { return s.GetIfGainReduction(); });
    update.lnaState = controller.QuerySource([](ICoreRadioSource& s) { return s.GetLnaState(); });
    update.antenna = controller.QuerySource([](ICoreRadioSource& s) { return s.GetAntenna(); });
    const auto flag = [this](auto query, uint32_t bit) { return controller.QuerySource(query) ? bit : 0u; };
    update.stateFlags =
        (hasControl ? uint32_t{Hello::ExclusiveControl} : 0u) |
        flag([](ICoreRadioSource& s) { return s.GetDabNotchEnable(); }, Hello::DabNotchOn) |
        flag([](ICoreRadioSource& s) { return s.GetRfNotchEnable(); }, Hello::RfNotchOn) |
        flag([](ICoreRadioSource& s) { return s.GetHdrEnable(); }, Hello::HdrOn) |
        flag([](ICoreRadioSource& s) { return s.GetBiasTEnable(); }, Hello::BiasTOn) |
        flag([](ICoreRadioSource& s) { return s.GetRefClkOutputEnable(); }, Hello::RefClkOutputOn);
    update.setPoint = controller.QuerySource([](ICoreRadioSource& s) { return s.GetSetPoint(); });
    update.ifAgcAttack = controller.QuerySource([](ICoreRadioSource& s) { return s.GetIfAgcAttack(); });
    update.ifAgcDecay = controller.QuerySource([](ICoreRadioSource& s) { return s.GetIfAgcDecay(); });
    update.ifAgcDecayDelay =
        controller.QuerySource([](ICoreRadioSource& s) { return s.GetIfAgcDecayDelay(); });
    update.ifAgcDecayThreshold =
        controller.QuerySource([](ICoreRadioSource& s) { return s.GetIfAgcDecayThreshold(); });
    update.displayFftRate = server.GetMainDisplayFftPerSecond();
    update.displayFftSize = server.GetMainDisplayFftSize();
    update.make();
    SendSessionMessage(NetworkServerCommand::Update, update.get().data(), update.get().size());
    return true;
}

bool Client::SendServerInformationUpdate() {
    const ServerRemoteInformation information = server.GetServerInformation();
    NetworkServerInformationMessage message;
    message.connectedClients = information.connectedClients;
    message.queuePosition = server.GetClientQueuePosition(this);
    message.secondField = information.word1;
    message.thirdField = static_cast<int32_t>(information.word2);
    message.make();
    SendSessionMessage(NetworkServerCommand::Information, message.get().data(), message.get().size());
    return true;
}

bool Client::SendGainCorrectionUpdate() {
    uint8_t payload[8];
    PutThousandths(payload, gainCorrection.load());
    SendSessionMessage(NetworkServerCommand::GainUpdate, payload, sizeof payload);
    return true;
}

bool Client::SendDeviceGainUpdate() {
    NetworkServerGainMessage message;
    message.gain = gain;
    message.companion = gainValue;
    message.make();
    SendSessionMessage(NetworkServerCommand::Gain, message.get().data(), message.get().size());
    return true;
}

bool Client::SendDeviceOverloadUpdate() {
    uint8_t payload[4];
    PutBool(payload, overload);
    SendSessionMessage(NetworkServerCommand::OverloadStatus, payload, sizeof payload);
    return true;
}

bool Client::SendDeviceHdrUpdate() {
    uint8_t payload[4];
    PutBool(payload, hdrEnabled);
    SendSessionMessage(NetworkServerCommand::HdrEnableUpdate, payload, sizeof payload);
    return true;
}
