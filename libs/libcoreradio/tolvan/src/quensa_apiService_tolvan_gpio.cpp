// The receiver's per-model GPIO controls. Most lines are active low: a bit is set while its
// function is off.
#include <cstring>

#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/src/quensa_apiService_tolvan.h"
#include "tolvan/src/quensa_apiService_tolvan_registers.h"

using namespace tolvan_registers;

// With write 0 nothing reaches the hardware, but the caller has already changed its copy of the
// port byte, so the change goes out with the next write of that byte. The same holds after a
// failed write. The bridge's own code goes to the log and the caller gets quensa_api_HwError.
uint32_t quensa_apiService_tolvan::extWrite(uint32_t write, uint8_t reg, uint8_t value) {
    if (write == 0) {
        return 0;
    }
    if (const uint32_t r = bridge_GpioExtWrite(reg, value); r != 0) {
        log(3, "GpioControl", "bridge_GpioExtWrite() Error 0x%08X", r);
        TOLVAN_LAST_ERROR("bridge_GpioExtWrite() Error 0x%08X", r);
        return quensa_api_HwError;
    }
    return 0;
}

// Same contract as extWrite for the model with two extenders: d1a goes to extender 0, d2a and d2b
// to extender 1.
uint32_t quensa_apiService_tolvan::extDualWrite(uint32_t write, uint32_t extender, uint8_t reg,
                                                uint8_t value) {
    if (write == 0) {
        return 0;
    }
    if (const uint32_t r = GpioDualExtWrite(extender, reg, value); r != 0) {
        log(3, "GpioControl", "GpioDualExtWrite() Error 0x%08X", r);
        TOLVAN_LAST_ERROR("GpioDualExtWrite() Error 0x%08X", r);
        return quensa_api_HwError;
    }
    return 0;
}

// ---- TolvanB ----

uint32_t quensa_apiService_tolvan::tolvanBBiasTControl(uint32_t write, uint32_t forceOff) {
    const uint8_t enable = chanA.params.tolvanB.biasTEnable;
    log(1, __func__, "biasTEnable = %d", enable);
    // The bit is cleared, turning the supply on, only for biasTEnable 1 with forceOff 0. Any other
    // value, such as 2, counts as off.
    gpio.bcB = SetBit(gpio.bcB, 4, !(enable == 1 && forceOff == 0));
    return extWrite(write, kExtB, gpio.bcB);
}

uint32_t quensa_apiService_tolvan::tolvanBDabNotchEnable(uint32_t write) {
    log(1, __func__, "rfDabNotchEnable = %d", deviceParams.tolvanB.rfDabNotchEnable);
    gpio.bcB = SetBit(gpio.bcB, 0, deviceParams.tolvanB.rfDabNotchEnable != 1);
    return extWrite(write, kExtB, gpio.bcB);
}

uint32_t quensa_apiService_tolvan::tolvanBBroadcastNotchEnable(uint32_t write) {
    log(1, __func__, "rfNotchEnable = %d", deviceParams.tolvanB.rfNotchEnable);
    gpio.bcB = SetBit(gpio.bcB, 2, deviceParams.tolvanB.rfNotchEnable != 1);
    return extWrite(write, kExtB, gpio.bcB);
}

uint32_t quensa_apiService_tolvan::tolvanBRfTest(uint32_t write) {
    uint32_t enable = 0;
    uint32_t stability = 0;
    // rfSelfTest is a byte buffer holding 32-bit words; copying them out avoids any alignment
    // demand. The first is the enable, the second the source stability.
    std::memcpy(&enable, internalParams.rfSelfTest, sizeof(enable));
    std::memcpy(&stability, internalParams.rfSelfTest + 4, sizeof(stability));
    log(1, __func__, "rfTestEn = %d, rfTestSrcStability = %d", int(enable), int(stability));
    gpio.bcB = SetBit(gpio.bcB, 3, enable != 1);
    // Unlike the enable above, this line is active high: a non-zero stability sets it.
    gpio.bcB = SetBit(gpio.bcB, 5, stability != 0);
    return extWrite(write, kExtB, gpio.bcB);
}

// ---- TolvanC ----

uint32_t quensa_apiService_tolvan::tolvanCBiasTControl(uint32_t write, uint32_t forceOff) {
    const uint8_t enable = chanA.params.tolvanB.biasTEnable;
    log(1, __func__, "biasTEnable = %d", enable);
    gpio.bcA = SetBit(gpio.bcA, 1, !(enable == 1 && forceOff == 0));
    return extWrite(write, kExtA, gpio.bcA);
}

uint32_t quensa_apiService_tolvan::tolvanCDabNotchEnable(uint32_t write) {
    log(1, __func__, "rfDabNotchEnable = %d", deviceParams.tolvanB.rfDabNotchEnable);
    gpio.bcA = SetBit(gpio.bcA, 6, deviceParams.tolvanB.rfDabNotchEnable != 1);
    return extWrite(write, kExtA, gpio.bcA);
}

uint32_t quensa_apiService_tolvan::tolvanCBroadcastNotchEnable(uint32_t write) {
    log(1, __func__, "rfNotchEnable = %d", deviceParams.tolvanB.rfNotchEnable);
    gpio.bcA = SetBit(gpio.bcA, 4, deviceParams.tolvanB.rfNotchEnable != 1);
    return extWrite(write, kExtA, gpio.bcA);
}

// ---- TolvanD ----

uint32_t quensa_apiService_tolvan::tolvanDAntennaControl(uint32_t write) {
    // A reference, so an unsupported selection is also corrected to 0 in the stored parameters,
    // where later readers see it.
    uint32_t& sel = chanA.params.tolvanD.antennaSel;
    if (sel != 5 && sel != 6) {
        sel = 0;
    }
    // The selection fills the low three bits and the rest stay, among them bit 6, the reference
    // output. With dA at 0x46, selection 5 gives 0x45.
    gpio.dA = static_cast<uint8_t>((gpio.dA & ~0x07u) | (sel & 0x07u));
    return extWrite(write, kExtA, gpio.dA);
}

uint32_t quensa_apiService_tolvan::tolvanDExternalReferenceControl(uint32_t write) {
    const uint8_t en = deviceParams.tolvanD.extRefOutputEn;
    // Checked before the byte is touched, so a refused value changes neither the kept copy nor the
    // port.
    if (en > 1) {
        log(3, __func__, "extRefOutputEn out of range[0:1] %d", en);
        TOLVAN_LAST_ERROR("extRefOutputEn out of range[0:1] %d", en);
        return quensa_api_OutOfRange;
    }
    gpio.dA = SetBit(gpio.dA, 6, en == 0);
    return extWrite(write, kExtA, gpio.dA);
}

uint32_t quensa_apiService_tolvan::tolvanDBiasTControl(uint32_t write, uint32_t forceOff) {
    // forceOff wins over the setting: any non-zero value sets the bit and so turns the supply off.
    gpio.dB = SetBit(gpio.dB, 0, chanA.params.tolvanD.biasTEnable != 1 || forceOff != 0);
    return extWrite(write, kExtB, gpio.dB);
}

uint32_t quensa_apiService_tolvan::tolvanDRfNotchEnable(uint32_t write) {
    // Two opposite lines drive this notch: bit 6 alone for on, bit 7 alone for off. Clearing both
    // first ensures that exactly one is set, so 0x81 becomes 0x41 when enabled. Here any non-zero
    // setting means on, not just 1.
    const uint32_t bits = chanA.params.tolvanD.rfNotchEnable != 0 ? 0x40u : 0x80u;
    gpio.dB = static_cast<uint8_t>((gpio.dB & 0x3Fu) | bits);
    return extWrite(write, kExtB, gpio.dB);
}

// Only validates the stored port; no GPIO bit is changed here.
uint32_t quensa_apiService_tolvan::tolvanDAmPortSelect() {
    const uint32_t port = chanA.params.tolvanD.amPortSel;
    if (port > 1) {
        log(3, __func__, "Port out of range[0:1] %d", int(port));
        TOLVAN_LAST_ERROR("port out of range[0:1] %d", int(port));
        return quensa_api_OutOfRange;
    }
    return 0;
}

// ---- TolvanE ----

uint32_t quensa_apiService_tolvan::tolvanEAmPortSelect(uint32_t tunerSel) {
    const uint32_t port = chanA.params.tolvanE.tuner1AmPortSel;
    log(1, __func__, "tunerSel = %d, tuner1AmPortSel = %d", int(tunerSel), int(port));
    if (tunerSel == 2 || port > 1) {
        log(3, __func__, "Port out of range[0:1] %d or wrong tuner %d", int(port), int(tunerSel));
        TOLVAN_LAST_ERROR("port out of range[0:1] %d or wrong tuner %d", int(port), int(tunerSel));
        return quensa_api_OutOfRange;
    }
    return 0;
}

uint32_t quensa_apiService_tolvan::tolvanEExternalReferenceControl(uint32_t write) {
    log(1, __func__, "extRefOutputEn = %d", int(deviceParams.tolvanE.extRefOutputEn));
    gpio.d1a = SetBit(gpio.d1a, 5, deviceParams.tolvanE.extRefOutputEn != 1);
    return extDualWrite(write, 0, kExtA, gpio.d1a);
}

uint32_t quensa_apiService_tolvan::tolvanEBiasTControl(uint32_t tunerSel, uint32_t write, uint32_t forceOff) {
    const uint8_t enable = channel(tunerSel).params.tolvanE.biasTEnable;
    log(1, __func__, "biasTEnable = %d", enable);
    // There is a single bias-tee bit for both tuners. tunerSel decides only whose setting is read,
    // so the last call determines the line.
    gpio.d2a = SetBit(gpio.d2a, 1, enable != 1 || forceOff != 0);
    return extDualWrite(write, 1, kExtA, gpio.d2a);
}

uint32_t quensa_apiService_tolvan::tolvanETuner1AmNotchEnable(uint32_t tunerSel, uint32_t write) {
    const uint8_t enable = chanA.params.tolvanE.tuner1AmNotchEnable;
    log(1, __func__, "tunerSel = %d, tuner1AmNotchEnable = %d", int(tunerSel), enable);
    // Only tuner 1 alone is accepted; a selection of both tuners is refused as well, before d2a
    // changes.
    if (tunerSel != 1) {
        log(3, __func__, "Wrong tuner %d", int(tunerSel));
        TOLVAN_LAST_ERROR("wrong tuner %d", int(tunerSel));
        return quensa_api_OutOfRange;
    }
    gpio.d2a = SetBit(gpio.d2a, 3, enable != 1);
    return extDualWrite(write, 1, kExtA, gpio.d2a);
}

uint32_t quensa_apiService_tolvan::tolvanEBroadcastNotchEnable(uint32_t tunerSel, uint32_t write) {
    const uint8_t enable = channel(tunerSel).params.tolvanE.rfNotchEnable;
    log(1, __func__, "tunerSel = %d, rfNotchEnable = %d", int(tunerSel), enable);
    // Tuner 1 has bit 4 and tuner 2 bit 7. A selection of 3 sets both from the one enable value
    // read above, and 0 changes no bit but still sends the byte.
    if (tunerSel == 2) {
        gpio.d2a = SetBit(gpio.d2a, 7, enable != 1);
    } else {
        if ((tunerSel & 1) != 0) {
            gpio.d2a = SetBit(gpio.d2a, 4, enable != 1);
        }
        if ((tunerSel & 2) != 0) {
            gpio.d2a = SetBit(gpio.d2a, 7, enable != 1);
        }
    }
    return extDualWrite(write, 1, kExtA, gpio.d2a);
}

// The two tuners' DAB-notch bits lie in different bytes, bit 6 of d2a and bit 1 of d2b, so both
// ports are written whichever tuner is selected.
uint32_t quensa_apiService_tolvan::tolvanEDabNotchEnable(uint32_t tunerSel, uint32_t write) {
    const uint8_t enable = channel(tunerSel).params.tolvanE.rfDabNotchEnable;
    log(1, __func__, "tunerSel = %d, rfDabNotchEnable = %d", int(tunerSel), enable);
    if (tunerSel == 2) {
        gpio.d2b = SetBit(gpio.d2b, 1, enable != 1);
    } else {
        if ((tunerSel & 1) != 0) {
            gpio.d2a = SetBit(gpio.d2a, 6, enable != 1);
        }
        if ((tunerSel & 2) != 0) {
            gpio.d2b = SetBit(gpio.d2b, 1, enable != 1);
        }
    }
    // A failure here skips the second port, although d2b may already hold the new bit.
    if (const uint32_t r = extDualWrite(write, 1, kExtA, gpio.d2a); r != 0) {
        return r;
    }
    return extDualWrite(write, 1, kExtB, gpio.d2b);
}

uint32_t quensa_apiService_tolvan::tolvanERfTest(uint32_t write) {
    uint32_t enable = 0;
    // The TolvanE enable is the third 32-bit word of the buffer, after the two that tolvanBRfTest
    // reads.
    std::memcpy(&enable, internalParams.rfSelfTest + 8, sizeof(enable));
    log(1, __func__, "rfTestEn = %d", int(enable));
    gpio.d2a = SetBit(gpio.d2a, 2, enable != 1);
    return extDualWrite(write, 1, kExtA, gpio.d2a);
}

// ---- TolvanF family ----

uint32_t quensa_apiService_tolvan::tolvanFBiasTControl(uint32_t write, uint32_t forceOff) {
    log(1, __func__, "biasTEnable = %d", deviceParams.tolvanF.biasTEnable);
    gpio.fA = SetBit(gpio.fA, 1, deviceParams.tolvanF.biasTEnable != 1 || forceOff != 0);
    return extWrite(write, kExtA, gpio.fA);
}

uint32_t quensa_apiService_tolvan::tolvanFAntennaControl(uint32_t write) {
    const uint32_t antenna = deviceParams.tolvanF.antennaSel;
    log(1, __func__, "antenna = %d", int(antenna));
    // Antenna 0 sets bit 3 alone, 1 sets bit 2 alone and 2 clears both. A higher value leaves the
    // lines as they were, yet the byte is still sent. Antenna 2 is the one for which
    // GetCurrentGainVals adds its antenna correction.
    if (antenna <= 2) {
        gpio.fA = SetBit(gpio.fA, 3, antenna == 0);
        gpio.fA = SetBit(gpio.fA, 2, antenna == 1);
    }
    return extWrite(write, kExtA, gpio.fA);
}

uint32_t quensa_apiService_tolvan::tolvanFBroadcastNotchEnable(uint32_t write) {
    log(1, __func__, "rfNotchEnable = %d", deviceParams.tolvanF.rfNotchEnable);
    gpio.fA = SetBit(gpio.fA, 4, deviceParams.tolvanF.rfNotchEnable != 1);
    return extWrite(write, kExtA, gpio.fA);
}

uint32_t quensa_apiService_tolvan::tolvanFDabNotchEnable(uint32_t write) {
    log(1, __func__, "rfDabNotchEnable = %d", deviceParams.tolvanF.rfDabNotchEnable);
    gpio.fA = SetBit(gpio.fA, 6, deviceParams.tolvanF.rfDabNotchEnable != 1);
    return extWrite(write, kExtA, gpio.fA);
}

// Limits the stored bandwidth to 0 to 3 through the reference, so later readers get the corrected
// value. No port is written, and an excessive value is logged rather than reported as an error.
uint32_t quensa_apiService_tolvan::tolvanFHdrMode() {
    uint32_t& bw = chanA.params.tolvanF.hdrBw;
    if (bw > 3) {
        bw = 3;
        log(2, __func__, "mode out of range, forcing to hdrMode %d", int(bw));
    }
    return 0;
}
