// The session's commands, receivers, streams and notices; the handshake, login and framing are
// in Client.cpp.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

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

// Last gate in ProcessIqMode: a block is framed as full IQ just when its type is one of these two,
// and with other types the frame goes back unsent.
bool IsFullIqType(NetworkServerCommand type) {
    return type == NetworkServerCommand::RawIq16 || type == NetworkServerCommand::RawIq8;
}

// A rate the source can take: within its maximum and, where it lists its rates, one of them.
bool SourceAcceptsRate(ICoreRadioSource& source, double rate) {
    // Written as a negated comparison so that NaN fails too: NaN > 0.0 is false, so the negation
    // refuses it, where rate <= 0.0 would let it through.
    if (!(rate > 0.0) || rate > source.GetDeviceMaxSampleRate()) {
        return false;
    }
    const std::vector<double> rates = source.GetSupportedRates();
    // An empty list means that the source takes a continuous range, so the maximum above is the
    // sole limit. A listed rate must match exactly: with 2000000 and 4000000 listed, 3000000 is
    // refused rather than rounded.
    return rates.empty() || std::find(rates.begin(), rates.end(), rate) != rates.end();
}

// Fixes the rule argument of GetBool, which gives the one-pointer signature that ApplyHardware
// needs for its Read parameter.
bool ReadLowBit(const uint8_t* p) {
    return GetBool(p, BoolRule::LowBit);
}

}  // namespace

// ---- dispatch ----------------------------------------------------------------------------------

bool Client::Dispatch(NetworkServerCommand command, const uint8_t* p, uint32_t length) {
    using C = NetworkServerCommand;
    using D = DeviceController;
    using Handler = bool (Client::*)(const uint8_t*, uint32_t);
    // Built once on first use and only read afterwards, so all sessions share it. Every handler
    // has the same signature, which is why settings that differ just in setter and payload type
    // are template instances. A handler returns false for a payload it cannot take, and true for a
    // well-formed request even when the server chose not to act on it.
    static const std::map<C, Handler> kHandlers = {
        {C::CenterFrequency, &Client::ClientSetCenterFrequency},
        {C::SampleRate, &Client::ClientSetSampleRate},
        {C::AgcEnable, &Client::ApplyHardware<&D::SetAgcEnable, ReadLowBit>},
        {C::GainReduction, &Client::ApplyHardware<&D::SetIfGainReduction, GetByteValue>},
        {C::LnaState, &Client::ApplyHardware<&D::SetLnaState, GetByteValue>},
        {C::DabNotch, &Client::ApplyHardware<&D::SetDabNotchEnable, ReadLowBit>},
        {C::RfNotch, &Client::ApplyHardware<&D::SetRfNotchEnable, ReadLowBit>},
        {C::Antenna, &Client::ApplyHardware<&D::SetAntenna, GetByteValue>},
        {C::StreamEnabled, &Client::ClientSetStreamEnabled},
        {C::HdrEnable, &Client::ApplyHardware<&D::SetHdrEnable, ReadLowBit>},
        {C::BiasTEnable, &Client::ApplyHardware<&D::SetBiasTEnable, ReadLowBit>},
        {C::SetRefClk, &Client::ApplyHardware<&D::SetRefClkOutputEnable, ReadLowBit>},
        {C::SetPoint, &Client::ApplyHardware<&D::SetSetPoint, GetI32>},
        {C::IfAgcAttack, &Client::ApplyHardware<&D::SetIfAgcAttack, GetU32>},
        {C::IfAgcDecay, &Client::ApplyHardware<&D::SetIfAgcDecay, GetU32>},
        {C::IfAgcDecayDelay, &Client::ApplyHardware<&D::SetIfAgcDecayDelay, GetU32>},
        {C::IfAgcDecayThreshold, &Client::ApplyHardware<&D::SetIfAgcDecayThreshold, GetU32>},
        {C::SetReceiverFftRate, &Client::ClientSetDisplayFft<false>},
        {C::SetReceiverFftSize, &Client::ClientSetDisplayFft<true>},
        {C::AddReceiver, &Client::ClientAddReceiver<CoreRadioServerReceiverManager::AudioReceiver>},
        {C::AddRawReceiver, &Client::ClientAddReceiver<CoreRadioServerReceiverManager::RawIqReceiver>},
        {C::RemoveReceiver, &Client::ClientRemoveReceiver},
        {C::SetReceiverState, &Client::ClientSetReceiverState},
        {C::RequestUpdates, &Client::ClientRequestUpdates},
    };
    // This table is searched first, so a command entered both here and in ReceiverSettings would
    // reach the handler here and not the receiver setting.
    if (const auto handler = kHandlers.find(command); handler != kHandlers.end()) {
        return (this->*handler->second)(p, length);
    }
    // This check must come before the call: ClientReceiverSetting looks the command up with at(),
    // which throws for a command that is not in the table.
    if (IsReceiverSetting(command)) {
        return ClientReceiverSetting(command, p, length);
    }
    // The streaming mode (1) is accepted and has no effect; unknown types are dropped.
    return false;
}

// ---- hardware ----------------------------------------------------------------------------------

// A centre the device does not take (a recording cannot move, a front end refuses what lies beyond
// its range, a session without control may not tune) is answered at once with an Update holding
// the centre the device keeps: without it the client would show a centre that its samples do not
// have. The answer goes out before anything the session sends later, its pongs included, so a
// client that pings after its request knows the outcome when the pong comes. A centre taken is
// not answered, as before: the other sessions hear of it through their Updates.
bool Client::ClientSetCenterFrequency(const uint8_t* payload, uint32_t length) {
    // The frequency is a 64-bit value, so eight bytes must be present before it is read. Longer
    // payloads are accepted and the rest is ignored.
    if (length < 8) {
        return false;
    }
    const uint64_t hz = GetU64(payload);
    // A session without control skips the setter but still goes through the comparison below,
    // which is how it learns the centre it is really receiving.
    if (hasControl) {
        controller.SetCenterFrequency(hz, deviceId, this);
    }
    // Read back from the source after the request instead of relying on a result from the setter,
    // so one comparison covers a refused, adjusted or skipped change.
    const uint64_t held =
        controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceCenterFrequency(); });
    // Asking for 100000000 while the device stays at 99000000 sends an Update. Asking for the
    // centre already held sends nothing, even from a session without control.
    if (held != hz) {
        SendUpdate();
    }
    return true;
}

// Setter is the DeviceController method to call and Read turns the payload into its argument, both
// fixed at compile time. For example, LnaState becomes
// controller.SetLnaState(GetByteValue(payload), deviceId, this). A new plain hardware setting
// needs just a line in the dispatch table, provided its value fits in the first four bytes.
template <auto Setter, auto Read>
bool Client::ApplyHardware(const uint8_t* payload, uint32_t length) {
    // Four bytes are the minimum for each reader used in the table, single flags and byte values
    // included.
    if (length < 4) {
        return false;
    }
    // Without control the value is dropped but the command still counts as handled. Unlike a
    // centre frequency, it gets no Update in reply from here.
    if (hasControl) {
        (controller.*Setter)(Read(payload), deviceId, this);
    }
    return true;
}

// A rate that the source cannot take, or one from a session without control, returns true with the
// device unchanged. False is kept for a payload that is not exactly four bytes.
bool Client::ClientSetSampleRate(const uint8_t* payload, uint32_t length) {
    if (length != 4) {
        return false;
    }
    const double rate = GetWhole(payload);
    if (!hasControl) {
        return true;
    }
    // The test runs inside QuerySource, so the maximum and the list of rates come from the source
    // that the controller holds at that moment.
    if (!controller.QuerySource(
            [rate](ICoreRadioSource& source) { return SourceAcceptsRate(source, rate); })) {
        return true;
    }
    controller.SetSampleRate(rate, deviceId, this);
    return true;
}

// One body serves two commands: size true sets the FFT length, false the number of FFTs per
// second. Both act on the manager's main display settings and not on one receiver, so they need
// control of the device.
template <bool size>
bool Client::ClientSetDisplayFft(const uint8_t* payload, uint32_t length) {
    if (length < 4) {
        return false;
    }
    CoreRadioServerReceiverManager* manager = server.GetReceiverManager();
    // The manager can be absent, so it is tested before use. The request then ends as handled,
    // with nothing changed.
    if (!hasControl || manager == nullptr) {
        return true;
    }
    if constexpr (size) {
        manager->SetMainDisplayFftSize(GetU32(payload));
    } else {
        manager->SetMainDisplayFftPerSecond(GetU32(payload));
    }
    return true;
}

// Switches the full IQ stream that ProcessIq feeds. Switching off is always honoured, while
// switching on depends on allowFullIq. A refused start leaves streamEnabled as it was and still
// returns true.
bool Client::ClientSetStreamEnabled(const uint8_t* payload, uint32_t length) {
    if (length != 4) {
        return false;
    }
    const bool enable = GetU32(payload) != 0;
    if (!enable || server.GetParameters().allowFullIq) {
        streamEnabled = enable;
        // This latches: enabling sets started, and a later disable leaves it set. AddReceiver sets
        // the same flag, so it records that the session has asked for some stream and not that one
        // is running now.
        started = started || enable;
    }
    return true;
}

// Asks for the current overload, gain, HDR and server information notices. Nothing is sent from
// here: the flags mark what is due and the notification wakes the sending side. The payload must
// be present although its content is not read.
bool Client::ClientRequestUpdates(const uint8_t* payload, uint32_t length) {
    (void)payload;
    if (length < 4) {
        return false;
    }
    overloadPending = true;
    gainPending = true;
    hdrPending = true;
    infoPending = true;
    // Notify comes after all four flags, so that whoever it wakes finds them set. Called earlier,
    // it could let a notice wait until the next wake-up.
    server.Notify();
    return true;
}

// ---- receivers ---------------------------------------------------------------------------------

size_t Client::GetReceiverCount() {
    // The lock is needed for the count alone, because commands insert and erase entries in this
    // map. The result may be out of date as soon as it is returned.
    std::lock_guard<std::mutex> lock(receiversLock);
    return receivers.size();
}

template <uint32_t kind>
bool Client::ClientAddReceiver(const uint8_t* payload, uint32_t length) {
    // The length is tested first, so the id is not read from a payload shorter than four bytes.
    return length >= 4 && AddReceiver(GetU32(payload), kind);
}

// Creates a receiver in the manager, wires its callbacks to this session and enters its processors
// in the tables that those callbacks search. Two ids are in play: the client's own id is the key
// of receivers and the one on the wire, while managerId is the key of the display and stream
// tables and of manager calls. Nothing is started here; ClientSetReceiverState does that.
bool Client::AddReceiver(uint64_t clientReceiverId, uint32_t kind) {
    CoreRadioServerReceiverManager* manager = server.GetReceiverManager();
    if (manager == nullptr) {
        return false;
    }
    // Receiver ids have 32 bits on the wire and in the map, so the wider argument is reduced
    // before it is compared with existing entries.
    const auto id = static_cast<uint32_t>(clientReceiverId);
    const CoreRadioServerParameters parameters = server.GetParameters();
    // Held from the duplicate test to the insertion at the end, so two requests with the same id,
    // or two that both see room for one more, cannot both pass the checks.
    std::lock_guard<std::mutex> lock(receiversLock);
    // A duplicate id is refused and the existing receiver keeps running untouched. Replacing the
    // entry would lose its managerId, and with it the means to stop the receiver.
    if (receivers.count(id) != 0) {
        return false;
    }
    // With virtual receivers disallowed a session can still have one receiver: the first add sees
    // an empty map and passes, the second is refused until the first has been removed.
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
    // A server slot is held from here on. Each failure below has to give it back, and after
    // success it is given back by ClientRemoveReceiver or CloseAllReceivers.
    uint64_t managerId = 0;
    if (!manager->AddReceiver(managerId, static_cast<CoreRadioServerReceiverManager::ReceiverType>(kind))) {
        server.ReleaseReceiverSlot(this);
        return false;
    }
    // Fetched by the id that AddReceiver has just filled in. The pointer is used in this function
    // alone; later commands look the receiver up again by managerId.
    CoreRadioIqReceiver* receiver = manager->GetReceiver(managerId);
    if (receiver == nullptr) {
        // Undo both steps, the manager's receiver and the slot, or the server would go on counting
        // a receiver that no session can name.
        manager->RemoveReceiver(managerId);
        server.ReleaseReceiverSlot(this);
        return false;
    }
    // Given to the receiver before its callbacks are installed, so that none of them can run while
    // the receiver has no client id.
    receiver->SetClientReceiverId(id);

    // The processors are held by shared_ptr: this record, its copies and the lookup tables own
    // them together, so removing a table entry does not destroy a processor that another holder is
    // still using.
    ReceiverRecord record;
    record.managerId = managerId;
    record.display = std::make_shared<ClientDisplayProcessor>(*this, managerId, id);
    if (connectionKind2) {
        record.display->SetUseCompression(false);
    }
    // The callbacks capture a bare pointer to this session, so the receiver has to be stopped and
    // removed in the manager before the session is destroyed. CloseAllReceivers does this for
    // every receiver left.
    receiver->SetInternalMainDisplayFftCallback(
        [this](receiverid_t m, std::vector<uint8_t>& line) { ReceiverMainDisplayFftCallback(m, line); });
    if (kind == CoreRadioServerReceiverManager::AudioReceiver) {
        auto audio = std::make_shared<ClientAudioProcessor>(*this, managerId, id);
        if (preAuthorised) {
            audio->SetAudioCompressionEnable(false);
        }
        record.stream = audio;
        // Samples are routed by managerId through streamProcessors and do not capture the
        // processor itself. Erasing the table entry is therefore enough to cut the flow.
        receiver->SetInternalAudioCallback([this](receiverid_t m, const float* samples, uint32_t count) {
            ReceiverAudioCallback(m, samples, count);
        });
        // Measurements, stereo status and RDS go straight out as messages and need no table. They
        // pass on the context value r, which becomes the receiver id on the wire, and ignore the
        // manager's id.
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
        // Every kind other than AudioReceiver ends here. The stream has the same base type, so
        // starting, stopping and table lookups do not need to tell the two kinds apart.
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
        // Each table has its own lock, taken while the receivers lock is held. Code that needs
        // both must keep this order, receivers lock first, because the reverse order could
        // deadlock with this function.
        std::lock_guard<std::mutex> displayLock(displayProcessorsLock);
        displayProcessors[managerId] = record.display;
    }
    {
        std::lock_guard<std::mutex> streamLock(streamProcessorsLock);
        streamProcessors[managerId] = record.stream;
    }
    // The record is moved, so this has to follow the table entries above that read its pointers.
    // Until this line commands cannot find the receiver, and by then it is complete.
    receivers[id] = std::move(record);
    started = true;
    return true;
}

bool Client::ClientRemoveReceiver(const uint8_t* payload, uint32_t length) {
    if (length < 4) {
        return false;
    }
    // Declared outside the locked blocks so that it outlives the table entries: the last reference
    // held here goes at the end of the function, after every lock is released.
    ReceiverRecord record;
    {
        std::lock_guard<std::mutex> lock(receiversLock);
        auto entry = receivers.find(GetU32(payload));
        if (entry == receivers.end()) {
            return false;
        }
        record = std::move(entry->second);
        // Taken out of the map before anything is torn down. Commands stop finding the receiver at
        // once, and a second removal of the same id returns false instead of releasing the slot
        // twice.
        receivers.erase(entry);
    }
    CoreRadioServerReceiverManager* manager = server.GetReceiverManager();
    // The receiver is stopped and removed first, which ends the supply of samples and lines before
    // the processors that take them are stopped.
    manager->StopReceiver(record.managerId);
    manager->RemoveReceiver(record.managerId);
    server.ReleaseReceiverSlot(this);
    {
        std::lock_guard<std::mutex> lock(streamProcessorsLock);
        record.stream->Stop();
        // Callbacks search the table and post under this same lock, so after the erase none of
        // them can reach the processor through it.
        streamProcessors.erase(record.managerId);
    }
    {
        std::lock_guard<std::mutex> lock(displayProcessorsLock);
        record.display->Stop();
        displayProcessors.erase(record.managerId);
    }
    return true;
}

// The payload holds the receiver id and then a state word, where 0 stops and any other value
// starts. The receiver and its processors stay in the tables either way, so it can be started and
// stopped repeatedly.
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
        // A copy and not a reference: the lock ends with this block, and the copied shared
        // pointers keep both processors alive even if the entry is erased before they are used.
        record = entry->second;
    }
    // No table lock is held while threads start or stop: a processor thread that looks a table up
    // never waits for them.
    CoreRadioServerReceiverManager* manager = server.GetReceiverManager();
    // The processors start before the receiver, so that they are ready to take the first samples
    // and display lines it delivers.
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

// Tears down every receiver of the session. Calling it again does no harm to the slot count,
// because the map is already empty and the loop does not run.
void Client::CloseAllReceivers() {
    CoreRadioServerReceiverManager* manager = server.GetReceiverManager();
    std::map<uint32_t, ReceiverRecord> toClose;
    {
        std::lock_guard<std::mutex> lock(receiversLock);
        // Swapping empties the map in one step under the lock. Commands that arrive during the
        // teardown find no receiver, and the slower work below runs without the lock.
        toClose.swap(receivers);
    }
    for (auto& [id, record] : toClose) {
        manager->StopReceiver(record.managerId);
        manager->RemoveReceiver(record.managerId);
        // One release per record matches the one slot reserved by each successful AddReceiver.
        server.ReleaseReceiverSlot(this);
        record.stream->Stop();
        record.display->Stop();
    }
    {
        std::lock_guard<std::mutex> lock(displayProcessorsLock);
        // This drops the tables' references. The records in toClose still hold theirs, so the
        // processors are destroyed when the function returns and not under either table lock.
        displayProcessors.clear();
    }
    {
        std::lock_guard<std::mutex> lock(streamProcessorsLock);
        streamProcessors.clear();
    }
}

// The receiver a receiver command names, found under the receivers lock.
struct Client::ReceiverTarget {
    // The references in this struct are valid just for the duration of one setting call, while
    // ClientReceiverSetting holds the receivers lock. A setting must not keep them.
    CoreRadioServerReceiverManager& manager;
    // The manager's id for the receiver, not the client's id at the start of the payload.
    uint64_t m;
    CoreRadioIqReceiver& receiver;
    ReceiverRecord& record;
    // The device rate at the time of the command, from which SetReceiverOffset works out the edges
    // of the band.
    double deviceRate;
    // Points at the start of the whole payload, so the receiver id is at p and a setting's own
    // value begins at p + 4.
    const uint8_t* p;
    uint32_t length;
};

// Each receiver command: the shortest payload it takes (the receiver id included) and what it
// does to the receiver it names.
const std::map<NetworkServerCommand, Client::ReceiverSetting>& Client::ReceiverSettings() {
    using C = NetworkServerCommand;
    using T = const ReceiverTarget;
    // The minimum is what lets each entry read its fields without a test of its own. A 32-bit
    // value needs 4 + 4 = 8 bytes, a 64-bit one 4 + 8 = 12, and a command with no value just the 4
    // of the id. An entry that reads further must raise its minimum too.
    static const std::map<C, ReceiverSetting> kSettings = {
        {C::SetMainDisplayWidth,
         {8,
          [](Client&, T& t) {
              // A width of 8192 is passed on, while 8193 is ignored and the receiver keeps the
              // width it had. The command still counts as handled.
              if (GetU32(t.p + 4) <= kMaxDisplayWidth) {
                  t.manager.SetMainDisplayOutputWidth(t.m, GetU32(t.p + 4));
              }
          }}},
        {C::SetReceiverOffset,
         {12,
          [](Client& client, T& t) {
              // The value is the receiver's absolute frequency: it must lie within the device's band.
              const int64_t frequency = GetI64(t.p + 4);
              // Read at the time of the command, since the centre may have moved since the client
              // chose its frequency.
              const double centre = static_cast<double>(client.controller.QuerySource(
                  [](ICoreRadioSource& s) { return s.GetDeviceCenterFrequency(); }));
              // With a centre of 100 MHz and a rate of 2 MHz, half the rate is 1 MHz: 99 to 101
              // MHz is accepted, both edges included, and 101.5 MHz leaves the receiver where it
              // was.
              if (std::abs(static_cast<double>(frequency) - centre) <= t.deviceRate / 2.0) {
                  t.manager.SetReceiverTuneOffset(t.m, frequency);
              }
          }}},
        {C::SetReceiverBandwidth,
         {8, [](Client&, T& t) { t.manager.SetReceiverBandwidth(t.m, GetU32(t.p + 4)); }}},
        {C::SetReceiverDemodulator,
         {8,
          [](Client& client, T& t) {
              const uint32_t demodulator = GetU32(t.p + 4);
              // The range is checked on the plain number before the cast, so the manager does not
              // receive a demodulator value below Am or above RawIq.
              if (demodulator < ICoreRadioReceiver::Am || demodulator > ICoreRadioReceiver::RawIq) {
                  return;
              }
              // The server's permission is read for each command, so a change to allowWfm applies
              // to the next request. It does not switch a receiver that is already on Wfm.
              if (demodulator == ICoreRadioReceiver::Wfm && !client.server.GetParameters().allowWfm) {
                  return;
              }
              t.manager.SetReceiverDemodulator(t.m,
                                               static_cast<ICoreRadioReceiver::Demodulator>(demodulator));
          }}},
        {C::SetReceiverDisplayOffset,
         {12, [](Client&, T& t) { t.manager.SetMainDisplayOffset(t.m, GetI64(t.p + 4)); }}},
        {C::SetReceiverDisplayZoom,
         {16,
          [](Client&, T& t) {
              NetworkServerSetReceiverDisplayZoomCommand zoom(t.p, t.length);
              // The parse result is tested first, so the zoom level is not used from a payload
              // that failed to parse. A level whose scale comes out infinite or NaN is dropped
              // here, before it can enter the display arithmetic.
              if (zoom.parse() && std::isfinite(CoreRadioServerReceiverManager::ZoomScale(zoom.zoomLevel))) {
                  t.manager.SetMainDisplayCenterOffset(t.m, zoom.offset, zoom.zoomLevel);
              }
          }}},
        {C::SetReceiverDisplayTopLevel,
         {8, [](Client&, T& t) { t.manager.SetMainDisplayTopLevel(t.m, GetI32(t.p + 4)); }}},
        {C::SetReceiverDisplayBottomLevel,
         {8, [](Client&, T& t) { t.manager.SetMainDisplayBottomLevel(t.m, GetI32(t.p + 4)); }}},
        {C::SetReceiverAudioGain,
         {8,
          [](Client& client, T& t) {
              // Taken inside the receivers lock, the same order as in AddReceiver. It keeps the
              // gain change from running while a callback is posting samples to this stream.
              std::lock_guard<std::mutex> streamLock(client.streamProcessorsLock);
              if (t.record.stream) {
                  t.record.stream->SetAudioGainPercent(GetU32(t.p + 4));
              }
          }}},
        {C::SetReceiverAudioProperty,
         {52,
          [](Client& client, T& t) { client.ClientSetReceiverAudioProperty(t.receiver, t.p, t.length); }}},
        {C::SetReceiverAgcProperty,
         {40, [](Client& client, T& t) { client.ClientSetReceiverAgcProperty(t.receiver, t.p, t.length); }}},
        {C::SetReceiverPowerMeasurementMode,
         {8,
          [](Client&, T& t) {
              t.receiver.SetPowerMeasurementMode(
                  static_cast<ICoreRadioReceiver::PowerMeasurementMode>(GetU32(t.p + 4)));
          }}},
        {C::SetReceiverDisplayPrescale,
         {20,
          [](Client&, T& t) {
              NetworkServerSetReceiverDisplayPrescaleCommand prescale(t.p, t.length);
              // The payload can be long enough for the table's minimum and still fail to parse.
              // The prescale then stays as it is.
              if (!prescale.parse()) {
                  return;
              }
              // The offset and value count just when the prescale is switched on; on disabling
              // they are ignored.
              if (prescale.enabled) {
                  t.manager.SetMainDisplayPrescaleEnable(t.m, prescale.offset, prescale.value);
              } else {
                  t.manager.SetMainDisplayPrescaleDisable(t.m);
              }
          }}},
        {C::SetReceiverDecimation,
         {8, [](Client&, T& t) { t.manager.SetReceiverDecimation(t.m, GetU32(t.p + 4)); }}},
        {C::SetReceiverResamplerRate,
         {8, [](Client&, T& t) { t.manager.SetReceiverResamplerRate(t.m, GetWhole(t.p + 4)); }}},
        {C::ReceiverResetRds, {4, [](Client&, T& t) { t.receiver.ResetRdsDecoder(); }}},
    };
    // A reference to the one shared table is returned, so asking for it on each command copies
    // nothing.
    return kSettings;
}

bool Client::IsReceiverSetting(NetworkServerCommand command) {
    return ReceiverSettings().contains(command);
}

bool Client::ClientReceiverSetting(NetworkServerCommand command, const uint8_t* p, uint32_t length) {
    // Dispatch has already checked that the command is in the table, so at() finds it. The
    // reference stays valid because the table is static and is not changed after it is built.
    const ReceiverSetting& setting = ReceiverSettings().at(command);
    // Tested before the id is read: the smallest minimum in the table is 4, so GetU32(p) below
    // stays within the payload.
    if (length < setting.minimum) {
        return false;
    }
    CoreRadioServerReceiverManager* manager = server.GetReceiverManager();
    // Held until the setting has been applied. Removal takes the record out of the map under this
    // lock before it touches the manager, so the receiver and its record cannot vanish while a
    // setting works on them.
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
    // The setting gets everything it may need in one object. Its outcome is not reported: a value
    // that it declines still ends in true, and false means that the command was too short or named
    // no receiver.
    setting.apply(*this, ReceiverTarget{*manager, m, *receiver, entry->second, manager->GetDeviceSampleRate(),
                                        p, length});
    return true;
}

bool Client::ClientSetReceiverAudioProperty(CoreRadioIqReceiver& receiver, const uint8_t* payload,
                                            uint32_t length) {
    using Property = NetworkServerSetReceiverAudioPropertyCommand;
    using R = CoreRadioIqReceiver;
    using Parameters = CoreRadioServerParameters;
    using Setter = void (*)(R&, const Property&, const Parameters&);
    // Stereo and RDS may be switched off always, on only where the server allows them.
    static const std::map<uint32_t, Setter> kSetters = {
        {Property::FilterEnable,
         [](R& r, const Property& v, const Parameters&) { r.SetAudioFilteringEnabled(v.filterEnabled); }},
        {Property::LimitersEnable,
         [](R& r, const Property& v, const Parameters&) { r.SetAudioLimitersEnabled(v.limitersEnabled); }},
        {Property::AmLowCut,
         [](R& r, const Property& v, const Parameters&) { r.SetAmLowCutFrequency(v.amLowCut); }},
        {Property::SsbLowCut,
         [](R& r, const Property& v, const Parameters&) { r.SetSsbLowCutFrequency(v.ssbLowCut); }},
        {Property::WfmStereoEnable,
         [](R& r, const Property& v, const Parameters& allowed) {
             // Where allowWfmStereo is false, a request for false passes the first test and is
             // applied, while a request for true fails both and leaves the setting alone.
             if (!v.wfmStereoEnabled || allowed.allowWfmStereo) {
                 r.SetWfmStereoEnabled(v.wfmStereoEnabled);
             }
         }},
        {Property::WfmDeemphasis,
         [](R& r, const Property& v, const Parameters&) {
             r.SetWFmDeemphasisMode(
                 static_cast<CoreRadioWfmDemphasisFilter::TimeConstant>(v.wfmDeemphasisIndex));
         }},
        {Property::WfmLowCut,
         [](R& r, const Property& v, const Parameters&) { r.SetWfmLowCutFrequency(v.wfmLowCut); }},
        {Property::WfmHighCut,
         [](R& r, const Property& v, const Parameters&) { r.SetWfmHighCutFrequency(v.wfmHighCut); }},
        {Property::RdsDecoderEnable,
         [](R& r, const Property& v, const Parameters& allowed) {
             // The same rule as for stereo: switching the decoder off needs no permission.
             if (!v.rdsDecoderEnabled || allowed.allowRds) {
                 r.SetRdsDecoderEnable(v.rdsDecoderEnabled);
             }
         }},
        {Property::CwShiftOffset,
         [](R& r, const Property& v, const Parameters&) { r.SetCwShiftFrequencyOffset(v.cwShiftOffset); }},
        {Property::NfmLowCut,
         [](R& r, const Property& v, const Parameters&) { r.SetNfmLowCutFrequency(v.nfmLowCut); }},
    };
    // The payload carries a selector that says which property is meant, and the setter found by it
    // reads just the matching field.
    Property property(payload, length);
    if (!property.parse()) {
        return false;
    }
    // One copy of the parameters is taken for the whole command, so the setter judges by a single
    // state of the permissions.
    const CoreRadioServerParameters parameters = server.GetParameters();
    // A selector without an entry is ignored and the command still returns true, so a client that
    // knows more properties than this table is not treated as sending a malformed message.
    if (const auto setter = kSetters.find(property.selector); setter != kSetters.end()) {
        setter->second(receiver, property, parameters);
    }
    return true;
}

bool Client::ClientSetReceiverAgcProperty(CoreRadioIqReceiver& receiver, const uint8_t* payload,
                                          uint32_t length) {
    using Property = NetworkServerSetReceiverAgcPropertyCommand;
    using R = CoreRadioIqReceiver;
    using Setter = void (*)(R&, const Property&);
    // These setters take no server parameters, because none of the AGC and squelch properties
    // depends on a permission. Times and the squelch threshold are converted to float for the
    // receiver.
    static const std::map<uint32_t, Setter> kSetters = {
        {Property::AgcEnable, [](R& r, const Property& v) { r.SetAgcEnable(v.agcEnabled); }},
        {Property::AgcThreshold, [](R& r, const Property& v) { r.SetAgcRefLevel(v.agcThreshold); }},
        {Property::SquelchEnable, [](R& r, const Property& v) { r.SetSquelchEnable(v.squelchEnabled); }},
        {Property::SquelchThreshold,
         [](R& r, const Property& v) { r.SetSquelchThreshold(static_cast<float>(v.squelchThreshold)); }},
        {Property::AgcAttack,
         [](R& r, const Property& v) { r.SetAgcAttack(static_cast<float>(v.attackTime)); }},
        {Property::AgcRelease,
         [](R& r, const Property& v) { r.SetAgcRelease(static_cast<float>(v.releaseTime)); }},
        {Property::AgcHold, [](R& r, const Property& v) { r.SetAgcHold(static_cast<float>(v.holdTime)); }},
    };
    Property property(payload, length);
    if (!property.parse()) {
        return false;
    }
    // As with the audio properties, an unknown selector changes nothing and is not an error.
    if (const auto setter = kSetters.find(property.selector); setter != kSetters.end()) {
        setter->second(receiver, property);
    }
    return true;
}

// Passes a receiver's new output rate to its stream processor. ClientAudioProcessor ignores it,
// since its rate is fixed at 48 kHz. A receiver that has just been removed is not found, and the
// call does nothing.
void Client::OnReceiverReconfigured(uint64_t managerId, double outputSampleRate) {
    std::lock_guard<std::mutex> lock(streamProcessorsLock);
    auto entry = streamProcessors.find(managerId);
    if (entry != streamProcessors.end() && entry->second) {
        entry->second->Configure(outputSampleRate);
    }
}

// ---- receiver callbacks ------------------------------------------------------------------------

void Client::ReceiverAudioCallback(uint64_t managerId, const float* samples, uint32_t count) {
    // Held while the samples are posted and not just for the lookup, so a removal has to wait for
    // the post to finish before it can erase the entry. Only the table lock is taken, so audio
    // does not wait for a command that holds the receivers lock alone.
    std::lock_guard<std::mutex> lock(streamProcessorsLock);
    auto entry = streamProcessors.find(managerId);
    // No entry means that the receiver is not yet entered or is already removed; its samples are
    // dropped.
    if (entry != streamProcessors.end()) {
        entry->second->PostAudio(samples, count);
    }
}

void Client::ReceiverRawIqCallback(uint64_t managerId, const complex_t* samples, uint32_t count) {
    std::lock_guard<std::mutex> lock(streamProcessorsLock);
    auto entry = streamProcessors.find(managerId);
    // The same lookup as for audio, since both kinds of stream share one table. Just the post call
    // differs.
    if (entry != streamProcessors.end()) {
        entry->second->PostRawIq(samples, count);
    }
}

void Client::ReceiverMainDisplayFftCallback(uint64_t managerId, const std::vector<uint8_t>& line) {
    // Display lines have a table and a lock of their own, so posting a line does not hold up the
    // samples of the audio or IQ streams.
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
    // The fields have to be set before make(), which builds the bytes that get() then returns.
    message.make();
    SendSessionMessage(NetworkServerCommand::PowerMeasurement, message.get().data(), message.get().size());
}

void Client::ReceiverWfmStereoCallback(uint32_t receiverId, bool stereo) {
    // The receiver id takes bytes 0 to 3 and the flag starts at byte 4.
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
    // An RDS programme identification code has 16 bits, so higher bits are cleared: 0x1C123 would
    // travel as 0xC123.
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
    // The flag decides the message type, which is how the client knows whether to decode the data.
    // The two calls below for display and channel IQ work in the same way.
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

// Frames one packet for the send queue: take a free frame, write the receiver id and data behind
// the space left for the header, let FinishFrame complete it, then hand it over. A frame taken
// from the free list must leave by exactly one of PushFree or PushFilled, otherwise the queue
// loses it for good.
void Client::WriteStream(NetworkServerCommand type, uint32_t receiverId, const uint8_t* data,
                         uint32_t length) {
    if (closing) {
        return;
    }
    MessageQueue<char>::Message* frame = sendQueue.PopFree();
    // When no frame is free the packet is dropped, so a slow connection loses stream data instead
    // of piling it up.
    if (frame == nullptr) {
        return;
    }
    // Widened before the addition, so it cannot wrap: a length of 4294967295 gives 4294967299 and
    // not 3. For 100 bytes of data the payload is 104.
    const uint64_t payloadLength = uint64_t{length} + 4;
    const uint64_t needed =
        NetworkServerMessage::PaddedLength(payloadLength) + NetworkServerMessage::kHeaderSize;
    // The size is compared with padding and header included, before Reserve, so a packet that is
    // too large for a frame is dropped whole and not cut.
    if (needed > frame->size) {
        sendQueue.PushFree(frame);
        return;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(frame->Reserve(needed));
    PutU32(bytes + NetworkServerMessage::kHeaderSize, receiverId);
    // memcpy must not be given a null pointer even for zero bytes, so an empty packet skips the
    // copy and travels with the id alone.
    if (length > 0) {
        std::memcpy(bytes + NetworkServerMessage::kHeaderSize + 4, data, length);
    }
    const size_t written = NetworkServerMessage::FinishFrame(static_cast<uint8_t>(type), bytes, payloadLength,
                                                             frame->data.size(), sessionKey, sessionMask);
    // FinishFrame returns the number of bytes to send, and 0 means that no frame was made.
    if (written == 0) {
        sendQueue.PushFree(frame);
        return;
    }
    // Set before the push, because once the frame is queued the sending side may take it at any
    // time.
    frame->length = written;
    sendQueue.PushFilled(frame);
    server.Notify();
}

void Client::ProcessIq(CoreRadioSharedBuffer<complex_t>* block) {
    // With streaming off, the first test fails and the pipeline is not asked, so it sees just
    // blocks that arrive while the stream is on.
    if (streamEnabled && iqPipeline.ShouldQueue(block)) {
        iqQueue.Append(block);
    }
}

void Client::SetSampleRate(uint16_t device, double rate) {
    (void)device;
    iqPipeline.SetSampleRate(rate);
}

// Takes blocks from iqQueue one at a time and turns each into a frame. The flag is looked at
// between blocks; a null block from Take ends the loop at once, whatever the flag says.
void Client::WorkerLoop() {
    while (workerRunning) {
        CoreRadioSharedBuffer<complex_t>* block = iqQueue.Take();
        if (block == nullptr) {
            return;
        }
        ProcessIqMode(block);
    }
}

// Owns one reference to the block. The two early exits drop it themselves, and after them the
// block is handed to the pipeline and not touched here again.
void Client::ProcessIqMode(CoreRadioSharedBuffer<complex_t>* block) {
    if (closing) {
        block->DropReference();
        return;
    }
    MessageQueue<char>::Message* frame = sendQueue.PopFree();
    if (frame == nullptr) {
        // The frame is fetched before the block is processed, so when none is free the block is
        // let go without the cost of converting it.
        block->DropReference();
        return;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(frame->Prepare());
    // Two limits apply, the size of the frame and the longest payload that a message may carry,
    // and the smaller one counts. The pipeline writes straight into the frame behind the header,
    // so it is given the capacity less the header.
    const size_t capacity = std::min<size_t>(
        frame->size, NetworkServerMessage::kMaxPaddedLength + NetworkServerMessage::kHeaderSize);
    NetworkServerCommand type = NetworkServerCommand::RawIq16;
    const uint32_t n =
        iqPipeline.Process(block, bytes + NetworkServerMessage::kHeaderSize,
                           static_cast<uint32_t>(capacity - NetworkServerMessage::kHeaderSize), type);
    // No output, or a type that is not full IQ, gives 0 just as a failed FinishFrame does, so one
    // test below returns the frame in all three cases. Unlike WriteStream, no receiver id precedes
    // the samples, because this stream belongs to the device.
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
    // Reports the state that the device really holds: each value is read from the source now and
    // not taken from what clients asked for. ClientSetCenterFrequency relies on this to correct a
    // client whose request had no effect.
    NetworkServerUpdateMessage update;
    update.centerFrequency =
        controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceCenterFrequency(); });
    update.sampleRate = controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceSampleRate(); });
    update.agcEnabled = controller.QuerySource([](ICoreRadioSource& s) { return s.GetAgcEnable(); });
    update.gainReduction = controller.QuerySource([](ICoreRadioSource& s) { return s.GetIfGainReduction(); });
    update.lnaState = controller.QuerySource([](ICoreRadioSource& s) { return s.GetLnaState(); });
    update.antenna = controller.QuerySource([](ICoreRadioSource& s) { return s.GetAntenna(); });
    // Turns a yes or no query into its bit or 0, so the results can be joined with OR. With
    // control held and just HDR on, stateFlags is ExclusiveControl | HdrOn.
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
    // The two display values come from the server and not the source, since they belong to the
    // main display that all sessions share.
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
    // The other fields are the same for every session, but the queue position is looked up for
    // this client, so the message has to be built per session.
    message.queuePosition = server.GetClientQueuePosition(this);
    message.secondField = information.word1;
    message.thirdField = static_cast<int32_t>(information.word2);
    message.make();
    SendSessionMessage(NetworkServerCommand::Information, message.get().data(), message.get().size());
    return true;
}

bool Client::SendGainCorrectionUpdate() {
    uint8_t payload[8];
    // The value is loaded once and sent in thousandths, so 1.5 travels as 1500.
    PutThousandths(payload, gainCorrection.load());
    SendSessionMessage(NetworkServerCommand::GainUpdate, payload, sizeof payload);
    return true;
}

bool Client::SendDeviceGainUpdate() {
    NetworkServerGainMessage message;
    // The gain and its companion value are taken from the session's own fields, not read from the
    // device here.
    message.gain = gain;
    message.companion = gainValue;
    message.make();
    SendSessionMessage(NetworkServerCommand::Gain, message.get().data(), message.get().size());
    return true;
}

bool Client::SendDeviceOverloadUpdate() {
    // A message of four bytes that carries the last overload state noted by the session.
    // ClientRequestUpdates can ask for it again when nothing has changed.
    uint8_t payload[4];
    PutBool(payload, overload);
    SendSessionMessage(NetworkServerCommand::OverloadStatus, payload, sizeof payload);
    return true;
}

bool Client::SendDeviceHdrUpdate() {
    uint8_t payload[4];
    // Sends the session's own note of the HDR state, whereas SendUpdate asks the source for it.
    PutBool(payload, hdrEnabled);
    SendSessionMessage(NetworkServerCommand::HdrEnableUpdate, payload, sizeof payload);
    return true;
}
