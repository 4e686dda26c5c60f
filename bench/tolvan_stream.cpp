// The service receiver's stream thread on the simulated front end, paced by a client that frees
// its slots and grants the front end credit as it consumes: the thread's CPU time per second of
// signal, for the packet formats and down-conversion paths.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/SimTolvanFrontEnd.h"
#include "testing/SimUsbHost.h"
#include "testing/TolvanClientRings.h"
#include "tolvan/src/quensa_apiService_tolvan.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"

namespace {

using veltrix::testing::SimTolvanFrontEnd;
using veltrix::testing::SimUsbHost;
using veltrix::testing::TolvanClientRings;

// Runs a receiver against a simulated USB front end and measures the CPU time of its stream thread
// alone. A pump thread delivers USB events while the client rings count the blocks that arrive.
// The stream thread is found by comparing the process's thread ids before and after PostConstruct,
// so the pump has to be running before the first listing. Each iteration waits for about a
// second's worth of blocks and reads the thread's CPU time from /proc around the wait. Teardown
// goes from the receiver to the rings and ends with the pump.
std::set<int> Threads() {
    std::set<int> ids;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') {
                ids.insert(std::stoi(e->d_name));
            }
        }
        closedir(d);
    }
    return ids;
}

// User and system time of one thread of this process, seconds.
double ThreadCpuSeconds(int tid) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        return 0.0;
    }
    char buffer[1024] = {};
    const size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, f);
    std::fclose(f);
    const std::string stat(buffer, n);
    // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
    const size_t close = stat.rfind(')');
    unsigned long utime = 0, stime = 0;
    // Starts two characters past the parenthesis, at the state field, and skips fields 3 to 13 to
    // reach the two times.
    std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                &stime);
    // The kernel counts in clock ticks: at 100 per second, 150 user and 50 system ticks make 2.0
    // seconds. Such coarse steps are why the intervals measured are about a second long.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct Setup {
    uint8_t hw;
    double fs;
    int32_t ifKHz;
    double rfHz;
    bool hdr;
};

void BM_StreamThread(benchmark::State& state, Setup s) {
    auto host = std::make_shared<SimUsbHost>();
    auto device = std::make_shared<SimTolvanFrontEnd>();
    // The carrier sits 100 kHz above the tuned frequency, so at 100 MHz it is at 100.1 MHz.
    device->addCarrier({s.rfHz + 100e3, -20.0});
    host->addDevice(device);
    host->init();
    std::vector<quensa::usb::DeviceInfo> devices;
    host->listDevices(devices);
    std::unique_ptr<quensa::usb::Handle> handle;
    host->open(devices.at(0).token, handle);
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        while (!stop) {
            host->handleEvents(20);
        }
    });
    quensa_apiService_tolvan_log log(0);
    log.log_enable(0);

    quensa_api_DevParamsT dev{};
    dev.fsFreq.fsHz = s.fs;
    dev.tolvanF.hdrEnable = s.hdr ? 1 : 0;
    quensa_api_RxChannelParamsT ch{};
    ch.bwType = 1536;
    ch.ifType = s.ifKHz;
    ch.loMode = 1;
    ch.rfFreq.rfHz = s.rfHz;
    ch.gain.gRdB = 30;
    ch.dcOffset.DCenable = 1;
    ch.dcOffset.IQenable = 1;
    ch.decimation.decimationFactor = 1;
    ch.agc.setPoint_dBfs = -30;
    ch.tolvanD.antennaSel = 5;
    // Copied once all fields of the first channel are set; a setting added below this line would
    // reach only one of them.
    quensa_api_RxChannelParamsT chB = ch;
    quensa_api_InternalParamsT internal{};
    internal.overloadMessage = 1;

    auto rings = std::make_unique<TolvanClientRings>("bench", device);
    auto rx = std::make_unique<quensa_apiService_tolvan>();
    rx->quensa_apiService_tolvan_constructor(s.hw, handle.get(), 1, 0, 1, &log, 0);
    rx->setRings(&rings->data, &rings->events, nullptr, nullptr);
    const std::set<int> before = Threads();
    rx->PostConstruct(&dev, &ch, &chB, &internal);
    int streamTid = 0;
    for (int id : Threads()) {
        if (before.count(id) == 0) {
            // With more than one new thread the highest id would win. With none the id stays 0,
            // for which no stat file opens and the CPU time reads as 0.
            streamTid = id;
        }
    }
    {
        // Takes both mutexes together without risk of lock-order deadlock and lets them go before
        // the measuring loop.
        std::scoped_lock locks(rx->apiMtx, rx->grMtx);
        if (rx->Init() != 0) {
            state.SkipWithError("Init failed");
        }
    }
    const uint32_t inputPerBlock = uint32_t(rx->fsRecord.samplesPerPacket * rx->fsRecord.NumActivePackets);
    double cpu = 0.0;
    double signal = 0.0;
    for (auto _ : state) {
        const size_t start = rings->blockCount();
        const double cpuStart = ThreadCpuSeconds(streamTid);
        // One second of signal.
        const size_t target = start + size_t(s.fs / inputPerBlock);
        while (rings->blockCount() < target) {
            std::this_thread::yield();
        }
        cpu += ThreadCpuSeconds(streamTid) - cpuStart;
        // Uses the blocks that really arrived, so neither the rounding nor an overshoot skews the
        // ratio.
        signal += double(rings->blockCount() - start) * inputPerBlock / s.fs;
    }
    // The signal stays 0 if the loop never ran, as after a failed Init.
    state.counters["cpu_per_signal_s"] = signal > 0.0 ? cpu / signal : 0.0;
    {
        std::scoped_lock locks(rx->apiMtx, rx->grMtx);
        rx->Uninit();
    }
    rx->PreDestruct();
    // The receiver holds pointers into the rings, so it goes first.
    rx.reset();
    rings.reset();
    stop = true;
    pump.join();
}

}  // namespace

BENCHMARK_CAPTURE(BM_StreamThread, zeroIf2MS14bit, Setup{255, 2e6, 0, 100e6, false})
    ->UseRealTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamThread, lowIf6to2MS, Setup{255, 6e6, 1620, 100e6, false})
    ->UseRealTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamThread, zeroIf10MS8bit, Setup{255, 10e6, 0, 100e6, false})
    ->UseRealTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamThread, hdr6MS, Setup{4, 6e6, 0, 1e6, true})
    ->UseRealTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
