// The stream thread's side of the receiver: one packet at a time out of a 384-packet block, and
// the confirmation of the updates the command threads wrote, by the header's toggle bits.
#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/src/quensa_apiService_tolvan.h"
#include "tolvan/src/quensa_apiService_tolvan_registers.h"

namespace {

// 0x60000 is 393,216 bytes, which is 1,024 for each of the 384 packets, so it has to change
// together with kBlockPackets and tolvan_PacketBytes.
constexpr uint32_t kBlockBytes = 0x60000;
// The bridge's result for a read that succeeded after it restarted the stream.
constexpr uint32_t kReadAfterRestart = 4;

}  // namespace

// Overwrites packetBuffer from its start but leaves packetCursor and packetsLeft alone, so a
// caller that wants the block handed out packet by packet must set both afterwards.
uint32_t quensa_apiService_tolvan::readBlock() {
    const uint32_t r = bridge_StreamRead(packetBuffer.data(), kBlockBytes);
    return r == kReadAfterRestart ? 0 : r;
}

// Unpacks the samples into the caller's i and q, while the sample number and change flags go to
// the stream records of both channels. The state argument only helps to choose the layout of a
// 504-sample packet.
uint32_t quensa_apiService_tolvan::ReadPacket(int16_t* i, int16_t* q,
                                              quensa_apiService_tolvan_channel& state) {
    if (i == nullptr || q == nullptr) {
        log(1, __func__, "ReadPacket: ERROR: NULL pointer(s)");
        TOLVAN_LAST_ERROR("NULL ptr(s)");
        return quensa_api_InvalidParam;
    }
    // The change flags describe a single packet, so they are cleared before anything can fail. A
    // failed block read therefore leaves no flag from the previous packet standing.
    for (quensa_apiService_tolvan_channel* ch : {&chanA, &chanB}) {
        ch->stream = quensa_api_StreamCbParamsT{};
        ch->agcUserUpdate = 0;
    }
    // The bridge is read only when the previous block is used up. On an error packetsLeft stays 0,
    // so the next call reads again instead of unpacking old data.
    if (packetsLeft == 0) {
        if (const uint32_t r = readBlock(); r != 0) {
            TOLVAN_LAST_ERROR("bridge_StreamRead() error %d", int(r));
            return quensa_api_HwError;
        }
        packetCursor = 0;
        packetsLeft = kBlockPackets;
    }
    const uint8_t* packet = packetBuffer.data() + packetCursor;
    uint32_t sampNum = 0;
    uint32_t gainSetting = 0;
    const int32_t samplesPerPacket = blockSettings.fs.samplesPerPacket;
    // The sample count set for the current rate selects the packing, so blockSettings must
    // describe the stream that is actually arriving.
    switch (samplesPerPacket) {
        case 252:
            unpack14(packet, i, q, &sampNum, &gainSetting, &packetInfo);
            break;
        case 336:
            unpack12(packet, i, q, &sampNum, &gainSetting, &packetInfo);
            break;
        case 384:
            unpack10(packet, i, q, &sampNum, &gainSetting, &packetInfo);
            break;
        case 504:
            // 504 is the one count with two layouts. A TolvanE outside one-tuner mode, or a zero
            // IF, carries both i and q; otherwise there is a single stream, and q is left as the
            // caller passed it.
            if ((hwVersion == quensa_api_Hw_TolvanE && tolvanEMode != quensa_api_TolvanEMode_OneTuner) ||
                blockTuner(state).params.ifType == 0) {
                unpack08(packet, i, q, &sampNum, &gainSetting, &packetInfo);
            } else {
                unpack14i(packet, i, &sampNum, &gainSetting, &packetInfo);
            }
            break;
        // No samples are written here, but the header is still read so that the sample number and
        // the toggles below belong to this packet.
        default:
            log(3, __func__, "ReadPacket: usb samples per packet not recognised (%d)", samplesPerPacket);
            unpackHeader(packet, &sampNum, &gainSetting, &packetInfo);
            break;
    }
    packetCursor += tolvan_PacketBytes;
    --packetsLeft;
    chanA.stream.firstSample = sampNum;
    chanB.stream.firstSample = sampNum;

    // A mask of the tuners waiting for a gain update: 1 for A, 2 for B, 3 for both. The acquire
    // load comes before the slots are read; slot 0 holds the update whose toggle is expected next.
    const uint32_t grTuners = grPending.load(std::memory_order_acquire);
    if (grTuners != 0 && packetInfo.grToggle == grSlotToggle[0]) {
        for (uint32_t bit : {1u, 2u}) {
            if ((grTuners & bit) == 0) {
                continue;
            }
            quensa_apiService_tolvan_channel& ch = bit == 1 ? chanA : chanB;
            ch.grConfirmed = grSlotValue[0];
            // The confirmed gain is recorded for each waiting tuner, but the change is reported
            // only for those in the report mask.
            if ((grReportTuner[0] & bit) != 0) {
                ch.stream.grChanged = 1;
                if (grReportValue[0] != 0) {
                    ch.agcUserUpdate = 1;
                }
            }
            log(1, __func__,
                bit == 1 ? "Gain update confirmed: Gr=%ddB GrToggle=%d gset=0x%x tunerA"
                         : "Gain update confirmed: Gr=%ddB GrToggle=%d gset=0x%x tunerB",
                grSlotValue[0].load(), int(packetInfo.grToggle), gainSetting);
        }
        const bool dual =
            hwVersion == quensa_api_Hw_TolvanE && tolvanEMode == quensa_api_TolvanEMode_TwoTuners;
        // With two tuners a second update may be queued in slot 1. It moves to slot 0 before the
        // release store publishes its mask: with grPending 1 and grPendingNext 2, tuner A is
        // confirmed now and tuner B waits for a later packet. An empty queue leaves grPending at
        // 0.
        if (dual) {
            grSlotToggle[0] = grSlotToggle[1].load();
            grSlotValue[0] = grSlotValue[1].load();
            grReportTuner[0] = grReportTuner[1].load();
            grReportValue[0] = grReportValue[1].load();
            grReportTuner[1] = 0;
            grReportValue[1] = 0;
            grPending.store(grPendingNext.exchange(0), std::memory_order_release);
        } else {
            // Outside two-tuner mode nothing is carried over, so both report slots and the queued
            // mask are dropped.
            for (int s = 0; s < 2; ++s) {
                grReportTuner[s] = 0;
                grReportValue[s] = 0;
            }
            grPendingNext = 0;
            grPending.store(0, std::memory_order_release);
        }
    }

    // Claimed before it is recorded: a reset meanwhile must not take back a confirmed update.
    uint32_t rfWaiting = 1;
    // The state leaves 1 only if the toggle matches too, because the exchange is tried last. If
    // another thread has changed the state meanwhile, the exchange fails and nothing is recorded.
    if (rfPending.load(std::memory_order_acquire) == 1 && packetInfo.rfToggle == expectedRfToggle &&
        rfPending.compare_exchange_strong(rfWaiting, kHandshakeConfirming, std::memory_order_acquire)) {
        const uint32_t mask = rfTunerMask;
        for (uint32_t bit : {1u, 2u}) {
            if ((mask & bit) == 0) {
                continue;
            }
            quensa_apiService_tolvan_channel& ch = bit == 1 ? chanA : chanB;
            ch.fSynthConfirmed = ch.fSynth;
            if (rfNotify != 0) {
                ch.stream.rfChanged = 1;
            }
            log(1, __func__,
                bit == 1 ? "Rf update confirmed: Rf=%.1fHz RfToggle=%d tunerA"
                         : "Rf update confirmed: Rf=%.1fHz RfToggle=%d tunerB",
                ch.fSynth, int(packetInfo.rfToggle));
        }
        // Cleared before rfPending returns to 0; the other way round, it could wipe the flag of an
        // update posted as soon as the state reads 0.
        rfNotify = 0;
        rfPending.store(0, std::memory_order_release);
    }

    // Claimed before it is recorded: a reset meanwhile must not take back a confirmed update.
    uint32_t fsWaiting = 1;
    if (fsPending.load(std::memory_order_acquire) == 1 && packetInfo.fsToggle == expectedFsToggle &&
        fsPending.compare_exchange_strong(fsWaiting, kHandshakeConfirming, std::memory_order_acquire)) {
        // Both tuners share one sample rate, so there is no tuner mask here and the change is
        // reported on both channels.
        fsConfirmed = fsSynth;
        if (fsNotify != 0) {
            chanA.stream.fsChanged = 1;
            chanB.stream.fsChanged = 1;
        }
        log(1, __func__, "ReadPacket: Fs update confirmed: Fs=%.1fHz FsToggle=%d", fsSynth,
            int(packetInfo.fsToggle));
        fsNotify = 0;
        fsPending.store(0, std::memory_order_release);
    }

    if (syncDeferred != kNoSyncDeferred) {
        // The deferred point lies after the counter's wrap: wait for the numbers to pass through
        // the upper half and come back, not merely for any non-negative number (a stream that has
        // not yet reached the upper half reads as non-negative too).
        if (static_cast<int32_t>(sampNum) < 0) {
            // For example, 0x7FFFFF00 changes nothing, 0x80000000 reads as negative and sets the
            // flag, and 0x00000100 after it lets the point be written.
            syncSawUpperHalf = true;
        } else if (syncSawUpperHalf) {
            // An error returns before the deferred point is cleared, so the next packet with a
            // non-negative number tries again. The current packet has already been consumed.
            if (const uint32_t r = writeSyncPoint(blockSettings.tuner, syncDeferred); r != 0) {
                log(3, __func__, "ReadPacket: setSyncUpdate() Error %d", int(r));
                return r;
            }
            syncDeferred = kNoSyncDeferred;
            syncSawUpperHalf = false;
        }
    }
    return 0;
}

// Takes the toggle bits now in the stream as the baseline and declares the present settings
// confirmed, so that later updates are compared with a known state.
uint32_t quensa_apiService_tolvan::setToggleStates() {
    if (const uint32_t r = readBlock(); r != 0) {
        log(1, __func__, "Failed bridge_StreamRead err=%d", int(r));
        TOLVAN_LAST_ERROR("failed bridge_StreamRead err=%d", int(r));
        return r;
    }
    uint32_t sampNum = 0;
    uint32_t gainSetting = 0;
    UsbPktInfoT info{};
    // The last packet of the block, at index 383, has the most recent header.
    unpackHeader(packetBuffer.data() + (kBlockPackets - 1) * tolvan_PacketBytes, &sampNum, &gainSetting,
                 &info);
    expectedFsToggle = info.fsToggle;
    expectedRfToggle = info.rfToggle;
    expectedGrToggle = info.grToggle;
    log(1, __func__,
        "setToggleStates: initialising sampNum=0x%.8x, gainSetting=0x%.3x, FsToggle=%d, RfToggle=%d, "
        "GrToggle=%d",
        sampNum, gainSetting, int(info.fsToggle), int(info.rfToggle), int(info.grToggle));
    chanA.grConfirmed = static_cast<int32_t>(grLast);
    chanB.grConfirmed = static_cast<int32_t>(grLast);
    fsConfirmed = fsSynth;
    chanA.fSynthConfirmed = chanA.fSynth;
    chanB.fSynthConfirmed = chanB.fSynth;
    log(1, __func__, "setToggleStates: initialising Fs=%.3f, Rf_A=%.3f, Rf_B=%.3f, Gr=%d", fsSynth,
        chanA.fSynth, chanB.fSynth, int(grLast));
    // A request left pending would match the baseline toggles just stored and be confirmed by the
    // next packet without having taken effect.
    fsPending = 0;
    rfPending = 0;
    grPending = 0;
    grPendingNext = 0;
    return 0;
}
