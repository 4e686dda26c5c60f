// Random bytes into one server session's MessageReceived, as a client's connection would deliver
// them. Input: [options: 1 byte][rest]. Options bit 0 set: the rest is repeated
// [type: 1 byte][length: 2 bytes, little-endian][payload], framed with the session's own key and
// mask (read from its Hello) so that the dispatch and every command handler are reached; clear:
// the rest goes in as it is. Bit 1: login required. Bit 2: an unenciphered (kind 2) connection.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "netserver-client/protocol/NetworkServerDeframer.h"
#include "netserver-client/protocol/NetworkServerHelloKeys.h"
#include "netserver-client/protocol/NetworkServerHelloMessage.h"
#include "netserver-client/protocol/NetworkServerMessage.h"
#include "server/Client.h"
#include "server/DeviceController.h"
#include "testing/SyntheticIqSource.h"

namespace {

class Host : public IClientSessionHost {
public:
    DeviceControllerClock::Duration Now() override { return DeviceControllerClock::Duration(0); }
    void Notify() override {}
    CoreRadioServerParameters GetParameters() override { return parameters; }
    uint32_t GetMainDisplayFftPerSecond() override { return 25; }
    uint32_t GetMainDisplayFftSize() override { return 4096; }

    CoreRadioServerParameters parameters;
};

veltrix::testing::SyntheticIqSource& Source() {
    static auto* source = new veltrix::testing::SyntheticIqSource({}, [](complex_t*, uint32_t) {});
    return *source;
}

DeviceController& Controller() {
    static auto* controller = new DeviceController(Source());
    return *controller;
}

// The Hello the session queued first: its session key and mask.
bool ReadHello(Client& client, NetworkServerHelloMessage& hello) {
    NetworkServerDeframer reader;
    reader.setCipherKey(std::vector<uint32_t>(kNetworkServerHelloKey.begin(), kNetworkServerHelloKey.end()));
    reader.setHeaderMask(kNetworkServerHelloMask);
    bool found = false;
    reader.setFrameCallback([&](unsigned type, unsigned length, unsigned char* data) {
        if (!found && type == static_cast<unsigned>(NetworkServerCommand::Hello)) {
            hello = NetworkServerHelloMessage(data, length);
            found = hello.parse();
        }
    });
    std::lock_guard<std::mutex> lock(client.sendLock);
    while (auto* message = client.SendQueue().PopFilled()) {
        reader.processBuffer(reinterpret_cast<const uint8_t*>(message->data.data()), message->length);
        client.SendQueue().PushFree(message);
    }
    return found;
}

void Drain(Client& client) {
    std::lock_guard<std::mutex> lock(client.sendLock);
    while (auto* message = client.SendQueue().PopFilled()) {
        client.SendQueue().PushFree(message);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t options = data[0];
    ++data;
    --size;
    Host host;
    host.parameters.requireAuthentication = (options & 2) != 0;
    host.parameters.allowFullIq = true;
    const bool kind2 = (options & 4) != 0;
    Client client(host, Controller(), true, 0, 2000, 8, kind2, false, "fuzz");
    NetworkServerHelloMessage hello;
    if (!ReadHello(client, hello)) {
        return 0;
    }
    bool open = true;
    if ((options & 1) == 0) {
        open = client.MessageReceived(data, static_cast<uint32_t>(size));
    } else {
        std::vector<uint8_t> frame;
        size_t at = 0;
        while (open && at + 3 <= size) {
            const uint8_t type = data[at];
            const size_t length = std::min<size_t>(data[at + 1] | size_t{data[at + 2]} << 8, size - at - 3);
            frame.assign(length + 32, 0);
            const size_t written = NetworkServerMessage::WriteFrame(
                type, data + at + 3, length, frame.data(), frame.size(),
                kind2 ? std::vector<uint32_t>{} : hello.sessionKey, hello.sessionMask);
            if (written > 0) {
                open = client.MessageReceived(frame.data(), static_cast<uint32_t>(written));
            }
            at += 3 + length;
            Drain(client);
        }
    }
    // Everything received is handled before the session goes.
    while (open && client.IsInputPending()) {
        std::this_thread::yield();
    }
    Drain(client);
    return 0;
}
