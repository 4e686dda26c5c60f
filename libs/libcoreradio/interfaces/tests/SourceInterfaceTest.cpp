/*
 * Pins down the behaviour a radio source inherits when it overrides only what it must, and how its
 * listener lists and device record behave. A minimal source supplies fixed answers for the
 * required methods, so the values checked in the defaults test come from the interface itself.
 * Listeners write each call as a line of text into a shared log, which turns delivery, order and
 * repetition into one comparison of string vectors. The last test copies a device record and
 * destroys the original before reading the copy.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/ICoreRadioSource.h"

namespace {

// Overrides only what the interface leaves pure.
class MinimalSource : public ICoreRadioSource {
public:
    bool Enumerate(CoreRadioDeviceList&, bool) override { return true; }
    uint32_t Open(const std::string&, uint32_t) override { return 0; }
    bool Close() override { return true; }
    bool Start() override { return true; }
    bool Stop() override { return true; }
    uint64_t GetDeviceCenterFrequency() override { return 0; }
    // Setters overridden here return true, whereas the inherited ones return false. None of them
    // may therefore appear in the list of refusing setters below.
    bool SetCenterFrequency(uint64_t) override { return true; }
    bool SetSampleRate(double) override { return true; }
    bool SetPpmCorrection(double) override { return true; }
    bool SetDabNotchEnable(bool) override { return true; }
    bool GetDabNotchEnable() override { return false; }
    bool SetRfNotchEnable(bool) override { return true; }
    bool GetRfNotchEnable() override { return false; }
    uint32_t GetAntennaMax(uint64_t) override { return 0; }
    uint32_t GetLnaStateMax(uint64_t) override { return 0; }
    // With the maximum below this spans -72 to -20, and the inherited set point of -30 lies inside
    // it.
    int GetSetPointMin(double) override { return -72; }
    int GetSetPointMax() override { return -20; }
    bool SetHdrEnable(bool) override { return true; }
    bool SetRefClkOutputEnable(bool) override { return true; }
    bool GetRefClkOutputEnable() override { return false; }
    double GetDeviceSampleRate() override { return 0.0; }
    std::vector<double> GetSupportedRates() override { return {}; }
    double GetDefaultRate() override { return 0.0; }
    bool GetCanSetCenterFrequency() override { return true; }
    bool GetHasMultipleAntennas() override { return false; }
    bool GetHasBiasT() override { return false; }
    bool GetHasRefClkOutput() override { return false; }
    bool GetHasDabNotch() override { return false; }
    bool GetHasRfNotch() override { return false; }
    bool GetSupportsHdr() override { return false; }
    bool GetSupportsDiversity() override { return false; }
    bool GetSupportsPpmCorrection() override { return false; }
    bool GetHaveExclusiveControl() override { return false; }
    bool SupportsStreamSeeking() override { return false; }
    std::list<std::string> GetAvailableAntennas() override { return {}; }
    uint8_t GetHardwareModelNumber() override { return 0; }
};

// Reads the inherited getters, calls the inherited setters, then reads some getters again. A
// change to any default in the interface that is listed here has to be made here too.
TEST(SourceInterface, DefaultsOfASourceThatOverridesNothing) {
    MinimalSource s;
    EXPECT_EQ(s.GetSourceId(), "UNDEFINED");
    EXPECT_TRUE(s.SupportsFullIq());
    EXPECT_FALSE(s.SupportsRemoteDisplayFft());
    EXPECT_FALSE(s.SupportsRemoteAudio());
    EXPECT_TRUE(s.GetAgcEnable());
    EXPECT_EQ(s.GetSetPoint(), -30);
    EXPECT_EQ(s.GetDeviceMaxSampleRate(), 10000000.0);
    EXPECT_EQ(s.GetDeviceMaxCenterFrequency(), 2000000000u);
    EXPECT_EQ(s.GetDevicePpmCorrection(), 0.0);
    EXPECT_TRUE(s.GetSupportsZeroIfMode());
    EXPECT_TRUE(s.GetCanSetSampleRate());
    EXPECT_FALSE(s.GetUseBlockingInput());
    EXPECT_FALSE(s.GetSupportsSecondaryDevice());
    EXPECT_EQ(s.GetAntenna(), 0u);
    EXPECT_EQ(s.GetLnaState(), 0u);
    EXPECT_EQ(s.GetIfGainReduction(), 0u);
    EXPECT_EQ(s.GetHdrBandwidth(), 0u);
    EXPECT_EQ(s.GetRemoteDisplayFftRate(), 0u);
    EXPECT_EQ(s.GetRemoteDisplayFftSize(), 0u);
    // The argument is an arbitrary antenna set number, for which the default has no antennas to
    // offer.
    EXPECT_TRUE(s.GetAntennaSetList(3).empty());

    const CoreRadioSourceRemoteOptions o = s.GetRemoteOptions();
    // One true flag is enough to make the whole expression true, so a single check covers the
    // eight permissions. A failure does not tell which flag was set.
    EXPECT_FALSE(o.allowWfm || o.allowWfmStereo || o.allowRds || o.allowFullIq || o.allowChannelIq ||
                 o.allowAudio || o.allowVirtualReceivers || o.loginRequired);
    // Adds the three numbers so that one check covers them; a nonzero value in one of them makes
    // the sum differ from 0.
    EXPECT_EQ(o.sessionLimit + o.idleSessionLimit + o.reserved, 0u);

    // Every defaulted setter refuses.
    const std::vector<std::function<bool()>> setters = {
        [&] { return s.SetUseRemoteDisplay(true); },
        [&] { return s.SetUseRemoteIqCompression(true); },
        [&] { return s.SetRemoteDisplayFftCenterOffset(1, 2); },
        [&] { return s.SetRemoteDisplayFftOutputWidth(1); },
        [&] { return s.SetRemoteIqDecimation(2); },
        [&] { return s.SetRemoteIqEnable(true); },
        [&] { return s.SetRemoteNcoOffset(5); },
        [&] { return s.SetRemoteUseResampler(true); },
        [&] { return s.SetRemoteResamplerRate(48000); },
        [&] { return s.SetRemoteDisplayTopLevel(0); },
        [&] { return s.SetRemoteDisplayBottomLevel(-100); },
        [&] { return s.SetRemoteDisplayFftBins(1024); },
        [&] { return s.SetRemoteDisplayFftRate(10); },
        [&] { return s.AddRemoteReceiver(1); },
        [&] { return s.AddRemoteRawReceiver(1); },
        [&] { return s.RemoveRemoteReceiver(1); },
        [&] { return s.StartRemoteReceiver(1); },
        [&] { return s.StopRemoteReceiver(1); },
        [&] { return s.SetRemoteReceiverMainDisplayWidth(1, 800); },
        [&] { return s.SetRemoteReceiverTunedOffset(1, -5000); },
        [&] { return s.SetRemoteReceiverBandwidth(1, 10000); },
        [&] { return s.SetRemoteReceiverDemodulator(1, 1); },
        [&] { return s.SetRemoteReceiverDisplayOffset(1, 0); },
        [&] { return s.SetRemoteReceiverDisplayZoom(1, 0, 1); },
        [&] { return s.SetRemoteReceiverDisplayTopLevel(1, 0); },
        [&] { return s.SetRemoteReceiverDisplayBottomLevel(1, -100); },
        [&] { return s.SetRemoteReceiverAudioGainPercent(1, 50); },
        [&] { return s.SetRemoteReceiverAudioFilterEnable(1, true); },
        [&] { return s.SetRemoteReceiverAudioLimitersEnable(1, true); },
        [&] { return s.SetRemoteReceiverAudioAmLowCut(1, 100); },
        [&] { return s.SetRemoteReceiverAudioSsbLowCut(1, 100); },
        [&] { return s.SetRemoteReceiverAudioNfmLowCut(1, 100); },
        [&] { return s.SetRemoteReceiverAudioWfmStereoEnable(1, true); },
        [&] { return s.SetRemoteReceiverAudioWfmDeemphasisIndex(1, 50); },
        [&] { return s.SetRemoteReceiverAudioWfmLowCut(1, 30); },
        [&] { return s.SetRemoteReceiverAudioWfmHighCut(1, 15000); },
        [&] { return s.SetRemoteReceiverAgcEnable(1, true); },
        [&] { return s.SetRemoteReceiverAgcThreshold(1, 10); },
        [&] { return s.SetRemoteReceiverAgcAttack(1, 1.0f); },
        [&] { return s.SetRemoteReceiverAgcRelease(1, 1.0f); },
        [&] { return s.SetRemoteReceiverAgcHold(1, 1.0f); },
        [&] { return s.SetRemoteReceiverSquelchEnable(1, true); },
        [&] { return s.SetRemoteReceiverSquelchThreshold(1, -80); },
        [&] { return s.SetRemoteReceiverPowerMeasurementMode(1, 1); },
        [&] { return s.SetRemoteReceiverDisplayPrescaleEnable(1, 0, 10000.0); },
        [&] { return s.SetRemoteReceiverDisplayPrescaleDisable(1); },
        [&] { return s.SetRemoteReceiverDecimation(1, 2); },
        [&] { return s.SetRemoteReceiverResamplerRate(1, 48000.0); },
        [&] { return s.RemoteReceiverResetRds(1); },
        [&] { return s.SetRemoteReceiverRdsDecoderEnable(1, true); },
        [&] { return s.SetRemoteReceiverCwShiftFrequencyOffset(1, 700); },
        [&] { return s.SetRemoteIqStreamEnable(true); },
        [&] { return s.SetAgcEnable(false); },
        [&] { return s.SetAntenna(1); },
        [&] { return s.SetBiasTEnable(true); },
        [&] { return s.SetRepeatEnable(true); },
        [&] { return s.SetSeek(10); },
        [&] { return s.SetLnaState(2); },
        [&] { return s.SetSetPoint(-40); },
        [&] { return s.SetIfGainReduction(40); },
        [&] { return s.SetLowIfEnable(true); },
        [&] { return s.SetDiversityEnable(true); },
        [&] { return s.SetDiversityAmplitude(1.0f); },
        [&] { return s.SetDiversityPhase(1.0f); },
        [&] { return s.SetDiversityAutoEnable(true); },
        [&] { return s.SetDiversityAutoBandwidth(1000); },
        [&] { return s.SetDiversityAutoVfoFrequency(1000); },
        [&] { return s.SetIfAgcAttack(1); },
        [&] { return s.SetIfAgcDecay(1); },
        [&] { return s.SetIfAgcDecayDelay(1); },
        [&] { return s.SetIfAgcDecayThreshold(1); },
        [&] { return s.SetHdrBandwidth(1); },
    };
    // The lambdas captured the source by reference and run only here, not while the list was
    // built. The message gives the zero-based position: setter #0 is SetUseRemoteDisplay and #3 is
    // SetRemoteDisplayFftOutputWidth.
    for (size_t i = 0; i < setters.size(); ++i) {
        EXPECT_FALSE(setters[i]()) << "setter #" << i;
    }
    // The setters did not change what the getters answer.
    EXPECT_TRUE(s.GetAgcEnable());
    // SetSetPoint(-40) was called above, so a default that stored its argument in spite of
    // returning false would answer -40 here.
    EXPECT_EQ(s.GetSetPoint(), -30);
    EXPECT_FALSE(s.GetBiasTEnable());
    EXPECT_FALSE(s.GetLowIfEnable());
    EXPECT_FALSE(s.GetDiversityEnable());
    EXPECT_FALSE(s.GetRepeatEnable());
    // Checks the inherited getter only. SetHdrEnable is one of the minimal source's own overrides
    // and was not called.
    EXPECT_FALSE(s.GetHdrEnable());
}

// One object on several lists, recording every call.
class RecordingListener : public ICoreRadioSourceGainListener,
                          public ICoreRadioSourceOverloadListener,
                          public ICoreRadioSourceParamsChangeListener {
public:
    // The log is held by reference and must outlive the listener. Several listeners share one log,
    // which makes the order between them visible; the name tells their lines apart.
    explicit RecordingListener(std::vector<std::string>& log, std::string name)
        : _log(log), _name(std::move(name)) {}
    void OnGainReady(float gain, uint32_t value) override {
        // The cast drops the fraction and keeps the text short: a gain of 12.0 with value 3 from
        // listener a becomes "a gain 12 3". Gains used with this listener should be whole numbers,
        // since 12.7 would log the same text.
        _log.push_back(_name + " gain " + std::to_string(static_cast<int>(gain)) + " " +
                       std::to_string(value));
    }
    void OnOverloadReady(bool overload) override {
        // The bool is promoted to int by to_string, so the log reads 1 or 0 and not true or false.
        _log.push_back(_name + " overload " + std::to_string(overload));
    }
    void OnParamsChanged(ParamsChangedType type) override {
        // Logs the enumerator's number, so the expected text also pins the numeric value of the
        // parameter.
        _log.push_back(_name + " params " + std::to_string(static_cast<uint32_t>(type)));
    }

private:
    std::vector<std::string>& _log;
    std::string _name;
};

// Registers the same kind of listener in several ways and compares the log after each round. The
// listeners sit on two independent lists, so the test also shows that one list's changes leave the
// other alone.
TEST(SourceInterface, ListenerListsSkipNullEntriesKeepOrderAndCountRegistrations) {
    MinimalSource s;
    std::vector<std::string> log;
    RecordingListener a(log, "a");
    RecordingListener b(log, "b");

    // The list works with the address it is given, so a listener has to stay alive for as long as
    // notifications can reach it.
    s.gainListeners.Register(&a);
    // A null entry is accepted on registration and passed over on notification: the log below has
    // no line for it, and b after it is still called.
    s.gainListeners.Register(nullptr);
    s.gainListeners.Register(&b);
    s.gainListeners.Register(&a);  // twice: called twice
    s.overloadListeners.Register(&b);
    // Notify takes the listener method to call, followed by its arguments. The entries are a,
    // null, b, a, which gives three log lines in registration order.
    s.gainListeners.Notify(&ICoreRadioSourceGainListener::OnGainReady, 12.0f, 3u);
    // Only b is on this list, so a adds no overload line although it implements that interface
    // too.
    s.overloadListeners.Notify(&ICoreRadioSourceOverloadListener::OnOverloadReady, true);
    EXPECT_EQ(log, (std::vector<std::string>{"a gain 12 3", "b gain 12 3", "a gain 12 3", "b overload 1"}));

    // One unregistration removes every entry of that listener, and only from its list.
    log.clear();
    s.gainListeners.Unregister(&a);
    // Four entries were registered: a, null, b, a. Removing both entries of a leaves null and b,
    // so the count is 2 and includes the null entry, although only one listener will be called.
    EXPECT_EQ(s.gainListeners.GetCount(), 2u);
    s.gainListeners.Notify(&ICoreRadioSourceGainListener::OnGainReady, 1.0f, 0u);
    // Listener b is still on the overload list, which the unregistration on the gain list did not
    // touch.
    s.overloadListeners.Notify(&ICoreRadioSourceOverloadListener::OnOverloadReady, false);
    EXPECT_EQ(log, (std::vector<std::string>{"b gain 1 0", "b overload 0"}));
}

// Covers the helper that reports a changed parameter, first with an empty list, where it must
// simply return, then with one listener.
TEST(SourceInterface, ParamChangedNotification) {
    MinimalSource s;
    std::vector<std::string> log;
    s.NotifyParamChangedListeners(ICoreRadioSourceParamsChangeListener::ParamCenterFrequency);  // nobody
    EXPECT_TRUE(log.empty());
    RecordingListener a(log, "a");
    s.paramsChangeListeners.Register(&a);
    // ParamHdrMode has the value 18, which is the number expected in the log. The single line also
    // shows that the earlier notification was not kept for listeners that register later.
    s.NotifyParamChangedListeners(ICoreRadioSourceParamsChangeListener::ParamHdrMode);
    EXPECT_EQ(log, (std::vector<std::string>{"a params 18"}));
}

// Shows that a device record owns its strings, so a copy can be kept after the record it was taken
// from is gone.
TEST(SourceInterface, DeviceRecordCopyOutlivesTheOriginal) {
    auto original = std::make_unique<coreradio_device_t>();
    original->type = "NETWORK-Tolvan";
    original->deviceType = 3;
    original->displayName = std::string(100, 'x');  // beyond any small-string buffer
    original->id = "host:5555";
    original->breadcrum = 7;
    original->hasSecondaryReceiver = true;
    original->tolvanN = true;
    coreradio_device_t copy = *original;
    // Destroys the original before any check. If the record merely pointed at text held by the
    // original, the comparisons below would read freed memory.
    original.reset();
    EXPECT_EQ(copy.type, "NETWORK-Tolvan");
    EXPECT_EQ(copy.deviceType, 3u);
    // Compares the full 100 characters, so a copy cut to a fixed length would fail.
    EXPECT_EQ(copy.displayName, std::string(100, 'x'));
    EXPECT_EQ(copy.id, "host:5555");
    EXPECT_EQ(copy.breadcrum, 7);
    EXPECT_TRUE(copy.hasSecondaryReceiver);
    // Not assigned above, so this checks that the field starts as false and stays so in the copy,
    // next to two flags that were set to true.
    EXPECT_FALSE(copy.autoDiscovered);
    EXPECT_TRUE(copy.tolvanN);
}

}  // namespace
