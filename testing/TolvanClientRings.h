#pragma once

// One client of the Tolvan device service as its data and event threads see it: the data ring
// and the event ring made as the device object makes them (a named block with its "Sem" and
// "RSem" pair), and a reader for each that records what arrives and frees the slots. The data
// reader grants the simulated front end its credit as it consumes, so the stream runs at the
// client's pace.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testing/SimTolvanFrontEnd.h"
#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/src/quensa_apiService_tolvan.h"

namespace veltrix::testing {

class TolvanClientRings {
public:
    static constexpr uint64_t kUsbBlockBytes = 384 * 1024;

public:
    struct Block {
        quensa_api_StreamCbParamsT a;
        uint32_t reset, number;
        std::vector<int16_t> i, q;
    };
    struct Event {
        uint32_t kind, tuner, value;
    };

    TolvanClientRings(const std::string& root, std::shared_ptr<SimTolvanFrontEnd> device)
        : _device(std::move(device)) {
        Make(root + "Data", sizeof(quensa_api_DataSlotT) * 8, data, _dataEntries);
        Make(root + "Event", sizeof(quensa_api_EventSlotT) * 8, events, _eventEntries);
        _dataReader = std::thread([this] { ReadData(); });
        _eventReader = std::thread([this] { ReadEvents(); });
    }

    ~TolvanClientRings() {
        _stop = true;
        _dataReader.join();
        _eventReader.join();
        for (auto* entries : {&_dataEntries, &_eventEntries}) {
            quensa_SharedSemaphoreDestroy(entries->freeSem);
            quensa_SharedSemaphoreDestroy(entries->filledSem);
            void* block = entries->block;
            quensa_SharedMemoryDestroy(entries->memory, &block);
        }
    }

    std::vector<Block> blocks() {
        std::lock_guard lock(_mutex);
        return _blocks;
    }
    std::vector<Event> eventsSeen() {
        std::lock_guard lock(_mutex);
        return _events;
    }
    size_t blockCount() {
        std::lock_guard lock(_mutex);
        return _blocks.size();
    }
    // While held, the reader leaves the filled slots alone.
    std::atomic<bool> hold{false};
    std::atomic<bool> keepSamples{false};
    std::atomic<bool> feed{true};

    quensa_apiService_tolvan_ring data;
    quensa_apiService_tolvan_ring events;

private:
    struct Entries {
        shared_resource_t* memory = nullptr;
        shared_resource_t* freeSem = nullptr;
        shared_resource_t* filledSem = nullptr;
        void* block = nullptr;
    };

    static void Make(const std::string& name, size_t size, quensa_apiService_tolvan_ring& ring, Entries& e) {
        if (quensa_SharedMemoryCreate(&e.memory, (name + "Map").c_str(), size, &e.block) != 0 ||
            quensa_SharedSemaphoreCreate(&e.freeSem, (name + "Sem").c_str(), 8, 8) != 0 ||
            quensa_SharedSemaphoreCreate(&e.filledSem, (name + "RSem").c_str(), 0, 8) != 0) {
            throw std::runtime_error("cannot create the ring " + name);
        }
        ring.slots = static_cast<uint8_t*>(e.block);
        ring.freeSem = e.freeSem;
        ring.filledSem = e.filledSem;
    }

    // Credit as the client consumes: the next USB block once the ring is empty and the front end
    // has streamed what it was granted.
    void Feed() {
        const uint64_t streamed = _device->packetsStreamed() * 1024;
        if (feed && _granted <= streamed) {
            _device->grantBytes(kUsbBlockBytes);
            _granted += kUsbBlockBytes;
        }
    }

    void ReadData() {
        uint32_t index = 0;
        while (!_stop) {
            if (hold) {
                Feed();
                std::this_thread::yield();
                continue;
            }
            if (quensa_SharedSemaphoreWait(_dataEntries.filledSem, 2) != 0) {
                Feed();
                continue;
            }
            const auto* slot = reinterpret_cast<const quensa_api_DataSlotT*>(data.slots) + index;
            Block b{slot->paramsA, slot->reset, slot->blockNumber, {}, {}};
            if (keepSamples) {
                b.i.assign(slot->xiA, slot->xiA + slot->paramsA.sampleCount);
                b.q.assign(slot->xqA, slot->xqA + slot->paramsA.sampleCount);
            }
            {
                std::lock_guard lock(_mutex);
                _blocks.push_back(std::move(b));
            }
            index = (index + 1) % 8;
            quensa_SharedSemaphoreRelease(_dataEntries.freeSem, 1, nullptr);
        }
    }

    void ReadEvents() {
        uint32_t index = 0;
        while (!_stop) {
            if (quensa_SharedSemaphoreWait(_eventEntries.filledSem, 5) != 0) {
                continue;
            }
            const auto* slot = reinterpret_cast<const quensa_api_EventSlotT*>(events.slots) + index;
            {
                std::lock_guard lock(_mutex);
                _events.push_back(
                    {slot->eventId, slot->tuner, slot->params.powerOverloadParams.overloadState});
            }
            index = (index + 1) % 8;
            quensa_SharedSemaphoreRelease(_eventEntries.freeSem, 1, nullptr);
        }
    }

    std::shared_ptr<SimTolvanFrontEnd> _device;
    Entries _dataEntries, _eventEntries;
    uint64_t _granted = 0;
    std::atomic<bool> _stop{false};
    std::mutex _mutex;
    std::vector<Block> _blocks;
    std::vector<Event> _events;
    std::thread _dataReader, _eventReader;
};

}  // namespace veltrix::testing
