// The bridge and its transport against a simulated front end on a simulated bus, with a test
// thread pumping the host's events as the service's event thread does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/SimUsbHost.h"
#include "testing/WaitUntil.h"
#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"
#include "tolvan/src/quensa_apiService_tolvan_bridge.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"
#include "tolvan/src/quensa_apiService_tolvan_usb_l.h"

namespace {

using veltrix::testing::SimTolvanDevice;
using veltrix::testing::SimUsbHost;
using veltrix::testing::WaitUntil;
using Record = SimTolvanDevice::ControlRecord;
using namespace std::chrono_literals;

// A packet is 1024 bytes: a 16-byte header that starts with the sample count, then 1008 bytes of
// payload. 384 x 1024 = 393216.
constexpr uint32_t kBlockBytes = 393216;  // one stream read: 384 packets
// Two payload bytes per sample, 1008 / 2 = 504, so the sample count rises by 504 from one packet
// to the next and by 384 x 504 = 193536 over a block.
constexpr uint32_t kSamplesPerPacket = 504;

// The count is copied out rather than read through a cast pointer, since a byte buffer promises no
// alignment for a 32-bit load.
uint32_t SampNumAt(const uint8_t* packet) {
    uint32_t v;
    std::memcpy(&v, packet, sizeof(v));
    return v;
}

// The expected setup of a register write. The register sits in the low byte of the value field
// with the lowest value byte above it, and bits 8 to 23 go into the index field; higher bits are
// lost in the cast. SetReg(2, 0x4801) gives value 0x0102 and index 0x0048.
Record SetReg(uint8_t reg, uint32_t value) {
    return {0x40, 0x41, static_cast<uint16_t>(reg + 256 * (value & 0xFF)), static_cast<uint16_t>(value >> 8),
            0,    {}};
}

}  // namespace

namespace veltrix::testing {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of the record type; in the unnamed namespace a failed comparison would fall back to a dump of
// raw bytes.
void PrintTo(const SimTolvanDevice::ControlRecord& r, std::ostream* out) {
    std::ostream& os = *out;
    os << std::hex << "{0x" << int(r.requestType) << " 0x" << int(r.request) << " v=0x" << r.value << " i=0x"
       << r.index << " n=" << std::dec << r.length << " data:";
    // The stream is back in decimal here, so 0xAB prints as 171. The cast to int keeps a byte from
    // being printed as a character.
    for (uint8_t b : r.data) {
        os << " " << int(b);
    }
    os << "}";
}

}  // namespace veltrix::testing

namespace {

// Builds the whole chain anew for each test: simulated device, host, opened handle, bridge. The
// test thread makes the blocking bridge calls while the pump thread handles the host's events, so
// transfers can complete during a read or a stop. Log lines collect in a memory sink, and many
// tests count them to see how often something happened inside the bridge.
class BridgeTest : public testing::Test {
protected:
    void SetUp() override {
        quensa_SetLogSink(sink);
        host->addDevice(device);
        ASSERT_EQ(host->init(), 0);
        std::vector<quensa::usb::DeviceInfo> devices;
        ASSERT_EQ(host->listDevices(devices), 1);
        ASSERT_EQ(host->open(devices[0].token, handle), 0);
        log.log_enable(1);
        bridge = std::make_unique<quensa_apiService_tolvan_bridge>();
        // The bridge gets a raw pointer to the handle, which the fixture goes on owning; the
        // handle therefore has to outlive the bridge. The fixture itself is passed as the context
        // that Removed casts back.
        bridge->quensa_apiService_tolvan_bridge_constructor(handle.get(), &log, &BridgeTest::Removed, this,
                                                            1);
        pump = std::thread([this] {
            while (!stopPump) {
                host->handleEvents(20);
            }
        });
    }

    void TearDown() override {
        // The bridge drains its transfers through the pump, so it goes first.
        bridge.reset();
        // The flag is seen once the current handleEvents call returns. Joining before the handle
        // is reset means the pump is no longer handling events when the handle goes away.
        stopPump = true;
        pump.join();
        handle.reset();
        quensa_SetLogSink(nullptr);
        // Some tests shorten the time scale; putting it back keeps their setting from reaching the
        // next test.
        quensa_SetTimeScale(1.0);
    }

    // Static so that it fits a plain function pointer. The counter is atomic, so the count holds
    // whichever thread makes the callback.
    static void Removed(void* context, int reason) { ++static_cast<BridgeTest*>(context)->removedCalls; }

    quensa_apiService_tolvan_usb_l& transport() {
        // An unchecked downcast: it is valid only as long as the bridge runs on this transport
        // class.
        return *static_cast<quensa_apiService_tolvan_usb_l*>(bridge->transport());
    }

    // The alternate setting is chosen first because the stream's transfer geometry follows from
    // it. A failed ASSERT leaves just this helper, and the calling test carries on.
    void StartStream(int alternate) {
        ASSERT_EQ(bridge->bridge_Init(alternate), 0u);
        ASSERT_EQ(bridge->bridge_StreamInit(), 0u);
        ASSERT_EQ(bridge->bridge_StartRx(), 0u);
    }

    // Undoes StartStream in reverse. EXPECT rather than ASSERT lets the later steps run even if an
    // earlier one fails. Setting 3 is the bulk one and takes a flush as well.
    void StopStream() {
        EXPECT_EQ(bridge->bridge_StopRx(), 0u);
        EXPECT_EQ(bridge->bridge_StreamUninit(), 0u);
        if (bridge->alternateSetting() == 3) {
            EXPECT_EQ(bridge->bridge_StreamFlush(), 0u);
        }
    }

    // Reads one block and checks that its packets follow each other; returns the first sampNum.
    uint32_t ReadBlock(std::vector<uint8_t>& block, uint32_t result = 0) {
        // Cleared first so that data left from an earlier read cannot pass for new: in an unfilled
        // block all counts are 0 and the check fails at packet 1.
        block.assign(kBlockBytes, 0);
        EXPECT_EQ(bridge->bridge_StreamRead(block.data(), kBlockBytes), result);
        for (uint32_t p = 1; p < kBlockBytes / 1024; ++p) {
            EXPECT_EQ(SampNumAt(&block[p * 1024]), SampNumAt(&block[(p - 1) * 1024]) + kSamplesPerPacket)
                << "packet " << p;
            // Stops at the first break in the sequence, as one misalignment could otherwise report
            // up to 383 failures for a single cause.
            if (SampNumAt(&block[p * 1024]) != SampNumAt(&block[(p - 1) * 1024]) + kSamplesPerPacket) {
                break;
            }
        }
        return SampNumAt(block.data());
    }

    std::shared_ptr<quensa_MemoryLogSink> sink = std::make_shared<quensa_MemoryLogSink>();
    std::shared_ptr<SimUsbHost> host = std::make_shared<SimUsbHost>();
    std::shared_ptr<SimTolvanDevice> device = std::make_shared<SimTolvanDevice>();
    std::unique_ptr<quensa::usb::Handle> handle;
    quensa_apiService_tolvan_log log{0};
    std::unique_ptr<quensa_apiService_tolvan_bridge> bridge;
    std::atomic<bool> stopPump{false};
    std::thread pump;
    std::atomic<int> removedCalls{0};
};

TEST_F(BridgeTest, VendorRequestsCarryTheirSetupAndData) {
    // The get-register case reads this pattern back; the parking case replaces it with its own
    // just before it runs.
    device->setRegisterReadback(0x12345678);
    device->setFunctionAddress(5);
    // Each byte equals its own address, so a read of 3 bytes from address 4 must give 4, 5, 6 and
    // a wrong offset shows in the data.
    device->setEeprom({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    uint8_t eeprom[3] = {};
    uint8_t written[2] = {0xAB, 0xCD};
    uint32_t value = 0;
    uint8_t fnAddr = 0;
    struct Case {
        const char* name;
        std::function<uint32_t()> run;
        std::vector<Record> expected;
    };
    // The order of the cases matters, since they share one bridge. The bring-up expected to write
    // the full register set has to be the first one, the one after it finds the bridge already up
    // and sends a single write, and parking comes last because it leaves the bridge uninitialised.
    const std::vector<Case> cases = {
        {"set register packs the value around the register byte",
         [&] { return bridge->bridge_SetRegister(0x25, 0xABCDEF); },
         {{0x40, 0x41, 0xEF25, 0xABCD, 0, {}}}},
        {"get register asks with four times the register",
         [&] { return bridge->bridge_GetRegister(4, &value); },
         {{0xC0, 0x42, 0, 16, 4, {0x78, 0x56, 0x34, 0x12}}}},
        {"gpio extender",
         [&] { return bridge->bridge_GpioExtWrite(0x12, 0x34); },
         {{0x40, 0x49, 0x1234, 0x40, 0, {}}}},
        {"dual gpio extender 0",
         [&] { return bridge->bridge_GpioDualExtWrite(0, 0x03, 0x04); },
         {{0x40, 0x4A, 0x0304, 0x40, 0, {}}}},
        {"dual gpio extender 1",
         [&] { return bridge->bridge_GpioDualExtWrite(1, 0x03, 0x04); },
         {{0x40, 0x4B, 0x0304, 0x40, 0, {}}}},
        {"cpu reset writes register 8 first",
         [&] { return bridge->bridge_CPUReset(3); },
         {SetReg(8, 0x80), {0x40, 0x40, 1, 0, 0, {}}}},
        {"start and stop",
         [&] { return bridge->bridge_StartRx() | bridge->bridge_StopRx(); },
         {{0x40, 0x43, 0, 0, 0, {}}, {0x40, 0x45, 0, 0, 0, {}}}},
        {"eeprom read",
         [&] { return bridge->bridge_EEPROMRead(3, 4, eeprom); },
         {{0xC0, 0x46, 4, 0, 3, {4, 5, 6}}}},
        {"eeprom write",
         [&] { return bridge->bridge_EEPROMWrite(2, 0x20, written); },
         {{0x40, 0x47, 0x20, 0, 2, {0xAB, 0xCD}}}},
        {"function address", [&] { return bridge->bridge_GetFnAddr(&fnAddr); }, {{0xC0, 0x48, 0, 0, 1, {5}}}},
        {"gpio bits work on the shadow of register 8",
         [&] {
             // Register 8 goes 0x11, then 0x11 | 0x100 = 0x111, then 0x111 without bit 0 = 0x110.
             // No read request is expected between the writes, so the bit operations must start
             // from the remembered value.
             return bridge->bridge_SetRegister(8, 0x11) | bridge->bridge_SetBitGpioReg(0x100) |
                    bridge->bridge_ClrBitGpioReg(0x1);
         },
         {SetReg(8, 0x11), SetReg(8, 0x111), SetReg(8, 0x110)}},
        {"first bring-up checks the function address and sets the bridge up",
         [&] { return bridge->bridge_Init(1); },
         {{0xC0, 0x48, 0, 0, 1, {5}},
          {0xC0, 0x48, 0, 0, 1, {5}},
          SetReg(5, 12),
          SetReg(9, 14),
          SetReg(0, 0x200),
          SetReg(2, 0x4801)}},
        {"a later bring-up only resets tuner register 14",
         [&] { return bridge->bridge_Init(2); },
         {SetReg(9, 14)}},
        {"parking reads the trims back and writes them without bypass",
         [&] {
             // Trim fields t0..t5 = 0x15, 0x9, 0x1A, 0x6, 0x13 and 4 (which is written as 3).
             device->setRegisterReadback(0x15 | 0x9 << 5 | 0x1A << 9 | 0x6 << 14 | 0x13 << 18 | 4u << 23);
             // The fields pack to 0x24DB535, which travels low byte first as 0x35, 0xB5, 0x4D,
             // 0x02. On the way back t0 and t1 sit at bits 5 and 11 of the word ending in 0xD, and
             // t2 to t5 at bits 5, 11, 16 and 21 of the word ending in 0xE.
             return bridge->bridge_Uninit();
         },
         {SetReg(9, 28),
          SetReg(9, 0),
          {0xC0, 0x42, 0, 16, 4, {0x35, 0xB5, 0x4D, 0x02}},
          SetReg(9, 0x15 << 5 | 0x9 << 11 | 0xD),
          SetReg(9, 0x1A << 5 | 0x6 << 11 | 0x13 << 16 | 3 << 21 | 0xE),
          SetReg(9, 0x63000),
          SetReg(9, 0x800E),
          SetReg(3, 0x91300),
          SetReg(5, 4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the record per case limits the comparison to what this case sent; the bridge's
        // own state carries over.
        device->clearRequests();
        EXPECT_EQ(c.run(), 0u);
        EXPECT_EQ(device->requests(), c.expected);
    }
    // These were filled through the lambdas' references, so they can be checked once the loop has
    // run.
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(fnAddr, 5);
    EXPECT_EQ(std::vector<uint8_t>(eeprom, eeprom + 3), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(device->alternateSetting(), 0);  // parked with the close flag set
    EXPECT_EQ(bridge->initialised(), 0);
    EXPECT_EQ(sink->count("bridge_Readback001Trim: readback = 0x24db535"), 1u);
    // The device returned 4 in the last field, yet both lines show 3, so the value is already
    // changed when the first of them is logged.
    EXPECT_EQ(sink->count("0x15 0x9 0x1a 0x6 0x13 0x3"), 2u);  // read back, then written
}

TEST_F(BridgeTest, HighRateRegistersAreNotLoggedAndBadAlternatesAreForced) {
    ASSERT_EQ(bridge->bridge_SetRegister(19, 1), 0u);
    ASSERT_EQ(bridge->bridge_SetRegister(20, 2), 0u);
    // Register 21 is the control: its line must appear, which shows that logging works and that
    // the silence for 19 (0x13) and 20 (0x14) is particular to them.
    ASSERT_EQ(bridge->bridge_SetRegister(21, 3), 0u);
    EXPECT_EQ(sink->count("bridge_SetRegister(0x13"), 0u);
    EXPECT_EQ(sink->count("bridge_SetRegister(0x14"), 0u);
    EXPECT_EQ(
        sink->count(
            "devIdx0: quensa_apiService_tolvan: bridge_SetRegister: bridge_SetRegister(0x15, 0x000003)"),
        1u);
    // Setting 7 does not fail the call: it returns 0, logs one line and leaves the device on
    // setting 1.
    EXPECT_EQ(bridge->bridge_Init(7), 0u);
    EXPECT_EQ(device->alternateSetting(), 1);
    EXPECT_EQ(sink->count("bridge_Init: Invalid alternateSetting - forcing to 1"), 1u);
    // ... and streams with that setting's geometry (the device refuses any other).
    ASSERT_EQ(bridge->bridge_StreamInit(), 0u);
    ASSERT_EQ(bridge->bridge_StartRx(), 0u);
    device->grantBytes(kBlockBytes);
    std::vector<uint8_t> block;
    ReadBlock(block);
    StopStream();
}

TEST_F(BridgeTest, CreditPacedStreamsDeliverEveryPacketOnceInOrderAcrossRingWraps) {
    // 10 s of a 10 MS/s stream in 8-bit packets, through both isochronous settings and bulk.
    const uint32_t blocks = (10 * 10000000 / kSamplesPerPacket + 383) / 384;
    for (int alternate : {1, 2, 3}) {
        SCOPED_TRACE(alternate);
        device->setSamplesPerPacket(kSamplesPerPacket);
        StartStream(alternate);
        std::vector<uint8_t> block;
        uint32_t expected = 0;
        bool first = true;
        // ReadBlock reports through EXPECT and does not stop the test, so the loop looks for
        // failures itself instead of repeating one over hundreds of blocks.
        for (uint32_t b = 0; b < blocks && !HasFailure(); ++b) {
            // Credit for exactly one block per read: the ring cannot fill up, hence no overflow
            // line at the end, and a lost packet would leave the read short.
            device->grantBytes(kBlockBytes);
            const uint32_t sampNum = ReadBlock(block);
            // The starting count of a stream is not checked, just that each later block begins
            // where the one before it ended.
            if (!first) {
                ASSERT_EQ(sampNum, expected) << "block " << b;
            }
            first = false;
            expected = sampNum + 384 * kSamplesPerPacket;
        }
        StopStream();
        EXPECT_EQ(transport().outstandingTransfers(), 0);
        EXPECT_EQ(device->pending(), 0u);
        EXPECT_EQ(device->completions(), device->submissions());
    }
    EXPECT_EQ(sink->count("Error: USB buffer overflow"), 0u);
}

TEST_F(BridgeTest, BulkStreamIsRealignedAndShortOrFailedTransfersAreDropped) {
    device->setSamplesPerPacket(kSamplesPerPacket);
    // Noise in the payload, as a front end sends: only the headers count up evenly.
    device->setProducer([](uint32_t sampNum, uint8_t* payload) {
        // The + 1 keeps the state from being zero for sample count 0; the xor-shift steps below
        // would turn a zero state into an all-zero payload. The noise depends on the count alone,
        // so runs repeat exactly.
        uint32_t x = sampNum * 2654435761u + 1;
        for (int k = 0; k < 1008; ++k) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            payload[k] = static_cast<uint8_t>(x);
        }
    });
    device->startBulkMidPacket();
    StartStream(3);
    std::vector<uint8_t> block;
    // The 512 skipped bytes cost a transfer more; the surplus keeps the ring one transfer ahead.
    device->grantBytes(3 * kBlockBytes);
    // The stream began 512 bytes into packet 0: the ring starts with packet 1.
    EXPECT_EQ(ReadBlock(block), kSamplesPerPacket);
    EXPECT_EQ(sink->count("bufOffset=512"), 1u);
    StopStream();

    // A fresh, aligned stream: short transfers are dropped, and an error or an overflow completion
    // makes the next full transfer be checked again.
    StartStream(3);
    // The alignment check is logged when data arrives, so nothing is there yet after the start;
    // the first read brings the line.
    EXPECT_EQ(sink->count("bufOffset=0"), 0u);
    device->grantBytes(kBlockBytes);
    uint32_t expected = ReadBlock(block) + 384 * kSamplesPerPacket;
    EXPECT_EQ(sink->count("bufOffset=0"), 1u);
    device->shortBulkTransfers(3);
    device->grantBytes(kBlockBytes);
    // The block continues at the expected count, so the dropped short transfers took no packets
    // out of the sequence.
    EXPECT_EQ(ReadBlock(block), expected);
    expected += 384 * kSamplesPerPacket;
    for (auto status : {quensa::usb::TransferStatus::Error, quensa::usb::TransferStatus::Overflow}) {
        // Counted before each failure, so the comparison below shows exactly one new check per
        // failed transfer.
        const size_t checks = sink->count("bufOffset=0");
        device->failTransfers(status, 1);
        device->grantBytes(kBlockBytes);
        EXPECT_EQ(ReadBlock(block), expected);
        expected += 384 * kSamplesPerPacket;
        EXPECT_EQ(sink->count("bufOffset=0"), checks + 1);
    }
    EXPECT_EQ(sink->count("bufOffset=512"), 1u);
    StopStream();
}

TEST_F(BridgeTest, StalledReaderGetsPacketsInOrderWithOneGapAndOneOverflowLine) {
    device->setSamplesPerPacket(kSamplesPerPacket);
    // The device now sends at 10 MS/s whether or not anyone reads, which credit pacing cannot do;
    // that is what lets the ring overflow.
    device->setPacing(SimTolvanDevice::Pacing::RealTime, 10e6);
    StartStream(1);
    std::vector<uint8_t> block;
    const uint32_t beforeStall = ReadBlock(block);
    // Stall until the device has sent well over a ring's worth since that read, then freeze it.
    const uint64_t ringPackets = quensa_apiService_tolvan_usb_l::kRingBytes / 1024;
    const uint64_t sentAtStall = device->packetsStreamed();
    ASSERT_TRUE(WaitUntil([&] { return device->packetsStreamed() > sentAtStall + ringPackets + 2000; }, 60s));
    // With credit pacing and no credit granted the device falls silent, so the ring's content
    // stays put for the checks that follow.
    device->setPacing(SimTolvanDevice::Pacing::Credit);
    uint32_t held = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return bridge->bridge_StreamStatus(&held) == 0 &&
                   held == quensa_apiService_tolvan_usb_l::kRingBytes;
        },
        10s));

    uint32_t expected = ReadBlock(block);
    // Without loss the block would start exactly 193536 samples after the earlier one. The gap
    // lies ahead of this block, and the 31 blocks after it must join up without another.
    EXPECT_GT(expected, beforeStall + 384 * kSamplesPerPacket);  // the one gap
    for (int b = 1; b < 32; ++b) {
        expected += 384 * kSamplesPerPacket;
        ASSERT_EQ(ReadBlock(block), expected) << "block " << b;
    }
    // Thousands of packets can be lost in one stall, but it is reported once.
    EXPECT_EQ(sink->count("Error: USB buffer overflow"), 1u);
    StopStream();
}

TEST_F(BridgeTest, StarvedReadRestartsTheStreamOnce) {
    // The one-second starvation limit becomes a tenth of it.
    quensa_SetTimeScale(0.1);
    device->setSamplesPerPacket(kSamplesPerPacket);
    std::vector<uint8_t> block(kBlockBytes);
    struct Case {
        int alternate;
        bool feedAfterRestart;
        uint32_t result;
    };
    // Result 4 means the read was served after a restart, 1 that the restarted stream starved too.
    for (const Case& c : {Case{1, true, 4u}, Case{3, true, 4u}, Case{1, false, 1u}}) {
        SCOPED_TRACE(testing::Message() << "alternate " << c.alternate << " fed " << c.feedAfterRestart);
        // The log counts below are per case, so lines from the case before must go.
        sink->clear();
        StartStream(c.alternate);
        const uint64_t submitted = device->submissions();
        if (c.feedAfterRestart) {
            // The data is released only after eight further submissions, that is, once the restart
            // has put its new transfers out. The first wait is therefore sure to starve.
            device->grantBytesAfterSubmissions(kBlockBytes, submitted + 8);
        }
        EXPECT_EQ(bridge->bridge_StreamRead(block.data(), kBlockBytes), c.result);
        // One restart (eight new transfers), plus the resubmissions of the transfers that fed the read.
        EXPECT_EQ(device->submissions(), submitted + 8 + (c.feedAfterRestart ? 2 : 0));
        EXPECT_EQ(sink->count("bridge_StreamRead: Read failed 1"), 1u);
        // The transport logs each starved attempt: one when the restart is fed, two when it is
        // not, while the bridge's own line above appears once either way.
        EXPECT_EQ(sink->count("usb_StreamRead: Read failed to read sufficient data: requested 393216 read 0"),
                  c.result == 4 ? 1u : 2u);
        StopStream();
        EXPECT_EQ(device->completions(), device->submissions());
        // Starvation alone must not be taken for an unplugged device.
        EXPECT_EQ(bridge->removed(), 0);
    }
}

TEST_F(BridgeTest, UnplugIsReportedOnceAndLaterOperationsStayOffTheBus) {
    device->setSamplesPerPacket(kSamplesPerPacket);
    // 1000 packets are 2 whole blocks (768 packets) and part of a third, so a few reads succeed
    // before the removal shows.
    device->unplugAtPacket(1000);
    StartStream(1);
    // Far more credit than is used before the unplug, so the reads cannot fail from starvation
    // instead.
    device->grantBytes(100 * kBlockBytes);
    std::vector<uint8_t> block(kBlockBytes);
    uint32_t result = 0;
    for (int b = 0; b < 10 && result == 0; ++b) {
        result = bridge->bridge_StreamRead(block.data(), kBlockBytes);
    }
    EXPECT_EQ(result, 3u);
    EXPECT_EQ(bridge->removed(), 1);
    EXPECT_EQ(removedCalls.load(), 1);

    // Snapshot of the request count: the calls below must all return 3 without adding to it.
    const size_t requests = device->requests().size();
    uint32_t t[6];
    uint32_t value;
    EXPECT_EQ(bridge->bridge_StreamRead(block.data(), kBlockBytes), 3u);
    EXPECT_EQ(bridge->bridge_TunerReadback(0, &value), 3u);
    EXPECT_EQ(bridge->bridge_Readback001Trim(&t[0], &t[1], &t[2], &t[3], &t[4], &t[5]), 3u);
    EXPECT_EQ(bridge->bridge_CPUReset(0), 3u);
    EXPECT_EQ(bridge->bridge_Init(1), 3u);
    EXPECT_EQ(bridge->bridge_GpioDualExtWrite(0, 1, 2), 3u);
    EXPECT_EQ(bridge->bridge_StreamUninit(), 3u);
    EXPECT_EQ(bridge->bridge_Uninit(), 3u);
    // Uninit returns the removal code but still clears the initialised state.
    EXPECT_EQ(bridge->initialised(), 0);
    EXPECT_EQ(removedCalls.load(), 1);
    EXPECT_EQ(device->requests().size(), requests);
    // Transfers cut off by the unplug must still complete, or their count would stay behind the
    // submissions.
    EXPECT_EQ(device->completions(), device->submissions());
}

TEST_F(BridgeTest, StopWaitsForEveryOutstandingTransfer) {
    // Shorter stop steps; the stop's bound (2 s here) stays far above what a drain takes.
    quensa_SetTimeScale(0.5);
    device->setSamplesPerPacket(kSamplesPerPacket);
    std::vector<uint8_t> block;
    for (int cycle = 0; cycle < 200; ++cycle) {
        // Settings change with period 3 and the read below with period 2, so six cycles cover each
        // setting both with and without data before the stop.
        const int alternate = cycle % 3 + 1;
        StartStream(alternate);
        ASSERT_EQ(transport().outstandingTransfers(), 8);
        if (cycle % 2 == 1) {
            device->grantBytes(kBlockBytes);
            ReadBlock(block);
        }
        // Every transfer is still outstanding (no credit) when the stop comes.
        StopStream();
        // Checked straight after the stop returns, with no wait, so a stop that came back before
        // its transfers had drained would show here.
        ASSERT_EQ(transport().outstandingTransfers(), 0) << "cycle " << cycle;
        ASSERT_EQ(device->pending(), 0u);
        ASSERT_EQ(device->completions(), device->submissions());
    }
    EXPECT_EQ(sink->count("Stream stop timeout"), 0u);
    EXPECT_EQ(bridge->removed(), 0);
}

}  // namespace
