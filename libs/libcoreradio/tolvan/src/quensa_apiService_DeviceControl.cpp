// The service's device control: bus scan with firmware download, the device table, public
// records, selection and release.
#include "tolvan/src/quensa_apiService_DeviceControl.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "common/CoreRadioPlatformLinuxCommonImpl.h"
#include "tolvan/quensa_api/src/quensa_api_comms.h"
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"
#include "tolvan/src/quensa_apiService_device.h"
#include "tolvan/src/quensa_apiService_tolvan_gaintables.h"

// Needs a member called lastError in scope, so it works only inside member functions. As a macro
// it records the function and line of the place that failed.
#define SERVICE_LAST_ERROR(...) quensa_api_SetLastError(&lastError, __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace {

// At the default of 3, errors and notices are logged while detail and warnings are dropped.
std::atomic<int> g_serviceLevel{3};

// The firmware wait polls after 1000 ms and then every 500 ms until 15000 ms are used up: 1 + 28 =
// 29 polls at most.
constexpr uint32_t kFirmwareWaitMs = 15000;
constexpr uint32_t kFirstWaitMs = 1000;
constexpr uint32_t kNextWaitMs = 500;
constexpr size_t kPieceBytes = 4096;
constexpr uint16_t kVariantAddress = 17;

// Ignores letter case and stops at 64 characters, the size of the serial fields, so a field
// without a terminator is not read past its end.
bool SameSerial(const char* a, const char* b) {
    return strncasecmp(a, b, 64) == 0;
}

// The gain file may only come from a folder that no one else can write to: a file another local
// user planted would change every TolvanF-family device's reported gain.
bool OwnerOnly(const std::string& path, bool folder) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link is neither a folder nor a regular file here
    // and is refused, whatever it points to.
    if (lstat(path.c_str(), &st) != 0) {
        return false;
    }
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
        return false;
    }
    // The effective user must own it and neither group nor others may write: mode 0755 passes,
    // 0775 does not.
    return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

// ---- Service log ----

void quensa_apiService_log_enable(int level) {
    g_serviceLevel = level;
    // Written straight to the log and not through the level filter, so the change is recorded even
    // when the new level is 0.
    quensa_LogWrite(6, "[" + std::to_string(quensa_ThreadId()) +
                           "]: quensa_apiService_log_enable: " + std::to_string(level));
}

int quensa_apiService_get_log_enable() {
    return g_serviceLevel;
}

void quensa_apiService_log(int level, const char* function, const char* format, ...) {
    // Read once, so both tests below use the same level even if another thread changes it in
    // between.
    const int set = g_serviceLevel;
    if (set == 0 || level < set) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut at 1023 characters.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    quensa_LogLine("quensa_apiService", level, function, text);
}

#define LOG(level, ...) quensa_apiService_log(level, __func__, __VA_ARGS__)

namespace {

// A line for the person at the machine: the service log goes to the system log, where someone
// whose front end is never listed would not look.
void TellUser(const char* function, const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    // The text goes in as an argument and not as the format, so a percent sign in it, from a
    // folder name for instance, is printed as it is.
    quensa_apiService_log(3, function, "%s", text.c_str());
}

// What the user was told, once per program start: the service starts again for every device list.
std::mutex g_toldGuard;
bool g_toldNoIds = false;
std::set<unsigned> g_toldRefused;  // bus << 8 | address

// True the first time for a notice.
bool FirstTime(bool& told) {
    // exchange returns the old value while setting the new one, so under the lock exactly one
    // caller gets true until the flag is cleared.
    std::lock_guard lock(g_toldGuard);
    return !std::exchange(told, true);
}

}  // namespace

// ---- Construction ----

quensa_apiService_DeviceControl::quensa_apiService_DeviceControl(void* serviceContext)
    : _serviceContext(serviceContext) {}

// A device object works on the raw handle its table entry owns, so it is destroyed before that
// handle is closed. The handles must be gone before ShutDownUsb, which leaves the USB context up
// while one is open.
quensa_apiService_DeviceControl::~quensa_apiService_DeviceControl() {
    for (auto& entry : _table) {
        entry.device.reset();
        closeDriver(entry);
    }
    StopEventThread();
    ShutDownUsb();
}

void quensa_apiService_DeviceControl::ShutDownUsb() {
    if (!_hostUp) {
        return;
    }
    // A selected device still streams over this context: it stays until that device is released.
    for (const auto& e : _table) {
        if (e.handle) {
            return;
        }
    }
    // The event thread calls into the USB context, so it has to be joined before exit() takes the
    // context away.
    StopEventThread();
    _host->exit();
    _hostUp = false;
    // A later init() starts with the library's own level, so the next scan has to see a difference
    // and set the level again.
    _usbDebug = false;
}

void quensa_apiService_DeviceControl::StopEventThread() {
    if (_eventThread == nullptr) {
        return;
    }
    // Set before the interruption: the thread tests the flag as soon as its wait returns, and
    // would otherwise go straight into another wait.
    _stopEvents = true;
    // Without this the thread sees the request only when its current wait for USB events ends, up
    // to a whole slice later: on every close and every device-list refresh.
    _host->interruptEvents();
    if (quensa_ThreadJoin(_eventThread, 0) != 0) {
        LOG(3, "eventThrHnd failed to exit");
        SERVICE_LAST_ERROR("eventThrHnd failed to exit");
    }
    _eventThread = nullptr;
    // Cleared after the join so that a thread created later does not end at once.
    _stopEvents = false;
}

void* quensa_apiService_DeviceControl::EventThreadEntry(void* arg) {
    auto* self = static_cast<quensa_apiService_DeviceControl*>(arg);
    // The lower bound of 1 keeps a strongly shortened time from being divided down to a slice of
    // 0.
    const auto sliceMs = static_cast<unsigned>(std::max<int64_t>(1, quensa_ScaledMs(500).count() / 1000));
    while (!self->_stopEvents) {
        self->_host->handleEvents(sliceMs);
    }
    return nullptr;
}

// ---- Bridge requests ----

int quensa_apiService_DeviceControl::usb_CtrlTransferL(quensa::usb::Handle& handle, uint8_t requestType,
                                                       uint8_t request, uint16_t value, uint16_t index,
                                                       uint8_t* buffer, uint16_t length) {
    const int r = handle.controlTransfer(requestType, request, value, index, buffer, length, 1000);
    // The transfer reports the bytes moved or a negative error, so a short transfer counts as
    // failure too. A request without data succeeds with 0.
    if (r != int(length)) {
        LOG(3, "libusb_control_transfer() %d", r);
        return 1;
    }
    return 0;
}

// Sends the model's bridge image to the device in pieces and stops at the first that fails. The
// new program does not run until cpuReset follows.
int quensa_apiService_DeviceControl::fwDownload(quensa::usb::Handle& handle, uint8_t hwVersion) {
    std::vector<uint8_t> image;
    std::string problem;
    if (!tolvan_ReadBridgeImage(hwVersion, image, problem)) {
        LOG(3, "%s", problem.c_str());
        return 1;
    }
    LOG(1, "FW image size = %d", int(image.size()));
    for (size_t offset = 0; offset < image.size(); offset += kPieceBytes) {
        const size_t n = std::min(kPieceBytes, image.size() - offset);
        // A 10000-byte image goes out at offsets 0, 4096 and 8192 with sizes 4096, 4096 and 1808.
        // The offset travels in the 16-bit value field, so the image must stay within 65536 bytes.
        if (usb_CtrlTransferL(handle, 0x40, 0x44, uint16_t(offset), 0, image.data() + offset, uint16_t(n)) !=
            0) {
            LOG(3, "Transfer failed (offset = %d, size = %d)", int(offset), int(n));
            return 1;
        }
    }
    return 0;
}

// Only the first request can make this fail. Whether the restart worked is found out by
// UpdateDevicesL, which polls until the device shows up with another version number.
int quensa_apiService_DeviceControl::cpuReset(quensa::usb::Handle& handle, uint16_t ramSelect) {
    if (usb_CtrlTransferL(handle, 0x40, 0x41, 0x8008, 0, nullptr, 0) != 0) {
        LOG(3, "Transfer() Error");
        return 1;
    }
    LOG(1, "RamSel = %d", int(ramSelect));
    if (usb_CtrlTransferL(handle, 0x40, 0x40, ramSelect, 0, nullptr, 0) != 0) {
        // The bridge restarts on this request and may not finish answering it.
        LOG(2, "Ignoring as side effect of this function");
    }
    return 0;
}

int quensa_apiService_DeviceControl::EEPROMRead(quensa::usb::Handle& handle, uint16_t length,
                                                uint16_t address, uint8_t* buffer) {
    // The top bit of the request type gives the direction: 0xC0 is a vendor request that reads
    // from the device, while the 0x40 used for the download and the reset writes to it.
    if (usb_CtrlTransferL(handle, 0xC0, 0x46, address, 0, buffer, length) != 0) {
        LOG(3, "Transfer failed");
        return 1;
    }
    return 0;
}

// ---- Open and close ----

int quensa_apiService_DeviceControl::openDriver(quensa_usb_DeviceT& entry) {
    // The handle stays local until everything has worked, so each early return closes it. An entry
    // that has a handle therefore also has interface 0 claimed.
    std::unique_ptr<quensa::usb::Handle> h;
    if (const int r = _host->open(entry.token, h); r != 0 || !h) {
        LOG(3, "libusb_open() %d", r);
        return 1;
    }
    LOG(1,
        "Opened device with idVendor = 0x%.4x idProduct = 0x%.4x fwVersion = 0x%.4x busNum = %03d portNum = "
        "%03d",
        entry.vid, entry.pid, entry.rev, int(entry.bus), int(entry.port));
    int configuration = 0;
    if (const int r = h->getConfiguration(&configuration); r != 0) {
        LOG(3, "libusb_get_configuration() %d", r);
        return 1;
    }
    LOG(1, "libusb_get_configuration() = %d", configuration);
    // Must happen before the interface is claimed. It is skipped when configuration 1 is already
    // active, because selecting it again can reset the device's state.
    if (configuration != 1) {
        if (const int r = h->setConfiguration(1); r != 0) {
            LOG(3, "libusb_set_configuration() %d", r);
            return 1;
        }
    }
    int r = h->claimInterface(0);
    // Only a busy interface is worth a second try. r keeps the busy error unless the kernel driver
    // was detached and the new claim succeeded, so each other branch ends in the failure return
    // below.
    if (r == quensa::usb::ErrorBusy) {
        LOG(1, "Checking if kernel driver has interface 0");
        const int active = h->kernelDriverActive(0);
        if (active == 0) {
            LOG(1, "kernel driver not active - should have been able to claim interface!");
        } else if (active == 1) {
            LOG(1, "kernel driver has interface 0 - trying to detach");
            if (const int d = h->detachKernelDriver(0); d != 0) {
                LOG(3, "libusb_detach_kernel_driver() %d", d);
            } else {
                // Remembered so that closeDriver gives the interface back to the kernel driver.
                entry.kernelDetached = true;
                LOG(1, "kernel driver detached - trying again to claim interface 0");
                r = h->claimInterface(0);
                if (r != 0) {
                    // The driver is returned at once, so the flag is taken back as well; otherwise
                    // the entry would claim a debt that is already paid.
                    entry.kernelDetached = false;
                    if (const int a = h->attachKernelDriver(0); a != 0) {
                        LOG(3, "libusb_attach_kernel_driver() %d", a);
                    }
                }
            }
        } else {
            LOG(3, "libusb_kernel_driver_active() %d", active);
        }
    }
    if (r != 0) {
        LOG(3, "libusb_claim_interface() %d", r);
        return 1;
    }
    entry.handle = std::move(h);
    return 0;
}

void quensa_apiService_DeviceControl::closeDriver(quensa_usb_DeviceT& entry) {
    // An entry that was never opened or is already closed has no handle, which lets callers close
    // without checking.
    if (!entry.handle) {
        return;
    }
    // The claim has to go first: the kernel driver cannot take the interface while this handle
    // still holds it. Failures are logged and the closing goes on.
    if (const int r = entry.handle->releaseInterface(0); r != 0) {
        LOG(3, "libusb_release_interface() %d", r);
    }
    if (entry.kernelDetached) {
        entry.kernelDetached = false;
        if (const int r = entry.handle->attachKernelDriver(0); r != 0) {
            LOG(3, "libusb_attach_kernel_driver() %d", r);
        }
        LOG(1, "kernel driver re-attached to interface 0");
    }
    entry.handle.reset();
}

// ---- Scan ----

int quensa_apiService_DeviceControl::UpdateDevices() {
    const int err = UpdateDevicesL();
    LOG(1, "LibusbDriver: err = %d numDevices = %d", err, _numDevices);
    return err;
}

// Fills only the scan places and their count; the device table stays as it is until
// UpdateDevicesList merges them. It lists the bus, loads firmware into bridges that have none,
// waits for those to come back, then opens each front end briefly to read its serial and test
// whether it is free.
int quensa_apiService_DeviceControl::UpdateDevicesL() {
    if (!_host) {
        _host = quensa::usb::CurrentHost();
    }
    // The context is set up once and kept between scans, since selected devices stream over it.
    if (!_hostUp) {
        if (const int r = _host->init(); r != 0) {
            LOG(3, "libusb_init failed %d", r);
            return 1;
        }
        _hostUp = true;
        const quensa::usb::LibraryInfo info = _host->libraryInfo();
        LOG(1, "libusb version %d.%d.%d (0x%08x)", int(info.major), int(info.minor), int(info.micro),
            unsigned(info.nano));
        LOG(1, "libusb does%s have hotplug capability", info.hotplug ? "" : "n't");
        LOG(1, "libusb does%s support kernel detach capability", info.kernelDetach ? "" : "n't");
    }
    // With the detailed log on, libusb's own warnings go to standard error beside it.
    const bool detailed = quensa_apiService_get_log_enable() == 1;
    if (detailed != _usbDebug) {
        _host->setDebugLevel(detailed ? 2 : 0);
        _usbDebug = detailed;
    }
    std::vector<std::string> problems;
    _ids = tolvan_ReadMakerIds(&problems);
    for (const auto& p : problems) {
        LOG(2, "devices file: line not understood: %s", p.c_str());
    }
    // Without the maker's ids every device on the bus is passed over without a word.
    if ((!_ids.hasVendor || _ids.models.empty()) && FirstTime(g_toldNoIds)) {
        TellUser(__func__,
                 "No Tolvan front-end USB ids are configured, so no front end can be found: put "
                 "the vendor id and the product id of each model in " +
                     tolvan_MakerDataFolder() + "/devices.txt");
    }
    // Every scan place starts empty: a device that cannot be opened this time must not leave an
    // earlier scan's entry behind for the merge to take as present.
    for (auto& s : _scan) {
        s = quensa_usb_DeviceT{};
    }
    std::vector<quensa::usb::DeviceInfo> list;
    // A device whose descriptor cannot be read is skipped, not the end of the rescan: one such
    // device (a hub or a device going away) must not hide every front end.
    const auto tellUnreadable = [&] {
        for (const auto& u : _host->unreadable()) {
            LOG(2, "libusb_get_device_descriptor() %d: device on bus %d port %d address %d skipped", u.error,
                int(u.bus), int(u.port), int(u.address));
        }
    };
    int n = _host->listDevices(list);
    tellUnreadable();
    // A negative number is an error. An empty bus gives 0, which continues and ends as a
    // successful scan without devices.
    if (n < 0) {
        LOG(3, "libusb_get_device_list() device count %d", n);
        ShutDownUsb();
        _numDevices = 0;
        return 1;
    }
    const auto frontEnds = [&] {
        std::vector<quensa::usb::DeviceInfo> out;
        for (const auto& d : list) {
            if (_ids.find(d.vid, d.pid) != nullptr) {
                out.push_back(d);
            }
        }
        return out;
    };
    std::vector<quensa::usb::DeviceInfo> found = frontEnds();
    bool reset = false;
    int failed = 0;
    for (const auto& d : found) {
        // A bridge that already runs its program reports another version number and is left alone,
        // so a device in use is not reset by a rescan.
        if (d.bcdDevice != kUnprogrammed) {
            continue;
        }
        const auto* model = _ids.find(d.vid, d.pid);
        std::unique_ptr<quensa::usb::Handle> h;
        if (const int r = _host->open(d.token, h); r != 0 || !h) {
            LOG(3, "libusb_open() %d", r);
            TellIfRefused(d, r);
            ++failed;
            continue;
        }
        if (const int r = h->claimInterface(0); r != 0) {
            LOG(3, "libusb_claim_interface() %d", r);
            ++failed;
            continue;
        }
        if (fwDownload(*h, model->hwVersion) != 0) {
            LOG(3, "fwDownload(%d) failed", int(model->hwVersion));
            ++failed;
        } else if (cpuReset(*h, 1) != 0) {
            LOG(3, "cpuReset(1) failed");
            ++failed;
        } else {
            reset = true;
        }
        // Reached after a failed download too, so the claim is dropped in each case. The handle
        // itself closes at the end of the pass.
        h->releaseInterface(0);
    }
    // The scan fails only if the sole front end failed. With two present and one failing, it goes
    // on to list the other.
    if (found.size() == 1 && failed == 1) {
        ShutDownUsb();
        _numDevices = 0;
        return 1;
    }
    if (reset) {
        // Counts every front end, also those that needed no firmware, because the loop below
        // counts them as ready too. With two present and one reset, the wait ends when both are
        // back.
        const size_t wanted = found.size();
        uint32_t left = kFirmwareWaitMs;
        uint32_t wait = kFirstWaitMs;
        while (left > 0) {
            // The last wait is shortened to what is left, so the sum never exceeds the limit and
            // left reaches exactly 0.
            wait = std::min(wait, left);
            quensa_Sleep(wait);
            left -= wait;
            wait = kNextWaitMs;
            // A restarted bridge leaves the bus and returns as a new device, so its old token is
            // of no use and the list is read again.
            n = _host->listDevices(list);
            tellUnreadable();
            if (n < 0) {
                LOG(3, "libusb_get_device_list() device count %d", n);
                _numDevices = 0;
                return 1;
            }
            found = frontEnds();
            size_t ready = 0;
            int k = 0;
            for (const auto& d : found) {
                LOG(1, "found device %d with fw=0x%04x after reset (%d)", k++, d.bcdDevice, int(left));
                if (d.bcdDevice == kUnprogrammed) {
                    continue;
                }
                std::unique_ptr<quensa::usb::Handle> h;
                const int r = _host->open(d.token, h);
                // Refused access still shows that the device is back, and waiting longer would not
                // grant it. The user is told in the probing loop that follows.
                if (r == 0 || r == quensa::usb::ErrorAccess) {
                    if (r != 0) {
                        LOG(1, "libusb_open() %d", r);
                    }
                    ++ready;
                }
            }
            if (ready >= wanted) {
                break;
            }
        }
    }
    // A bridge that never came back is still unprogrammed and cannot stream: it is not listed.
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const auto& d) { return d.bcdDevice == kUnprogrammed; }),
                found.end());
    if (found.size() > size_t(kMaxDevices)) {
        LOG(2, "Found more devices than expected (%d) - will only evaluate first %d devices",
            int(found.size()), kMaxDevices);
        found.resize(kMaxDevices);
    }
    // Moves on only when a place has been filled completely, so the scan has no gaps: with three
    // devices and the second unreadable, places 0 and 1 are used.
    int place = 0;
    for (const auto& d : found) {
        quensa_usb_DeviceT& s = _scan[place];
        const auto* model = _ids.find(d.vid, d.pid);
        LOG(1, "vid=0x%.4x pid=0x%.4x", d.vid, d.pid);
        std::unique_ptr<quensa::usb::Handle> h;
        if (const int r = _host->open(d.token, h); r != 0 || !h) {
            LOG(3, "libusb_open() %d", r);
            TellIfRefused(d, r);
            continue;
        }
        const int claim = h->claimInterface(0);
        if (claim == 0) {
            // Claiming is only a test here. The interface is released at once and claimed again
            // when the device is selected.
            s.available = 1;
            h->releaseInterface(0);
        } else {
            // A kernel driver holding the interface is detached at selection; anyone else holding
            // it makes the device unavailable.
            s.available = claim == quensa::usb::ErrorBusy && h->kernelDriverActive(0) == 1 ? 1 : 0;
        }
        // The serial's string index is the device's own; a device without one (index 0) has no
        // serial to tell it by. A device that cannot answer is passed over; the others are listed.
        const int len = d.serialIndex == 0
                            ? quensa::usb::ErrorNotFound
                            : h->getStringDescriptorAscii(
                                  d.serialIndex, reinterpret_cast<unsigned char*>(s.serNo), sizeof(s.serNo));
        // A length of 0 is refused as well, since the table finds devices by serial and an empty
        // one identifies nothing.
        if (len <= 0) {
            LOG(3, "libusb_get_string_descriptor_ascii() %d", len);
            LOG(2, "skipping the device at bus %03d address %03d: its serial number cannot be read",
                int(d.bus), int(d.address));
            // The place is used again for the next device, so the availability and any serial
            // bytes already written must not remain in it.
            s = quensa_usb_DeviceT{};
            continue;
        }
        s.serNo[sizeof(s.serNo) - 1] = 0;
        s.token = d.token;
        s.vid = d.vid;
        s.pid = d.pid;
        s.rev = d.bcdDevice;
        s.bus = d.bus;
        s.port = d.port;
        s.hwVer = model->hwVersion;
        std::snprintf(s.devName, sizeof(s.devName), "Quensa_Tolvan%s_VID_%04X&PID_%04X_BUS_%03d_PORT_%03d",
                      model->modelText, d.vid, d.pid, int(d.bus), int(d.port));
        s.occupied = true;
        LOG(1, "Dev%d:vid=%04x pid=%04x rev=%04x serno=%s bus=%03d port=%03d devAvail=%d", place, d.vid,
            d.pid, d.bcdDevice, s.serNo, int(d.bus), int(d.port), int(s.available));
        ++place;
    }
    _numDevices = place;
    // Started by the first successful scan and kept running by later ones; ShutDownUsb ends it. If
    // it cannot start, the scan counts as failed although its places are filled.
    if (_eventThread == nullptr) {
        _stopEvents = false;
        if (quensa_ThreadCreate(&_eventThread, &EventThreadEntry, this) != 0) {
            LOG(3, "Create thread failed");
            _eventThread = nullptr;
            return 1;
        }
    }
    return 0;
}

void quensa_apiService_DeviceControl::TellIfRefused(const quensa::usb::DeviceInfo& device, int result) {
    if (result != quensa::usb::ErrorAccess) {
        return;
    }
    // Bus 3 and address 7 give 3 * 256 + 7 = 775. A device plugged in again usually gets another
    // address, so it is reported again.
    const unsigned place = unsigned(device.bus) << 8 | device.address;
    {
        std::lock_guard lock(g_toldGuard);
        // insert reports whether the key was new. The lock covers just this test and is released
        // before the message is written.
        if (!g_toldRefused.insert(place).second) {
            return;
        }
    }
    char text[256];
    std::snprintf(text, sizeof(text),
                  "The USB front end at bus %03d address %03d may not be opened by this user (permission "
                  "denied): give the user access to it, for example with a udev rule for its vendor id",
                  int(device.bus), int(device.address));
    TellUser(__func__, text);
}

// Lets both kinds of notice be given again, as if the program had just started.
void quensa_apiService_ForgetToldNotices() {
    std::lock_guard lock(g_toldGuard);
    g_toldNoIds = false;
    g_toldRefused.clear();
}

// ---- Table ----

int quensa_apiService_DeviceControl::FindEntry(const char* serNo) const {
    // The first pass accepts only entries with a device object, the second any occupied one. If
    // one serial stands at place 0 unselected and at place 3 selected, the answer is 3, so a
    // release reaches the live selection.
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < kMaxDevices; ++k) {
            const auto& e = _table[k];
            if (e.occupied && (pass == 1 || e.device) && SameSerial(e.serNo, serNo)) {
                return k;
            }
        }
    }
    return -1;
}

// Brings the table in line with the latest scan. Entries that left the bus go first, which frees
// their places for the new ones added after them. An entry keeps its index while it exists.
int quensa_apiService_DeviceControl::UpdateDevicesList() {
    for (int k = 0; k < kMaxDevices; ++k) {
        const auto& e = _table[k];
        if (e.occupied) {
            LOG(1, "IN Dev%d SerNo=%s HwVer=%d tuner=%.1x tolvanEMode=%.1x DevAvail=%d ", k, e.serNo,
                int(e.hwVer), unsigned(e.tunersInUse), unsigned(e.tolvanEMode), int(e.available));
        }
    }
    for (int k = 0; k < _numDevices; ++k) {
        LOG(1, "Dev%d SerNo=%s HwVer=%d DevAvail=%d", k, _scan[k].serNo, int(_scan[k].hwVer),
            int(_scan[k].available));
    }
    const auto scanned = [&](const char* serNo) {
        for (int k = 0; k < _numDevices; ++k) {
            if (_scan[k].occupied && SameSerial(_scan[k].serNo, serNo)) {
                return k;
            }
        }
        return -1;
    };
    for (int k = 0; k < kMaxDevices; ++k) {
        auto& e = _table[k];
        if (!e.occupied || scanned(e.serNo) >= 0) {
            continue;
        }
        if (e.device) {
            // Still selected: its objects, threads and USB handle are undone by its release.
            if (!e.gone) {
                LOG(2, "Selected device at pos=%d left the bus", k);
            }
            // From now on GetDevices hides the entry and SelectDevice refuses it, until
            // ReleaseWhole clears it.
            e.gone = true;
            e.available = 0;
            continue;
        }
        closeDriver(e);
        e = quensa_usb_DeviceT{};
        LOG(1, "Removed device at pos=%d", k);
    }
    int result = 0;
    for (int s = 0; s < _numDevices; ++s) {
        const auto& sc = _scan[s];
        if (!sc.occupied) {
            continue;
        }
        const int k = FindEntry(sc.serNo);
        if (k >= 0) {
            auto& e = _table[k];
            if (e.device) {
                // A selection keeps its own view; a device back on the bus under a live selection
                // waits until that selection is released.
                continue;
            }
            // A device that was unplugged and returned has the same serial but a new token and
            // perhaps another port, and opening it later needs the current token.
            e.available = sc.available;
            e.token = sc.token;
            e.rev = sc.rev;
            e.bus = sc.bus;
            e.port = sc.port;
            continue;
        }
        int free = -1;
        // Stops at the lowest unoccupied place, and leaves -1 when all are taken.
        for (int t = 0; t < kMaxDevices && free < 0; ++t) {
            free = _table[t].occupied ? -1 : t;
        }
        if (free < 0) {
            LOG(1, "Device list full!");
            SERVICE_LAST_ERROR("Device list full");
            result = 1;
            // The remaining scan entries are still handled, so known devices get refreshed. The
            // result of 1 then makes the worker answer with an error and no list.
            continue;
        }
        auto& e = _table[free];
        // An entry owns its USB handle and device object and cannot be copied whole, so it is
        // emptied and the scan's values are taken over one by one.
        e = quensa_usb_DeviceT{};
        e.vid = sc.vid;
        e.pid = sc.pid;
        e.rev = sc.rev;
        std::memcpy(e.serNo, sc.serNo, sizeof(e.serNo));
        std::memcpy(e.devName, sc.devName, sizeof(e.devName));
        e.token = sc.token;
        e.available = sc.available;
        e.hwVer = sc.hwVer;
        e.bus = sc.bus;
        e.port = sc.port;
        e.occupied = true;
        LOG(1, "Added device at pos=%d", free);
    }
    for (int k = 0; k < kMaxDevices; ++k) {
        const auto& e = _table[k];
        if (e.occupied) {
            LOG(1, "OUT Dev%d SerNo=%s HwVer=%d tuner=%.1x tolvanEMode=%.1x DevAvail=%d", k, e.serNo,
                int(e.hwVer), unsigned(e.tunersInUse), unsigned(e.tolvanEMode), int(e.available));
        }
    }
    return result;
}

int quensa_apiService_DeviceControl::GetDevices(quensa_api_DeviceT* records, uint32_t* count,
                                                uint32_t maximum) {
    uint32_t n = 0;
    // n counts records written, not entries looked at: hidden entries take no slot in the answer,
    // and the loop ends once the caller's array is full.
    for (int k = 0; k < kMaxDevices && n < maximum; ++k) {
        auto& e = _table[k];
        if (!e.occupied || e.gone) {
            continue;
        }
        quensa_api_DeviceT r{};
        const bool tolvanE = e.hwVer == quensa_api_Hw_TolvanE;
        if (e.available != 0) {
            std::memcpy(r.SerNo, e.serNo, sizeof(r.SerNo));
            r.hwVer = e.hwVer;
            // A free TolvanE offers both tuners and leaves the role open; every other model offers
            // the first tuner and no mode.
            r.tuner = tolvanE ? quensa_api_Tuner_Pair : quensa_api_Tuner_First;
            r.tolvanEMode = tolvanE ? 7u : 0u;
        } else if (tolvanE && e.tolvanEMode == quensa_api_TolvanEMode_AsMaster && e.tunersInUse != 3 &&
                   e.device && e.device->receiver() != nullptr && e.device->receiver()->stalled == 0) {
            // The device has a master on one tuner and its receiver has not stalled, so the other
            // tuner is offered to a slave. With tunersInUse 1 that is Second, with 2 it is First.
            // The rate is the one the master selected.
            std::memcpy(r.SerNo, e.serNo, sizeof(r.SerNo));
            r.hwVer = quensa_api_Hw_TolvanE;
            r.tolvanEMode = quensa_api_TolvanEMode_AsSlave;
            r.tuner = (e.tunersInUse & 1) != 0 ? quensa_api_Tuner_Second : quensa_api_Tuner_First;
            r.tolvanERateHz = e.rate;
        } else {
            continue;
        }
        if (r.SerNo[9] == 'F') {
            // A selected device is read through the handle it already has. Otherwise a temporary
            // one is opened, which closes again when this block ends.
            quensa::usb::Handle* h = e.handle.get();
            std::unique_ptr<quensa::usb::Handle> own;
            if (h == nullptr && (_host->open(e.token, own) != 0 || !own)) {
                LOG(3, "Timeout expired for connection with the device");
                SERVICE_LAST_ERROR("Failed to intialise correctly - NULL ptrs");
                return 1;
            }
            if (h == nullptr) {
                h = own.get();
            }
            uint8_t code[4] = {};
            // A failed read leaves the record without the code, but the device is still listed.
            if (EEPROMRead(*h, sizeof(code), kVariantAddress, code) == 0) {
                // Takes bytes 59 to 62. Byte 63 keeps the zero that the scan put there.
                std::memcpy(r.SerNo + 59, code, sizeof(code));
                // The code has no terminator of its own; the fifth byte supplies one for the log
                // line.
                char text[5] = {};
                std::memcpy(text, code, sizeof(code));
                LOG(1, "Append variant code %s for serial number %s", text, r.SerNo);
            }
        }
        records[n++] = r;
    }
    *count = n;
    return 0;
}

void quensa_apiService_DeviceControl::LoadGainFile(uint8_t hwVersion) {
    CoreRadioPlatformLinuxCommonImpl platform;
    std::string folder = platform.GetConfigPath();
    // Removes trailing slashes but stops at one character, so a folder of just "/" stays as it is.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    int32_t r = tolvan_GainFile_NoGainFile;
    if (!folder.empty() && OwnerOnly(folder, true)) {
        const std::string file = folder + "/tolvanf_gain_ini.txt";
        // A file that exists must pass the ownership test. A missing one is not refused here: the
        // reader is called and reports that case with its own code.
        if (access(file.c_str(), F_OK) == 0 && !OwnerOnly(file, false)) {
            LOG(2, "Ignoring %s: it is not the user's own or others can write to it", file.c_str());
        } else {
            r = InitialiseMappingTableFromFile(folder, hwVersion);
        }
    }
    // A failure is only logged. The caller gets no result, so a bad gain file does not stop a
    // selection.
    switch (r) {
        case 0:
            break;
        case -1:
            LOG(3, "InitialiseMappingTableFromFile error %d: invalid filename", int(r));
            break;
        case -2:
            LOG(3, "InitialiseMappingTableFromFile error %d: wrong format", int(r));
            break;
        case -3:
            LOG(3, "InitialiseMappingTableFromFile error %d: invalid number of bands specified", int(r));
            break;
        case -5:
            LOG(3, "InitialiseMappingTableFromFile error %d: failed to allocate buffer", int(r));
            break;
        case -6:
            LOG(3,
                "InitialiseMappingTableFromFile error %d: number of groups data doesn't equal specified "
                "total groups",
                int(r));
            break;
        case -7:
            LOG(3, "InitialiseMappingTableFromFile error %d: invalid number of values", int(r));
            break;
        default:
            LOG(1, "InitialiseMappingTableFromFile success");
            break;
    }
}

int quensa_apiService_DeviceControl::SelectDevice(const quensa_api_DeviceT* record, char* rootName,
                                                  uint8_t selectByte) {
    // There are two ways to succeed: a free device is opened and gets a device object, or a second
    // client joins a running TolvanE as its slave. The caller's rootName is the output of both.
    const int k = FindEntry(record->SerNo);
    if (k < 0) {
        LOG(3, "Serial number %s not found", record->SerNo);
        return 1;
    }
    LOG(1, "Serial number %s found at pos=%d", record->SerNo, k);
    auto& e = _table[k];
    if (e.gone) {
        LOG(3, "Can't open device %s as it is already open", record->SerNo);
        SERVICE_LAST_ERROR("Device %s already open", record->SerNo);
        return 1;
    }
    if (e.available != 0) {
        if (openDriver(e) != 0) {
            LOG(3, "Timeout expired for connection with the device");
            SERVICE_LAST_ERROR("Failed to intialise correctly - NULL ptrs");
            return 1;
        }
        e.available = 0;
        e.tunersInUse = uint8_t(record->tuner);
        // Stays fixed while tunersInUse changes as a slave comes and goes. With master tuner 1 and
        // a slave on 2, the mask is 3, and 3 & ~1 = 2 tells ReleaseDevice that a slave is still
        // there.
        e.masterTuner = uint8_t(record->tuner);
        e.tolvanEMode = uint8_t(record->tolvanEMode);
        e.rate = record->tolvanERateHz;
        e.selectByte = selectByte;
        e.slaveClosesAll = 0;
        LOG(1, "Open device with driver %.8x hwVer %d", unsigned(k), int(e.hwVer));
        // The device object receives the raw handle while the entry keeps ownership, so it has to
        // be destroyed before closeDriver on each path.
        e.device = std::make_unique<quensa_apiService_device>(k, _serviceContext, e.hwVer, e.handle.get(),
                                                              record->tolvanEMode, record->tolvanERateHz,
                                                              _bridgeFlag);
        if (e.device->CreateInterfaceObjects(rootName) != 0) {
            LOG(3, "Failed to create device interfacec objects");
            SERVICE_LAST_ERROR("Failed to create device interfacec objects");
            // Undoes the steps backwards and marks the entry free again, so the next attempt
            // starts as if this one had not happened.
            e.device.reset();
            closeDriver(e);
            e.available = 1;
            e.tunersInUse = 0;
            return 1;
        }
        // Comes after the interface objects have been created, so the failure path below takes
        // those down together with the device object.
        if (e.device->AttachToDevice(record->tuner) != 0) {
            LOG(3, "AttachToDevice failed");
            SERVICE_LAST_ERROR("AttachToDevice failed");
            e.device.reset();
            closeDriver(e);
            e.available = 1;
            e.tunersInUse = 0;
            return 1;
        }
        LoadGainFile(e.hwVer);
        return 0;
    }
    if (e.hwVer != quensa_api_Hw_TolvanE || !e.device) {
        LOG(3, "Can't open device %s as it is already open", record->SerNo);
        SERVICE_LAST_ERROR("Device %s already open", record->SerNo);
        return 1;
    }
    // A slave needs a master that still runs its receiver, and a tuner the master leaves free.
    if (record->tolvanEMode == quensa_api_TolvanEMode_AsSlave &&
        e.tolvanEMode == quensa_api_TolvanEMode_AsMaster && e.device->receiver() != nullptr &&
        (e.tunersInUse & record->tuner) == 0) {
        // The slave asks for the master's root name instead of creating objects under a new one.
        e.device->GetRootNm(rootName);
        e.device->receiver()->AttachToSlaveDevice();
        // Both tuners now count as taken, so GetDevices stops offering the device and a further
        // slave is refused.
        e.tunersInUse = uint8_t(e.tunersInUse | record->tuner);
        return 0;
    }
    LOG(3, "Can't have 2 masters on the same device");
    SERVICE_LAST_ERROR("Can't have 2 masters on the same device");
    return 1;
}

void quensa_apiService_DeviceControl::ReleaseWhole(quensa_usb_DeviceT& entry) {
    // The device object goes first because it uses the handle that closeDriver closes. The gain
    // table is released next, while hwVer can still be read; the entry may be wiped at the end.
    entry.device.reset();
    if (UninitialiseMappingTableFromFile(entry.hwVer) != 0) {
        LOG(1, "UninitialiseMappingTableFromFile invalid hw version %d", int(entry.hwVer));
    }
    closeDriver(entry);
    entry.available = 1;
    entry.tunersInUse = 0;
    entry.tolvanEMode = 0;
    if (entry.gone) {
        // It left the bus while selected: with its selection undone nothing is left to keep.
        entry = quensa_usb_DeviceT{};
    }
}

int quensa_apiService_DeviceControl::ReleaseDevice(const quensa_api_DeviceT* record) {
    LOG(4, "Releasing %s", record->SerNo);
    const int k = FindEntry(record->SerNo);
    if (k < 0) {
        LOG(3, "Serial number %s not found", record->SerNo);
        SERVICE_LAST_ERROR("Serial number %s not found", record->SerNo);
        return 1;
    }
    auto& e = _table[k];
    // The role comes from the client's record, not from the entry, whose mode is the master's.
    if (record->hwVer == quensa_api_Hw_TolvanE && record->tolvanEMode == quensa_api_TolvanEMode_AsSlave) {
        // Releasing tuner 2 from a mask of 3 leaves 1: the master is still there, and only the
        // slave's part is undone. When nothing is left, or the master has gone before, this
        // release closes everything.
        e.tunersInUse = uint8_t(e.tunersInUse & ~record->tuner);
        if (e.tunersInUse != 0 && e.slaveClosesAll != 1) {
            if (e.device && e.device->receiver() != nullptr) {
                quensa_apiService_tolvan* rx = e.device->receiver();
                // A record that names another tuner than the one the receiver serves as slave must
                // not shut the slave down.
                if (record->tuner == rx->slaveTuner) {
                    // The slave's side is stopped under its lock before its parameters are reset
                    // and it is detached, and this is skipped if it was never initialised.
                    if (rx->slaveInitialised != 0) {
                        rx->LockThenUninitSlave();
                    }
                    e.device->ResetSlaveParams();
                    rx->DetachFromSlaveDevice();
                }
            }
        } else {
            ReleaseWhole(e);
        }
    } else if (e.device && e.hwVer == quensa_api_Hw_TolvanE && (e.tunersInUse & ~e.masterTuner) != 0) {
        // A slave client still has the slave channels open: they must outlive its release, or its
        // threads would wait on objects that are gone. The device itself closes now, for both.
        e.device->DetachReceiver();
        // The receiver is detached first, because the handle it was given is closed here. The
        // device object stays, and available stays 0, so nobody can select the device yet.
        closeDriver(e);
        e.tunersInUse = uint8_t(e.tunersInUse & ~e.masterTuner);
        // Tells the slave's later release to call ReleaseWhole, since no master remains to do it.
        e.slaveClosesAll = 1;
    } else if (e.device) {
        ReleaseWhole(e);
    }
    LOG(1, "Exit");
    return 0;
}
