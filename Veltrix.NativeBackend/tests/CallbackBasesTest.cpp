/*
 * Calls the engine's callback entries on many objects from several threads, and checks that each
 * call reaches the object whose address it was given, with its arguments unchanged. The probes get
 * their expected arguments before the threads start and count calls and mismatches in atomics,
 * which the test reads after joining. A second test calls a base class directly and follows a null
 * text from the error it raises to the next ordinary call.
 */
#include <atomic>
#include <barrier>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CoreRadioCallbacks.h"
#include "SWIGPendingException.h"

using namespace veltrix::native;
using B = coreradiobackend;

namespace {

// Each records what reached it, so a call that went to another object shows.
class GainProbe : public ConnectedCallback<GainProbe, ICoreRadioReceiverGainCallback> {
public:
    void Execute(uint64_t receiverId, float gain, uint32_t ifgr) override {
        // The floats are compared exactly because the gain is passed on without arithmetic. A
        // mismatch is counted beside the call and not in its place, so calls still shows how many
        // arrived.
        if (receiverId != expectedId || gain != expectedGain || ifgr != expectedIfgr) {
            wrong.fetch_add(1);
        }
        calls.fetch_add(1);
    }
    // Plain fields are enough: they are set before the threads start and only read afterwards.
    uint64_t expectedId = 0;
    float expectedGain = 0;
    uint32_t expectedIfgr = 0;
    std::atomic<int> calls{0};
    std::atomic<int> wrong{0};
};

class ParamsProbe : public ConnectedCallback<ParamsProbe, ICoreRadioDeviceParamsChangedCallback> {
public:
    void Execute(veltrix::DeviceParamsChangedType type) override {
        // Keeps the latest type alone, which is enough because the test sends the same one each
        // time.
        last.store(static_cast<int>(type));
        calls.fetch_add(1);
    }
    std::atomic<int> last{0};
    std::atomic<int> calls{0};
};

class AudioProbe : public ConnectedCallback<AudioProbe, ICoreRadioReceiverAudioCallback> {
public:
    void Execute(uint64_t receiverId, void* samples, uint32_t count, bool squelchMuted) override {
        // Compares the sample pointer itself, so the engine's address has to arrive unchanged. The
        // samples are never read, which lets the test pass a count larger than its buffer.
        if (receiverId != expectedId || samples != expectedSamples || count != expectedCount ||
            squelchMuted != expectedMuted) {
            wrong.fetch_add(1);
        }
        calls.fetch_add(1);
    }
    uint64_t expectedId = 0;
    void* expectedSamples = nullptr;
    uint32_t expectedCount = 0;
    bool expectedMuted = false;
    std::atomic<int> calls{0};
    std::atomic<int> wrong{0};
};

// Overrides nothing, so it is never connected.
class PlainGain : public ConnectedCallback<PlainGain, ICoreRadioReceiverGainCallback> {};

}  // namespace

TEST(CallbackBases, EachEngineCallReachesItsOwnObjectWithItsOwnArguments) {
    constexpr int kObjects = 200;
    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    std::vector<std::unique_ptr<GainProbe>> gains;
    std::vector<std::unique_ptr<AudioProbe>> audios;
    std::vector<std::unique_ptr<ParamsProbe>> params;
    std::vector<std::unique_ptr<PlainGain>> plains;
    std::vector<float> samples(16);
    for (int i = 0; i < kObjects; ++i) {
        // Deals 200 objects into four kinds of 50 and mixes their creation, so that neighbours are
        // of different types.
        switch (i % 4) {
            case 0: {
                auto probe = std::make_unique<GainProbe>();
                // The values follow from the index, so a call that went to another probe would not
                // match: object 4 expects 1004, 1.0 and 28.
                probe->expectedId = 1000 + i;
                probe->expectedGain = 0.25f * i;
                probe->expectedIfgr = 7u * i;
                gains.push_back(std::move(probe));
                break;
            }
            case 1: {
                auto probe = std::make_unique<AudioProbe>();
                probe->expectedId = 5000 + i;
                probe->expectedSamples = samples.data() + (i % 16);
                probe->expectedCount = static_cast<uint32_t>(i);
                // Audio probes have the indexes 1, 5, 9 and so on, so this alternates: 1 is muted,
                // 5 is not, 9 is.
                probe->expectedMuted = (i % 8) == 1;
                audios.push_back(std::move(probe));
                break;
            }
            case 2:
                params.push_back(std::make_unique<ParamsProbe>());
                break;
            default:
                plains.push_back(std::make_unique<PlainGain>());
                break;
        }
    }
    for (const auto& plain : plains) {
        EXPECT_FALSE(plain->IsConnected());
    }

    // Holds the threads until the last one is ready, so that their calls overlap.
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                // Thread t takes every eighth object from t on: thread 0 has 0, 8, up to 48. No
                // object is shared between threads, so each gets one call a round.
                for (size_t i = t; i < gains.size(); i += kThreads) {
                    auto& g = *gains[i];
                    B::ICoreRadioReceiverGainCallback_Execute(ICoreRadioReceiverGainCallback::getCPtr(&g),
                                                              g.expectedId, g.expectedGain, g.expectedIfgr);
                }
                for (size_t i = t; i < audios.size(); i += kThreads) {
                    auto& a = *audios[i];
                    B::ICoreRadioReceiverAudioCallback_Execute(ICoreRadioReceiverAudioCallback::getCPtr(&a),
                                                               a.expectedId, a.expectedSamples,
                                                               a.expectedCount, a.expectedMuted ? 1 : 0);
                }
                for (size_t i = t; i < params.size(); i += kThreads) {
                    B::ICoreRadioDeviceParamsChangedCallback_Execute(
                        ICoreRadioDeviceParamsChangedCallback::getCPtr(params[i].get()), 18);
                }
                for (size_t i = t; i < plains.size(); i += kThreads) {
                    // These objects have no counters; the call on an unconnected one just has to
                    // return.
                    B::ICoreRadioReceiverGainCallback_Execute(
                        ICoreRadioReceiverGainCallback::getCPtr(plains[i].get()), 1, 1.0f, 1);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& g : gains) {
        // Exactly one call for each of the 50 rounds: fewer means a lost call, more means one
        // meant for another object.
        EXPECT_EQ(g->calls.load(), kRounds);
        EXPECT_EQ(g->wrong.load(), 0);
    }
    for (const auto& a : audios) {
        EXPECT_EQ(a->calls.load(), kRounds);
        EXPECT_EQ(a->wrong.load(), 0);
    }
    for (const auto& p : params) {
        EXPECT_EQ(p->calls.load(), kRounds);
        // Ties the bare 18 sent above to its name in the enumeration.
        EXPECT_EQ(static_cast<veltrix::DeviceParamsChangedType>(p->last.load()),
                  veltrix::DeviceParamsChangedType::HdrEnable);
    }
}

TEST(CallbackBases, TheRdsBaseExecuteRaisesANullText) {
    ICoreRadioReceiverRdsUpdateCallback base;
    try {
        base.Execute(1, veltrix::RdsUpdateType::Ps, 0x1234, nullptr, "text", "pty", true);
        ADD_FAILURE() << "a null text was accepted";
    } catch (const ArgumentNullError& error) {
        EXPECT_EQ(error.Message(), "null string");
    }
    // Raising the error must also clear it, or it would surface in some later call that did
    // nothing wrong. The valid call below has to pass without throwing.
    EXPECT_EQ(SWIGPendingException::Count(), 0);
    base.Execute(1, veltrix::RdsUpdateType::Ps, 0x1234, "ps", "text", "pty", true);
}
