#pragma once

#include <cstdint>
#include <list>
#include <string>

class CoreRadio;

// Front end of the headless network server, bound to one engine root. Construction stores the
// root and the server's default settings and starts nothing.
class CoreRadioServerManager {
public:
    static constexpr double kDefaultSampleRate = 2000000.0;
    static constexpr uint64_t kDefaultCenterFrequency = 100000000;
    static constexpr uint32_t kDefaultIfGainReduction = 40;
    static constexpr int kDefaultSetPoint = -30;
    static constexpr uint32_t kDefaultIfAgcAttack = 500;
    static constexpr uint32_t kDefaultIfAgcDecay = 500;
    static constexpr uint32_t kDefaultIfAgcDecayDelay = 200;
    static constexpr uint32_t kDefaultIfAgcDecayThreshold = 5;

    explicit CoreRadioServerManager(CoreRadio& root);
    ~CoreRadioServerManager();

    CoreRadioServerManager(const CoreRadioServerManager&) = delete;
    CoreRadioServerManager& operator=(const CoreRadioServerManager&) = delete;

    // Runs the headless server with a command line and returns when it has finished. This build
    // has no network server: a line on standard error says so and the call returns at once.
    void Execute(const std::list<std::string>& arguments);
    static bool AttachOrCreateConsole(int32_t value) { return true; }

    CoreRadio& GetRoot() const { return _root; }

private:
    CoreRadio& _root;
    double _sampleRate = kDefaultSampleRate;
    uint64_t _centerFrequency = kDefaultCenterFrequency;
    uint32_t _ifGainReduction = kDefaultIfGainReduction;
    int _setPoint = kDefaultSetPoint;
    uint32_t _ifAgcAttack = kDefaultIfAgcAttack;
    uint32_t _ifAgcDecay = kDefaultIfAgcDecay;
    uint32_t _ifAgcDecayDelay = kDefaultIfAgcDecayDelay;
    uint32_t _ifAgcDecayThreshold = kDefaultIfAgcDecayThreshold;
};
