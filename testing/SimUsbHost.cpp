/*
 * Simulates a USB device and its bus in memory: control requests change the device's state, and
 * queued transfers are filled from a generated packet stream. Submitting only puts a pointer in
 * the device's queue; handleEvents later has collect pick what can finish, fills it under the lock
 * and runs the callbacks with the lock released. The host and its devices share one mutex and
 * condition variable, and submissions, cancels and byte grants wake a waiting handleEvents.
 * Devices must be added before handles are opened on them, and a start request must come before
 * transfers can carry data.
 */
#include "testing/SimUsbHost.h"

#include <algorithm>
#include <cstring>

namespace veltrix::testing {

using quensa::usb::DeviceInfo;
using quensa::usb::Handle;
using quensa::usb::Transfer;
using quensa::usb::TransferStatus;
using quensa::usb::UnreadableDevice;
using Clock = std::chrono::steady_clock;

// The device queues plain pointers to these objects, so the owner keeps a transfer alive while it
// is pending or lets the destructor take it out of the queue. The shared device pointer keeps the
// mutex alive for that destructor.
class SimTransfer : public Transfer {
public:
    // The packet count fixes the size of the per-packet results for good; a negative count becomes
    // 0.
    SimTransfer(std::shared_ptr<SimTolvanDevice> device, int isoPackets)
        : _device(std::move(device)), _isoActual(static_cast<size_t>(std::max(isoPackets, 0)), 0) {}

    ~SimTransfer() override {
        // Takes the shared mutex, which is not recursive, so a transfer must not be destroyed by a
        // thread already holding it. Without the erase, collect would follow a dangling pointer.
        std::lock_guard lock(_device->_core->guard);
        auto& pending = _device->_pending;
        pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    }

    void fillIso(uint8_t endpoint, uint8_t* buffer, int length, int numPackets, int packetLength,
                 unsigned timeoutMs, Callback callback, void* user) override {
        _bulk = false;
        _buffer = buffer;
        _length = length;
        // Clamped to the slots allocated at construction, because finish writes one result per
        // packet. A transfer made for 8 packets but filled with 16 streams only 8. The buffer must
        // hold packets times packetLength bytes, since that product, not length, decides how much
        // is written.
        _numPackets = std::min<int>(numPackets, static_cast<int>(_isoActual.size()));
        _packetLength = packetLength;
        _callback = callback;
        _user = user;
    }

    void fillBulk(uint8_t endpoint, uint8_t* buffer, int length, unsigned timeoutMs, Callback callback,
                  void* user) override {
        _bulk = true;
        _buffer = buffer;
        _length = length;
        // Zero packets keeps finish and isoPacketActualLength away from results left by an earlier
        // isochronous use.
        _numPackets = 0;
        _callback = callback;
        _user = user;
    }

    int submit() override {
        std::lock_guard lock(_device->_core->guard);
        if (_device->_unplugged) {
            return quensa::usb::ErrorNoDevice;
        }
        if (_pendingNow) {
            return quensa::usb::ErrorBusy;
        }
        _pendingNow = true;
        // Clears a cancel left from the previous round; otherwise a resubmitted transfer would
        // complete as Cancelled at once.
        _cancelled = false;
        // Only accepted submissions count, this one included. With 4096 bytes set for submission
        // 5, the fifth accepted submit adds 4096 to the credit, and the reset below makes the
        // grant happen once.
        if (++_device->_submissions >= _device->_laterCreditAt) {
            _device->_credit += _device->_laterCredit;
            _device->_laterCredit = 0;
            _device->_laterCreditAt = UINT64_MAX;
        }
        _device->_pending.push_back(this);
        _device->_core->changed.notify_all();
        return 0;
    }

    // Only marks the transfer. It stays queued until collect finishes it as Cancelled, so the
    // callback still runs from handleEvents and the buffer must stay valid until then.
    int cancel() override {
        std::lock_guard lock(_device->_core->guard);
        if (!_pendingNow) {
            return quensa::usb::ErrorNotFound;
        }
        _cancelled = true;
        _device->_core->changed.notify_all();
        return 0;
    }

    TransferStatus status() const override { return _status; }
    int actualLength() const override { return _actual; }
    int numIsoPackets() const override { return _numPackets; }
    int isoPacketActualLength(int packet) const override {
        return packet >= 0 && packet < _numPackets ? _isoActual[static_cast<size_t>(packet)] : 0;
    }
    uint8_t* buffer() const override { return _buffer; }
    int length() const override { return _length; }

    // The bytes of stream this transfer takes when it completes with data.
    int streamBytes() const { return _bulk ? _length : _numPackets * _packetLength; }

    // Called by collect with the lock held. Clearing the pending flag before the callback runs is
    // what lets the callback submit the same transfer again. Isochronous packets are all full on
    // success and all empty otherwise.
    void finish(TransferStatus status, int actual) {
        _pendingNow = false;
        _status = status;
        _actual = actual;
        for (int k = 0; k < _numPackets; ++k) {
            _isoActual[static_cast<size_t>(k)] = status == TransferStatus::Completed ? _packetLength : 0;
        }
    }

    // Must run without the lock, as the callback may submit, cancel or destroy transfers, each of
    // which locks it. No member is touched after the call, because the object may be gone by then.
    void runCallback() {
        const Callback callback = _callback;
        void* user = _user;
        if (callback != nullptr) {
            callback(*this, user);  // may destroy this transfer
        }
    }

    std::shared_ptr<SimTolvanDevice> _device;
    bool _bulk = false;
    uint8_t* _buffer = nullptr;
    int _length = 0;
    int _numPackets = 0;
    int _packetLength = 0;
    Callback _callback = nullptr;
    void* _user = nullptr;
    // True from an accepted submit until finish; guarded by the device's lock like the cancel
    // mark.
    bool _pendingNow = false;
    bool _cancelled = false;
    TransferStatus _status = TransferStatus::Completed;
    int _actual = 0;
    std::vector<int> _isoActual;
};

// Several handles can be open on one device; they share its state and compete only for the
// interface claim, which is recorded by handle address.
class SimHandle : public Handle {
public:
    explicit SimHandle(std::shared_ptr<SimTolvanDevice> device) : _device(std::move(device)) {}
    // Closing a handle gives up its claim, as closing a libusb handle does.
    ~SimHandle() override {
        std::lock_guard lock(_device->_core->guard);
        // A handle that never got the claim must leave another handle's claim in place.
        if (_device->_claimedBy == this) {
            _device->_claimedBy = nullptr;
        }
    }

    int getConfiguration(int* configuration) override {
        *configuration = 1;
        return gone() ? quensa::usb::ErrorNoDevice : 0;
    }
    int setConfiguration(int) override { return gone() ? quensa::usb::ErrorNoDevice : 0; }
    int claimInterface(int) override {
        std::lock_guard lock(_device->_core->guard);
        if (_device->_unplugged) {
            return quensa::usb::ErrorNoDevice;
        }
        // A kernel driver blocks every claim until it is detached. Claiming again through the
        // handle that already holds the interface succeeds.
        if (_device->_kernelDriver || (_device->_claimedBy != nullptr && _device->_claimedBy != this)) {
            return quensa::usb::ErrorBusy;
        }
        _device->_claimedBy = this;
        return 0;
    }
    int releaseInterface(int) override {
        std::lock_guard lock(_device->_core->guard);
        // Releasing without holding the claim changes nothing and still returns 0 while the device
        // is plugged in.
        if (_device->_claimedBy == this) {
            _device->_claimedBy = nullptr;
        }
        return _device->_unplugged ? quensa::usb::ErrorNoDevice : 0;
    }
    int kernelDriverActive(int) override {
        std::lock_guard lock(_device->_core->guard);
        return _device->_kernelDriver ? 1 : 0;
    }
    int detachKernelDriver(int) override {
        std::lock_guard lock(_device->_core->guard);
        if (!_device->_kernelDriver) {
            return quensa::usb::ErrorNotFound;
        }
        _device->_kernelDriver = false;
        ++_device->_kernelDetaches;
        return 0;
    }
    int attachKernelDriver(int) override {
        std::lock_guard lock(_device->_core->guard);
        // Any claim blocks this, even one held by this same handle, so the interface must be
        // released before the driver is attached again.
        if (_device->_kernelDriver || _device->_claimedBy != nullptr) {
            return quensa::usb::ErrorBusy;
        }
        _device->_kernelDriver = true;
        return 0;
    }
    int getStringDescriptorAscii(uint8_t index, unsigned char* data, int length) override {
        if (gone()) {
            return quensa::usb::ErrorNoDevice;
        }
        if (length <= 0) {
            return quensa::usb::ErrorInvalidParam;
        }
        {
            std::lock_guard lock(_device->_core->guard);
            // The injected error is checked before the index, so it also hides the error for an
            // unknown index.
            if (_device->_stringError != 0) {
                return _device->_stringError;
            }
        }
        if (index == 0 || index != _device->identity().serialIndex) {
            return quensa::usb::ErrorPipe;
        }
        const std::string& serial = _device->identity().serial;
        // One byte is kept for the terminator, which the result does not count. The default
        // 10-character serial read into 5 bytes yields 4 characters, a zero and a return value of
        // 4.
        const int n = std::min<int>(static_cast<int>(serial.size()), length - 1);
        std::memcpy(data, serial.data(), static_cast<size_t>(n));
        data[n] = 0;
        return n;
    }
    int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                        uint16_t length, unsigned timeoutMs) override {
        return _device->control(requestType, request, value, index, data, length);
    }
    int setAlternateSetting(int interfaceNumber, int alternateSetting) override {
        std::lock_guard lock(_device->_core->guard);
        if (_device->_unplugged) {
            return quensa::usb::ErrorNoDevice;
        }
        if (interfaceNumber != 0 || alternateSetting < 0 || alternateSetting > 3) {
            return quensa::usb::ErrorNotFound;
        }
        _device->_alternate = alternateSetting;
        return 0;
    }
    int bulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                     unsigned timeoutMs) override {
        // The bridge holds nothing once streaming has stopped: a drain read times out at once.
        if (transferred != nullptr) {
            *transferred = 0;
        }
        return gone() ? quensa::usb::ErrorNoDevice : quensa::usb::ErrorTimeout;
    }
    std::unique_ptr<Transfer> makeTransfer(int isoPackets) override {
        return std::make_unique<SimTransfer>(_device, isoPackets);
    }

private:
    // Locks by itself, so it must not be called while the lock is held; the result can be out of
    // date as soon as it returns.
    bool gone() {
        std::lock_guard lock(_device->_core->guard);
        return _device->_unplugged;
    }

    std::shared_ptr<SimTolvanDevice> _device;
};

// ---- SimTolvanDevice ----

SimTolvanDevice::SimTolvanDevice() : SimTolvanDevice(Identity{}) {}

// The device starts with a lock of its own, so it can be set up before joining a host. The release
// number is copied out because a firmware load changes it while the identity stays as given.
SimTolvanDevice::SimTolvanDevice(Identity identity)
    : _identity(std::move(identity)), _core(std::make_shared<Core>()), _bcd(_identity.bcdDevice) {}

void SimTolvanDevice::setFirmwareReturn(std::chrono::milliseconds delay) {
    std::lock_guard lock(_core->guard);
    _firmwareReturn = delay;
}

std::vector<uint8_t> SimTolvanDevice::firmware() const {
    std::lock_guard lock(_core->guard);
    return _firmware;
}

void SimTolvanDevice::failStringDescriptors(int error) {
    std::lock_guard lock(_core->guard);
    _stringError = error;
}

void SimTolvanDevice::failDeviceDescriptor(int error) {
    std::lock_guard lock(_core->guard);
    _descriptorError = error;
}

void SimTolvanDevice::refuseOpen(int error) {
    std::lock_guard lock(_core->guard);
    _openError = error;
}

void SimTolvanDevice::setKernelDriver(bool attached) {
    std::lock_guard lock(_core->guard);
    _kernelDriver = attached;
}

bool SimTolvanDevice::kernelDriverAttached() const {
    std::lock_guard lock(_core->guard);
    return _kernelDriver;
}

int SimTolvanDevice::kernelDriverDetaches() const {
    std::lock_guard lock(_core->guard);
    return _kernelDetaches;
}

bool SimTolvanDevice::interfaceClaimed() const {
    std::lock_guard lock(_core->guard);
    return _claimedBy != nullptr;
}

// Only presence, streaming and the claim are reset. Stream position, registers, alternate setting
// and release number carry over, so sample numbers go on from where they were.
void SimTolvanDevice::replug() {
    std::lock_guard lock(_core->guard);
    _unplugged = false;
    _streaming = false;
    _claimedBy = nullptr;
}

void SimTolvanDevice::setSamplesPerPacket(uint32_t samples) {
    std::lock_guard lock(_core->guard);
    _samplesPerPacket = samples;
}

void SimTolvanDevice::setProducer(SampleProducer producer) {
    std::lock_guard lock(_core->guard);
    _producer = std::move(producer);
}

void SimTolvanDevice::setPacing(Pacing pacing, double sampleRateHz) {
    std::lock_guard lock(_core->guard);
    _pacing = pacing;
    _sampleRateHz = sampleRateHz;
    // Real-time bytes are counted from here, so a rate change in the middle of a stream neither
    // owes nor repays bytes from the old rate.
    _streamStart = Clock::now();
    _streamStartByte = _streamByte;
    _core->changed.notify_all();
}

void SimTolvanDevice::grantBytes(uint64_t bytes) {
    std::lock_guard lock(_core->guard);
    _credit += bytes;
    _core->changed.notify_all();
}

// Replaces an earlier grant that has not yet fired. The count is the device's total since it was
// made, and it is compared only in submit, so a count already reached takes effect at the next
// submission.
void SimTolvanDevice::grantBytesAfterSubmissions(uint64_t bytes, uint64_t submissions) {
    std::lock_guard lock(_core->guard);
    _laterCredit = bytes;
    _laterCreditAt = submissions;
}

void SimTolvanDevice::setRegisterReadback(uint32_t value) {
    std::lock_guard lock(_core->guard);
    _register4 = value;
}

void SimTolvanDevice::setFunctionAddress(uint8_t value) {
    std::lock_guard lock(_core->guard);
    _functionAddress = value;
}

void SimTolvanDevice::setEeprom(std::vector<uint8_t> bytes) {
    std::lock_guard lock(_core->guard);
    _eeprom = std::move(bytes);
}

void SimTolvanDevice::setFirstSampleNumber(uint32_t sampNum) {
    std::lock_guard lock(_core->guard);
    _firstSampNum = sampNum;
}

void SimTolvanDevice::shortBulkTransfers(int count) {
    std::lock_guard lock(_core->guard);
    _shortBulk = count;
}

void SimTolvanDevice::startBulkMidPacket() {
    std::lock_guard lock(_core->guard);
    _midPacketStart = true;
}

void SimTolvanDevice::failTransfers(TransferStatus status, int count) {
    std::lock_guard lock(_core->guard);
    _failStatus = status;
    _failCount = count;
    _core->changed.notify_all();
}

void SimTolvanDevice::unplugAtPacket(uint64_t packet) {
    std::lock_guard lock(_core->guard);
    _unplugAt = packet;
    _core->changed.notify_all();
}

void SimTolvanDevice::unplug() {
    std::lock_guard lock(_core->guard);
    _unplugged = true;
    _core->changed.notify_all();
}

std::vector<SimTolvanDevice::ControlRecord> SimTolvanDevice::requests() const {
    std::lock_guard lock(_core->guard);
    return _requests;
}

void SimTolvanDevice::clearRequests() {
    std::lock_guard lock(_core->guard);
    _requests.clear();
}

std::map<uint8_t, uint32_t> SimTolvanDevice::registers() const {
    std::lock_guard lock(_core->guard);
    return _registers;
}

int SimTolvanDevice::alternateSetting() const {
    std::lock_guard lock(_core->guard);
    return _alternate;
}

bool SimTolvanDevice::streaming() const {
    std::lock_guard lock(_core->guard);
    return _streaming;
}

bool SimTolvanDevice::unplugged() const {
    std::lock_guard lock(_core->guard);
    return _unplugged;
}

// Counts by stream position and rounds down, so bytes skipped by rounding up or by a start in the
// middle of a packet are included.
uint64_t SimTolvanDevice::packetsStreamed() const {
    std::lock_guard lock(_core->guard);
    return _streamByte / kPacketBytes;
}

uint64_t SimTolvanDevice::submissions() const {
    std::lock_guard lock(_core->guard);
    return _submissions;
}

uint64_t SimTolvanDevice::completions() const {
    std::lock_guard lock(_core->guard);
    return _completions;
}

size_t SimTolvanDevice::pending() const {
    std::lock_guard lock(_core->guard);
    return _pending.size();
}

// Returns length on success, even for requests it does not know. Calls refused by the two checks
// below are not recorded.
int SimTolvanDevice::control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                             uint8_t* data, uint16_t length) {
    std::lock_guard lock(_core->guard);
    if (_unplugged) {
        return quensa::usb::ErrorNoDevice;
    }
    if (length != 0 && data == nullptr) {
        return quensa::usb::ErrorInvalidParam;
    }
    const bool in = (requestType & 0x80) != 0;
    if (_bcd == 0x0200) {
        // A bridge without firmware knows only the download and the CPU reset.
        if (request == 0x44) {
            // The value field is the byte offset of this piece, so pieces may come in any order
            // and gaps read as zero: 64 bytes at offset 64 make the image 128 bytes long.
            const size_t at = value;
            if (_firmware.size() < at + length) {
                _firmware.resize(at + length, 0);
            }
            std::copy(data, data + length, _firmware.begin() + static_cast<ptrdiff_t>(at));
        } else if (request == 0x41 && value == 0x8008) {
            // Only arms the reset; request 0x40 does nothing without it.
            _resetArmed = true;
        } else if (request == 0x40 && _resetArmed) {
            _resetDone = true;
            // The release number does not change here. listDevices compares this time with the set
            // delay and makes the switch.
            _resetAt = Clock::now();
        }
        _requests.push_back(
            {requestType, request, value, index, length,
             length != 0 ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>{}});
        // Returns before the switch, so an unprogrammed device has no registers, EEPROM or
        // streaming.
        return length;
    }
    switch (request) {
        case 0x41:
            // The register number is the low byte of value; the data is its high byte with index
            // above it. Value 0x3405 and index 0x0012 store 0x1234 in register 5.
            _registers[static_cast<uint8_t>(value & 0xFF)] =
                static_cast<uint32_t>(value >> 8) | uint32_t(index) << 8;
            // The hook runs under the lock, so an override must use the Locked helpers; the public
            // getters and setters would lock again and deadlock.
            onWrite(request, value, index);
            break;
        case 0x49:
        case 0x4A:
        case 0x4B:
            onWrite(request, value, index);
            break;
        case 0x42: {
            // Index is a byte address of 4-byte registers, so 16 reads register 4, which has its
            // own set value rather than the last one written. Others return the last write, or 0
            // if there was none. Bytes go out lowest first: 0x1234 reads as 34 12 00 00.
            const uint8_t reg = static_cast<uint8_t>(index / 4);
            const uint32_t v = reg == 4 ? _register4 : _registers[reg];
            for (int b = 0; b < std::min<int>(length, 4); ++b) {
                data[b] = static_cast<uint8_t>(v >> (8 * b));
            }
            break;
        }
        case 0x43:
            // A second start without a stop leaves the position and pacing alone.
            if (!_streaming) {
                _streaming = true;
                // A bulk stream may come up in the middle of a packet.
                const uint64_t packetStart = (_streamByte + kPacketBytes - 1) / kPacketBytes * kPacketBytes;
                // Rounds up to a packet boundary, so the unread tail of a split packet is dropped:
                // position 1536 becomes 2048, or 2560 when a bulk stream is to start in the middle
                // of a packet.
                _streamByte = packetStart + (_midPacketStart && _alternate == 3 ? 512 : 0);
                _midPacketStart = false;
                // Restarts the pacing clock, so time spent stopped does not turn into a burst of
                // overdue bytes.
                _streamStart = Clock::now();
                _streamStartByte = _streamByte;
                _core->changed.notify_all();
            }
            break;
        case 0x45:
            // Pending transfers stay queued; they finish only by cancel, unplug or a later start.
            _streaming = false;
            break;
        case 0x46:
            for (int b = 0; b < length; ++b) {
                const size_t at = static_cast<size_t>(value) + static_cast<size_t>(b);
                // Reads past the end give 0xFF, the same value that fills the default contents and
                // the gaps made by writes beyond the end.
                data[b] = at < _eeprom.size() ? _eeprom[at] : 0xFF;
            }
            break;
        case 0x47:
            for (int b = 0; b < length; ++b) {
                const size_t at = static_cast<size_t>(value) + static_cast<size_t>(b);
                if (at >= _eeprom.size()) {
                    _eeprom.resize(at + 1, 0xFF);
                }
                _eeprom[at] = data[b];
            }
            break;
        case 0x48:
            if (length >= 1) {
                data[0] = _functionAddress;
            }
            break;
        default:
            break;
    }
    ControlRecord record{requestType, request, value, index, length, {}};
    if (length != 0) {
        // Copied after the switch so that, for reads, the record holds the bytes returned.
        record.data.assign(data, data + length);
    }
    (void)in;
    _requests.push_back(std::move(record));
    return length;
}

// Bytes that may flow now. In real time at 504000 samples per second and 504 per packet, 1000
// packets or 1024000 bytes fall due each second; after 10 ms 10240 are due, and with 3072 sent
// 7168 remain. The final comparison keeps the unsigned difference from wrapping when the stream is
// ahead.
uint64_t SimTolvanDevice::bytesAllowed(Clock::time_point now) const {
    if (_pacing == Pacing::Credit) {
        return _credit;
    }
    const double seconds = std::chrono::duration<double>(now - _streamStart).count();
    const double bytesPerSecond = _sampleRateHz / _samplesPerPacket * kPacketBytes;
    const auto due = static_cast<uint64_t>(seconds * bytesPerSecond);
    const uint64_t sent = _streamByte - _streamStartByte;
    return due > sent ? due - sent : 0;
}

void SimTolvanDevice::writePacket(uint64_t packet, uint8_t* out) {
    // Computed from the packet number, not counted, so building a packet twice gives the same
    // number. The cast wraps at 32 bits: a first number of 0xFFFFFF00 plus 504 gives 0xF8 for
    // packet 1.
    const auto sampNum = static_cast<uint32_t>(_firstSampNum + packet * _samplesPerPacket);
    std::memset(out, 0, 16);
    std::memcpy(out, &sampNum, sizeof(sampNum));
    // The header is 16 bytes: sample number, control word, then 8 zero bytes, with the payload
    // after it.
    const uint32_t control = headerControl(packet);
    std::memcpy(out + 4, &control, sizeof(control));
    if (_producer) {
        _producer(sampNum, out + 16);
    } else {
        std::memset(out + 16, 0, kPacketBytes - 16);
    }
}

// Copies the stream from the current position and advances it. A packet split between two
// transfers is built once for each part, so the producer and headerControl must give the same
// result for the same packet. From position 2560, 1024 bytes are the second half of packet 2 and
// the first half of packet 3.
void SimTolvanDevice::produce(uint8_t* out, uint64_t bytes) {
    uint8_t packet[kPacketBytes];
    while (bytes > 0) {
        const uint64_t index = _streamByte / kPacketBytes;
        const uint64_t within = _streamByte % kPacketBytes;
        const uint64_t n = std::min<uint64_t>(bytes, kPacketBytes - within);
        if (within == 0 && n == kPacketBytes) {
            writePacket(index, out);
        } else {
            writePacket(index, packet);
            std::memcpy(out, packet + within, n);
        }
        out += n;
        bytes -= n;
        _streamByte += n;
    }
}

// Needs the lock held. Walks the queue in submission order, moves finished transfers to ready and
// may bring wakeAt forward, never back. The order of the checks matters: cancel and unplug come
// first, so they work even when the stream is stopped or an earlier transfer is waiting for data.
void SimTolvanDevice::collect(std::vector<SimTransfer*>& ready, Clock::time_point& wakeAt) {
    const auto now = Clock::now();
    bool dataBlocked = false;
    for (auto it = _pending.begin(); it != _pending.end();) {
        SimTransfer* t = *it;
        const auto complete = [&](TransferStatus status, int actual) {
            t->finish(status, actual);
            ++_completions;
            ready.push_back(t);
            // Erasing yields the next element, so branches that complete a transfer continue
            // without advancing the iterator.
            it = _pending.erase(it);
        };
        if (t->_cancelled) {
            complete(TransferStatus::Cancelled, 0);
            continue;
        }
        if (_unplugged) {
            complete(TransferStatus::NoDevice, 0);
            continue;
        }
        // Once one transfer lacks bytes, those behind it wait as well; otherwise a smaller one
        // could take stream data ahead of its turn.
        if (dataBlocked || !_streaming) {
            ++it;
            continue;
        }
        if (_failCount > 0) {
            --_failCount;
            // An injected failure uses no credit and does not move the stream. The fill pattern
            // makes it visible if a reader takes data from a failed transfer.
            std::memset(t->_buffer, 0xEE, static_cast<size_t>(t->_length));
            complete(_failStatus, _failStatus == TransferStatus::Overflow ? t->_length : 0);
            continue;
        }
        // A transfer that does not fit the alternate setting is refused, as the bus would: bulk on
        // setting 3, isochronous packets of 1024 bytes on setting 2 and of 3072 bytes otherwise.
        const int isoPacketBytes = _alternate == 2 ? 1024 : 3072;
        if (t->_bulk != (_alternate == 3) || (!t->_bulk && t->_packetLength != isoPacketBytes)) {
            complete(TransferStatus::Error, 0);
            continue;
        }
        if (t->_bulk && _shortBulk > 0) {
            --_shortBulk;
            std::memset(t->_buffer, 0xEE, static_cast<size_t>(t->_length / 2));
            complete(TransferStatus::Completed, t->_length / 2);
            continue;
        }
        const auto need = static_cast<uint64_t>(t->streamBytes());
        // A transfer gets all its bytes or none: 8 packets of 3072 need 24576, so a credit of
        // 20000 leaves it waiting.
        if (bytesAllowed(now) < need) {
            dataBlocked = true;
            if (_pacing == Pacing::RealTime && _sampleRateHz > 0) {
                const double bytesPerSecond = _sampleRateHz / _samplesPerPacket * kPacketBytes;
                // The moment the last needed byte falls due, counted from the pacing start: at
                // 1024000 bytes per second the first 3072 bytes are due after 3 ms. With credit
                // pacing there is no such time, and a grant wakes the waiter instead.
                const auto due =
                    _streamStart +
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                        static_cast<double>(_streamByte - _streamStartByte + need) / bytesPerSecond));
                wakeAt = std::min(wakeAt, due);
            }
            ++it;
            continue;
        }
        // The unset value is kept apart because multiplying it would overflow.
        const uint64_t unplugByte = _unplugAt == UINT64_MAX ? UINT64_MAX : _unplugAt * kPacketBytes;
        // With an unplug at packet 10, byte 10240, a transfer ending exactly there completes, but
        // one of 3072 bytes starting at 9216 gets no data and takes the device off the bus.
        // Transfers behind it then end as NoDevice in the same pass.
        if (_streamByte + need > unplugByte) {
            _unplugged = true;
            complete(TransferStatus::NoDevice, 0);
            continue;
        }
        if (_pacing == Pacing::Credit) {
            // Cannot go below zero, since the check above found enough credit.
            _credit -= need;
        }
        produce(t->_buffer, need);
        complete(TransferStatus::Completed, static_cast<int>(need));
    }
}

// ---- SimUsbHost ----

SimUsbHost::SimUsbHost() : _core(std::make_shared<SimTolvanDevice::Core>()) {}

void SimUsbHost::addDevice(std::shared_ptr<SimTolvanDevice> device) {
    std::lock_guard lock(_core->guard);
    // Replaces the device's own lock with the host's, so one wait in handleEvents covers all
    // devices. Doing this while other threads use the device would leave them on different locks.
    device->_core = _core;
    _devices.push_back(std::move(device));
}

int SimUsbHost::init() {
    ++_inits;
    return 0;
}

void SimUsbHost::exit() {}

// Also the step that brings a reset device back as programmed: until a listing happens after the
// delay, control keeps treating it as having no firmware.
int SimUsbHost::listDevices(std::vector<DeviceInfo>& devices) {
    devices.clear();
    std::lock_guard lock(_core->guard);
    _unreadable.clear();
    const auto now = Clock::now();
    for (size_t n = 0; n < _devices.size(); ++n) {
        auto& d = *_devices[n];
        if (d._unplugged) {
            continue;
        }
        // With a delay of 250 ms, the first listing at least that long after the reset shows
        // 0x0300. A negative delay never passes.
        if (d._bcd == 0x0200 && d._resetDone && d._firmwareReturn >= std::chrono::milliseconds(0) &&
            now >= d._resetAt + d._firmwareReturn) {
            d._bcd = 0x0300;
        }
        const auto& id = d.identity();
        if (d._descriptorError != 0) {
            _unreadable.push_back({id.bus, id.port, id.port, d._descriptorError});
            continue;
        }
        // The token is the position in the device list plus one, so 0 is never valid and tokens
        // stay the same when other devices are left out.
        devices.push_back({id.vid, id.pid, d._bcd, id.serialIndex, id.bus, id.port, n + 1, id.port});
    }
    return static_cast<int>(devices.size());
}

std::vector<UnreadableDevice> SimUsbHost::unreadable() const {
    std::lock_guard lock(_core->guard);
    return _unreadable;
}

void SimUsbHost::setDebugLevel(int level) {
    std::lock_guard lock(_core->guard);
    _debugLevel = level;
}

int SimUsbHost::debugLevel() const {
    std::lock_guard lock(_core->guard);
    return _debugLevel;
}

int SimUsbHost::open(uint64_t token, std::unique_ptr<Handle>& handle) {
    // Must come before the lock: destroying an old SimHandle takes the same mutex and would
    // deadlock.
    handle.reset();
    std::shared_ptr<SimTolvanDevice> device;
    {
        std::lock_guard lock(_core->guard);
        if (token == 0 || token > _devices.size()) {
            return quensa::usb::ErrorNotFound;
        }
        device = _devices[token - 1];
        if (device->_unplugged) {
            return quensa::usb::ErrorNoDevice;
        }
        if (device->_openError != 0) {
            return device->_openError;
        }
    }
    handle = std::make_unique<SimHandle>(device);
    return 0;
}

// Waits until a transfer finishes, an interrupt arrives or the timeout ends, then runs the
// callbacks on the calling thread. A timeout of 0 still makes one pass over the devices.
int SimUsbHost::handleEvents(unsigned timeoutMs) {
    std::vector<SimTransfer*> ready;
    {
        std::unique_lock lock(_core->guard);
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Starts again from the deadline on every pass, because a due time found earlier may
            // no longer apply; each device can only make it earlier.
            auto wakeAt = deadline;
            for (const auto& device : _devices) {
                device->collect(ready, wakeAt);
            }
            if (!ready.empty() || _interrupted || Clock::now() >= deadline) {
                break;
            }
            // Waking early is harmless, as the loop collects again and checks its conditions.
            _core->changed.wait_until(lock, wakeAt);
        }
        // One interrupt ends one call, including an interrupt that came before the wait began.
        _interrupted = false;
    }
    // Runs after the lock is released, so callbacks can resubmit; such transfers wait for the next
    // handleEvents call.
    for (SimTransfer* t : ready) {
        t->runCallback();
    }
    return 0;
}

void SimUsbHost::interruptEvents() {
    std::lock_guard lock(_core->guard);
    _interrupted = true;
    _core->changed.notify_all();
}

}  // namespace veltrix::testing
