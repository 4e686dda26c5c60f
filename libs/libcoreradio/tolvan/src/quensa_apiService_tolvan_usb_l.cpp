/*
 * Moves stream data from a USB endpoint through a ring buffer to a reader that polls for whole
 * blocks. The handle and log are set first, usb_Init makes the ring mutex, usb_SetInterface picks
 * the packet shape and the kind of transfer, and usb_StreamInit submits the transfers. Completions
 * go through completed(), which copies the data and then resubmits the slot or retires it. Reader
 * and completions share the ring positions under the mutex, while an atomic count of outstanding
 * transfers decides when buffers, transfers and mutex may be released.
 */
#include "tolvan/src/quensa_apiService_tolvan_usb_l.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "tolvan/src/quensa_apiService_tolvan_log.h"

using quensa::usb::Transfer;
using quensa::usb::TransferStatus;

namespace {

// The non-null stream handle of a running stream.
void* const kStreamMarker = reinterpret_cast<void*>(1);

constexpr uint32_t kControlTimeoutMs = 1000;
constexpr uint32_t kIsoTimeoutMs = 1000;
constexpr uint32_t kBulkTimeoutMs = 4000;
constexpr uint32_t kFlushTimeoutMs = 100;
// With the 1024-byte scratch buffer this bounds a flush to 32 * 1024 = 32,768 bytes.
constexpr int kFlushReads = 32;
// Steps of the stop wait; the wait as a whole is bounded by kStopTimeoutMs.
constexpr uint32_t kStopStepMs = 10;

uint32_t ReadLe32(const uint8_t* p) {
    uint32_t v;
    // Copied rather than cast, because p need not be aligned for a 32-bit load.
    std::memcpy(&v, p, sizeof(v));
    return v;
}

}  // namespace

quensa_apiService_tolvan_usb_l::quensa_apiService_tolvan_usb_l()
    : _transferBuffers(new uint8_t[static_cast<size_t>(kTransfers) * kTransferBytes]),
      _ring(new uint8_t[kRingBytes]) {
    // The owner pointer is how the static callback finds its way back to this object.
    for (auto& slot : _transfers) {
        slot.owner = this;
    }
}

quensa_apiService_tolvan_usb_l::~quensa_apiService_tolvan_usb_l() {
    stopAndDrain();
    if (_outstanding.load() > 0) {
        // A completion may still arrive and write into these: better to leave them behind than to
        // free memory that is still in use.
        if (_log != nullptr) {
            _log->log(3, "usb_Uninit", "%d transfers still outstanding at close", _outstanding.load());
        }
        (void)_transferBuffers.release();
        (void)_ring.release();
        // Only slots still submitted give up their transfer; the others are freed by their
        // unique_ptr as usual.
        for (auto& slot : _transfers) {
            if (slot.inFlight) {
                (void)slot.transfer.release();
            }
        }
        return;
    }
    quensa_MutexDestroy(_ringMutex);
}

// Nothing here deletes either pointer. With a null handle usb_Init and the stream calls return 1;
// a null log only silences the messages.
void quensa_apiService_tolvan_usb_l::quensa_apiService_tolvan_usb_constructor(
    quensa::usb::Handle* usbHandle, quensa_apiService_tolvan_log* log) {
    _usbHandle = usbHandle;
    _log = log;
    _streaming = 0;
}

// False means the mutex is not held, either because it does not exist (before usb_Init, after a
// completed usb_Uninit) or because the wait timed out. A caller that gets false must not touch the
// ring.
bool quensa_apiService_tolvan_usb_l::lockRing() {
    return _ringMutex != nullptr && quensa_MutexLock(_ringMutex, kMutexTimeoutMs) == 0;
}

void quensa_apiService_tolvan_usb_l::unlockRing() {
    quensa_MutexUnlock(_ringMutex);
}

uint32_t quensa_apiService_tolvan_usb_l::usb_Init(uint8_t* isHS, uint8_t* isStreaming) {
    if (_usbHandle == nullptr) {
        return 1;
    }
    if (isHS != nullptr) {
        *isHS = 1;
    }
    if (isStreaming != nullptr) {
        *isStreaming = 0;
    }
    // An existing mutex is kept, so calling this again does not replace a lock that a completion
    // may be holding.
    if (_ringMutex == nullptr && quensa_MutexCreate(&_ringMutex) != 0) {
        if (_log != nullptr) {
            _log->log(1, "usb_Init", "usb_Init: Could not create mtx");
        }
        return 1;
    }
    for (auto& slot : _transfers) {
        // A submitted transfer may only be destroyed from its own completion, so slots in flight
        // are left alone.
        if (!slot.inFlight) {
            slot.transfer.reset();
            slot.secondRound = 0;
        }
    }
    return 0;
}

uint32_t quensa_apiService_tolvan_usb_l::usb_Uninit() {
    // The mutex and the transfer table go only once no completion can come any more.
    stopAndDrain();
    // The result is 0 here too, but the mutex and the slots stay, and a later call can finish the
    // release.
    if (_outstanding.load() > 0) {
        return 0;
    }
    for (auto& slot : _transfers) {
        slot.transfer.reset();
        slot.secondRound = 0;
    }
    quensa_MutexDestroy(_ringMutex);
    _ringMutex = nullptr;
    return 0;
}

uint32_t quensa_apiService_tolvan_usb_l::usb_SetInterface(int64_t alternateSetting) {
    if (_usbHandle == nullptr) {
        return 1;
    }
    if (_log != nullptr) {
        _log->log(1, "usb_SetInterface", "usb_SetInterface(%d)", static_cast<int>(alternateSetting));
    }
    _alternateSetting = alternateSetting;
    // Setting 2 gives 128 * 1024 = 131,072 bytes per transfer, the others 64 * 3072 = 196,608.
    // Either product must fit the kTransferBytes share that each slot has of the buffer block.
    // Setting 3 streams by bulk transfers and uses neither value.
    if (alternateSetting == 2) {
        _isoPacketCount = 128;
        _isoPacketSize = 1024;
    } else {
        _isoPacketCount = 64;
        _isoPacketSize = 3072;
    }
    const int result = _usbHandle->setAlternateSetting(0, static_cast<int>(alternateSetting));
    if (result != 0) {
        if (_log != nullptr) {
            _log->log(1, "usb_SetInterface", "libusb_set_interface_alt_setting() %d", result);
        }
        return 1;
    }
    return 0;
}

uint32_t quensa_apiService_tolvan_usb_l::usb_ControlTransfer(const uint8_t* setup, uint8_t* data,
                                                             uint16_t length) {
    if (_usbHandle == nullptr || setup == nullptr) {
        return 1;
    }
    // The setup packet holds value and index low byte first: setup[2] = 0x34 and setup[3] = 0x12
    // give 0x1234. Bytes 6 and 7 are not read; the length comes from the argument.
    const uint16_t value = static_cast<uint16_t>(setup[2] | setup[3] << 8);
    const uint16_t index = static_cast<uint16_t>(setup[4] | setup[5] << 8);
    const int result =
        _usbHandle->controlTransfer(setup[0], setup[1], value, index, data, length, kControlTimeoutMs);
    // A short transfer is a failure as well as an error code, which is negative and so can't equal
    // a 16-bit length.
    if (result != static_cast<int>(length)) {
        if (_log != nullptr) {
            _log->log(1, "usb_ControlTransfer", "Error: libusb_control_transfer() %d", result);
        }
        return 1;
    }
    return 0;
}

void quensa_apiService_tolvan_usb_l::fillTransfer(TransferSlot& slot) {
    // The slot must be an element of _transfers, since its position selects its part of the shared
    // block: slot 2 starts at byte 2 * 196,608 = 393,216.
    const auto index = static_cast<size_t>(&slot - _transfers);
    uint8_t* buffer = _transferBuffers.get() + index * kTransferBytes;
    if (_alternateSetting == 3) {
        slot.transfer->fillBulk(kStreamEndpoint, buffer, kTransferBytes, kBulkTimeoutMs, libusbDriverCallback,
                                &slot);
    } else {
        slot.transfer->fillIso(kStreamEndpoint, buffer, _isoPacketCount * _isoPacketSize, _isoPacketCount,
                               _isoPacketSize, kIsoTimeoutMs, libusbDriverCallback, &slot);
    }
}

uint32_t quensa_apiService_tolvan_usb_l::usb_StreamInit(void** handle) {
    if (_usbHandle == nullptr || handle == nullptr || !lockRing()) {
        return 1;
    }
    // Refusing here also protects the loop below, which replaces each slot's transfer and would
    // otherwise destroy one that is still submitted.
    if (_outstanding.load() > 0) {
        // A previous stream whose transfers never completed: its buffers are still in use.
        unlockRing();
        return 1;
    }
    // The lock is held from this reset until all slots are submitted, so a completion that arrives
    // early waits in completed() and finds the stream fully set up.
    _readPos = 0;
    _available = 0;
    _retiredCount = 0;
    _stopRequested = 0;
    _writePos = 0;
    _overflowReported = 0;
    _removed = 0;
    const bool bulk = _alternateSetting == 3;
    for (auto& slot : _transfers) {
        slot.secondRound = 0;
        slot.transfer = _usbHandle->makeTransfer(bulk ? 0 : _isoPacketCount);
        if (!slot.transfer) {
            if (_log != nullptr) {
                _log->log(1, "usb_StreamInit", "Error: libusb_alloc_transfer() returned NULL");
            }
            // Set before the drain, so that completions retire their slots instead of resubmitting
            // them and the cancelled ones are not taken for a removed device.
            _stopRequested = 1;
            cancelAndDrain(kStopTimeoutMs);
            unlockRing();
            return 1;
        }
        fillTransfer(slot);
        // Counted before submit(), because the completion may arrive on the event thread before
        // submit() returns. A refused submit brings no completion, so the branch below takes the
        // count back itself.
        slot.inFlight = true;
        ++_outstanding;
        const int submitted = slot.transfer->submit();
        if (submitted != 0) {
            slot.inFlight = false;
            --_outstanding;
            slot.transfer.reset();
            if (_log != nullptr) {
                _log->log(1, "usb_StreamInit", "Error: libusb_submit_transfer() %d", submitted);
            }
            // The transfers already submitted are released only after their completion.
            _stopRequested = 1;
            cancelAndDrain(kStopTimeoutMs);
            unlockRing();
            return 1;
        }
    }
    *handle = kStreamMarker;
    _streaming = 1;
    // Makes the first full bulk transfer go through resyncOffset(); isochronous streams don't look
    // at this flag.
    _resyncPending = 1;
    unlockRing();
    return 0;
}

// This can return with transfers still out, after a failed lock or a drain that ran out of time,
// so callers check _outstanding before they free anything.
void quensa_apiService_tolvan_usb_l::stopAndDrain() {
    // Taken even with nothing outstanding: the last completion counts itself home under the ring
    // lock and lets go of it only after that, so the lock must be free again before it goes.
    if (!lockRing()) {
        return;
    }
    if (_outstanding.load() > 0) {
        _stopRequested = 1;
        cancelAndDrain(kStopTimeoutMs);
    }
    unlockRing();
}

// cancel() only asks; a transfer counts as gone once its callback has run retire(). That callback
// needs the ring mutex and the event thread, so the mutex is let go in each step, and calling this
// on the event thread would just wait out the time.
bool quensa_apiService_tolvan_usb_l::cancelAndDrain(uint32_t timeoutMs) {
    for (auto& slot : _transfers) {
        if (slot.inFlight && slot.transfer) {
            slot.transfer->cancel();
        }
    }
    // Fixed once for the whole wait, on a clock that does not jump when the system time is
    // changed.
    const auto deadline = std::chrono::steady_clock::now() + quensa_ScaledMs(timeoutMs);
    while (_outstanding.load() > 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        unlockRing();
        quensa_Sleep(kStopStepMs);
        if (!lockRing()) {
            // Keeps the caller's unlock balanced: this thread owns nothing now, and an unlock by a
            // non-owner is refused.
            return false;
        }
    }
    return true;
}

uint32_t quensa_apiService_tolvan_usb_l::usb_StreamUninit(void** handle) {
    if (_usbHandle == nullptr || handle == nullptr || !lockRing()) {
        return 1;
    }
    // A handle that is already null skips the stop and still returns 0, so a second call does no
    // harm.
    if (*handle == kStreamMarker) {
        _stopRequested = 1;
        // A time-out is logged but not returned. The transfers still out then make usb_StreamInit
        // refuse a new stream until they have completed.
        if (!cancelAndDrain(kStopTimeoutMs) && _log != nullptr) {
            _log->log(1, "usb_StreamUninit", "usb_StreamUninit: Stream stop timeout (%d %d)",
                      static_cast<int>(kStopTimeoutMs), _retiredCount.load());
        }
    }
    *handle = nullptr;
    _streaming = 0;
    unlockRing();
    return 0;
}

// Delivers exactly length bytes or none. It polls in 1 ms sleeps, up to kReadWaits times, with the
// mutex released so that completions can append. Returns 0 on success, 3 when the device is gone,
// and 1 on bad arguments, a failed lock or too little data, in which case the bytes present stay
// in the ring.
uint32_t quensa_apiService_tolvan_usb_l::usb_StreamRead(void* handle, uint8_t* buffer, uint32_t length) {
    if (_usbHandle == nullptr || handle == nullptr || buffer == nullptr || length == 0 ||
        length > static_cast<uint32_t>(kRingBytes) || !lockRing()) {
        return 1;
    }
    int waits = 0;
    while (static_cast<uint32_t>(_available) < length) {
        unlockRing();
        quensa_Sleep(1);
        if (!lockRing()) {
            return 1;
        }
        ++waits;
        // Looked at only after a wait, so blocks already complete in the ring are still delivered
        // before the loss is reported.
        if (_removed != 0) {
            unlockRing();
            // The mutex must be free here, because usb_Uninit takes it again and then destroys it.
            // Clearing the flag afterwards makes this a single report; later reads return 1 until
            // usb_Init has made a new mutex.
            usb_Uninit();
            _removed = 0;
            return 3;
        }
        if (waits >= kReadWaits) {
            // Copied while the mutex is held, as completions may change the count once it is
            // released.
            const int available = _available;
            unlockRing();
            if (_log != nullptr) {
                _log->log(1, "usb_StreamRead",
                          "usb_StreamRead: Read failed to read sufficient data: requested %d read %d",
                          static_cast<int>(length), available);
            }
            return 1;
        }
    }
    // A block may wrap round the end of the ring. With _readPos = 12,582,000 and length = 1024,
    // 912 bytes come from the end and 112 from the start, and _readPos becomes 112. Without a wrap
    // the second copy has length 0.
    const uint32_t first = std::min<uint32_t>(length, static_cast<uint32_t>(kRingBytes - _readPos));
    std::memcpy(buffer, _ring.get() + _readPos, first);
    std::memcpy(buffer + first, _ring.get(), length - first);
    _readPos = static_cast<int32_t>((static_cast<uint32_t>(_readPos) + length) % kRingBytes);
    _available -= static_cast<int32_t>(length);
    unlockRing();
    return 0;
}

// Gives the bytes ready now. A read of up to that many does not have to wait, provided no other
// read or flush comes between.
uint32_t quensa_apiService_tolvan_usb_l::usb_StreamStatus(void* handle, uint32_t* count) {
    if (_usbHandle == nullptr || handle == nullptr || count == nullptr || !lockRing()) {
        return 1;
    }
    *count = static_cast<uint32_t>(_available);
    unlockRing();
    return 0;
}

int32_t quensa_apiService_tolvan_usb_l::isDeviceRemoved() {
    if (!lockRing()) {
        // Without the lock the flag is read as it is, so the question can also be answered while
        // no mutex exists.
        return _removed;
    }
    const int32_t removed = _removed;
    unlockRing();
    return removed;
}

// Reads the endpoint directly and drops the data; the ring is not touched. The first error ends
// the loop, and a time-out on an endpoint with nothing to send is one, so the result is 0 however
// it ends.
uint32_t quensa_apiService_tolvan_usb_l::usb_StreamFlush() {
    if (_usbHandle == nullptr) {
        return 1;
    }
    for (int n = 0; n < kFlushReads; ++n) {
        int transferred = 0;
        const int result = _usbHandle->bulkTransfer(kStreamEndpoint, _flushScratch, sizeof(_flushScratch),
                                                    &transferred, kFlushTimeoutMs);
        if (result != 0) {
            break;
        }
    }
    return 0;
}

uint32_t quensa_apiService_tolvan_usb_l::usb_FlushLocalBuffer() {
    if (_ringMutex == nullptr) {
        return 1;
    }
    // Locked directly rather than through lockRing(), so that the mutex's own error code can be
    // returned.
    const int locked = quensa_MutexLock(_ringMutex, kMutexTimeoutMs);
    if (locked != 0) {
        return static_cast<uint32_t>(locked);
    }
    // The three values change together: _readPos + _available must equal _writePos modulo the ring
    // size. Transfers in flight are unaffected and go on appending from position 0.
    _available = 0;
    _writePos = 0;
    _readPos = 0;
    unlockRing();
    return 0;
}

// ---- Completion ----

void quensa_apiService_tolvan_usb_l::libusbDriverCallback(Transfer& transfer, void* user) {
    // The user pointer is the slot that fillTransfer() registered.
    auto* slot = static_cast<TransferSlot*>(user);
    slot->owner->completed(*slot);
}

// Destroys the transfer, so a caller must not use it afterwards. The outstanding count drops last:
// whoever sees it reach zero finds the transfers already released.
void quensa_apiService_tolvan_usb_l::retire(TransferSlot& slot) {
    slot.inFlight = false;
    slot.transfer.reset();
    ++_retiredCount;
    --_outstanding;
}

// A lost device is inferred from all slots having retired since the stream started, whatever ended
// the earlier ones. If seven time out and the eighth reports NoDevice, _removed is set; if the
// last one goes through plain retire(), it is not.
void quensa_apiService_tolvan_usb_l::retireAndCheck(TransferSlot& slot) {
    retire(slot);
    // Transfers cancelled by a stop do not mean the device went away.
    if (_retiredCount.load() >= kTransfers && _stopRequested == 0) {
        _removed = 1;
    }
}

// The transfer keeps its buffer and settings, and the slot stays counted as outstanding. The data
// must have been copied out before, because the buffer can be refilled at once.
void quensa_apiService_tolvan_usb_l::resubmit(TransferSlot& slot) {
    const int result = slot.transfer->submit();
    if (result != 0) {
        if (_log != nullptr) {
            _log->log(1, "libusbDriverCallback", "Error: libusb_submit_transfer(%p) %d",
                      static_cast<void*>(slot.transfer.get()), result);
        }
        // No completion will come for a refused submit, so the slot has to be retired here.
        retireAndCheck(slot);
    }
}

void quensa_apiService_tolvan_usb_l::append(const uint8_t* data, int32_t n) {
    // The copy is split at the end of the ring. n must not exceed kRingBytes, or the second part
    // would run past the ring; callers pass at most one transfer.
    const int32_t first = std::min(n, kRingBytes - _writePos);
    std::memcpy(_ring.get() + _writePos, data, static_cast<size_t>(first));
    std::memcpy(_ring.get(), data + first, static_cast<size_t>(n - first));
    _writePos = (_writePos + n) % kRingBytes;
    _available += n;
    // With 12,500,000 bytes held, 196,608 more make 12,696,608, which is 113,696 over: that many
    // of the oldest bytes are lost. A run of overflows is logged once, until an append fits again.
    if (_available > kRingBytes) {
        if (_overflowReported == 0 && _log != nullptr) {
            _log->log(1, "libusbDriverCallback", "Error: USB buffer overflow");
        }
        _overflowReported = 1;
        _available = kRingBytes;
        // The newest bytes have overwritten the oldest: reading resumes at the oldest byte still
        // held, so packets stay whole and in order and the loss is a single gap.
        _readPos = _writePos;
    } else {
        _overflowReported = 0;
    }
}

// Finds where packets start in a full bulk transfer. Packets are 1024 bytes long and begin with a
// sample number, so words 1024 bytes apart rise by equal steps if they are those numbers: 1000,
// 1504, 2008 gives 504 twice and offset 0. Otherwise the same test is made 512 bytes further on.
// If neither fits, the offset is 0. Unsigned differences stay right when the counter wraps.
int32_t quensa_apiService_tolvan_usb_l::resyncOffset(const uint8_t* buffer) {
    _resyncPending = 0;
    const uint32_t s1 = ReadLe32(buffer + 0xA000), s2 = ReadLe32(buffer + 0xA400),
                   s3 = ReadLe32(buffer + 0xA800);
    if (_log != nullptr) {
        _log->log(1, "libusbDriverCallback", "No offset diff1=0x%.8x diff2=0x%.8x", s2 - s1, s3 - s2);
        _log->log(1, "libusbDriverCallback", "No offset samp1=0x%.8x samp2=0x%.8x samp2=0x%.8x", s1, s2, s3);
    }
    int32_t offset = 0;
    if (s2 - s1 != s3 - s2) {
        const uint32_t o1 = ReadLe32(buffer + 0xA200), o2 = ReadLe32(buffer + 0xA600),
                       o3 = ReadLe32(buffer + 0xAA00);
        if (_log != nullptr) {
            _log->log(1, "libusbDriverCallback", "Offset diff1=0x%.8x diff2=0x%.8x", o2 - o1, o3 - o2);
            _log->log(1, "libusbDriverCallback", "Offset samp1=0x%.8x samp2=0x%.8x samp2=0x%.8x", o1, o2, o3);
        }
        if (o2 - o1 == o3 - o2) {
            offset = 512;
        }
    }
    if (_log != nullptr) {
        _log->log(1, "libusbDriverCallback", "bufOffset=%d", offset);
    }
    return offset;
}

// Runs on the event thread. The status decides whether the slot goes round again, retires, or
// retires with the check for a lost device.
void quensa_apiService_tolvan_usb_l::completed(TransferSlot& slot) {
    Transfer& transfer = *slot.transfer;
    if (!lockRing()) {
        // Counted all the same, so that a stop still sees every transfer come home.
        retire(slot);
        return;
    }
    const bool bulk = _alternateSetting == 3;
    const int actual = transfer.actualLength();
    void* const id = static_cast<void*>(&transfer);
    switch (transfer.status()) {
        case TransferStatus::Completed:
            if (bulk) {
                if (actual != kTransferBytes) {
                    // Short bulk transfers carry no whole, aligned block: dropped.
                    _stopRequested != 0 ? retire(slot) : resubmit(slot);
                    break;
                }
                // An offset of 512 leaves 196,096 bytes, or 191.5 packets. The half packet at the
                // end is completed by the start of the next transfer, which is appended from its
                // first byte.
                const int32_t offset = _resyncPending != 0 ? resyncOffset(transfer.buffer()) : 0;
                append(transfer.buffer() + offset, actual - offset);
                _stopRequested != 0 ? retire(slot) : resubmit(slot);
                break;
            }
            // Isochronous data that arrives during a stop is dropped, whereas a full bulk transfer
            // is still appended above.
            if (_stopRequested != 0) {
                retire(slot);
                break;
            }
            // Each packet has a fixed place in the buffer but may be shorter than it. Packet 2
            // starts at 2 * 3072 = 6144; if it holds 2048 bytes, only those are appended, so the
            // ring has no gaps. Empty packets add nothing.
            for (int k = 0; k < transfer.numIsoPackets(); ++k) {
                const int length = transfer.isoPacketActualLength(k);
                if (length > 0) {
                    append(transfer.buffer() + static_cast<ptrdiff_t>(k) * _isoPacketSize,
                           std::min(length, _isoPacketSize));
                }
            }
            resubmit(slot);
            break;
        case TransferStatus::Error:
            if (_log != nullptr) {
                _log->log(1, "libusbDriverCallback", "Warning: libusbDriverCallback() transfer error %p %d",
                          id, _retiredCount.load());
            }
            if (bulk) {
                // Bytes may be missing after an error, so the packet alignment is tested again on
                // the next full transfer.
                _resyncPending = 1;
                _stopRequested != 0 ? retire(slot) : resubmit(slot);
            } else {
                retireAndCheck(slot);
            }
            break;
        case TransferStatus::TimedOut:
            if (_log != nullptr) {
                _log->log(1, "libusbDriverCallback",
                          "Warning: libusbDriverCallback() transfer timed out %p %d", id,
                          _retiredCount.load());
            }
            // Retired in both modes and without the check for removal, so a time-out by itself
            // does not set _removed.
            retire(slot);
            break;
        case TransferStatus::Cancelled:
            if (_log != nullptr) {
                _log->log(1, "libusbDriverCallback",
                          "Warning: libusbDriverCallback() transfer cancelled %p %d", id,
                          _retiredCount.load());
            }
            // During a stop _stopRequested is set and this only counts; a cancellation that no
            // stop asked for can count towards removal.
            retireAndCheck(slot);
            break;
        case TransferStatus::NoDevice:
            if (_log != nullptr) {
                _log->log(1, "libusbDriverCallback", "Warning: libusbDriverCallback() device removed");
            }
            retireAndCheck(slot);
            break;
        case TransferStatus::Overflow:
            if (_log != nullptr) {
                _log->log(1, "libusbDriverCallback",
                          "Warning: libusbDriverCallback() transfer overflow %p %d %d %d", id,
                          _retiredCount.load(), kTransferBytes, actual);
            }
            if (bulk) {
                _resyncPending = 1;
                _stopRequested != 0 ? retire(slot) : resubmit(slot);
            } else {
                retire(slot);
            }
            break;
        // Takes the statuses not listed above, such as Stall. The status is logged first because
        // retire() destroys the transfer.
        default:
            if (_log != nullptr) {
                _log->log(1, "libusbDriverCallback",
                          "Warning: libusbDriverCallback() transfer did not complete status = %d",
                          static_cast<int>(transfer.status()));
            }
            retire(slot);
            break;
    }
    unlockRing();
}
