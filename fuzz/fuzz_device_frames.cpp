// Random per-receiver frames from a server into the compact audio and channel-IQ devices, as
// their source hands them on: Opus (211), raw audio (205), zstd display lines (212), raw channel
// IQ (216) and zstd channel IQ (217), for receivers that exist and one that does not.
//
// Input: records of [kind][receiver][length high][length low][payload], until the data ends.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "netserver-client/netsource/CoreRadioNetworkAudioDevice.h"
#include "netserver-client/netsource/CoreRadioNetworkChannelIqDevice.h"
#include "testing/SyntheticIqSource.h"

namespace {

// A source whose server makes every receiver it is asked for.
class AcceptingSource : public veltrix::testing::SyntheticIqSource {
public:
    AcceptingSource() : SyntheticIqSource(Config{}, [](complex_t*, uint32_t) {}) {}
    bool AddRemoteReceiver(uint32_t) override { return true; }
};

struct Devices {
    AcceptingSource source;
    CoreRadioNetworkAudioDevice audio{source, 50};
    CoreRadioNetworkChannelIqDevice channel{source, 50};
    audioinput_t nextInput = 1;

    Devices() {
        for (ICoreRadioDevice* device :
             {static_cast<ICoreRadioDevice*>(&audio), static_cast<ICoreRadioDevice*>(&channel)}) {
            device->SetCreateAudioInputCallback([this](audioinput_t& id, bool) {
                id = nextInput++;
                return true;
            });
            device->SetRemoveAudioInputCallback([](audioinput_t) { return true; });
            device->SetAudioCallback([](audioinput_t, float*, uint32_t) {});
            for (int k = 0; k < 2; ++k) {
                receiverid_t id = 0;
                if (device->AddReceiver(&id)) {
                    device->StartReceiver(id);
                }
            }
        }
    }
};

Devices& Shared() {
    static Devices devices;
    return devices;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Devices& devices = Shared();
    std::vector<uint8_t> payload;
    std::vector<int16_t> pcm;
    std::vector<complex_t> iq;
    size_t at = 0;
    while (at + 4 <= size) {
        const uint8_t kind = data[at] % 5;
        const uint64_t receiver = 1 + data[at + 1] % 3;  // 3 is no receiver
        const size_t wanted = (static_cast<size_t>(data[at + 2]) << 8) | data[at + 3];
        at += 4;
        const size_t length = wanted < size - at ? wanted : size - at;
        payload.assign(data + at, data + at + length);
        at += length;
        switch (kind) {
            case 0:
                devices.audio.OnRemoteAudioReady(receiver, payload.data(), static_cast<uint32_t>(length));
                break;
            case 1:
                devices.audio.OnRemoteMainDisplayReady(receiver, payload.data(),
                                                       static_cast<uint32_t>(length));
                devices.channel.OnRemoteMainDisplayReady(receiver, payload.data(),
                                                         static_cast<uint32_t>(length));
                break;
            case 2: {
                // As the protocol client hands them on: 16-bit pairs already made complex.
                iq.resize(length / 4);
                for (size_t i = 0; i < iq.size(); ++i) {
                    int16_t re, im;
                    std::memcpy(&re, payload.data() + 4 * i, 2);
                    std::memcpy(&im, payload.data() + 4 * i + 2, 2);
                    iq[i] = complex_t{re / 32767.5f, im / 32767.5f};
                }
                devices.channel.OnRemoteChannelIqReady(receiver, iq.data(), static_cast<uint32_t>(iq.size()));
                break;
            }
            case 3:
                devices.channel.OnRemoteCompressedChannelIqReady(receiver, payload.data(),
                                                                 static_cast<uint32_t>(length));
                break;
            default:
                pcm.resize(length / 2);
                if (!pcm.empty()) {
                    std::memcpy(pcm.data(), payload.data(), 2 * pcm.size());
                }
                devices.audio.OnRemoteRawAudioReady(receiver, pcm.data(), static_cast<uint32_t>(pcm.size()));
                break;
        }
    }
    return 0;
}
