// Throughput of the stream transport: from transfer completion on the event thread, through the
// ring, to a stream read, with the 8-bit 10 MS/s isochronous geometry (64 packets of 3072 bytes).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "testing/SimUsbHost.h"
#include "tolvan/src/quensa_apiService_tolvan_bridge.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"

namespace {

using veltrix::testing::SimTolvanDevice;
using veltrix::testing::SimUsbHost;

// Each iteration grants the simulated device one block of bytes and reads the same amount back
// through the bridge, while a pump thread handles the USB events that complete the transfers. The
// block equals two rounds of 64 packets of 3072 bytes. The pump must be running before the bridge
// starts and until it is gone.
constexpr uint32_t kBlockBytes = 393216;

void BM_TransportStreamRead(benchmark::State& state) {
    auto host = std::make_shared<SimUsbHost>();
    auto device = std::make_shared<SimTolvanDevice>();
    device->setSamplesPerPacket(504);
    host->addDevice(device);
    host->init();
    std::vector<quensa::usb::DeviceInfo> devices;
    host->listDevices(devices);
    std::unique_ptr<quensa::usb::Handle> handle;
    host->open(devices.at(0).token, handle);
    quensa_apiService_tolvan_log log(0);
    log.log_enable(0);
    auto bridge = std::make_unique<quensa_apiService_tolvan_bridge>();
    bridge->quensa_apiService_tolvan_bridge_constructor(handle.get(), &log, nullptr, nullptr, 1);
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        while (!stop) {
            host->handleEvents(20);
        }
    });
    bridge->bridge_Init(1);
    bridge->bridge_StreamInit();
    bridge->bridge_StartRx();
    std::vector<uint8_t> block(kBlockBytes);
    for (auto _ : state) {
        // Credit comes before the read and equals it, so no surplus builds up in the ring from one
        // iteration to the next.
        device->grantBytes(kBlockBytes);
        if (bridge->bridge_StreamRead(block.data(), kBlockBytes) != 0) {
            state.SkipWithError("stream read failed");
            // Leaves only the loop; the shutdown below still runs and joins the pump, without
            // which the thread's destructor would terminate the program.
            break;
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlockBytes);
    bridge->bridge_StopRx();
    bridge->bridge_StreamUninit();
    bridge.reset();
    stop = true;
    pump.join();
}

}  // namespace

BENCHMARK(BM_TransportStreamRead)->UseRealTime();
