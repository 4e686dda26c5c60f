// The device service as its clients see it: only quensa_api_ calls, on a simulated bus, with the
// service's own threads.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <complex>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/SignalMeasure.h"
#include "testing/SimTolvanFrontEnd.h"
#include "testing/SimUsbHost.h"
#include "testing/TempHome.h"
#include "testing/ThreadCount.h"
#include "testing/WaitUntil.h"
#include "tolvan/quensa_api/src/quensa_api.h"
#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"
#include "tolvan/src/quensa_apiService.h"
#include "tolvan/src/quensa_apiService_DeviceControl.h"
#include "tolvan/src/quensa_apiService_device.h"
#include "tolvan/src/quensa_apiService_makerdata.h"

namespace {

using namespace std::chrono_literals;
using veltrix::testing::SimTolvanDevice;
using veltrix::testing::SimTolvanFrontEnd;
using veltrix::testing::SimUsbHost;
using veltrix::testing::WaitUntil;

// A ceiling for WaitUntil rather than a pause: a condition that comes true ends the wait, so a
// generous limit costs time just when a test fails.
constexpr auto kLong = 30s;
constexpr uint16_t kVendor = 0x1111;
constexpr uint8_t kB = 255, kD = 2, kE = 3, kF = 4;

// 255 does not follow the pattern of the other codes and has a product id of its own. The rest are
// added to the base, so kD (2) becomes 0x2202.
uint16_t ProductOf(uint8_t hw) {
    return hw == kB ? 0x2201 : uint16_t(0x2200 + hw);
}

using veltrix::testing::ThreadCount;

// One client of the API: what its callbacks saw.
struct Client {
    struct Event {
        uint32_t kind, tuner;
    };

    // A plain function for the API's callback table; the context pointer given at Init or
    // selection leads back to the Client. It runs on the service's threads while the test thread
    // reads the same fields, hence the mutex.
    static void Stream(int16_t* xi, int16_t* xq, quensa_api_StreamCbParamsT* params, uint32_t count, uint32_t,
                       void* context) {
        auto* c = static_cast<Client*>(context);
        std::lock_guard lock(c->mutex);
        ++c->blocks;
        c->rfChanged += params->rfChanged != 0 ? 1 : 0;
        if (c->capture > 0) {
            // Takes no more than the samples asked for, so what is left of the last block is
            // dropped.
            for (uint32_t k = 0; k < count && c->captured.size() < c->capture; ++k) {
                c->captured.emplace_back(float(xi[k]), float(xq[k]));
            }
        }
    }
    static void OnEvent(quensa_api_EventT kind, quensa_api_TunerSelectT tuner, quensa_api_EventParamsT*,
                        void* context) {
        auto* c = static_cast<Client*>(context);
        std::lock_guard lock(c->mutex);
        c->events.push_back({uint32_t(kind), uint32_t(tuner)});
    }

    size_t Blocks() {
        std::lock_guard lock(mutex);
        return blocks;
    }
    size_t RfChanged() {
        std::lock_guard lock(mutex);
        return rfChanged;
    }
    size_t Count(uint32_t kind) {
        std::lock_guard lock(mutex);
        return size_t(
            std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.kind == kind; }));
    }
    // Counts from the present moment, so blocks delivered before the call do not satisfy the wait.
    bool WaitBlocks(size_t more) {
        const size_t target = Blocks() + more;
        return WaitUntil([&] { return Blocks() >= target; }, kLong);
    }
    // The next n samples delivered.
    std::vector<std::complex<float>> Capture(size_t n) {
        {
            // Clearing and arming under one lock keeps older samples out of the new capture.
            std::lock_guard lock(mutex);
            captured.clear();
            capture = n;
        }
        EXPECT_TRUE(WaitUntil(
            [&] {
                // The lock is taken anew for each look. Holding it during the wait would block
                // Stream, and the samples would not arrive.
                std::lock_guard lock(mutex);
                return captured.size() >= n;
            },
            kLong));
        std::lock_guard lock(mutex);
        // Disarms Stream before the copy is returned. After a timeout the test has already been
        // marked as failed and the result is shorter than n.
        capture = 0;
        return captured;
    }

    // The API is handed the address of this table and of the Client itself, so the stream must be
    // ended by Uninit, release or Close before a Client goes out of scope.
    quensa_api_CallbackFnsT fns{&Stream, nullptr, &OnEvent};
    std::mutex mutex;
    size_t blocks = 0;
    size_t rfChanged = 0;
    size_t capture = 0;
    std::vector<std::complex<float>> captured;
    std::vector<Event> events;
};

class DeviceServiceTest : public testing::Test {
protected:
    void SetUp() override {
        // Installed first, so that what the later steps log is captured too.
        quensa_SetLogSink(sink);
        // Some notices are told once per process. Forgetting them here lets a test count them
        // exactly, whatever ran before it.
        quensa_apiService_ForgetToldNotices();
        WriteMakerData();
        tolvan_SetMakerDataFolder(maker.Path().string());
        // Must be in place before a test calls Open, so that the service meets the simulated bus.
        quensa::usb::InstallHost(host);
        threadsBefore = ThreadCount();
    }

    void TearDown() override {
        // The holds are lifted before closing; otherwise Close would be waiting for a service that
        // has been told not to answer. GoogleTest runs TearDown after a fatal failure too, so a
        // hold may still be active here.
        quensa_apiService_HoldCommands(false);
        quensa_apiService_device::HoldHandlers(false);
        while (opened > 0) {
            // Calls the API directly instead of the Close helper: the helper's ASSERT returns
            // before the count goes down, so one failing close would keep this loop running for
            // ever.
            quensa_api_Close();
            --opened;
        }
        quensa_SetTimeScale(1.0);
        // These settings are global to the process. The host and the folder belong to this
        // fixture, so they are withdrawn after the service has closed and before the members are
        // destroyed.
        quensa::usb::InstallHost(nullptr);
        tolvan_SetMakerDataFolder("");
        quensa_SetLogSink(nullptr);
    }

    void WriteMakerData() {
        std::ofstream ids(maker.File("devices.txt"));
        ids << "# test ids\nvendor = 0x" << std::hex << kVendor << "\n";
        for (const auto& [name, hw] : std::vector<std::pair<std::string, uint8_t>>{
                 {"TolvanB", kB}, {"TolvanD", kD}, {"TolvanE", kE}, {"TolvanF", kF}}) {
            // Writes lines such as "TolvanD = 0x2202", the form that the listing tests also write
            // by hand.
            ids << name << " = 0x" << std::hex << ProductOf(hw) << "\n";
        }
        for (const auto& [file, size] :
             std::vector<std::pair<std::string, size_t>>{{"bridge.img", 6083}, {"bridge_e.img", 6115}}) {
            std::vector<char> image(size);
            for (size_t k = 0; k < size; ++k) {
                // The content depends on the offset and on the size, so the two images differ from
                // their first byte on (195 against 227) and one sent in place of the other is
                // noticed.
                image[k] = char((k * 7 + size) & 0xFF);
            }
            // The temporary stream is closed at the end of the statement, so the file is complete
            // before the service can read it.
            std::ofstream(maker.File(file), std::ios::binary).write(image.data(), std::streamsize(size));
        }
    }

    // The bcdDevice value decides how the service treats the front end: tests pass 0x0200 for one
    // that still needs its firmware, while the default 0x0300 is listed as it is.
    std::shared_ptr<SimTolvanFrontEnd> Add(uint8_t hw, const std::string& serial, uint16_t bcd = 0x0300,
                                           uint8_t serialIndex = 3) {
        SimTolvanDevice::Identity id;
        id.serialIndex = serialIndex;
        id.vid = kVendor;
        id.pid = ProductOf(hw);
        id.bcdDevice = bcd;
        id.serial = serial;
        id.bus = 1;
        // Ports count from 1 in the order of adding. Unplugged devices stay in the vector, so
        // their port is not given out again. Log messages name bus, port and address, so the order
        // of the Add calls matters to tests that look for them.
        id.port = uint8_t(devices.size() + 1);
        auto d = std::make_shared<SimTolvanFrontEnd>(id);
        d->setTwoTuners(hw == kE);
        d->setPacing(SimTolvanDevice::Pacing::RealTime, 1e6);
        host->addDevice(d);
        devices.push_back(d);
        return d;
    }

    void Open() {
        ASSERT_EQ(quensa_api_Open(), quensa_api_Success);
        // Counted directly after the successful open, so TearDown closes the service even when the
        // next assertion fails.
        ++opened;
        // Several tests look for messages of the detailed log, so each Open switches it on.
        ASSERT_EQ(quensa_api_DebugEnable(nullptr, quensa_api_Log_Detail), quensa_api_Success);
    }
    void Close() {
        ASSERT_EQ(quensa_api_Close(), quensa_api_Success);
        --opened;
    }

    std::vector<quensa_api_DeviceT> List(uint32_t max = 16, quensa_api_ErrT expect = quensa_api_Success) {
        // Sixteen places whatever max says. A larger max is passed on purpose in one test, which
        // relies on the service limiting the request to 16.
        std::vector<quensa_api_DeviceT> out(16);
        uint32_t n = 0;
        EXPECT_EQ(quensa_api_GetDevices(out.data(), &n, max), expect);
        // When a failure is expected the count has no meaning, so an empty list is returned.
        out.resize(expect == quensa_api_Success ? n : 0);
        return out;
    }
    static std::vector<std::string> Serials(const std::vector<quensa_api_DeviceT>& list) {
        std::vector<std::string> out;
        for (const auto& d : list) {
            out.emplace_back(d.SerNo);
        }
        return out;
    }
    // The default mode ~0u accepts whichever mode the entry has. A TolvanE may be listed as a
    // slave offer, so tests that need that entry name its mode.
    static quensa_api_DeviceT Find(const std::vector<quensa_api_DeviceT>& list, const std::string& serial,
                                   uint32_t mode = ~0u) {
        for (const auto& d : list) {
            if (serial == d.SerNo && (mode == ~0u || d.tolvanEMode == mode)) {
                return d;
            }
        }
        // This failure does not stop the test: the caller goes on with an empty record, and its
        // next selection reports a second failure.
        ADD_FAILURE() << "not listed: " << serial;
        return {};
    }

    // Tunes the selected device's channels (100 MHz unless told) and starts it.
    void Start(quensa_api_DeviceT& rec, Client& client, quensa_api_DeviceParamSetT** out = nullptr,
               double rfHz = 100e6) {
        // The device must have been selected. The settings go straight into the parameter block
        // the API hands out, before Init starts the stream with them.
        quensa_api_DeviceParamSetT* p = nullptr;
        ASSERT_EQ(quensa_api_GetDeviceParams(rec.dev, &p), quensa_api_Success);
        ASSERT_NE(p, nullptr);
        for (auto* ch : {p->channelA, p->channelB}) {
            // A channel that is not in use has a null pointer: a TolvanB has no channelB, and a
            // TolvanE slave on tuner 2 has its settings there.
            if (ch != nullptr) {
                ch->rfFreq.rfHz = rfHz;
                ch->bwType = 1536;
                ch->gain.gRdB = 20;
                // With the automatic gain off, the gain reduction set above stays in force.
                ch->agc.enable = 0;
            }
        }
        ASSERT_EQ(quensa_api_Init(rec.dev, &client.fns, &client), quensa_api_Success);
        // Reached after a successful start. A failed assertion above leaves the caller's pointer
        // as it was.
        if (out != nullptr) {
            *out = p;
        }
    }

    std::shared_ptr<quensa_MemoryLogSink> sink = std::make_shared<quensa_MemoryLogSink>();
    std::shared_ptr<SimUsbHost> host = std::make_shared<SimUsbHost>();
    // Kept so that tests can unplug, replug and inspect the devices after the host has been given
    // them. Unplugged ones remain here.
    std::vector<std::shared_ptr<SimTolvanFrontEnd>> devices;
    veltrix::testing::TempDir maker{"tolvan-maker"};
    int threadsBefore = 0;
    // Successful opens still to be closed: raised by Open, lowered by Close and by TearDown.
    int opened = 0;
};

// The search range of plus and minus 900 kHz stays inside the plus and minus 1 MHz that a 2 MHz
// complex stream can carry.
double PeakHz(const std::vector<std::complex<float>>& x, double rate) {
    return veltrix::testing::FindToneFrequency(std::span<const std::complex<float>>(x), rate, -900e3, 900e3);
}

// ---- Firmware ----

TEST_F(DeviceServiceTest, UnprogrammedFrontEndsGetTheirImageInPiecesAndAreListedOnceTheyReturn) {
    // Scaled waits long enough for a loaded machine: the listing waits out the front end that never
    // returns, and the service must still answer the client in time.
    quensa_SetTimeScale(0.25);
    // All three carry 0x0200, so each needs an image first. Two return after 200 ms and 300 ms and
    // the third stays away, which the listing must survive without failing.
    auto d = Add(kD, "D000000001", 0x0200);
    auto e = Add(kE, "E000000001", 0x0200);
    auto never = Add(kB, "B000000001", 0x0200);
    d->setFirmwareReturn(200ms);
    e->setFirmwareReturn(300ms);
    never->setFirmwareReturn(SimTolvanDevice::kNeverReturns);
    Open();
    auto list = List();
    EXPECT_EQ(Serials(list), (std::vector<std::string>{"D000000001", "E000000001"}));

    struct Piece {
        uint8_t request;
        uint16_t value, length;
        bool operator==(const Piece&) const = default;
    };
    // Reduces the recorded control requests to the three fields compared below, in the order they
    // were sent.
    const auto pieces = [](const SimTolvanDevice& dev) {
        std::vector<Piece> out;
        for (const auto& r : dev.requests()) {
            out.push_back({r.request, r.value, r.length});
        }
        return out;
    };
    // The image in pieces of at most 4096 bytes at their offsets, then the reset pair.
    EXPECT_EQ(pieces(*d),
              (std::vector<Piece>{{0x44, 0, 4096}, {0x44, 4096, 1987}, {0x41, 0x8008, 0}, {0x40, 1, 0}}));
    // The larger image leaves a larger remainder: 6115 - 4096 = 2019, against 6083 - 4096 = 1987
    // for the other kind.
    EXPECT_EQ(pieces(*e),
              (std::vector<Piece>{{0x44, 0, 4096}, {0x44, 4096, 2019}, {0x41, 0x8008, 0}, {0x40, 1, 0}}));
    std::ifstream image(maker.File("bridge_e.img"), std::ios::binary);
    // Compares the bytes that arrived with the file, which proves that the pieces were cut at the
    // right places and that a TolvanE gets its own image.
    EXPECT_EQ(e->firmware(), std::vector<uint8_t>(std::istreambuf_iterator<char>(image), {}));
    EXPECT_TRUE(sink->contains("found device"));

    // A lone front end whose firmware cannot be loaded fails the listing.
    for (auto& dev : devices) {
        // The earlier front ends must leave the bus, as the listing fails when the one front end
        // present cannot be loaded, not when others can still be listed.
        dev->unplug();
    }
    Add(kF, "F000000001", 0x0200);
    std::filesystem::remove(maker.File("bridge.img"));
    List(16, quensa_api_Fail);
    EXPECT_TRUE(sink->contains("not found"));
}

TEST_F(DeviceServiceTest, FrontEndsAreKnownOnlyFromTheMakersFiles) {
    Add(kD, "D000000016");
    auto lone = Add(kB, "B000000016", 0x0200);
    // Created now and unplugged at once, so that it plays no part in the cases and can be plugged
    // in again for the image check below.
    lone->unplug();
    Open();
    struct Case {
        const char* what;
        std::string devices;
        size_t listed;
    };
    // Vendor and product must both match for a front end to be listed. In the last case the bad
    // line is logged and passed over, and the good line for the same name still counts.
    const Case cases[] = {
        {"the shipped file, without ids", "# no ids\n", 0},
        {"a vendor without products", "vendor = 0x1111\n", 0},
        {"another vendor", "vendor = 0x1112\nTolvanD = 0x2202\n", 0},
        {"a line not understood beside good ones", "vendor = 0x1111\nTolvanD = banana\nTolvanD = 0x2202\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is rewritten while the API stays open, so this also shows that a listing reads
        // it afresh.
        std::ofstream(maker.File("devices.txt")) << c.devices;
        EXPECT_EQ(List().size(), c.listed);
    }
    EXPECT_TRUE(sink->contains("devices file: line not understood: TolvanD = banana"));

    // An image of the wrong size is not sent: the lone unprogrammed front end fails the listing.
    WriteMakerData();
    devices[0]->unplug();
    lone->replug();
    // 6000 bytes instead of 6083: the name is right and the file readable, so the size check alone
    // has to stop it.
    std::ofstream(maker.File("bridge.img"), std::ios::binary) << std::string(6000, 'x');
    List(16, quensa_api_Fail);
    EXPECT_TRUE(sink->contains("bytes, expected 6083"));
    // The refusal must come before the first piece is sent.
    EXPECT_TRUE(lone->firmware().empty());
}

// ---- Listing ----

// A device whose descriptor cannot be read is skipped and named in the log; the front ends around
// it are listed all the same. With the detailed log on, libusb's own warnings are switched on.
TEST_F(DeviceServiceTest, ADeviceWithAnUnreadableDescriptorIsSkippedAndNamed) {
    Add(kD, "D000000031");
    auto unreadable = Add(kD, "D000000032");
    Add(kB, "B000000033");
    unreadable->failDeviceDescriptor(quensa::usb::ErrorIo);
    Open();
    EXPECT_EQ(Serials(List()), (std::vector<std::string>{"D000000031", "B000000033"}));
    // The message is matched in full: the unreadable device was the second one added, hence port 2
    // and address 2.
    EXPECT_TRUE(
        sink->contains("libusb_get_device_descriptor() -1: device on bus 1 port 2 address 2 skipped"));
    // Level 2 is libusb's warning level.
    EXPECT_EQ(host->debugLevel(), 2);

    // Readable again: listed at the next rescan (in the table's first free place), and no longer
    // named.
    unreadable->failDeviceDescriptor(0);
    // contains searches everything logged so far, so the earlier message has to go before its
    // absence can be checked.
    sink->clear();
    EXPECT_EQ(Serials(List()), (std::vector<std::string>{"D000000031", "B000000033", "D000000032"}));
    EXPECT_FALSE(sink->contains("libusb_get_device_descriptor()"));
}

// The cases run in order on one open service and build on each other: the first empties the bus,
// the second adds the TolvanE and TolvanB used by the next ones, and the last acts on the TolvanF
// added just before it. Moving or dropping a case changes the counts expected later.
TEST_F(DeviceServiceTest, ListingFollowsTheTableOfBuses) {
    Open();
    struct Case {
        const char* what;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"seventeen front ends: sixteen listed, the warning once",
         [&] {
             for (int k = 0; k < 17; ++k) {
                 // Ten characters like the other serials, from D100000010 to D100000026.
                 Add(kD, "D1000000" + std::to_string(10 + k));
             }
             EXPECT_EQ(List().size(), 16u);
             EXPECT_EQ(
                 sink->count("Found more devices than expected (17) - will only evaluate first 16 devices"),
                 1u);
             // 20 is more than the service can pass back, so it lowers the request and says so in
             // the log.
             EXPECT_EQ(List(20).size(), 16u);
             EXPECT_EQ(sink->count("Requested maxDevs (20) too large for shared memory, requesting 16"), 1u);
             // Asking for no devices is not an error: the call succeeds with a count of 0.
             EXPECT_EQ(List(0).size(), 0u);
             for (auto& d : devices) {
                 d->unplug();
             }
             EXPECT_TRUE(List().empty());
         }},
        {"a free TolvanE reads tuner 3 and mode 7; others tuner 1 and mode 0",
         [&] {
             Add(kE, "E200000001");
             Add(kB, "B200000001");
             const auto list = List();
             const auto e = Find(list, "E200000001");
             EXPECT_EQ(e.tuner, 3u);
             EXPECT_EQ(e.tolvanEMode, 7u);
             EXPECT_EQ(e.hwVer, kE);
             const auto b = Find(list, "B200000001");
             EXPECT_EQ(b.tuner, 1u);
             EXPECT_EQ(b.tolvanEMode, 0u);
             // An entry in the listing is a description and carries no handle until it is
             // selected.
             EXPECT_EQ(b.dev, nullptr);
             EXPECT_EQ(b.tolvanERateHz, 0.0);
         }},
        {"a serial in other letter case matches its entry",
         [&] {
             auto rec = Find(List(), "B200000001");
             for (char* c = rec.SerNo; *c != 0; ++c) {
                 *c = char(std::tolower(*c));
             }
             ASSERT_EQ(quensa_api_SelectDevice(&rec), quensa_api_Success);
             // The selected front end disappears from the listing, which shows that the lower-case
             // serial matched the right entry.
             EXPECT_EQ(Serials(List()), std::vector<std::string>{"E200000001"});
             ASSERT_EQ(quensa_api_ReleaseDevice(&rec), quensa_api_Success);
             EXPECT_EQ(List().size(), 2u);
         }},
        {"a master TolvanE is offered as slave with the other tuner and its rate until the slave is taken",
         [&] {
             auto master = Find(List(), "E200000001");
             // The caller states its choice of tuner, mode and rate in the record before selecting
             // it.
             master.tuner = 1;
             master.tolvanEMode = quensa_api_TolvanEMode_AsMaster;
             master.tolvanERateHz = 8e6;
             ASSERT_EQ(quensa_api_SelectDevice(&master), quensa_api_Success);
             auto offers = List();
             // While the master is selected the same serial is listed a second time, as an offer
             // for tuner 2 at the rate the master chose.
             auto slave = Find(offers, "E200000001", quensa_api_TolvanEMode_AsSlave);
             EXPECT_EQ(slave.tuner, 2u);
             EXPECT_EQ(slave.tolvanERateHz, 8e6);
             EXPECT_EQ(slave.hwVer, kE);
             ASSERT_EQ(quensa_api_SelectSlaveDevice(&slave), quensa_api_Success);
             // Both tuners are now taken, so the TolvanE is gone from the listing.
             EXPECT_EQ(Serials(List()), std::vector<std::string>{"B200000001"});
             EXPECT_EQ(quensa_api_ReleaseSlaveDevice(&slave), quensa_api_Success);
             EXPECT_EQ(quensa_api_ReleaseDevice(&master), quensa_api_Success);
         }},
        {"a serial with F at index 9 carries the EEPROM variant code after its text",
         [&] {
             auto f = Add(kF, "F30000000F");
             std::vector<uint8_t> eeprom(64, 0xFF);
             // The code is placed at offset 17 of an otherwise blank EEPROM, whose bytes are 0xFF.
             std::memcpy(eeprom.data() + 17, "RSPX", 4);
             f->setEeprom(eeprom);
             const auto rec = Find(List(), "F30000000F");
             // Reading SerNo as a C string stops at the terminator, so the code stored further on
             // does not alter the serial.
             EXPECT_EQ(std::string(rec.SerNo), "F30000000F");
             EXPECT_EQ(std::string(rec.SerNo + 59, 4), "RSPX");
         }},
        {"a front end that cannot be opened at a rescan leaves no ghost of itself",
         [&] {
             // The last device is the TolvanF from the previous case. Without it two remain
             // listed, and once it can be opened again there are three.
             devices.back()->refuseOpen(quensa::usb::ErrorIo);
             EXPECT_EQ(List().size(), 2u);
             devices.back()->refuseOpen(0);
             EXPECT_EQ(List().size(), 3u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

// What the owner of a front end meets when it is not listed: the serial is read at the index the
// device gives, a device that cannot answer hides no other, and the two reasons a user can mend
// (no ids configured, no permission) are told once each, naming where to look.
TEST_F(DeviceServiceTest, FrontEndsAreFoundByTheirOwnSerialIndexAndTheUserIsToldWhyNot) {
    std::ofstream(maker.File("devices.txt")) << "# no ids\n";
    // Serial index 7 instead of the default 3, so a service that reads a fixed index would not
    // find this serial.
    auto first = Add(kD, "D000000051", 0x0300, 7);
    Open();
    EXPECT_TRUE(List().empty());
    // The second listing is there for the count below: the notice must not be repeated.
    EXPECT_TRUE(List().empty());
    const std::string noIds = "No Tolvan front-end USB ids are configured";
    EXPECT_EQ(sink->count(noIds), 1u);
    EXPECT_TRUE(sink->contains(maker.File("devices.txt").string())) << "the message says where the ids go";

    WriteMakerData();
    // With valid ids in place, the second device fails to give its strings and then recovers. The
    // first must be listed throughout.
    auto second = Add(kB, "B000000051");
    second->failStringDescriptors(quensa::usb::ErrorPipe);
    EXPECT_EQ(Serials(List()), std::vector<std::string>{"D000000051"});
    second->failStringDescriptors(0);
    EXPECT_EQ(Serials(List()), (std::vector<std::string>{"D000000051", "B000000051"}));

    second->refuseOpen(quensa::usb::ErrorAccess);
    EXPECT_EQ(Serials(List()), std::vector<std::string>{"D000000051"});
    // Listed twice for the same reason as above: the permission notice is given once for this
    // device.
    EXPECT_EQ(Serials(List()), std::vector<std::string>{"D000000051"});
    EXPECT_EQ(sink->count("at bus 001 address 002 may not be opened by this user (permission denied)"), 1u);
    EXPECT_EQ(sink->count(noIds), 1u);
    EXPECT_TRUE(sink->contains("libusb does have hotplug capability"));
}

// ---- A full run ----

TEST_F(DeviceServiceTest, FullRunStreamsTheCarrierRetunesAndLeavesNothingBehind) {
    auto d = Add(kB, "B000000042");
    // The carrier sits 123 kHz above the 100 MHz that Start tunes to, so the peak is expected at
    // +123 kHz.
    d->addCarrier({100e6 + 123e3, -10.0});
    // Taken before Open, so the service's own threads are part of what must be gone at the end.
    const int before = ThreadCount();
    Open();
    float version = 0;
    ASSERT_EQ(quensa_api_ApiVersion(&version), quensa_api_Success);
    EXPECT_FLOAT_EQ(version, 3.16f);
    auto rec = Find(List(), "B000000042");
    Client client;
    ASSERT_EQ(quensa_api_SelectDeviceCB(&rec, &client.fns, &client), quensa_api_Success);
    ASSERT_NE(rec.dev, nullptr);
    quensa_api_DeviceParamSetT* p = nullptr;
    Start(rec, client, &p);
    EXPECT_EQ(p->channelB, nullptr);
    ASSERT_TRUE(client.WaitBlocks(4));
    // 65536 samples at 2 MHz last about 33 ms and resolve about 30 Hz, well inside the 100 Hz
    // tolerance.
    EXPECT_NEAR(PeakHz(client.Capture(65536), 2e6), 123e3, 100.0);

    // Moving up by 50 kHz brings the carrier down to 123 - 50 = 73 kHz. The new value is written
    // into the parameter block first, and the update names what has changed.
    p->channelA->rfFreq.rfHz = 100.05e6;
    ASSERT_EQ(quensa_api_Update(rec.dev, quensa_api_Tuner_First, quensa_api_Reason_Frequency,
                                quensa_api_ReasonForUpdateExtension1T(0)),
              quensa_api_Success);
    // The stream marks the block in which the new frequency takes effect. Capturing before that
    // mark could still measure the old one, and the two further blocks let the change settle.
    ASSERT_TRUE(WaitUntil([&] { return client.RfChanged() > 0; }, kLong));
    ASSERT_TRUE(client.WaitBlocks(2));
    EXPECT_NEAR(PeakHz(client.Capture(65536), 2e6), 73e3, 100.0);

    EXPECT_EQ(quensa_api_Uninit(rec.dev), quensa_api_Success);
    // The first Uninit has already ended the stream, so a repeat is refused without harm to the
    // release that follows.
    EXPECT_EQ(quensa_api_Uninit(rec.dev), quensa_api_NotInitialised);
    EXPECT_EQ(quensa_api_ReleaseDevice(&rec), quensa_api_Success);
    // The release also clears the handle in the caller's record.
    EXPECT_EQ(rec.dev, nullptr);
    EXPECT_FALSE(d->interfaceClaimed());
    Close();
    EXPECT_EQ(ThreadCount(), before);
    // Shared blocks, mutexes and semaphores of both the device and the service must be gone.
    EXPECT_EQ(quensa_SharedResourceLiveCount(), 0);
}

// ---- Protocol ----

TEST_F(DeviceServiceTest, SilentServiceAndSilentDeviceGiveNotRespondingAndAStaleAnswerIsDrained) {
    Add(kB, "B000000007");
    Open();
    // Short enough to keep the test quick, long enough for a loaded machine's service to answer
    // the commands that are not held.
    quensa_SetTimeScale(0.5);
    // The service receives commands but does not answer, so the call has to end by its own
    // timeout.
    quensa_apiService_HoldCommands(true);
    float version = 0;
    EXPECT_EQ(quensa_api_ApiVersion(&version), quensa_api_ServiceNotResponding);
    quensa_apiService_HoldCommands(false);
    // The late answer to the command that timed out is still in the response semaphore.
    shared_resource_t* response = nullptr;
    ASSERT_EQ(quensa_SharedSemaphoreOpen(&response, "Glbl\\sdrSrvRespSema"), 0);
    // A successful wait takes the answer out of the semaphore. It is put back two lines further
    // on, so that the next API call finds the stale answer and has to clear it itself.
    ASSERT_TRUE(WaitUntil([&] { return quensa_SharedSemaphoreWait(response, 10) == 0; }, kLong));
    quensa_SharedSemaphoreRelease(response, 1, nullptr);
    quensa_SharedSemaphoreClose(response);
    EXPECT_EQ(quensa_api_ApiVersion(&version), quensa_api_Success);
    EXPECT_TRUE(sink->contains("hRespSem already signalled - cleared now!"));

    auto rec = Find(List(), "B000000007");
    ASSERT_EQ(quensa_api_SelectDevice(&rec), quensa_api_Success);
    // Holds the device's handlers alone. The service still answers its own commands, so the
    // selection above and the release below are not affected.
    quensa_apiService_device::HoldHandlers(true);
    Client client;
    EXPECT_EQ(quensa_api_Init(rec.dev, &client.fns, &client), quensa_api_ServiceNotResponding);
    // The 8 in the message is the number of the initialisation command.
    EXPECT_TRUE(sink->contains("WaitForResponse for device command 8 timed out - suspect Service problem"));
    quensa_apiService_device::HoldHandlers(false);
    quensa_SetTimeScale(1.0);
    EXPECT_EQ(quensa_api_ReleaseDevice(&rec), quensa_api_Success);
}

// A device command the service answers late is still being read there: the next command must not
// overwrite it in the shared block, and its late answer must not be taken for the next one's.
TEST_F(DeviceServiceTest, ADeviceCommandAnsweredLateRunsAsSentAndTheNextGetsItsOwnAnswer) {
    Add(kB, "B000000009");
    Open();
    quensa_SetTimeScale(0.5);
    auto rec = Find(List(), "B000000009");
    ASSERT_EQ(quensa_api_SelectDevice(&rec), quensa_api_Success);
    Client client;
    quensa_apiService_device::HoldHandlers(true);
    EXPECT_EQ(quensa_api_Init(rec.dev, &client.fns, &client), quensa_api_ServiceNotResponding);
    // Sent while the service still holds the initialisation: refused, the block left alone.
    quensa_api_DebugEnable(rec.dev, quensa_api_Log_Error);
    // The return value is not checked; the log shows that the command was refused because number 8
    // was still open.
    EXPECT_TRUE(sink->contains("Device command 8 still unanswered - suspect Service problem"));
    quensa_apiService_device::HoldHandlers(false);
    // The late initialisation ran as sent, so this one is refused by the service itself.
    EXPECT_EQ(quensa_api_Init(rec.dev, &client.fns, &client), quensa_api_Fail);
    // This text comes from the state check, so the first Init must have completed although its
    // caller was told of a timeout.
    EXPECT_TRUE(sink->contains("not in uninitialised state"));
    quensa_SetTimeScale(1.0);
    EXPECT_EQ(quensa_api_ReleaseDevice(&rec), quensa_api_Success);
}

TEST_F(DeviceServiceTest, LastErrorIsTheNewestOfTheApiTheServiceAndTheDevice) {
    Add(kB, "B000000008");
    Open();
    // Without a device record there is no error to return.
    EXPECT_EQ(quensa_api_GetLastError(nullptr), nullptr);
    auto rec = Find(List(), "B000000008");
    ASSERT_EQ(quensa_api_SelectDevice(&rec), quensa_api_Success);
    quensa_api_DeviceT unknown{};
    std::strcpy(unknown.SerNo, "NOPE");
    struct Case {
        const char* what;
        std::function<void()> cause;
        std::string message;
    };
    // The causes alternate between the sources, and the last returns to the API. A lookup that
    // prefers one source, rather than comparing time stamps, would give an older message in at
    // least one case.
    const Case cases[] = {
        {"API", [&] { EXPECT_EQ(quensa_api_SelectDevice(&rec), quensa_api_Fail); },
         "Device already selected"},
        {"service", [&] { EXPECT_EQ(quensa_api_ReleaseDevice(&unknown), quensa_api_Fail); },
         "Serial number NOPE not found"},
        {"device, API side", [&] { EXPECT_EQ(quensa_api_Uninit(rec.dev), quensa_api_NotInitialised); },
         "Uninitialised device"},
        {"API again",
         [&] { EXPECT_EQ(quensa_api_Init(nullptr, nullptr, nullptr), quensa_api_NotInitialised); },
         "Dev NULL ptr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::this_thread::sleep_for(2ms);  // distinct microsecond stamps
        c.cause();
        const quensa_api_ErrorInfoT* info = quensa_api_GetLastError(&rec);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(std::string(info->message), c.message);
    }
    uint64_t time = 0;
    ASSERT_NE(quensa_api_GetLastErrorByType(&rec, 2, &time), nullptr);
    EXPECT_GT(time, 0u);
    // One type has had no error in this test and the other number is out of range; both give null.
    EXPECT_EQ(quensa_api_GetLastErrorByType(&rec, 3, &time), nullptr);
    EXPECT_EQ(quensa_api_GetLastErrorByType(&rec, 9, &time), nullptr);
    // The codes run from 0 to 24. The values directly outside on both sides must not read past the
    // table.
    EXPECT_STREQ(quensa_api_GetErrorString(-1), "quensa_api_UnknownError");
    EXPECT_STREQ(quensa_api_GetErrorString(25), "quensa_api_UnknownError");
    EXPECT_STREQ(quensa_api_GetErrorString(24), "quensa_api_InvalidServiceVersion");
    EXPECT_EQ(quensa_api_ReleaseDevice(&rec), quensa_api_Success);
}

TEST_F(DeviceServiceTest, AFailedOpenStopsTheServiceItStarted) {
    // A registry with room for two more objects: the service makes its command block and mutex
    // and cannot make its semaphores.
    std::vector<shared_resource_t*> squatters;
    // Fills the registry until a creation fails. The names differ, so the failure comes from a
    // full registry and not from a name already in use.
    for (int k = 0;; ++k) {
        shared_resource_t* s = nullptr;
        if (quensa_SharedSemaphoreCreate(&s, ("squatter" + std::to_string(k)).c_str(), 0, 1) != 0) {
            break;
        }
        squatters.push_back(s);
    }
    ASSERT_GT(squatters.size(), 2u);
    // Frees exactly two places, enough for the command block and the mutex and too few for what
    // follows them.
    for (int k = 0; k < 2; ++k) {
        quensa_SharedSemaphoreDestroy(squatters.back());
        squatters.pop_back();
    }
    const int before = ThreadCount();
    // The second attempt would end differently if the first had left an object behind, as that
    // object would occupy one of the two places.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(quensa_api_Open(), quensa_api_Fail);
        EXPECT_EQ(ThreadCount(), before);
        EXPECT_EQ(quensa_SharedResourceLiveCount(), int(squatters.size()));
    }
    for (auto* s : squatters) {
        quensa_SharedSemaphoreDestroy(s);
    }
    // With the squatters gone, the same process must still be able to open and list normally.
    Add(kB, "B000000009");
    Open();
    EXPECT_EQ(List().size(), 1u);
    Close();
    EXPECT_EQ(ThreadCount(), before);
}

// ---- Unplug ----

TEST_F(DeviceServiceTest, UnplugWhileStreamingTellsOnceAndTheReleaseStillUndoesEverything) {
    auto d = Add(kB, "B000000010");
    Open();
    auto rec = Find(List(), "B000000010");
    Client client;
    ASSERT_EQ(quensa_api_SelectDeviceCB(&rec, &client.fns, &client), quensa_api_Success);
    Start(rec, client);
    // Streaming must be under way, so that the unplug interrupts running transfers.
    ASSERT_TRUE(client.WaitBlocks(2));
    d->unplug();
    ASSERT_TRUE(WaitUntil([&] { return client.Count(quensa_api_Event_Removed) > 0; }, kLong));
    // A rescan while the selection lives: the device is not listed, its entry is kept.
    EXPECT_TRUE(List().empty());
    // The result is left unchecked because the device has gone; what counts is that the release
    // afterwards still succeeds.
    quensa_api_Uninit(rec.dev);
    EXPECT_EQ(quensa_api_ReleaseDevice(&rec), quensa_api_Success);
    // Counted again after the release, as a second notice could have come from the stop or the
    // release.
    EXPECT_EQ(client.Count(quensa_api_Event_Removed), 1u);
    EXPECT_TRUE(List().empty());
    // Only the service's own four objects are left.
    EXPECT_EQ(quensa_SharedResourceLiveCount(), 4);
    Close();
    EXPECT_EQ(quensa_SharedResourceLiveCount(), 0);
}

TEST_F(DeviceServiceTest, ClosingUnderAStreamingDeviceStopsItsThreadsAndTheLateReleaseFreesIt) {
    // Here the client closes the API without stopping its stream first.
    Add(kB, "B000000015");
    const int before = ThreadCount();
    Open();
    auto rec = Find(List(), "B000000015");
    Client client;
    ASSERT_EQ(quensa_api_SelectDeviceCB(&rec, &client.fns, &client), quensa_api_Success);
    Start(rec, client);
    ASSERT_TRUE(client.WaitBlocks(2));
    Close();
    EXPECT_EQ(ThreadCount(), before);
    // The service and the streaming device must both have let go of their shared objects by the
    // time Close returns.
    EXPECT_EQ(quensa_SharedResourceLiveCount(), 0);
    EXPECT_EQ(quensa_api_Uninit(rec.dev), quensa_api_Fail);
    // There is no service left to carry out the release, hence the failure code. The handle on the
    // API side is freed all the same and the record cleared.
    EXPECT_EQ(quensa_api_ReleaseDevice(&rec), quensa_api_Fail);
    EXPECT_EQ(rec.dev, nullptr);
}

// ---- TolvanE ----

TEST_F(DeviceServiceTest, TolvanESlaveStreamsBesideItsMasterAndGoesWithIt) {
    auto d = Add(kE, "E000000011");
    // One carrier near each tuner's frequency, at different offsets: +123 kHz from the master's
    // 100 MHz and +50 kHz from the slave's 200 MHz. Exchanged streams would show the wrong peak.
    d->addCarrier({100e6 + 123e3, -10.0});
    d->addCarrier({200e6 + 50e3, -10.0});
    Open();
    auto master = Find(List(), "E000000011");
    master.tuner = 1;
    master.tolvanEMode = quensa_api_TolvanEMode_AsMaster;
    master.tolvanERateHz = 6e6;
    Client m, s;
    ASSERT_EQ(quensa_api_SelectDeviceCB(&master, &m.fns, &m), quensa_api_Success);
    Start(master, m);
    // The master is already streaming when the slave is listed and started, so the slave joins a
    // running device.
    ASSERT_TRUE(m.WaitBlocks(2));
    auto slave = Find(List(), "E000000011", quensa_api_TolvanEMode_AsSlave);
    ASSERT_EQ(quensa_api_SelectSlaveDevice(&slave), quensa_api_Success);
    EXPECT_EQ(slave.tuner, 2u);
    Start(slave, s, nullptr, 200e6);
    ASSERT_TRUE(s.WaitBlocks(4));
    // Each client's stream carries its own tuner (6 MS/s low IF, delivered at 2 MS/s).
    EXPECT_NEAR(PeakHz(s.Capture(65536), 2e6), 50e3, 100.0);
    EXPECT_NEAR(PeakHz(m.Capture(65536), 2e6), 123e3, 100.0);
    // The slave stops and leaves first; the master's stream must not end with it.
    EXPECT_EQ(quensa_api_Uninit(slave.dev), quensa_api_Success);
    EXPECT_EQ(quensa_api_ReleaseSlaveDevice(&slave), quensa_api_Success);
    ASSERT_TRUE(m.WaitBlocks(4));  // the master streams on

    // The slave is offered again; releasing the master closes the device for both.
    slave = Find(List(), "E000000011", quensa_api_TolvanEMode_AsSlave);
    ASSERT_EQ(quensa_api_SelectSlaveDevice(&slave), quensa_api_Success);
    // Now the other order: the master goes while the slave is still selected. The interface is
    // released at once, and the slave's own release must still succeed.
    EXPECT_EQ(quensa_api_ReleaseDevice(&master), quensa_api_Success);
    EXPECT_FALSE(d->interfaceClaimed());
    EXPECT_EQ(quensa_api_ReleaseSlaveDevice(&slave), quensa_api_Success);
    // Mode 7 is what a free TolvanE shows, so nothing of the former roles is left in the table.
    EXPECT_EQ(Find(List(), "E000000011").tolvanEMode, 7u);
}

TEST_F(DeviceServiceTest, TolvanEModeSwapsRestartWithTheSameCallbacksAndReportTheRateProgrammed) {
    auto d = Add(kE, "E000000012");
    d->addCarrier({100e6 + 123e3, -10.0});
    Open();
    auto rec = Find(List(), "E000000012");
    rec.tuner = 1;
    rec.tolvanEMode = quensa_api_TolvanEMode_OneTuner;
    Client client;
    ASSERT_EQ(quensa_api_SelectDeviceCB(&rec, &client.fns, &client), quensa_api_Success);
    Start(rec, client);
    ASSERT_TRUE(client.WaitBlocks(2));

    // The active tuner moves to tuner 2 and back, the channel's settings with it.
    quensa_api_DeviceParamSetT* p = nullptr;
    // Used in both directions: it goes in as the current tuner and comes back as the new one.
    quensa_api_TunerSelectT tuner = quensa_api_Tuner_First;
    ASSERT_EQ(quensa_api_SwapTolvanEActiveTuner(rec.dev, &tuner, quensa_api_TolvanE_AmPort_Normal),
              quensa_api_Success);
    EXPECT_EQ(tuner, quensa_api_Tuner_Second);
    ASSERT_EQ(quensa_api_GetDeviceParams(rec.dev, &p), quensa_api_Success);
    EXPECT_EQ(p->channelA, nullptr);
    ASSERT_NE(p->channelB, nullptr);
    EXPECT_EQ(p->channelB->rfFreq.rfHz, 100e6);
    // The parameter block is not fetched again: the pointer p stays valid over this swap, and the
    // channel pointers inside it change.
    ASSERT_EQ(quensa_api_SwapTolvanEActiveTuner(rec.dev, &tuner, quensa_api_TolvanE_AmPort_HighZ),
              quensa_api_Success);
    EXPECT_EQ(tuner, quensa_api_Tuner_First);
    EXPECT_EQ(p->channelB, nullptr);
    ASSERT_NE(p->channelA, nullptr);
    // The antenna port asked for in the swap must arrive in the channel's own settings.
    EXPECT_EQ(p->channelA->tolvanE.tuner1AmPortSel, 1u);
    EXPECT_TRUE(client.WaitBlocks(2));

    // A swap into slave mode is refused, and the swaps that follow show that the device goes on
    // working after the refusal.
    EXPECT_EQ(quensa_api_SwapTolvanEMode(&rec, &p, quensa_api_TolvanEMode_AsSlave, quensa_api_Tuner_Second,
                                         1536, 0, 2e6, quensa_api_TolvanE_AmPort_Normal),
              quensa_api_InvalidParam);
    // The record and the parameter pointer are passed by address because the swap replaces both.
    // The callbacks given at selection stay in use.
    ASSERT_EQ(quensa_api_SwapTolvanEMode(&rec, &p, quensa_api_TolvanEMode_TwoTuners, quensa_api_Tuner_Pair,
                                         1536, 0, 6e6, quensa_api_TolvanE_AmPort_Normal),
              quensa_api_Success);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->channelA, nullptr);
    EXPECT_NE(p->channelB, nullptr);
    EXPECT_EQ(p->deviceParams->fsFreq.fsHz, 6e6);
    EXPECT_EQ(p->channelA->rfFreq.rfHz, 100e6);  // carried over
    const size_t before = client.Blocks();
    // The count is taken after the swap, so the blocks waited for come from the restarted stream.
    ASSERT_TRUE(WaitUntil([&] { return client.Blocks() > before + 2; }, kLong));

    // Master mode: a dual-rate swap to 7 MHz runs, and says, 6 MHz.
    ASSERT_EQ(quensa_api_SwapTolvanEMode(&rec, &p, quensa_api_TolvanEMode_AsMaster, quensa_api_Tuner_First,
                                         1536, 0, 8e6, quensa_api_TolvanE_AmPort_Normal),
              quensa_api_Success);
    EXPECT_EQ(p->deviceParams->fsFreq.fsHz, 8e6);
    double rate = 0;
    // The requested 7 MHz goes in as the last argument and the rate in force comes back through
    // the pointer: 6 MHz, which the parameter block must show as well.
    ASSERT_EQ(quensa_api_SwapTolvanEDualTunerModeSampleRate(rec.dev, &rate, 7e6), quensa_api_Success);
    EXPECT_EQ(rate, 6e6);
    EXPECT_EQ(p->deviceParams->fsFreq.fsHz, 6e6);
    EXPECT_EQ(p->channelA->ifType, 1620);
    EXPECT_TRUE(client.WaitBlocks(2));
    EXPECT_EQ(quensa_api_Uninit(rec.dev), quensa_api_Success);
    EXPECT_EQ(quensa_api_ReleaseDevice(&rec), quensa_api_Success);
}

// ---- Open and claim ----

TEST_F(DeviceServiceTest, OpeningAndClaimingFollowTheBus) {
    Open();
    struct Case {
        const char* what;
        int openError;
        bool kernelDriver;
        quensa_api_ErrT select;
    };
    const Case cases[] = {
        {"open refused", quensa::usb::ErrorIo, false, quensa_api_Fail},
        {"busy with a kernel driver", 0, true, quensa_api_Success},
        {"access denied", quensa::usb::ErrorAccess, false, quensa_api_Fail},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = Add(kD, "D40000000" + std::to_string(n++));
        d->setKernelDriver(c.kernelDriver);
        // Listed before the refusal is set, as a front end that cannot be opened would not appear
        // in the listing and there would be nothing to select.
        auto rec = Find(List(), d->identity().serial);
        d->refuseOpen(c.openError);
        EXPECT_EQ(quensa_api_SelectDevice(&rec), c.select);
        if (c.select == quensa_api_Success) {
            // The kernel driver is detached once for the claim and must be attached again after
            // the release, so the system gets its device back.
            EXPECT_EQ(d->kernelDriverDetaches(), 1);
            EXPECT_TRUE(d->interfaceClaimed());
            EXPECT_FALSE(d->kernelDriverAttached());
            EXPECT_EQ(quensa_api_ReleaseDevice(&rec), quensa_api_Success);
            EXPECT_TRUE(d->kernelDriverAttached());
            EXPECT_FALSE(d->interfaceClaimed());
        } else {
            EXPECT_TRUE(sink->contains("Timeout expired for connection with the device"));
        }
        // Leaves the bus empty for the next case.
        d->unplug();
    }
    Close();
}

TEST_F(DeviceServiceTest, ManyOpenListCloseCyclesLeaveASelectionWorking) {
    Add(kB, "B000000013");
    // Scaled waits stay long enough for a loaded machine to answer the service's commands in time.
    quensa_SetTimeScale(0.25);
    const int before = ThreadCount();
    for (int k = 0; k < 300; ++k) {
        // Calls the API directly because an ASSERT inside the Open helper would return from the
        // helper alone and let the loop run on.
        ASSERT_EQ(quensa_api_Open(), quensa_api_Success) << k;
        uint32_t count = 0;
        quensa_api_DeviceT list[16];
        ASSERT_EQ(quensa_api_GetDevices(list, &count, 16), quensa_api_Success) << k;
        ASSERT_EQ(count, 1u);
        ASSERT_EQ(quensa_api_Close(), quensa_api_Success);
    }
    // A single thread left behind per cycle would show here as 300.
    EXPECT_EQ(ThreadCount(), before);
    // Streaming runs with normal waits again; the shortened ones were there to keep the cycles
    // quick.
    quensa_SetTimeScale(1.0);
    Open();
    auto rec = Find(List(), "B000000013");
    Client client;
    ASSERT_EQ(quensa_api_SelectDeviceCB(&rec, &client.fns, &client), quensa_api_Success);
    Start(rec, client);
    EXPECT_TRUE(client.WaitBlocks(2));
    EXPECT_EQ(quensa_api_Uninit(rec.dev), quensa_api_Success);
    EXPECT_EQ(quensa_api_ReleaseDevice(&rec), quensa_api_Success);
}

// ---- Gain file ----

TEST_F(DeviceServiceTest, AGainFileCountsOnlyFromTheUsersOwnSettingsFolder) {
    // Puts the user's home, and with it the settings folder, in a temporary place for this test.
    veltrix::testing::TempHome home;
    Add(kF, "F000000014");
    Open();
    // Selects, starts and releases the front end on each call, so the gain file is looked up
    // afresh every time.
    const auto reportedGain = [&] {
        auto rec = Find(List(), "F000000014");
        Client client;
        EXPECT_EQ(quensa_api_SelectDeviceCB(&rec, &client.fns, &client), quensa_api_Success);
        quensa_api_DeviceParamSetT* p = nullptr;
        Start(rec, client, &p);
        // Start leaves p null when it fails; -1 then stands in for the gain.
        const float gain = p != nullptr ? p->channelA->gain.gainReport.current : -1.0f;
        EXPECT_EQ(quensa_api_Uninit(rec.dev), quensa_api_Success);
        EXPECT_EQ(quensa_api_ReleaseDevice(&rec), quensa_api_Success);
        return gain;
    };
    // A well-formed table: 14 bands with 2 start frequencies each make 28 groups of 28 values. The
    // flat value 11 makes the reported gain differ from the built-in one as soon as the file is
    // used.
    std::ostringstream file;
    file << "num_freqs_per_band 14\n";
    for (int b = 0; b < 14; ++b) {
        file << "2 ";
    }
    file << "\ngain_value_groups 28\n";
    for (int r = 0; r < 28; ++r) {
        file << "start_freq " << (r % 2 == 0 ? 0 : 3000) << " gain_values 28";
        for (int k = 0; k < 28; ++k) {
            file << " 11";
        }
        file << "\n";
    }
    // Measured before a file exists in either place, as the reference for the comparisons below.
    const float builtIn = reportedGain();

    const std::string planted = "/tmp/tolvanf_gain_ini.txt";
    // A file that is already there belongs to someone else, so it is neither overwritten nor
    // deleted, and this check is left out.
    const bool ours = !std::filesystem::exists(planted);
    if (ours) {
        std::ofstream(planted) << file.str();
        EXPECT_EQ(reportedGain(), builtIn);
        std::filesystem::remove(planted);
    }

    std::filesystem::create_directories(home.File(".veltrix"));
    // Access for the owner alone, so that the folder itself is no reason to ignore the file.
    chmod(home.File(".veltrix").c_str(), 0700);
    std::ofstream(home.File(".veltrix/tolvanf_gain_ini.txt")) << file.str();
    // The same content as before, now from the settings folder, changes the gain. This also proves
    // that the file is valid, and that it was the place which kept it from being used in /tmp.
    EXPECT_NE(reportedGain(), builtIn);
    // Others may write to it: ignored.
    chmod(home.File(".veltrix/tolvanf_gain_ini.txt").c_str(), 0666);
    EXPECT_EQ(reportedGain(), builtIn);
}

}  // namespace
