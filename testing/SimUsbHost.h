#pragma once

// A simulated USB bus for the device service's tests: SimUsbHost holds SimTolvanDevices and
// completes their transfers inside handleEvents, so the service's own event thread (or the
// test's) runs the completions as it would on real hardware.
//
// A SimTolvanDevice answers the bridge's vendor requests (registers, register-4 readback,
// function address, EEPROM), keeps the alternate setting with its isochronous geometry (bulk on
// setting 3) and, between the start (0x43) and stop (0x45) requests, streams 1024-byte packets
// with continuous sample numbers whose payload a pluggable producer fills. Pacing is either by
// credit (transfers complete only against bytes the test grants: deterministic, never an
// overflow) or in real time at the sample rate. Faults: short bulk transfers, a bulk stream that
// starts 512 bytes into a packet, injected completion statuses and an unplug at a chosen packet.
//
// Before the stream, the bus side: a device listed with release number 0x0200 has no bridge
// firmware; it takes the image in 0x44 pieces and, after the 0x41/0x40 reset pair, shows its
// programmed release number once a set delay has passed (or never). Opening can be refused with a
// chosen error, a kernel driver can hold interface 0 (busy until detached), interface 0 is held
// by one handle at a time, and a device can leave the bus and come back between listings.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tolvan/src/usb/quensa_usb_host.h"

namespace veltrix::testing {

class SimUsbHost;
class SimTransfer;

class SimTolvanDevice {
public:
    struct Identity {
        uint16_t vid = 0x1111;
        uint16_t pid = 0x2222;
        uint16_t bcdDevice = 0x0300;
        std::string serial = "SIM0000001";
        uint8_t bus = 1;
        uint8_t port = 1;
        // String descriptor index of the serial (the device descriptor's iSerialNumber); other
        // indices stall, as on a real device without such a string.
        uint8_t serialIndex = 3;
    };

    // One control request as the device saw it: setup fields and the data stage (sent or
    // returned).
    struct ControlRecord {
        uint8_t requestType;
        uint8_t request;
        uint16_t value;
        uint16_t index;
        uint16_t length;
        std::vector<uint8_t> data;

        bool operator==(const ControlRecord&) const = default;
    };

    enum class Pacing { Credit, RealTime };

    // Fills the 1008-byte payload of the packet whose first sample is sampNum.
    using SampleProducer = std::function<void(uint32_t sampNum, uint8_t* payload)>;

    static constexpr int kPacketBytes = 1024;

    SimTolvanDevice();
    explicit SimTolvanDevice(Identity identity);
    virtual ~SimTolvanDevice() = default;

    const Identity& identity() const { return _identity; }

    // ---- Set-up ----
    void setSamplesPerPacket(uint32_t samples);
    void setProducer(SampleProducer producer);
    // Real time: bytes flow at sampleRateHz / samplesPerPacket packets per second.
    void setPacing(Pacing pacing, double sampleRateHz = 0.0);
    void grantBytes(uint64_t bytes);
    // Grants the bytes once the device has seen this many transfer submissions in all (to feed a
    // stream only after it was restarted, for example).
    void grantBytesAfterSubmissions(uint64_t bytes, uint64_t submissions);
    void setRegisterReadback(uint32_t value);
    void setFunctionAddress(uint8_t value);
    void setEeprom(std::vector<uint8_t> bytes);
    // Sample number of the first packet ever streamed (to reach the counter's wrap quickly).
    void setFirstSampleNumber(uint32_t sampNum);

    // ---- Bus side ----
    static constexpr std::chrono::milliseconds kNeverReturns{-1};
    // How long an unprogrammed device takes after its reset to come back programmed (release
    // number 0x0300), or kNeverReturns.
    void setFirmwareReturn(std::chrono::milliseconds delay);
    // The image as the device received it, by offset.
    std::vector<uint8_t> firmware() const;
    // Host::open answers with this error (0: opens).
    void refuseOpen(int error);
    // Reading the device descriptor answers with this error (0: it answers): the device is left
    // out of every listing.
    void failDeviceDescriptor(int error);
    // Every string descriptor read answers with this error (0: they answer).
    void failStringDescriptors(int error);
    void setKernelDriver(bool attached);
    bool kernelDriverAttached() const;
    int kernelDriverDetaches() const;
    bool interfaceClaimed() const;
    void replug();

    // ---- Faults ----
    // The next count bulk transfers complete with half their length (and carry no stream data).
    void shortBulkTransfers(int count);
    // The next bulk stream starts 512 bytes into its first packet.
    void startBulkMidPacket();
    // The next count completions end with this status instead of data.
    void failTransfers(quensa::usb::TransferStatus status, int count);
    // The device leaves the bus when the stream reaches this packet (counted from the first
    // packet ever streamed).
    void unplugAtPacket(uint64_t packet);
    void unplug();

    // ---- What happened ----
    std::vector<ControlRecord> requests() const;
    void clearRequests();
    // Last value written to each register byte.
    std::map<uint8_t, uint32_t> registers() const;
    int alternateSetting() const;
    bool streaming() const;
    bool unplugged() const;
    uint64_t packetsStreamed() const;
    uint64_t submissions() const;
    uint64_t completions() const;
    // Transfers submitted and not yet completed.
    size_t pending() const;

protected:
    // Front-end models hook in here. Both run with the device's lock held (lockCore).
    // Every register (0x41) and GPIO extender (0x49-0x4B) write, as its setup fields carry it.
    virtual void onWrite(uint8_t request, uint16_t value, uint16_t index) {}
    // The header's control word (gain setting, update toggles) of a packet, by packet number.
    virtual uint32_t headerControl(uint64_t packet) { return 0; }
    std::unique_lock<std::mutex> lockCore() const { return std::unique_lock(_core->guard); }
    // With the lock held: the number of the next whole packet the stream will produce.
    uint64_t nextPacketLocked() const { return (_streamByte + kPacketBytes - 1) / kPacketBytes; }
    uint32_t samplesPerPacketLocked() const { return _samplesPerPacket; }
    void setSamplesPerPacketLocked(uint32_t samples) { _samplesPerPacket = samples; }
    void setProducerLocked(SampleProducer producer) { _producer = std::move(producer); }

private:
    friend class SimUsbHost;
    friend class SimTransfer;
    friend class SimHandle;
    using BusClock = std::chrono::steady_clock;

    struct Core {
        std::mutex guard;
        std::condition_variable changed;
    };

    int control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                uint16_t length);
    // With the core locked: the transfers that can complete now, their results filled in.
    void collect(std::vector<SimTransfer*>& ready, std::chrono::steady_clock::time_point& wakeAt);
    void produce(uint8_t* out, uint64_t bytes);
    void writePacket(uint64_t packet, uint8_t* out);
    uint64_t bytesAllowed(std::chrono::steady_clock::time_point now) const;

    Identity _identity;
    std::shared_ptr<Core> _core;
    // Everything below is guarded by _core->guard.
    uint32_t _samplesPerPacket = 504;
    uint32_t _firstSampNum = 0;
    SampleProducer _producer;
    Pacing _pacing = Pacing::Credit;
    double _sampleRateHz = 0.0;
    uint64_t _credit = 0;
    uint64_t _laterCredit = 0;
    uint64_t _laterCreditAt = UINT64_MAX;
    uint32_t _register4 = 0;
    uint8_t _functionAddress = 0;
    std::vector<uint8_t> _eeprom = std::vector<uint8_t>(256, 0xFF);
    int _shortBulk = 0;
    bool _midPacketStart = false;
    quensa::usb::TransferStatus _failStatus = quensa::usb::TransferStatus::Completed;
    int _failCount = 0;
    uint64_t _unplugAt = UINT64_MAX;
    bool _unplugged = false;
    std::vector<ControlRecord> _requests;
    std::map<uint8_t, uint32_t> _registers;
    int _alternate = 0;
    bool _streaming = false;
    uint64_t _streamByte = 0;  // position in the packet stream
    uint64_t _streamStartByte = 0;
    std::chrono::steady_clock::time_point _streamStart;
    uint64_t _submissions = 0;
    uint64_t _completions = 0;
    // Bus side.
    uint16_t _bcd = 0;
    std::chrono::milliseconds _firmwareReturn{0};
    std::vector<uint8_t> _firmware;
    bool _resetArmed = false;
    bool _resetDone = false;
    BusClock::time_point _resetAt;
    int _openError = 0;
    int _stringError = 0;
    int _descriptorError = 0;
    bool _kernelDriver = false;
    int _kernelDetaches = 0;
    const void* _claimedBy = nullptr;
    std::deque<SimTransfer*> _pending;
};

class SimUsbHost : public quensa::usb::Host {
public:
    SimUsbHost();

    // Devices join the bus before the host is used.
    void addDevice(std::shared_ptr<SimTolvanDevice> device);

    int init() override;
    quensa::usb::LibraryInfo libraryInfo() const override { return {1, 0, 27, 11956, true, true}; }
    void exit() override;
    int listDevices(std::vector<quensa::usb::DeviceInfo>& devices) override;
    std::vector<quensa::usb::UnreadableDevice> unreadable() const override;
    void setDebugLevel(int level) override;
    int open(uint64_t token, std::unique_ptr<quensa::usb::Handle>& handle) override;
    int handleEvents(unsigned timeoutMs) override;
    void interruptEvents() override;

    int initCount() const { return _inits; }
    // The USB library's debug level as last set; -1 when never set.
    int debugLevel() const;

private:
    std::shared_ptr<SimTolvanDevice::Core> _core;
    std::vector<std::shared_ptr<SimTolvanDevice>> _devices;
    int _inits = 0;
    // Guarded by _core->guard.
    std::vector<quensa::usb::UnreadableDevice> _unreadable;
    int _debugLevel = -1;
    // Guarded by _core->guard: the next (or the waiting) handleEvents returns at once.
    bool _interrupted = false;
};

}  // namespace veltrix::testing
