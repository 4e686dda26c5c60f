/*
 * Drives the front end by packing register, GPIO, EEPROM and tuner operations into vendor control
 * requests, and passes stream calls on to the transport. The control operations funnel through
 * request(), which builds the setup packet and watches for a lost device. Once _removed is set,
 * operations give 3 without reaching USB, and the callback has run once. The constructor method
 * must come first because it creates the transport, then bridge_Init, then the stream calls.
 * Multi-step sequences stop at the first failing step and return its code.
 */
#include "tolvan/src/quensa_apiService_tolvan_bridge.h"

#include <cstdarg>
#include <cstdio>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"
#include "tolvan/src/quensa_apiService_tolvan_usb_l.h"

namespace {

// Standard USB request types: vendor request to the device itself, host to device for 0x40 and
// device to host for 0xC0.
constexpr uint8_t kOut = 0x40;
constexpr uint8_t kIn = 0xC0;
constexpr uint8_t kReqCpuReset = 0x40;
constexpr uint8_t kReqSetRegister = 0x41;
constexpr uint8_t kReqGetRegister = 0x42;
constexpr uint8_t kReqStartRx = 0x43;
constexpr uint8_t kReqStopRx = 0x45;
constexpr uint8_t kReqEepromRead = 0x46;
constexpr uint8_t kReqEepromWrite = 0x47;
constexpr uint8_t kReqGetFnAddr = 0x48;
constexpr uint8_t kReqGpioExt = 0x49;
constexpr uint8_t kReqGpioDualExt0 = 0x4A;
constexpr uint8_t kReqGpioDualExt1 = 0x4B;
constexpr uint16_t kGpioExtIndex = 0x0040;

constexpr uint8_t kRegGpio = 8;
constexpr uint8_t kRegTunerSerial = 9;
constexpr uint8_t kRegTunerReadback = 4;

constexpr uint32_t kRemoved = 3;

}  // namespace

// Only the transport is owned here. The log and the callback context belong to the caller, and
// nothing is parked or closed by this class at this point, so bridge_Uninit has to be called
// beforehand.
quensa_apiService_tolvan_bridge::~quensa_apiService_tolvan_bridge() {
    delete _transport;
}

void quensa_apiService_tolvan_bridge::quensa_apiService_tolvan_bridge_constructor(
    quensa::usb::Handle* usbHandle, quensa_apiService_tolvan_log* log, RemovedCallback removedCallback,
    void* context, int32_t closeFlag) {
    _log = log;
    _closeFlag = closeFlag;
    // A repeated call replaces the earlier transport. The stream handle and the init flags below
    // are cleared as well, because they described the old one.
    delete _transport;
    auto* transport = new quensa_apiService_tolvan_usb_l();
    transport->quensa_apiService_tolvan_usb_constructor(usbHandle, log);
    _transport = transport;
    _removedCallback = removedCallback;
    _callbackContext = context;
    _initialised = 0;
    _highSpeed = 0;
    _streamingPersists = 0;
    _streamHandle = nullptr;
    // Makes the next bridge_Init go through the full first-time sequence again.
    _functionChecked = 0;
}

void quensa_apiService_tolvan_bridge::log(const char* function, const char* format, ...) {
    // Checked first so that disabled logging costs no formatting.
    if (_log == nullptr || !_log->enabled(1)) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format.
    // Text beyond 1023 characters has been cut off by then.
    _log->log(1, function, "%s", text);
}

void quensa_apiService_tolvan_bridge::bridge_DeviceRemoved() {
    // One unplug is one notification, however many operations find the device gone.
    const bool first = _removed == 0;
    // Set before the callback runs, so a callback that calls back into the bridge gets 3 at once
    // and cannot trigger a second notification.
    _removed = 1;
    if (first && _removedCallback != nullptr) {
        _removedCallback(_callbackContext, 0);
    }
}

int32_t quensa_apiService_tolvan_bridge::isDeviceRemoved() {
    // Asks the transport directly; it neither reads nor sets _removed and does not run the
    // callback.
    return _transport != nullptr ? _transport->isDeviceRemoved() : 0;
}

// Returns its argument unchanged so it can wrap a return value. Passing the same result through it
// at several levels does no harm, as only the first removal notifies.
uint32_t quensa_apiService_tolvan_bridge::noteRemoval(uint32_t result) {
    if (result == kRemoved) {
        bridge_DeviceRemoved();
    }
    return result;
}

uint32_t quensa_apiService_tolvan_bridge::request(uint8_t requestType, uint8_t request, uint16_t value,
                                                  uint16_t index, uint8_t* data, uint16_t length) {
    if (_removed != 0) {
        return kRemoved;
    }
    if (_transport == nullptr) {
        return 1;
    }
    // The eight-byte USB setup packet, with its 16-bit fields low byte first: a value of 0x1234
    // goes out as 0x34, 0x12.
    const uint8_t setup[8] = {requestType,
                              request,
                              static_cast<uint8_t>(value),
                              static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(index),
                              static_cast<uint8_t>(index >> 8),
                              static_cast<uint8_t>(length),
                              static_cast<uint8_t>(length >> 8)};
    return noteRemoval(_transport->usb_ControlTransfer(setup, data, length));
}

// ---- Vendor requests ----

uint32_t quensa_apiService_tolvan_bridge::bridge_SetRegister(uint8_t reg, uint32_t value) {
    // Tested here as well as in request(), so that a lost device neither fills the log nor alters
    // the GPIO shadow.
    if (_removed != 0) {
        return kRemoved;
    }
    // Registers 19 and 20 are written at a high rate; logging them would drown everything else.
    if (reg != 19 && reg != 20) {
        log("bridge_SetRegister", "bridge_SetRegister(0x%.2x, 0x%.6x)", reg, value);
    }
    if (reg == kRegGpio) {
        // The set and clear methods build on this copy instead of reading the register, so GPIO
        // writes must go through this method to keep it current.
        _gpioShadow = value;
    }
    // The register number takes the low byte of the value field, the data's low byte the high one,
    // and data bits 8 to 23 the index field. Register 9 with 0x800E becomes value 0x0E09 and index
    // 0x0080. Data bits above 23 are not sent.
    const uint32_t result = request(kOut, kReqSetRegister, static_cast<uint16_t>(reg + 256 * (value & 0xFF)),
                                    static_cast<uint16_t>((value >> 8) & 0xFFFF), nullptr, 0);
    if (result != 0) {
        log("bridge_SetRegister", "bridge_SetRegister() Error");
    }
    return result;
}

uint32_t quensa_apiService_tolvan_bridge::bridge_GetRegister(uint8_t reg, uint32_t* value) {
    uint8_t bytes[4] = {};
    // The index is the register's byte offset, four bytes per register, so register 4 is read at
    // 16. The reply is assembled low byte first, and *value is left untouched on failure.
    const uint32_t result =
        request(kIn, kReqGetRegister, 0, static_cast<uint16_t>((4 * reg) & 0xFF), bytes, 4);
    if (result != 0) {
        if (result != kRemoved) {
            log("bridge_GetRegister", "bridge_GetRegister: Transfer failed");
        }
        return result;
    }
    if (value != nullptr) {
        *value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }
    return 0;
}

uint32_t quensa_apiService_tolvan_bridge::bridge_SetBitGpioReg(uint32_t mask) {
    if (_removed != 0) {
        return kRemoved;
    }
    // Works from the shadow, so bits set by earlier writes stay set: after bridge_CPUReset has
    // written 0x80, a mask of 0x01 writes 0x81.
    return bridge_SetRegister(kRegGpio, _gpioShadow | mask);
}

uint32_t quensa_apiService_tolvan_bridge::bridge_ClrBitGpioReg(uint32_t mask) {
    if (_removed != 0) {
        return kRemoved;
    }
    return bridge_SetRegister(kRegGpio, _gpioShadow & ~mask);
}

uint32_t quensa_apiService_tolvan_bridge::bridge_CPUReset(uint32_t hold) {
    if (_removed != 0) {
        return kRemoved;
    }
    // Goes through bridge_SetRegister, so the GPIO shadow becomes 0x80 too and any bits set before
    // are gone from it.
    uint32_t result = bridge_SetRegister(kRegGpio, 0x80);
    if (result != 0) {
        log("bridge_CPUReset", "bridge_CPUReset(): bridge_SetRegister error");
        return noteRemoval(result);
    }
    // Only the lowest bit of hold is sent, so 2 acts like 0.
    result = request(kOut, kReqCpuReset, static_cast<uint16_t>(hold & 1), 0, nullptr, 0);
    if (result != 0) {
        log("bridge_CPUReset", "bridge_CPUReset(): Transfer error");
    }
    return noteRemoval(result);
}

uint32_t quensa_apiService_tolvan_bridge::bridge_StartRx() {
    if (_removed != 0) {
        return kRemoved;
    }
    if (_transport != nullptr) {
        // Flushed ahead of the start request, so that the flush cannot fall on data from the new
        // run.
        _transport->usb_FlushLocalBuffer();
    }
    const uint32_t result = request(kOut, kReqStartRx, 0, 0, nullptr, 0);
    if (result != 0) {
        log("bridge_StartRx", "bridge_StartRx: Transfer failed");
    }
    return result;
}

uint32_t quensa_apiService_tolvan_bridge::bridge_StopRx() {
    // Needs no removal test of its own because request() makes it. A lost device is passed on
    // without a log line.
    const uint32_t result = request(kOut, kReqStopRx, 0, 0, nullptr, 0);
    if (result != 0 && result != kRemoved) {
        log("bridge_StopRx", "bridge_StopRx: Transfer failed");
    }
    return result;
}

uint32_t quensa_apiService_tolvan_bridge::eepromRequest(uint8_t requestType, uint8_t request, uint16_t length,
                                                        uint16_t address, uint8_t* buffer,
                                                        const char* function, const char* failure) {
    if (_removed != 0) {
        return kRemoved;
    }
    // A null buffer is accepted only when no data is to be transferred.
    if (buffer == nullptr && length != 0) {
        return 1;
    }
    // EEPROM access is slow; the transport may or may not honour a longer time-out around it.
    _transport->usb_SetTransferTimeout(2000);
    // The address travels in the value field. The method is reached through this-> because the
    // parameter named request hides it.
    const uint32_t result = this->request(requestType, request, address, 0, buffer, length);
    // Put back whatever the result, since the transport is shared with all the other requests.
    _transport->usb_SetTransferTimeout(200);
    if (result != 0) {
        log(function, "%s", failure);
    }
    return result;
}

uint32_t quensa_apiService_tolvan_bridge::bridge_EEPROMRead(uint16_t length, uint16_t address,
                                                            uint8_t* buffer) {
    return eepromRequest(kIn, kReqEepromRead, length, address, buffer, "bridge_EEPROMRead",
                         "bridge_EEPROMRead: Transfer failed");
}

uint32_t quensa_apiService_tolvan_bridge::bridge_EEPROMWrite(uint16_t length, uint16_t address,
                                                             uint8_t* buffer) {
    return eepromRequest(kOut, kReqEepromWrite, length, address, buffer, "bridge_EEPROMWrite",
                         "bridge_EEPROMWrite() Error");
}

uint32_t quensa_apiService_tolvan_bridge::bridge_GetFnAddr(uint8_t* fnAddr) {
    uint8_t byte = 0;
    const uint32_t result = request(kIn, kReqGetFnAddr, 0, 0, &byte, 1);
    if (result != 0) {
        if (result != kRemoved) {
            log("bridge_GetFnAddr", "bridge_GetFnAddr: Transfer failed");
        }
        return result;
    }
    if (fnAddr != nullptr) {
        *fnAddr = byte;
    }
    return 0;
}

uint32_t quensa_apiService_tolvan_bridge::bridge_GpioExtWrite(uint8_t addr, uint8_t data) {
    // The address is the high byte and the data the low byte: address 0x12 with data 0x34 is sent
    // as 0x1234.
    const uint32_t result =
        request(kOut, kReqGpioExt, static_cast<uint16_t>(data + 256 * addr), kGpioExtIndex, nullptr, 0);
    if (result != 0 && result != kRemoved) {
        log("bridge_GpioExtWrite", "bridge_GpioExtWrite() Error");
    }
    return result;
}

uint32_t quensa_apiService_tolvan_bridge::bridge_GpioDualExtWrite(uint32_t devId, uint8_t addr,
                                                                  uint8_t data) {
    log("bridge_GpioDualExtWrite", "bridge_GpioDualExtWrite(DevId%d: Addr=0x%.2x, Data=0x%.2x)",
        static_cast<int>(devId), addr, data);
    // Device 0 has its own request code; any other devId uses the second one.
    const uint32_t result = request(kOut, devId == 0 ? kReqGpioDualExt0 : kReqGpioDualExt1,
                                    static_cast<uint16_t>(data + 256 * addr), kGpioExtIndex, nullptr, 0);
    if (result != 0 && result != kRemoved) {
        log("bridge_GpioDualExtWrite", "bridge_GpioExtWrite() Error");
    }
    return result;
}

// ---- Bring-up and parking ----

uint32_t quensa_apiService_tolvan_bridge::bridge_Init(int64_t alternateSetting) {
    if (_removed != 0) {
        return kRemoved;
    }
    if (_transport == nullptr) {
        return 1;
    }
    // Later calls skip opening the transport and only select the alternate setting again and write
    // the tuner word.
    if (_initialised == 0) {
        const uint32_t result = _transport->usb_Init(&_highSpeed, &_streamingPersists);
        if (result != 0) {
            log("bridge_Init", "bridge_Init: usb_Init() failed");
            return noteRemoval(result);
        }
        _initialised = 1;
    }
    // The range is checked against 3 here only; bridge_SetInterface passes its argument on as
    // given.
    if (alternateSetting > 3) {
        log("bridge_Init", "bridge_Init: Invalid alternateSetting - forcing to 1");
        alternateSetting = 1;
    }
    _alternateSetting = static_cast<int32_t>(alternateSetting);

    uint32_t result = _transport->usb_SetInterface(alternateSetting);
    if (result != 0) {
        log("bridge_Init", "bridge_Init: usb_SetInterface failed (alternate %ld)",
            static_cast<long>(alternateSetting));
    } else if (_functionChecked != 0) {
        result = bridge_SetRegister(kRegTunerSerial, 14);
    } else {
        // The address check and the register setup below run once per constructor call; after that
        // the short branch above is taken.
        _functionChecked = 1;
        uint8_t fnAddr = 0;
        result = bridge_GetFnAddr(&fnAddr);
        if (result == 0 && (fnAddr & 3) == 2) {
            log("bridge_Init", "bridge_Init: fnaddr = 2 detected, trying to change...");
            // A failed reset is only logged. The address is read again below either way, and that
            // second reading is the one reported.
            if (_transport->usb_DeviceReset() != 0) {
                log("bridge_Init", "bridge_Init: reset device failed");
            }
        }
        if (result == 0) {
            result = bridge_GetFnAddr(&fnAddr);
        }
        if (result == 0) {
            log("bridge_Init", "bridge_Init: fnaddr = %d", fnAddr);
            result = bridge_SetRegister(5, 12);
        }
        if (result == 0) {
            result = bridge_SetRegister(kRegTunerSerial, 14);
        }
        if (result == 0) {
            result = bridge_SetRegister(0, 0x200);
        }
        if (result == 0) {
            // These figures are written out by hand, so a change to the value sent to register 2
            // has to be repeated here.
            log("bridge_Init",
                "bridge_Init: adjusting squelch trim 0x%x, rx gating enable %d, tx_trim %d, reg2 = 0x%x", 1,
                1, 0, 0x4801);
            result = bridge_SetRegister(2, 0x4801);
        }
    }
    if (result != 0) {
        // Removal is noted first, so that bridge_Uninit sees it and leaves USB alone. For other
        // failures bridge_Uninit parks and closes the device, and the caller still gets the
        // original error rather than its result.
        noteRemoval(result);
        bridge_Uninit();
    }
    return result;
}

uint32_t quensa_apiService_tolvan_bridge::bridge_Uninit() {
    if (_removed != 0) {
        _initialised = 0;
        return kRemoved;
    }
    uint32_t t[6] = {};
    uint32_t result = bridge_Readback001Trim(&t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
    if (result == 0) {
        // Writes the trims just read back to the tuner with all five bypass flags at 0, before the
        // parking writes.
        result = bridge_Bypass001Trim(t[0], 0, t[1], 0, t[2], 0, t[3], 0, t[4], 0, t[5]);
    }
    // Parks the tuner and the bridge.
    if (result == 0) {
        result = bridge_SetRegister(kRegTunerSerial, 0x63000);
    }
    if (result == 0) {
        result = bridge_SetRegister(kRegTunerSerial, 0x800E);
    }
    if (result == 0) {
        result = bridge_SetRegister(3, 0x91300);
    }
    if (result == 0) {
        result = bridge_SetRegister(5, 4);
    }
    // A failed parking step skips the remaining writes but still closes the transport; only a lost
    // device takes the other path.
    if (result == kRemoved) {
        bridge_DeviceRemoved();
    } else if (_transport != nullptr) {
        // With the close flag set, the interface returns to alternate 0, which must happen while
        // the transport is still open.
        if (_closeFlag != 0) {
            _transport->usb_SetInterface(0);
        }
        _transport->usb_Uninit();
    }
    _initialised = 0;
    return result;
}

uint32_t quensa_apiService_tolvan_bridge::bridge_SetInterface(int64_t alternateSetting) {
    if (_removed != 0) {
        return kRemoved;
    }
    const uint32_t result = _transport->usb_SetInterface(alternateSetting);
    if (result != 0) {
        log("bridge_SetInterface", "bridge_SetInterface: usb_SetInterface failed (alternate %ld)",
            static_cast<long>(alternateSetting));
        return noteRemoval(result);
    }
    // Recorded only after success, because bridge_StreamRead uses it to decide whether the
    // receiver needs stopping and restarting.
    _alternateSetting = static_cast<int32_t>(alternateSetting);
    return 0;
}

// ---- Stream ----

uint32_t quensa_apiService_tolvan_bridge::bridge_StreamInit() {
    if (_removed != 0) {
        return kRemoved;
    }
    // The transport fills in the handle that the status, read and uninit calls pass back to it.
    const uint32_t result = _transport->usb_StreamInit(&_streamHandle);
    if (result != 0) {
        log("bridge_StreamInit", "bridge_StreamInit: Open failed");
    }
    return noteRemoval(result);
}

uint32_t quensa_apiService_tolvan_bridge::bridge_StreamUninit() {
    if (_removed != 0) {
        return kRemoved;
    }
    const uint32_t result = _transport->usb_StreamUninit(&_streamHandle);
    if (result != 0) {
        log("bridge_StreamUninit", "bridge_StreamUninit: Stream stop failed %lx",
            static_cast<unsigned long>(result));
    }
    return noteRemoval(result);
}

uint32_t quensa_apiService_tolvan_bridge::bridge_StreamFlush() {
    if (_removed != 0) {
        return kRemoved;
    }
    const uint32_t result = _transport->usb_StreamFlush();
    if (result != 0) {
        log("bridge_StreamFlush", "bridge_StreamFlush: Stream flush failed");
    }
    return noteRemoval(result);
}

uint32_t quensa_apiService_tolvan_bridge::bridge_StreamStatus(uint32_t* count) {
    if (_removed != 0) {
        return kRemoved;
    }
    const uint32_t result = _transport->usb_StreamStatus(_streamHandle, count);
    if (result != 0) {
        log("bridge_StreamStatus", "bridge_StreamStatus: Stream status failed");
    }
    return noteRemoval(result);
}

// Reads once and, on a failure other than removal, rebuilds the stream and tries exactly once
// more. Removal can surface in any step of the recovery, so _removed is looked at again along the
// way.
uint32_t quensa_apiService_tolvan_bridge::bridge_StreamRead(uint8_t* buffer, uint32_t length) {
    if (_removed != 0) {
        return kRemoved;
    }
    uint32_t result = _transport->usb_StreamRead(_streamHandle, buffer, length);
    if (result == 0) {
        return 0;
    }
    log("bridge_StreamRead", "bridge_StreamRead: Read failed %d", static_cast<int>(result));
    if (result == kRemoved) {
        bridge_DeviceRemoved();
        return kRemoved;
    }
    bridge_StreamUninit();
    if (_removed != 0) {
        return kRemoved;
    }
    // Only alternate setting 3 is stopped and flushed here and started again below. These results
    // are not examined; the second read decides the outcome, and a removal found here makes
    // bridge_StreamInit return 3.
    if (_alternateSetting == 3) {
        bridge_StopRx();
        bridge_StreamFlush();
    }
    if (bridge_StreamInit() != 0) {
        return _removed != 0 ? kRemoved : 1;
    }
    if (_alternateSetting == 3) {
        bridge_StartRx();
    }
    result = _transport->usb_StreamRead(_streamHandle, buffer, length);
    if (result == 0) {
        // Tells the caller that the buffer is filled but the stream was restarted, so the data
        // need not follow on from the previous read.
        return 4;
    }
    log("bridge_StreamRead", "bridge_StreamRead: Read failed again");
    if (result == kRemoved) {
        bridge_DeviceRemoved();
        return kRemoved;
    }
    return 1;
}

// ---- Tuner readback and trims ----

uint32_t quensa_apiService_tolvan_bridge::bridge_TunerReadback(uint32_t n, uint32_t* value) {
    if (_removed != 0) {
        return kRemoved;
    }
    // Puts n above five low bits holding 28, so n = 0 sends 28 and n = 1 sends 60. The zero write
    // and the pauses must stay between this and the register read, as they separate the steps of
    // the readback.
    uint32_t result = bridge_SetRegister(kRegTunerSerial, n * 32 + 28);
    if (result == 0) {
        quensa_Sleep(1);
        result = bridge_SetRegister(kRegTunerSerial, 0);
    }
    if (result == 0) {
        quensa_Sleep(1);
        result = bridge_GetRegister(kRegTunerReadback, value);
    }
    return noteRemoval(result);
}

// Splits one readback word into fields of 5, 4, 5, 4, 5 and 3 bits from the bottom up. A word of
// 0x1234567 gives 0x7, 0xB, 0x2, 0xD, 0x8 and 0x2. All six pointers must be valid, and they are
// written only on success.
uint32_t quensa_apiService_tolvan_bridge::bridge_Readback001Trim(uint32_t* t0, uint32_t* t1, uint32_t* t2,
                                                                 uint32_t* t3, uint32_t* t4, uint32_t* t5) {
    if (_removed != 0) {
        return kRemoved;
    }
    uint32_t w = 0;
    const uint32_t result = bridge_TunerReadback(0, &w);
    if (result != 0) {
        return noteRemoval(result);
    }
    log("bridge_Readback001Trim", "bridge_Readback001Trim: readback = 0x%x", w);
    *t0 = w & 0x1F;
    *t1 = (w >> 5) & 0xF;
    *t2 = (w >> 9) & 0x1F;
    *t3 = (w >> 14) & 0xF;
    *t4 = (w >> 18) & 0x1F;
    *t5 = (w >> 23) & 0x7;
    // A last field of 4 is reported as 3, so bridge_Uninit writes 3 back in that case.
    if (*t5 == 4) {
        *t5 = 3;
    }
    log("bridge_Readback001Trim", "0x%x 0x%x 0x%x 0x%x 0x%x 0x%x", *t0, *t1, *t2, *t3, *t4, *t5);
    return 0;
}

uint32_t quensa_apiService_tolvan_bridge::bridge_Bypass001Trim(uint32_t a0, uint32_t a1, uint32_t a2,
                                                               uint32_t a3, uint32_t a4, uint32_t a5,
                                                               uint32_t a6, uint32_t a7, uint32_t a8,
                                                               uint32_t a9, uint32_t a10) {
    if (_removed != 0) {
        return kRemoved;
    }
    log("bridge_Bypass001Trim", "0x%x 0x%x 0x%x 0x%x 0x%x 0x%x", a0, a2, a4, a6, a8, a10);
    log("bridge_Bypass001Trim", "%d %d %d %d %d", a1, a3, a5, a7, a9);
    // Tuner registers 13 and 14: each trim value followed by its bypass flag one bit below.
    const uint32_t word13 = a0 << 5 | a1 << 4 | a2 << 11 | a3 << 10 | 0xD;
    // Nothing is masked, so each value must fit the width bridge_Readback001Trim extracts, or it
    // spills into its neighbour. The example trims there, with flags at 0, give word13 = 0x58ED
    // and word14 = 0x48684E. The top field ends at bit 23, the last bit bridge_SetRegister sends.
    const uint32_t word14 = a4 << 5 | a5 << 4 | a6 << 11 | a7 << 10 | a8 << 16 | a9 << 15 | a10 << 21 | 0xE;
    uint32_t result = bridge_SetRegister(kRegTunerSerial, word13);
    if (result == 0) {
        result = bridge_SetRegister(kRegTunerSerial, word14);
    }
    if (result == 0) {
        log("bridge_Bypass001Trim", "bridge_Bypass001Trim: reg13=0x%x reg14=0x%x", word13, word14);
    }
    return noteRemoval(result);
}
