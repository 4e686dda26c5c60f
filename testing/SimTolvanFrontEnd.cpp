/*
 * Control writes become register, tuner and rate state here, and that state decides both the
 * header bits and the samples of each packet. A write is stored and decoded at once, but its
 * toggle flip is queued against a later packet number and takes effect when the header for that
 * packet is built. The sample producer reads the decoded state afresh for each packet, so a new
 * gain or frequency reaches the samples without waiting for the toggle. Public setters and getters
 * take the device lock; the decoding, header and producer functions do not, and rely on the caller
 * holding it.
 */
#include "testing/SimTolvanFrontEnd.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace veltrix::testing {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint8_t kRegFsInt = 3;
constexpr uint8_t kRegFsFrac = 4;
constexpr uint8_t kRegFormat = 7;
constexpr uint8_t kRegTuner = 9;

// Stores the value lowest bit first, counting bits from bit 0 of byte 0. Twelve bits at offset 12
// fill bits 4-7 of byte 1 and then all of byte 2. Zero bits are cleared as well as ones set, so
// the result doesn't depend on what the field held, and neighbouring fields are kept.
void PutBits(uint8_t* stream, int bitOffset, uint32_t value, int bits) {
    for (int b = 0; b < bits; ++b) {
        const int at = bitOffset + b;
        const auto mask = static_cast<uint8_t>(1 << (at % 8));
        stream[at / 8] =
            static_cast<uint8_t>(((value >> b) & 1) != 0 ? stream[at / 8] | mask : stream[at / 8] & ~mask);
    }
}

// Full scale is 1.0. The clamp is lopsided like two's complement: with 8 bits, 1.0 would round to
// 128 and is held at 127, while -1.0 gives -128. Without it an overload would wrap to the opposite
// sign once the packers cut the value to its field width.
int32_t Quantise(double v, int bits) {
    const double scale = std::ldexp(1.0, bits - 1);
    return static_cast<int32_t>(
        std::clamp(std::lround(v * scale), -static_cast<long>(scale), static_cast<long>(scale) - 1));
}

}  // namespace

int32_t SimTolvanFrontEnd::Tuner::loMultiplier() const {
    switch (bandType) {
        case 1:
            return 32;
        case 4:
            return 4;
        case 5:
            return 2;
        default:
            return 16;
    }
}

// Subtracting this from synthHz gives the RF the tuner is centred on. With field 2 in band type 0,
// a synthesiser at 130 MHz means 10 MHz; with field 0 in band type 3, 100 MHz means 268 MHz,
// because the offset is negative.
double SimTolvanFrontEnd::Tuner::loOffsetHz() const {
    // The base leaves 120 MHz (field 2); a non-default LO clears the field and sets 1 for 144 MHz.
    const double lo = loField == 1 ? 144e6 : loField == 0 ? 168e6 : 120e6;
    if (bandType == 0) {
        return lo;
    }
    return bandType == 3 ? -lo : 0.0;
}

SimTolvanFrontEnd::SimTolvanFrontEnd() : SimTolvanFrontEnd(Identity{}) {}

SimTolvanFrontEnd::SimTolvanFrontEnd(Identity identity) : SimTolvanDevice(std::move(identity)) {
    // setProducerLocked expects the lock to be held already, so it is taken before the producer is
    // installed.
    auto lock = lockCore();
    setProducerLocked([this](uint32_t sampNum, uint8_t* payload) { produce(sampNum, payload); });
}

void SimTolvanFrontEnd::setToggleDelay(Toggle toggle, uint64_t packets) {
    auto lock = lockCore();
    // The delay is read when a write schedules its flip, so flips already queued keep their old
    // packet. kNever makes later writes of this kind go unconfirmed.
    _delay[static_cast<int>(toggle)] = packets;
}

void SimTolvanFrontEnd::setTwoTuners(bool twoTuners) {
    auto lock = lockCore();
    _twoTuners = twoTuners;
}

void SimTolvanFrontEnd::addCarrier(Carrier carrier) {
    auto lock = lockCore();
    _carriers.push_back(carrier);
}

void SimTolvanFrontEnd::setNoise(double dBFS) {
    auto lock = lockCore();
    _noise = dBFS;
}

void SimTolvanFrontEnd::setDcOffset(double i, double q) {
    auto lock = lockCore();
    _dcI = i;
    _dcQ = q;
}

void SimTolvanFrontEnd::setIqError(double gain, double phase) {
    auto lock = lockCore();
    _iqGain = gain;
    _iqPhase = phase;
}

void SimTolvanFrontEnd::setSecondTunerPath(double phaseDegrees, double levelDb) {
    auto lock = lockCore();
    // Stored in the units the producer uses: 90 degrees becomes pi/2, and 6 dB becomes an
    // amplitude factor of about 2.
    _secondPhase = phaseDegrees * kPi / 180.0;
    _secondGain = std::pow(10.0, levelDb / 20.0);
}

void SimTolvanFrontEnd::setSampleRate(double hz) {
    auto lock = lockCore();
    _defaultRate = hz;
}

SimTolvanFrontEnd::Tuner SimTolvanFrontEnd::tuner(int index) const {
    auto lock = lockCore();
    return _tuners[index == 1 ? 1 : 0];
}

SimTolvanFrontEnd::Rate SimTolvanFrontEnd::rate() const {
    auto lock = lockCore();
    return _rate;
}

std::map<uint8_t, uint32_t> SimTolvanFrontEnd::registerValues() const {
    auto lock = lockCore();
    return _registers;
}

uint8_t SimTolvanFrontEnd::extender(uint8_t reg) const {
    auto lock = lockCore();
    const auto it = _ext.find(reg);
    // A register that was never written reads 0, the same as one written with 0.
    return it == _ext.end() ? 0 : it->second;
}

uint8_t SimTolvanFrontEnd::dualExtender(int device, uint8_t reg) const {
    auto lock = lockCore();
    const auto& ext = _dual[device == 1 ? 1 : 0];
    const auto it = ext.find(reg);
    return it == ext.end() ? 0 : it->second;
}

uint32_t SimTolvanFrontEnd::toggles() const {
    auto lock = lockCore();
    return _toggles;
}

double SimTolvanFrontEnd::gainReductionDb(const Tuner& t) {
    // Bits 6, 7 and 9 add 24 dB once, however many of them are set; bit 8 adds 19 dB and the low
    // six bits count single dB. A gRset of 0x13B is 59 + 19 = 78 dB.
    const bool mixer = (t.gRset & 0x2C0) != 0;
    const bool lna = (t.gRset & 0x100) != 0;
    return (t.gRset & 0x3F) + (lna ? 19.0 : 0.0) + (mixer ? 24.0 : 0.0);
}

std::vector<int> SimTolvanFrontEnd::selectedTuners() const {
    // The two-tuner model routes the tuner bus by extender 0 register 19, bits 6-7.
    const auto it = _dual[0].find(19);
    if (!_twoTuners || it == _dual[0].end()) {
        return {0};
    }
    switch (it->second & 0xC0) {
        case 0xC0:
            return {1};
        case 0x80:
            return {0, 1};
        default:
            return {0};
    }
}

void SimTolvanFrontEnd::schedule(Toggle toggle) {
    const uint64_t delay = _delay[static_cast<int>(toggle)];
    if (delay == kNever) {
        return;
    }
    _flips.push_back({nextPacketLocked() + delay, toggle});
    // Each toggle has its own delay, so a later write can fall due earlier. headerControl stops at
    // the first flip that isn't due and needs the queue in packet order.
    std::stable_sort(_flips.begin(), _flips.end(), [](const Flip& a, const Flip& b) { return a.at < b.at; });
}

// The low four bits pick the tuner register. Only word 2 computes synthHz, using the band type and
// frac stored by then, so words 0 and 3 must come before it; a later band or frac word leaves
// synthHz as it was.
void SimTolvanFrontEnd::tunerWord(Tuner& t, uint32_t word) {
    switch (word & 0xF) {
        case 0: {
            t.bandWord = word;
            switch (word & 0xFF0) {
                // The choice is provisional: synthHz still comes from the previous word 2, or is 0
                // if there was none, and the next word 2 decides again.
                case 0xE10:
                    // The HF and the 250-420 MHz bands share a base: the synthesiser tells them
                    // apart (above the 120 MHz LO only in HF).
                    t.bandType = t.synthHz >= 120e6 || t.synthHz == 0.0 ? 0 : 3;
                    break;
                case 0x610:
                    t.bandType = 0;
                    t.amPort = true;
                    break;
                case 0x420:
                    t.bandType = 1;
                    break;
                case 0x440:
                    t.bandType = 2;
                    break;
                case 0x480:
                    t.bandType = 4;
                    break;
                case 0x500:
                    t.bandType = 5;
                    break;
                default:
                    t.bandType = -1;
                    break;
            }
            if ((word & 0xFF0) != 0x610) {
                t.amPort = false;
            }
            t.ifField = (word >> 12) & 3;
            t.bwField = (word >> 14) & 7;
            t.loField = (word >> 17) & 7;
            break;
        }
        case 1:
            t.gRset = (word >> 4) & 0x3FF;
            t.dcMode = (word >> 14) & 7;
            t.dcSpeedUp = (word >> 17) & 1;
            ++t.gainWords;
            schedule(Toggle::Gain);
            break;
        case 2: {
            t.afc = (word >> 4) & 0xFFF;
            t.intVal = (word >> 16) & 0x3F;
            // One afc step is 32 kHz and one frac step 7.8125 Hz before the division. With intVal
            // 16, afc 2000 and frac 0, f is 1600 MHz, which a multiplier of 16 turns into 100 MHz.
            const double f = (t.intVal + t.afc / 3000.0 + t.frac / (3000.0 * 4096.0)) * 96e6;
            t.synthHz = f / t.loMultiplier();
            // Band types 0 and 3 share the multiplier 16, so switching between them here leaves
            // the synthHz just computed valid.
            if ((t.bandWord & 0xFF0) == 0xE10) {
                t.bandType = t.synthHz >= 120e6 ? 0 : 3;
            }
            schedule(Toggle::Rf);
            break;
        }
        case 3:
            t.frac = (word >> 4) & 0xFFF;
            break;
        case 6:
            t.trackTime = (word >> 4) & 0x3F;
            t.refreshRateTime = (word >> 10) & 0x7FF;
            break;
        default:
            break;
    }
}

void SimTolvanFrontEnd::onWrite(uint8_t request, uint16_t value, uint16_t index) {
    if (request == 0x49) {
        _ext[static_cast<uint8_t>(value >> 8)] = static_cast<uint8_t>(value & 0xFF);
        return;
    }
    if (request == 0x4A || request == 0x4B) {
        _dual[request == 0x4A ? 0 : 1][static_cast<uint8_t>(value >> 8)] = static_cast<uint8_t>(value & 0xFF);
        return;
    }
    // The register number is the low five bits of value; the 24 data bits are its high byte with
    // index above it. Value 0x9407 with index 0x000C writes 0xC94 to register 7. Bits 5-7 of value
    // are left out of the data, so the tuner case takes them separately.
    const auto reg = static_cast<uint8_t>(value & 0x1F);
    const uint32_t data = static_cast<uint32_t>(value >> 8) | uint32_t(index) << 8;
    _registers[reg] = data;
    switch (reg) {
        case kRegTuner:
            for (int k : selectedTuners()) {
                _tuners[k].syncField = (value >> 5) & 7;
                tunerWord(_tuners[k], data);
            }
            break;
        case kRegFsFrac:
            _rate.frac = data & 0xFFFFF;
            break;
        case kRegFsInt:
            // The rate is computed only here, from the fraction stored earlier, so register 4 must
            // be written before register 3. Divider field 1 gives divider 4, and intVal 4 with no
            // fraction then gives 500 kHz * 4 = 2 MHz. The divider is at least 2, so the division
            // is always defined.
            _rate.intVal = (data >> 7) & 0x1F;
            _rate.divider = ((data >> 2) & 7) * 2 + 2;
            _rate.setting = (data >> 14) & 7;
            _rate.reCal = (data >> 12) & 1;
            _rate.fsHz = 24e6 / (_rate.divider * 12.0) * (_rate.intVal + _rate.frac / 1048576.0);
            schedule(Toggle::Fs);
            break;
        case kRegFormat:
            // The count set here also selects the sample width in produce, so the two mappings
            // must change together.
            setSamplesPerPacketLocked(data == 0x14 || data == 0x94   ? 252
                                      : data == 0x05 || data == 0x85 ? 336
                                      : data == 0xA5                 ? 384
                                                                     : 504);
            break;
        default:
            break;
    }
}

uint32_t SimTolvanFrontEnd::headerControl(uint64_t packet) {
    size_t applied = 0;
    // Flips whose packet has already passed are applied too, so a skipped packet number loses
    // none. Toggles 5 with a gRset of 0x3B give 0xA03B.
    for (; applied < _flips.size() && _flips[applied].at <= packet; ++applied) {
        _toggles ^= 1u << static_cast<int>(_flips[applied].toggle);
    }
    _flips.erase(_flips.begin(), _flips.begin() + static_cast<std::ptrdiff_t>(applied));
    return (_tuners[0].gRset & 0x3FF) | (_toggles & 7) << 13;
}

void SimTolvanFrontEnd::produce(uint32_t sampNum, uint8_t* payload) {
    // The 10-bit format fills only six blocks of 164 bytes, 984 in all; clearing first keeps old
    // data out of the rest.
    std::memset(payload, 0, kPacketBytes - 16);
    const uint32_t format = _registers.count(kRegFormat) != 0 ? _registers[kRegFormat] : 0xC94;
    const uint32_t n = samplesPerPacketLocked();
    const bool realOnly = format == 0x414 || format == 0x494;
    const Tuner& t = _tuners[0];
    const double fs = _rate.fsHz > 0.0 ? _rate.fsHz : _defaultRate;
    // Before any band word arrives the tuner counts as zero IF, although its ifField is 0.
    const bool zeroIf = t.ifField == 3 || t.bandWord == 0;
    const double lo = t.synthHz - t.loOffsetHz();
    const double gain = std::pow(10.0, -gainReductionDb(t) / 20.0);
    const double sigma = std::pow(10.0, _noise / 20.0) / std::sqrt(2.0);
    std::normal_distribution<double> noise(0.0, sigma);
    const int bits = n == 252 ? 14 : n == 336 ? 12 : n == 384 ? 10 : realOnly ? 14 : 8;
    // Two tuners at a low IF: each sends its real signal, tuner A on I and tuner B on Q.
    const Tuner& t2 = _tuners[1];
    const bool twoReal = _twoTuners && !zeroIf && t2.bandWord != 0 && t2.ifField != 3;
    const double lo2 = t2.synthHz - t2.loOffsetHz();
    const double gain2 = std::pow(10.0, -gainReductionDb(t2) / 20.0);
    // lag: the carriers' phase at RF behind tuner A's (radians), scale: their level against it.
    const auto scene = [&](double time, double tunerLo, bool complex, double lag = 0.0, double scale = 1.0) {
        std::complex<double> x{0.0, 0.0};
        for (const Carrier& c : _carriers) {
            // The tuner's filters pass nothing that would alias at this sample rate: a carrier
            // meant for the other tuner, 100 MHz away, must not fold into this one's band.
            if (std::abs(c.hz - tunerLo) >= fs / 2.0) {
                continue;
            }
            double a = scale * std::pow(10.0, c.dBFS / 20.0);
            if (c.amDepth != 0.0) {
                a *= 1.0 + c.amDepth * std::cos(2.0 * kPi * c.amToneHz * time);
            }
            // A complex mix keeps carriers above and below the LO apart. The real one does not:
            // with the LO at 101.62 MHz, carriers at 100 and 103.24 MHz both land on 1.62 MHz.
            if (complex) {
                x += std::polar(a, 2.0 * kPi * (c.hz - tunerLo) * time - lag);
            } else {
                // Mixed down from cos(2 pi c t - lag): the difference term keeps the lag, inverted.
                x += a * std::cos(2.0 * kPi * (tunerLo - c.hz) * time + lag);
            }
        }
        return x;
    };
    for (uint32_t k = 0; k < n; ++k) {
        // Time comes from the sample number, not from a running sum, so carrier phase carries on
        // from one packet to the next without accumulating error.
        const double time = (static_cast<double>(sampNum) + k) / fs;
        std::complex<double> x = scene(time, lo, zeroIf) * gain;
        if (twoReal) {
            // Tuner A's scene is real at a low IF, so the imaginary part is free to hold tuner B's
            // signal, with B's own LO and gain.
            x.imag(scene(time, lo2, false, _secondPhase, _secondGain).real() * gain2);
        }
        x += std::complex<double>(noise(_rng), realOnly ? 0.0 : noise(_rng));
        const double i = x.real() + _dcI;
        const double q =
            twoReal ? x.imag() + _dcQ
                    : _iqGain * (x.imag() * std::cos(_iqPhase) + x.real() * std::sin(_iqPhase)) + _dcQ;
        const int32_t qi = Quantise(i, bits);
        const int32_t qq = Quantise(q, bits);
        switch (bits) {
            case 8:
                payload[2 * k] = static_cast<uint8_t>(qi);
                payload[2 * k + 1] = static_cast<uint8_t>(qq);
                break;
            case 12:
                PutBits(payload, 24 * static_cast<int>(k), static_cast<uint32_t>(qi) & 0xFFF, 12);
                PutBits(payload, 24 * static_cast<int>(k) + 12, static_cast<uint32_t>(qq) & 0xFFF, 12);
                break;
            case 10: {
                // Blocks of 64 pairs and a code word; code 2 everywhere: no expansion shift.
                uint8_t* block = payload + 164 * (k / 64);
                const int within = static_cast<int>(k % 64);
                // 64 pairs of 20 bits take exactly 160 bytes, so the samples never touch the code
                // word at offset 160, and pair 64 starts the next block at byte 164.
                PutBits(block, 20 * within, static_cast<uint32_t>(qi) & 0x3FF, 10);
                PutBits(block, 20 * within + 10, static_cast<uint32_t>(qq) & 0x3FF, 10);
                if (within == 0) {
                    const uint32_t codes = 0xAAAAAAAA;
                    std::memcpy(block + 160, &codes, sizeof(codes));
                }
                break;
            }
            default:
                if (realOnly) {
                    // The 14-bit value keeps its sign extension in the 16-bit word. Q is dropped,
                    // so samples are two bytes apart instead of four.
                    const auto w = static_cast<uint16_t>(qi);
                    std::memcpy(payload + 2 * k, &w, sizeof(w));
                } else {
                    const auto wi = static_cast<uint16_t>(qi);
                    const auto wq = static_cast<uint16_t>(qq);
                    std::memcpy(payload + 4 * k, &wi, sizeof(wi));
                    std::memcpy(payload + 4 * k + 2, &wq, sizeof(wq));
                }
                break;
        }
    }
}

}  // namespace veltrix::testing
