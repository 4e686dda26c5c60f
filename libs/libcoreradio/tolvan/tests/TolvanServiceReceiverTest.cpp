// The service receiver driven as its command threads drive it, on a simulated front end, with the
// stream thread writing into data and event rings that a small client fixture consumes.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/SimTolvanFrontEnd.h"
#include "testing/SimUsbHost.h"
#include "testing/WaitUntil.h"
#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"
#include "tolvan/src/quensa_apiService_tolvan.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"

namespace {

using namespace std::chrono_literals;
using veltrix::testing::SimTolvanFrontEnd;
using veltrix::testing::SimUsbHost;
using veltrix::testing::WaitUntil;
using Toggle = SimTolvanFrontEnd::Toggle;

constexpr uint64_t kUsbBlockBytes = 384 * 1024;
constexpr uint8_t kTolvanB = 255, kTolvanD = 2, kTolvanE = 3, kTolvanF = 4;
constexpr auto kLong = 20s;

int ThreadCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            n += e->d_name[0] != '.';
        }
        closedir(d);
    }
    return n;
}

// One client's data and event rings, made as the device object makes them, and the client's
// two reader threads. The data reader keeps the sim's credit topped up as it frees slots.
class ClientRings {
public:
    struct Block {
        quensa_api_StreamCbParamsT a;
        uint32_t reset, number;
        std::vector<int16_t> i, q;
    };
    struct Event {
        uint32_t kind, tuner, value;
    };

    ClientRings(const std::string& root, std::shared_ptr<SimTolvanFrontEnd> device)
        : _device(std::move(device)) {
        Make(root + "Data", sizeof(quensa_api_DataSlotT) * 8, data, _dataEntries);
        Make(root + "Event", sizeof(quensa_api_EventSlotT) * 8, events, _eventEntries);
        _dataReader = std::thread([this] { ReadData(); });
        _eventReader = std::thread([this] { ReadEvents(); });
    }

    ~ClientRings() {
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
        ASSERT_EQ(quensa_SharedMemoryCreate(&e.memory, (name + "Map").c_str(), size, &e.block), 0);
        ASSERT_EQ(quensa_SharedSemaphoreCreate(&e.freeSem, (name + "Sem").c_str(), 8, 8), 0);
        ASSERT_EQ(quensa_SharedSemaphoreCreate(&e.filledSem, (name + "RSem").c_str(), 0, 8), 0);
        ring.slots = static_cast<uint8_t*>(e.block);
        ring.freeSem = e.freeSem;
        ring.filledSem = e.filledSem;
    }

    void Feed() {
        // Two USB blocks ahead of what the front end has streamed.
        const uint64_t streamed = _device->packetsStreamed() * 1024;
        while (feed && _granted < streamed + 2 * kUsbBlockBytes) {
            _device->grantBytes(kUsbBlockBytes);
            _granted += kUsbBlockBytes;
        }
    }

    void ReadData() {
        uint32_t index = 0;
        while (!_stop) {
            Feed();
            if (hold || quensa_SharedSemaphoreWait(_dataEntries.filledSem, 5) != 0) {
                std::this_thread::yield();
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

class ServiceReceiverTest : public testing::Test {
protected:
    void SetUp() override {
        quensa_SetLogSink(sink);
        quensa_SetTimeScale(0.1);
        threadsBefore = ThreadCount();
        host->addDevice(device);
        ASSERT_EQ(host->init(), 0);
        std::vector<quensa::usb::DeviceInfo> devices;
        ASSERT_EQ(host->listDevices(devices), 1);
        ASSERT_EQ(host->open(devices[0].token, handle), 0);
        pump = std::thread([this] {
            while (!stopPump) {
                host->handleEvents(20);
            }
        });
    }

    void TearDown() override {
        Destroy();
        stopPump = true;
        pump.join();
        handle.reset();
        quensa_SetTimeScale(1.0);
        quensa_SetLogSink(nullptr);
    }

    void Destroy() {
        if (rx) {
            rx->PreDestruct();
            rx->PostDestruct();
            rx.reset();
        }
        slave.reset();
        master.reset();
    }

    // The client blocks as a client fills them: 2 MS/s zero IF at 100 MHz, AGC off.
    void Defaults(double fs = 2e6) {
        dev = {};
        dev.fsFreq.fsHz = fs;
        for (auto* ch : {&chA, &chB}) {
            *ch = {};
            ch->bwType = 1536;
            ch->loMode = 1;
            ch->rfFreq.rfHz = 100e6;
            ch->gain.gRdB = 40;
            ch->dcOffset.DCenable = 1;
            ch->dcOffset.IQenable = 1;
            ch->decimation.decimationFactor = 1;
            ch->agc.setPoint_dBfs = -30;
            ch->tolvanD.antennaSel = 5;
        }
        internal = {};
        internal.overloadMessage = 1;
    }

    // A receiver with its stream thread running, not yet initialised.
    void Make(uint8_t hw, uint32_t eMode = 1, uint32_t tuner = 1, bool slaveRings = false) {
        device->setTwoTuners(hw == kTolvanE);
        rx = std::make_unique<quensa_apiService_tolvan>();
        rx->quensa_apiService_tolvan_constructor(hw, handle.get(), eMode, 0, tuner, &log, 0);
        master = std::make_unique<ClientRings>("m" + std::to_string(++serial), device);
        if (slaveRings) {
            slave = std::make_unique<ClientRings>("s" + std::to_string(serial), device);
        }
        rx->setRings(&master->data, &master->events, slave ? &slave->data : nullptr,
                     slave ? &slave->events : nullptr);
        ASSERT_EQ(rx->PostConstruct(&dev, &chA, &chB, &internal), 0u);
    }

    template <typename F>
    uint32_t Command(F f) {
        std::scoped_lock locks(rx->apiMtx, rx->grMtx);
        return f();
    }
    uint32_t Init() {
        return Command([&] { return rx->Init(); });
    }
    uint32_t Update(uint32_t tuner, uint32_t reason, uint32_t ext = 0, uint32_t withDevice = 1) {
        return Command([&] { return rx->Update(tuner, reason, ext, withDevice); });
    }
    uint32_t Uninit() {
        return Command([&] { return rx->Uninit(); });
    }

    bool WaitBlocks(size_t count, ClientRings& rings) {
        return WaitUntil([&] { return rings.blockCount() >= count; }, kLong);
    }

    // The register writes (register, value) the bridge sent, in order.
    std::vector<std::pair<uint8_t, uint32_t>> RegisterWrites() const {
        std::vector<std::pair<uint8_t, uint32_t>> out;
        for (const auto& r : device->requests()) {
            if (r.request == 0x41) {
                out.emplace_back(uint8_t(r.value & 0x1F), uint32_t(r.value >> 8) | uint32_t(r.index) << 8);
            }
        }
        return out;
    }
    size_t CountRequests(uint8_t request) const {
        const auto all = device->requests();
        return size_t(
            std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.request == request; }));
    }

    std::shared_ptr<quensa_MemoryLogSink> sink = std::make_shared<quensa_MemoryLogSink>();
    std::shared_ptr<SimUsbHost> host = std::make_shared<SimUsbHost>();
    std::shared_ptr<SimTolvanFrontEnd> device = std::make_shared<SimTolvanFrontEnd>();
    std::unique_ptr<quensa::usb::Handle> handle;
    quensa_apiService_tolvan_log log{0};
    std::unique_ptr<ClientRings> master, slave;
    std::unique_ptr<quensa_apiService_tolvan> rx;
    quensa_api_DevParamsT dev{};
    quensa_api_RxChannelParamsT chA{}, chB{};
    quensa_api_InternalParamsT internal{};
    std::atomic<bool> stopPump{false};
    std::thread pump;
    int threadsBefore = 0;
    static inline int serial = 0;
};

TEST_F(ServiceReceiverTest, Probe) {
    Defaults();
    Make(kTolvanB);
    ASSERT_EQ(Init(), 0u);
    ASSERT_TRUE(WaitBlocks(20, *master));
    const auto blocks = master->blocks();
    EXPECT_EQ(blocks[0].reset, 1u);
    EXPECT_EQ(blocks[0].number, 1u);
    EXPECT_EQ(blocks[1].reset, 0u);
    EXPECT_EQ(blocks[1].number, 2u);
    EXPECT_EQ(blocks[1].a.sampleCount, 1008u);
    EXPECT_EQ(Uninit(), 0u);
}

}  // namespace
