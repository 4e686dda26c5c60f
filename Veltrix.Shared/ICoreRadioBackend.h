/*
 * Defines the abstract engine interface, its data types and two static functions that turn result
 * codes into user text. A caller picks an entry from the device list, opens it for a handle, adds
 * a receiver for an id, and passes these numbers to later operations. Data flows the other way
 * through listeners: a Create operation wraps a listener in a token, and the matching Set
 * operation attaches that token to a device or receiver. Settings sections travel as whole texts,
 * without a handle.
 */
#pragma once

// The one way into the radio engine for the rest of the desktop program: engine lifetime, the
// device list, devices and receivers by handle and id, every setting, engine callbacks through
// listener objects, the settings sections and the server mode. Qt-free, so that the models and
// controllers can be built and tested against a double.
//
// Addressing: a device is named by the handle OpenDevice returned, a receiver by (device handle,
// receiver id from AddReceiver). The interface keeps no table of its own; an unknown handle or id
// makes an operation do nothing and answer false, 0 or empty.

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Veltrix.Shared/CoreRadioListeners.h"

namespace veltrix {

// What a Callback token keeps alive: the adapter between one engine callback and its listener.
class ICallbackAdapter {
public:
    // Tokens hold adapters through this base, so destruction must reach the derived class. The
    // virtual destructor also makes the type polymorphic, which lets an implementation check with
    // a dynamic cast which kind of adapter a token holds.
    virtual ~ICallbackAdapter() = default;
};

// A test double has to implement all operations except the three notice getters, which answer an
// empty text by default.
class ICoreRadioBackend {
public:
    // Copies of a token share one adapter, which lives until the last copy is gone. The listener
    // itself is passed to the Create operations as a raw pointer, so its owner must keep it alive
    // for as long as calls can still arrive.
    struct Callback {
        std::shared_ptr<ICallbackAdapter> NativeObject;
    };

    // One entry of the configured server list. Equality compares all the fields, so two entries
    // that differ in nothing but the display name or the password count as different.
    struct Server {
        uint16_t port = 0;
        std::string ipAddress;
        std::string hostName;
        std::string displayName;
        std::string userName;
        std::string password;
        bool tolvanN = false;
        bool operator==(const Server&) const = default;
    };

    // Goes back to OpenDevice unchanged from the list entry. Numbering starts at 1, so 0 is not a
    // device type.
    enum class DeviceType : int32_t {
        IqDevice = 1,
        NetworkIqDevice = 2,
        NetworkAudioDevice = 3,
        NetworkChannelIqDevice = 4,
    };

    // One entry of the device list. The fields type, deviceType, id and breadcrum are the four
    // values OpenDevice takes, so keep them together and unchanged. Equality covers the remaining
    // fields too: the same device with another display name or autoDiscovered flag compares as
    // different.
    struct Device {
        std::string type;
        DeviceType deviceType = DeviceType::IqDevice;
        std::string displayName;
        std::string id;
        // An input to OpenDevice and not display data, so carry it along whenever an entry is
        // copied or stored.
        uint32_t breadcrum = 0;
        bool hasSecondaryReceiver = false;
        bool autoDiscovered = false;
        bool tolvanN = false;
        bool operator==(const Device&) const = default;
    };

    // Zero is success and any other value a failure. The values are fixed by number, with a gap
    // between 7 and 101, so give a new entry an explicit number. Entries that
    // GetOpenFailureMessage does not name are shown to the user by number.
    enum class OpenResult : int32_t {
        NoFailure = 0,
        SourceError = 1,
        FullIqStreamingDisabled = 2,
        ChannelIqStreamingDisabled = 3,
        AudioModeStreamingDisabled = 4,
        MaximumNumberOfClientsExceeded = 5,
        InvalidParameter = 6,
        ResourceExhaustion = 7,
        SourceDeviceNotResponding = 101,
        SourceAlreadyOpen = 102,
        SourceInvalidAddress = 103,
        SourceRemoteServerNotResponding = 104,
        SourceRemoteServerProtocolError = 105,
        SourceFileIoError = 106,
        SourceFileFormatError = 107,
        SourceGenericUsbAPIError = 108,
        SourceAuthenticationFailure = 109,
        SourceAuthenticationRequired = 110,
        // The remote server did not prove who it is (its key is not among the trusted ones).
        SourceServerNotTrusted = 111,
        // The remote server proved itself with another key before.
        SourceServerKeyChanged = 112,
        // The remote server closed the connection before it greeted (a full one does).
        SourceRemoteServerClosed = 113,
        // Nothing listens at the remote server's address and port.
        SourceConnectionRefused = 114,
    };

    // Numbering starts at 1, so a 0 answered for an unknown receiver is none of these modes.
    enum class Demodulator : int32_t { AM = 1, USB = 2, LSB = 3, NFM = 4, WFM = 5, CW = 6, SAM = 7, RAW = 8 };
    enum class FftWindowType : int32_t { Sin3 = 0, Sin5 = 1, Nuttall = 2, FlatTop = 3, Blackman = 4 };
    enum class PowerMeasurementMode : int32_t { Disabled = 0, RMS = 1, Peak = 2 };
    // The values are the time constants in microseconds and not positions in a list: a choice of
    // 75 us is passed as 75, never as 2. FM broadcasting uses 50 us in most of the world and 75 us
    // in the Americas.
    enum class WfmDeemphasisTimeConstant : int32_t {
        TimeConstantDisabled = 0,
        TimeConstant50us = 50,
        TimeConstant75us = 75,
    };
    // Zero plays on both channels, so a zeroed setting leaves the audio audible on either side.
    enum class AudioRoutingMode : int32_t { Both = 0, Left = 1, Right = 2 };
    using RdsUpdateType = veltrix::RdsUpdateType;
    using DeviceParamsChangedType = veltrix::DeviceParamsChangedType;

    // Lets a real engine or a test double be destroyed through the interface pointer.
    virtual ~ICoreRadioBackend() = default;

    // The application's main window (a toolkit object the backend only keeps); set once.
    virtual void RegisterMainWindow(void* mainWindow) = 0;
    // The pointer has lost its type. Cast it back to exactly the pointer type that was given to
    // RegisterMainWindow.
    virtual void* GetMainWindow() = 0;

    // Each listener type has a Create operation of its own, so the compiler checks the listener
    // here. The token it returns no longer shows that type, which is why the Set operations below
    // have to check it at run time. Keep the token for as long as the callback is in use, since it
    // holds the adapter.
    virtual Callback CreateMainDisplayFftCallback(IMainDisplayFftListener* listener) = 0;
    virtual Callback CreateAuxDisplayFftCallback(IAuxDisplayFftListener* listener) = 0;
    virtual Callback CreateAudioDisplayFftCallback(IReceiverAudioFftListener* listener) = 0;
    virtual Callback CreateDeviceParamsChangedCallback(IDeviceParamsChangedListener* listener) = 0;
    virtual Callback CreateDeviceIqCallback(IDeviceIqListener* listener) = 0;
    virtual Callback CreateDeviceRemoteInformationCallback(IDeviceRemoteInformationListener* listener) = 0;
    virtual Callback CreateDeviceNetworkStatisticsCallback(IDeviceNetworkStatisticsListener* listener) = 0;
    virtual Callback CreateDeviceDisconnectedCallback(IDeviceDisconnectedListener* listener) = 0;
    virtual Callback CreatePowerMeasurementCallback(IPowerMeasurementListener* listener) = 0;
    virtual Callback CreateOverloadStatusCallback(IOverloadListener* listener) = 0;
    virtual Callback CreateDeviceGainChangedCallback(IGainListener* listener) = 0;
    virtual Callback CreateDeviceHdrStatusCallback(IHdrModeListener* listener) = 0;
    virtual Callback CreateWfmStereoStatusCallback(IWfmStereoListener* listener) = 0;
    virtual Callback CreateReceiverAudioCallback(IReceiverAudioListener* listener) = 0;
    virtual Callback CreatePlaybackStatusCallback(IPlaybackStatsListener* listener) = 0;
    virtual Callback CreateMpxFftCallback(IReceiverMpxFftListener* listener) = 0;
    virtual Callback CreateRdsUpdateCallback(IReceiverRdsUpdateListener* listener) = 0;
    virtual Callback CreateRdsConstellationCallback(IReceiverRdsConstellationListener* listener) = 0;
    virtual Callback CreateReceiverSamOffsetCallback(IReceiverSamOffsetListener* listener) = 0;

    // Each accepts only a token of its own Create operation (std::invalid_argument
    // "Invalid callback type" otherwise, before the engine is touched).
    virtual void SetMainDisplayFftCallback(uint64_t deviceId, uint64_t receiverId,
                                           const Callback& callback) = 0;
    // The auxiliary, audio and MPX spectra pass an id to their listener, while the main display
    // does not.
    virtual void SetAuxDisplayFftCallback(uint64_t deviceId, uint64_t receiverId,
                                          const Callback& callback) = 0;
    virtual void SetAudioDisplayFftCallback(uint64_t deviceId, uint64_t receiverId,
                                            const Callback& callback) = 0;
    // This callback and the next four take no receiver id: they are attached to the device as a
    // whole.
    virtual void SetDeviceParamsChangedCallback(uint64_t deviceId, const Callback& callback) = 0;
    virtual void SetDeviceRemoteInformationCallback(uint64_t deviceId, const Callback& callback) = 0;
    virtual void SetDeviceNetworkStatisticsCallback(uint64_t deviceId, const Callback& callback) = 0;
    // Attaching the callback and switching the sample stream are separate steps; the switch is
    // SetDeviceIqCallbackEnable.
    virtual void SetDeviceIqCallback(uint64_t deviceId, const Callback& callback) = 0;
    virtual void SetDeviceDisconnectedCallback(uint64_t deviceId, const Callback& callback) = 0;
    virtual void SetPowerMeasurementCallback(uint64_t deviceId, uint64_t receiverId,
                                             const Callback& callback) = 0;
    // Overload, gain and HDR status are attached per receiver, although they tell about the
    // device's input. With several receivers on one device, attach them to each receiver that
    // shows them.
    virtual void SetOverloadStatusCallback(uint64_t deviceId, uint64_t receiverId,
                                           const Callback& callback) = 0;
    virtual void SetDeviceGainChangedCallback(uint64_t deviceId, uint64_t receiverId,
                                              const Callback& callback) = 0;
    virtual void SetDeviceHdrStatusCallback(uint64_t deviceId, uint64_t receiverId,
                                            const Callback& callback) = 0;
    virtual void SetReceiverWfmStereoCallback(uint64_t deviceId, uint64_t receiverId,
                                              const Callback& callback) = 0;
    virtual void SetReceiverAudioCallback(uint64_t deviceId, uint64_t receiverId,
                                          const Callback& callback) = 0;
    virtual void SetPlaybackStatusCallback(uint64_t deviceId, uint64_t receiverId,
                                           const Callback& callback) = 0;
    virtual void SetMpxFftCallback(uint64_t deviceId, uint64_t receiverId, const Callback& callback) = 0;
    virtual void SetRdsUpdateCallback(uint64_t deviceId, uint64_t receiverId, const Callback& callback) = 0;
    virtual void SetRdsConstellationCallback(uint64_t deviceId, uint64_t receiverId,
                                             const Callback& callback) = 0;
    virtual void SetReceiverSamOffsetCallback(uint64_t deviceId, uint64_t receiverId,
                                              const Callback& callback) = 0;

    // These four ask about the engine as a whole and need no open device. What one open device can
    // do is asked with the GetDeviceSupports operations.
    virtual bool GetBackendSupportsDeviceState() = 0;
    virtual bool GetBackendSupportsSettingsMenu() = 0;
    virtual bool GetBackendSupportsAuxSpectrum() = 0;
    virtual bool GetBackendSupportsDeviceSelection() = 0;
    // Keyed by an identifier text and not by the handle from OpenDevice, so do not pass a handle
    // turned into text.
    virtual std::string GetDeviceStateConfig(const std::string& deviceIdentifier) = 0;
    virtual void SetDeviceStateConfig(const std::string& deviceIdentifier, const std::string& config) = 0;
    virtual std::string GetApplicationStateConfig() = 0;
    virtual void SetApplicationStateConfig(const std::string& config) = 0;
    virtual std::string GetApplicationWindowConfig() = 0;
    virtual void SetApplicationWindowConfig(const std::string& config) = 0;
    virtual std::string GetDockWindowConfig() = 0;
    // The version is stored beside the layout text, but GetDockWindowConfig returns one text
    // without it.
    virtual void SetDockWindowConfig(const std::string& config, const std::string& version) = 0;
    // The text is the JSON that GlobalSettingsModel::FromJson reads and ToJson writes.
    virtual std::string GetGlobalSettingsConfig() = 0;
    // Calling get() on the future waits until the text is there, so calling it at once on the
    // user-interface thread holds up that thread.
    virtual std::future<std::string> GetGlobalSettingsConfigAsync() = 0;
    // Returns nothing; a failed write shows up through the settings write listener instead.
    virtual void SetGlobalSettingsConfig(const std::string& config) = 0;
    virtual std::string GetModuleSettingsConfig() = 0;
    virtual void SetModuleSettingsConfig(const std::string& config) = 0;
    virtual std::string GetSettingsPath() = 0;
    // The engine's notice of a settings file it could not load and kept aside, to be shown once at
    // start; empty when there is none.
    virtual std::string GetConfigLoadNotice() { return {}; }
    // Why the last OpenDevice made on the calling thread failed, as the engine tells it
    // ("permission denied", "shorter than one second"), without the device id; empty after a
    // success or when the engine knows no reason.
    virtual std::string GetLastOpenError() { return {}; }
    // What the engine told about the last remote server it could not reach or trust (the address
    // and port tried, the fingerprint of the key presented); empty when there is nothing.
    virtual std::string GetNetworkNotice() { return {}; }
    // Told when the engine could not write a section to its settings file (the setters return
    // nothing, so this is the only sign). Null removes the listener.
    virtual void SetSettingsWriteListener(ISettingsWriteListener* listener) = 0;

    // There is no operation for a single entry. To add, change or remove a server, read the list,
    // edit the copy and pass the whole list back.
    virtual std::vector<Server> GetConfigServerList() = 0;
    virtual void SetConfigServerList(const std::vector<Server>& configServerList) = 0;
    // SetReceiverAudioOutputDevice takes a number and not one of these names.
    virtual std::vector<std::string> GetAudioDeviceList() = 0;
    virtual void SetAudioMasterMute(bool mute) = 0;
    // Returned by value, so a list already fetched does not change when devices come or go.
    virtual std::vector<Device> GetDeviceList() = 0;
    // Answers only whether it succeeded. Call GetDeviceList afterwards to get the entries.
    virtual bool RefreshDeviceList(bool useAutoDiscovery) = 0;
    virtual bool get_UseAsyncFunctions() = 0;
    // Use outDeviceId only when the result is NoFailure. After a failure, ask GetLastOpenError on
    // this same thread and before opening another device, since it tells about the last attempt of
    // the calling thread.
    virtual OpenResult OpenDevice(const std::string& type, DeviceType deviceType, const std::string& id,
                                  uint32_t breadcrum, uint64_t& outDeviceId) = 0;
    // Takes the same four values as OpenDevice, but the result comes through the future. The
    // future carries the result code and no handle.
    virtual std::future<OpenResult> OpenDeviceAsync(const std::string& type, DeviceType deviceType,
                                                    const std::string& id, uint32_t breadcrum) = 0;
    // Drop the handle afterwards, together with the receiver ids that were used with it.
    virtual bool CloseDevice(uint64_t deviceId) = 0;
    virtual bool StartDevice(uint64_t deviceId) = 0;
    virtual bool StopDevice(uint64_t deviceId) = 0;
    // Acts on the whole engine, unlike StartDevice. Starting can fail and says so, while stopping
    // reports nothing.
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual std::vector<std::string> GetDeviceAntennaList(uint64_t deviceId) = 0;
    virtual void SetDeviceIqCallbackEnable(uint64_t deviceId, bool enable) = 0;

    // The device setters answer false when nothing was done, for example for an unknown handle.
    // Check the answer before showing the new value as set.
    virtual bool SetDeviceCenterFrequency(uint64_t deviceId, uint64_t frequency) = 0;
    // Parts per million of the frequency: a correction of 1 at 100 MHz amounts to 100 Hz. The type
    // is double, so fractions of a ppm can be given.
    virtual bool SetDevicePpmCorrection(uint64_t deviceId, double correction) = 0;
    virtual bool SetDeviceSampleRate(uint64_t deviceId, double sampleRate) = 0;
    virtual bool SetDeviceHdrEnable(uint64_t deviceId, bool enable) = 0;
    virtual bool SetDeviceDiversityEnable(uint64_t deviceId, bool enable) = 0;
    virtual bool SetDeviceDiversityAmplitude(uint64_t deviceId, float amplitude) = 0;
    virtual bool SetDeviceDiversityPhase(uint64_t deviceId, float phase) = 0;
    // The position is in whole seconds. GetDeviceSupportsStreamSeeking tells whether the device
    // can seek at all.
    virtual bool SetDeviceSeek(uint64_t deviceId, uint32_t timesecs) = 0;
    // The upper limit depends on the centre frequency, see GetDeviceAntennaMax.
    virtual bool SetDeviceAntennaInput(uint64_t deviceId, uint32_t input) = 0;
    // The gain control of the device's input, separate from SetReceiverAgcEnable, which belongs to
    // a single receiver.
    virtual bool SetDeviceAgcEnable(uint64_t deviceId, bool enable) = 0;
    virtual bool SetDeviceIfGainReduction(uint64_t deviceId, uint32_t ifGr) = 0;
    virtual bool SetDeviceIfAgcAttack(uint64_t deviceId, uint32_t ifAgcAttack) = 0;
    virtual bool SetDeviceIfAgcDecay(uint64_t deviceId, uint32_t ifAgcDecay) = 0;
    virtual bool SetDeviceIfAgcDecayDelay(uint64_t deviceId, uint32_t ifAgcDecayDelay) = 0;
    virtual bool SetDeviceIfAgcDecayThreshold(uint64_t deviceId, uint32_t ifAgcDecayThreshold) = 0;
    // Stay within GetDeviceLnaStateMax for the current centre frequency. A state that was allowed
    // before retuning may lie above the limit after it.
    virtual bool SetDeviceLnaState(uint64_t deviceId, uint32_t lnaState) = 0;
    // Signed, with limits from GetDeviceSetPointMin and GetDeviceSetPointMax.
    virtual bool SetDeviceSetPoint(uint64_t deviceId, int32_t setPoint) = 0;
    virtual bool SetDeviceBiasTEnable(uint64_t deviceId, bool enable) = 0;
    virtual bool SetDeviceRepeatEnable(uint64_t deviceId, bool enable) = 0;
    virtual bool SetDeviceRfNotch(uint64_t deviceId, bool enable) = 0;
    virtual bool SetDeviceDabNotch(uint64_t deviceId, bool enable) = 0;
    virtual bool SetDeviceRefClkOutput(uint64_t deviceId, bool enable) = 0;

    // The getters have no way to report an error. A 0 or false can be the real value or the answer
    // to an unknown handle, so keep track of open devices separately.
    virtual double GetDeviceMaxSampleRate(uint64_t deviceId) = 0;
    virtual uint64_t GetDeviceMaxCenterFrequency(uint64_t deviceId) = 0;
    virtual double GetDeviceSampleRate(uint64_t deviceId) = 0;
    virtual double GetDevicePpmCorrection(uint64_t deviceId) = 0;
    virtual uint64_t GetDeviceCenterFrequency(uint64_t deviceId) = 0;
    virtual uint32_t GetDeviceAntennaInput(uint64_t deviceId) = 0;
    virtual bool GetDeviceBiasTEnabled(uint64_t deviceId) = 0;
    virtual bool GetDeviceRepeatEnabled(uint64_t deviceId) = 0;
    virtual bool GetDeviceDabNotchEnabled(uint64_t deviceId) = 0;
    virtual bool GetDeviceRfNotchEnabled(uint64_t deviceId) = 0;
    virtual bool GetDeviceRefClkOutputEnabled(uint64_t deviceId) = 0;
    virtual uint32_t GetDeviceIfGainReduction(uint64_t deviceId) = 0;
    virtual uint32_t GetDeviceLnaState(uint64_t deviceId) = 0;
    virtual int32_t GetDeviceSetPoint(uint64_t deviceId) = 0;
    virtual bool GetDeviceHdrEnable(uint64_t deviceId) = 0;
    virtual bool GetDeviceAgcEnable(uint64_t deviceId) = 0;
    virtual uint32_t GetDeviceIfAgcAttack(uint64_t deviceId) = 0;
    virtual uint32_t GetDeviceIfAgcDecay(uint64_t deviceId) = 0;
    virtual uint32_t GetDeviceIfAgcDecayDelay(uint64_t deviceId) = 0;
    virtual uint32_t GetDeviceIfAgcDecayThreshold(uint64_t deviceId) = 0;
    // Capability questions about an open device. An unknown handle answers false, so ask after
    // OpenDevice has succeeded and not while the device is still a list entry.
    virtual bool GetDeviceSupportsNetworkStatistics(uint64_t deviceId) = 0;
    virtual bool GetDeviceSupportsRemoteInformation(uint64_t deviceId) = 0;
    virtual bool GetDeviceSupportsFullIq(uint64_t deviceId) = 0;
    virtual bool GetDeviceSupportsDiversity(uint64_t deviceId) = 0;
    virtual bool GetDeviceSupportsHdrMode(uint64_t deviceId) = 0;
    virtual bool GetDeviceSupportsMultipleVrx(uint64_t deviceId) = 0;
    virtual bool GetDeviceSupportsZeroIfMode(uint64_t deviceId) = 0;
    virtual bool GetDeviceCanSetDisplayFftSize(uint64_t deviceId) = 0;
    virtual bool GetDeviceHasMultipleAntennas(uint64_t deviceId) = 0;
    virtual bool GetDeviceSupportsPpmCorrection(uint64_t deviceId) = 0;
    virtual bool GetDeviceSupportsWidebandNoiseBlanker(uint64_t deviceId) = 0;
    virtual bool GetDeviceHasBiasT(uint64_t deviceId) = 0;
    virtual bool GetDeviceSupportsStreamSeeking(uint64_t deviceId) = 0;
    virtual bool GetDeviceHasRfNotch(uint64_t deviceId) = 0;
    virtual bool GetDeviceHasDabNotch(uint64_t deviceId) = 0;
    virtual bool GetDeviceHasRefClkOutput(uint64_t deviceId) = 0;
    // Can change while the device is open: DeviceParamsChangedType::ExclusiveControl announces it,
    // so do not keep the first answer for the whole session.
    virtual bool GetDeviceHaveExclusiveControl(uint64_t deviceId) = 0;
    virtual bool GetDeviceSupportsAuxDisplayFft(uint64_t deviceId) = 0;
    virtual bool GetDeviceSupportsAudioFft(uint64_t deviceId) = 0;
    virtual bool GetDeviceSupportsMpxFft(uint64_t deviceId) = 0;
    // The frequency is an argument, so the limit can be asked for a frequency before the device is
    // tuned to it.
    virtual uint8_t GetDeviceAntennaMax(uint64_t deviceId, uint64_t centerFrequency) = 0;
    virtual uint32_t GetDeviceLnaStateMax(uint64_t deviceId, uint64_t centerFrequency) = 0;
    // The lower limit depends on the sample rate and the upper one does not, so ask again for the
    // minimum after the sample rate changes.
    virtual int32_t GetDeviceSetPointMin(uint64_t deviceId, double sampleRate) = 0;
    virtual int32_t GetDeviceSetPointMax(uint64_t deviceId) = 0;
    // Limits for the rate passed to SetMainDisplayFftRate.
    virtual uint32_t GetDeviceDisplayFftRateMin(uint64_t deviceId) = 0;
    virtual uint32_t GetDeviceDisplayFftRateMax(uint64_t deviceId) = 0;
    virtual uint32_t GetDeviceDisplayFftDefault(uint64_t deviceId) = 0;

    // Use outReceiverId only after true. The id belongs to this device handle: later calls need
    // both numbers, and an id is not to be used with the handle of another device.
    virtual bool AddReceiver(uint64_t deviceId, uint64_t& outReceiverId) = 0;
    virtual bool RemoveReceiver(uint64_t deviceId, uint64_t receiverId) = 0;
    // Most receiver operations return nothing, so an unknown handle or id goes unnoticed here.
    // AddReceiver and RemoveReceiver are the ones that answer whether they worked.
    virtual void StartReceiver(uint64_t deviceId, uint64_t receiverId) = 0;
    virtual void StopReceiver(uint64_t deviceId, uint64_t receiverId) = 0;
    virtual double GetReceiverMaxDemodBandwidth(uint64_t deviceId, uint64_t receiverId) = 0;

    // Offset and zoom are set in one call, so the view does not pass through a state with the new
    // position and the old zoom.
    virtual void SetReceiverMainDisplayCenterOffset(uint64_t deviceId, uint64_t receiverId, int64_t offset,
                                                    uint32_t zoom) = 0;
    virtual void SetReceiverMainDisplayOffset(uint64_t deviceId, uint64_t receiverId, int64_t offset) = 0;
    // The one Set operation that answers a number. The bandwidth passed in is a wish, so look at
    // the returned value instead of assuming the wish was met.
    virtual double SetReceiverMainDisplayPrescaleEnable(uint64_t deviceId, uint64_t receiverId,
                                                        int64_t offset, double desiredBandwidth) = 0;
    virtual void SetReceiverMainDisplayPrescaleDisable(uint64_t deviceId, uint64_t receiverId) = 0;
    // Signed and relative to the device's centre frequency: a centre of 100,000,000 with an offset
    // of -250,000 tunes to 99,750,000. Moving the centre therefore needs a new offset if the
    // receiver is to stay on its station.
    virtual void SetReceiverTuneOffset(uint64_t deviceId, uint64_t receiverId, int64_t frequency) = 0;
    // The edges are signed, so a filter may lie on one side of the tuned frequency, as it does for
    // LSB and USB. Lower and upper are set by separate calls, and between the two calls one old
    // and one new edge are in force.
    virtual void SetReceiverSelectionFilterLower(uint64_t deviceId, uint64_t receiverId, int32_t lower) = 0;
    virtual void SetReceiverSelectionFilterUpper(uint64_t deviceId, uint64_t receiverId, int32_t upper) = 0;
    virtual Demodulator GetReceiverDemodulator(uint64_t deviceId, uint64_t receiverId) = 0;
    virtual void SetReceiverDemodulator(uint64_t deviceId, uint64_t receiverId, Demodulator demodulator) = 0;
    virtual void SetReceiverBandwidth(uint64_t deviceId, uint64_t receiverId, uint32_t bandwidth) = 0;
    virtual void SetReceiverAuxDisplayCenterOffset(uint64_t deviceId, uint64_t receiverId, int64_t offset,
                                                   uint32_t zoom) = 0;
    virtual void SetReceiverAuxDisplayPrefilterEnable(uint64_t deviceId, uint64_t receiverId,
                                                      bool enable) = 0;
    // The auxiliary display has its FFT size, rate and window per receiver, whereas the main
    // display has them per device.
    virtual void SetReceiverAuxDisplayFftSize(uint64_t deviceId, uint64_t receiverId, uint32_t fftSize) = 0;
    virtual void SetReceiverAuxDisplayFftRate(uint64_t deviceId, uint64_t receiverId, uint32_t fftRate) = 0;
    virtual void SetReceiverAuxDisplayFftWindow(uint64_t deviceId, uint64_t receiverId,
                                                FftWindowType fftWindow) = 0;
    virtual void SetReceiverAuxDisplayTopLevel(uint64_t deviceId, uint64_t receiverId, int32_t topLevel) = 0;
    virtual void SetReceiverAuxDisplayBottomLevel(uint64_t deviceId, uint64_t receiverId,
                                                  int32_t bottomLevel) = 0;
    // No receiver id: size, window and rate of the main display are common to all receivers of the
    // device. Its top and bottom levels, set below, belong to each receiver.
    virtual void SetMainDisplayFftSize(uint64_t deviceId, uint32_t fftSize) = 0;
    virtual void SetMainDisplayFftWindow(uint64_t deviceId, FftWindowType fftWindow) = 0;
    virtual void SetMainDisplayFftRate(uint64_t deviceId, uint32_t fftRate) = 0;
    virtual void SetReceiverDisplayTopLevel(uint64_t deviceId, uint64_t receiverId, int32_t topLevel) = 0;
    virtual void SetReceiverDisplayBottomLevel(uint64_t deviceId, uint64_t receiverId,
                                               int32_t bottomLevel) = 0;
    // Passing Disabled switches the measurement off; there is no separate enable operation.
    virtual void SetReceiverPowerMeasurementMode(uint64_t deviceId, uint64_t receiverId,
                                                 PowerMeasurementMode measurementMode) = 0;
    virtual void SetReceiverAgcAttack(uint64_t deviceId, uint64_t receiverId, float attack) = 0;
    virtual void SetReceiverAgcRelease(uint64_t deviceId, uint64_t receiverId, float release) = 0;
    virtual void SetReceiverAgcHold(uint64_t deviceId, uint64_t receiverId, float hold) = 0;
    virtual void SetReceiverAgcMaxGain(uint64_t deviceId, uint64_t receiverId, float maxGain) = 0;
    virtual void SetReceiverAgcRefLevel(uint64_t deviceId, uint64_t receiverId, uint32_t refLevel) = 0;
    virtual void SetReceiverAgcEnable(uint64_t deviceId, uint64_t receiverId, bool enable) = 0;
    virtual void SetReceiverAudioFilterEnable(uint64_t deviceId, uint64_t receiverId, bool enable) = 0;
    virtual void SetReceiverAudioLimitersEnable(uint64_t deviceId, uint64_t receiverId, bool enable) = 0;
    virtual void SetReceiverWfmStereoEnable(uint64_t deviceId, uint64_t receiverId, bool enable) = 0;
    // The low cut is set separately for WFM, AM, SSB and NFM. Changing one leaves the values for
    // the other modes alone, so set the one that fits the demodulator in use.
    virtual void SetReceiverAudioWfmLowCut(uint64_t deviceId, uint64_t receiverId, uint32_t lowCut) = 0;
    virtual void SetReceiverAudioWfmHighCut(uint64_t deviceId, uint64_t receiverId, uint32_t highCut) = 0;
    // Despite the name it takes the time constant and not an index. Converting a list position
    // straight to the enumeration would give values such as 1, which names no entry.
    virtual void SetReceiverAudioWfmDeemphasisIndex(uint64_t deviceId, uint64_t receiverId,
                                                    WfmDeemphasisTimeConstant timeConstant) = 0;
    virtual void SetReceiverAudioAmLowCut(uint64_t deviceId, uint64_t receiverId, uint32_t lowCut) = 0;
    virtual void SetReceiverAudioSsbLowCut(uint64_t deviceId, uint64_t receiverId, uint32_t lowCut) = 0;
    virtual void SetReceiverAudioNfmLowCut(uint64_t deviceId, uint64_t receiverId, uint32_t lowCut) = 0;
    virtual void SetReceiverAudioRouting(uint64_t deviceId, uint64_t receiverId,
                                         AudioRoutingMode routing) = 0;
    virtual void SetReceiverAudioOutputDevice(uint64_t deviceId, uint64_t receiverId,
                                              int32_t audioDevice) = 0;
    // Switch and threshold are separate, so the threshold need not be changed to a special value
    // to turn the squelch off.
    virtual void SetReceiverSquelchEnable(uint64_t deviceId, uint64_t receiverId, bool enable) = 0;
    virtual void SetReceiverSquelchThreshold(uint64_t deviceId, uint64_t receiverId, float threshold) = 0;
    virtual void SetReceiverAudioVolume(uint64_t deviceId, uint64_t receiverId, uint32_t volume) = 0;
    // Mutes a single receiver and is separate from its volume, so the volume need not be saved and
    // restored. SetAudioMasterMute takes no receiver and acts on the whole program's audio.
    virtual void SetReceiverAudioMute(uint64_t deviceId, uint64_t receiverId, bool mute) = 0;
    // notchId is an output although it stands before the two inputs; use it only after true. It
    // names the notch for the three operations below, together with the same device and receiver.
    // The offset is signed, so a notch can lie on either side.
    virtual bool AddReceiverNotch(uint64_t deviceId, uint64_t receiverId, uint32_t& notchId,
                                  uint32_t bandwidth, int32_t offset) = 0;
    virtual bool RemoveReceiverNotch(uint64_t deviceId, uint64_t receiverId, uint32_t notchId) = 0;
    virtual bool SetReceiverNotchOffset(uint64_t deviceId, uint64_t receiverId, uint32_t notchId,
                                        int32_t offset) = 0;
    virtual bool SetReceiverNotchBandwidth(uint64_t deviceId, uint64_t receiverId, uint32_t notchId,
                                           uint32_t bandwidth) = 0;
    // Main, auxiliary, audio and MPX spectra each have their own output width, so resizing one
    // view needs only its own call.
    virtual void SetReceiverMainDisplayOutputWidth(uint64_t deviceId, uint64_t receiverId,
                                                   uint32_t outputWidth) = 0;
    virtual void SetReceiverAuxDisplayFftOutputWidth(uint64_t deviceId, uint64_t receiverId,
                                                     uint32_t outputWidth) = 0;
    virtual void SetReceiverAudioFftOutputWidth(uint64_t deviceId, uint64_t receiverId,
                                                uint32_t outputWidth) = 0;
    virtual void SetReceiverMpxFftOutputWidth(uint64_t deviceId, uint64_t receiverId,
                                              uint32_t outputWidth) = 0;
    // Attaching a callback and enabling its spectrum are separate operations. To show a spectrum,
    // do both; to hide it for a while, disable it here and keep the token.
    virtual void SetReceiverAudioFftEnable(uint64_t deviceId, uint64_t receiverId, bool enable) = 0;
    virtual void SetReceiverMpxFftEnable(uint64_t deviceId, uint64_t receiverId, bool enable) = 0;
    virtual void SetReceiverAuxDisplayFftEnable(uint64_t deviceId, uint64_t receiverId, bool enable) = 0;
    virtual void ResetReceiverRdsDecoder(uint64_t deviceId, uint64_t receiverId) = 0;
    virtual void SetReceiverRdsDecoderEnable(uint64_t deviceId, uint64_t receiverId, bool enable) = 0;
    // True selects RBDS, the North American variant, and false selects RDS. GlobalSettingsModel
    // keeps the same choice as RdsStandardIsRbds with false as its default.
    virtual void SetReceiverIsRdsbStandard(uint64_t deviceId, uint64_t receiverId, bool isRbds) = 0;
    virtual void SetReceiverCwShiftFrequencyOffset(uint64_t deviceId, uint64_t receiverId,
                                                   int32_t offset) = 0;
    // Switches the offset reports that arrive at IReceiverSamOffsetListener; attaching that
    // callback is a separate call.
    virtual void SetReceiverSamReportOffsetEnable(uint64_t deviceId, uint64_t receiverId, bool enable) = 0;
    // This blanker belongs to one receiver. The wideband one below belongs to the device and so
    // affects all its receivers.
    virtual void SetReceiverNarrowbandNoiseBlankerEnable(uint64_t deviceId, uint64_t receiverId,
                                                         bool enable) = 0;
    virtual void SetReceiverNarrowbandNoiseBlankerThreshold(uint64_t deviceId, uint64_t receiverId,
                                                            uint32_t threshold) = 0;
    virtual void SetReceiverNoiseReductionEnable(uint64_t deviceId, uint64_t receiverId, bool enable) = 0;

    // Ask GetDeviceSupportsWidebandNoiseBlanker first, since not every device has it.
    virtual void SetWidebandNoiseBlankerEnable(uint64_t deviceId, bool enable) = 0;
    virtual void SetWidebandNoiseBlankerThreshold(uint64_t deviceId, uint32_t threshold) = 0;
    // Runs the headless network server with these command-line arguments ("--server" first);
    // returns when the server ends.
    virtual void ExecuteServer(const std::vector<std::string>& arguments) = 0;
    virtual std::string GetBuildHash() = 0;

    // The disconnect reason of a remote server that answered the authenticity check wrongly or not
    // at all: the device is of no use and is stopped.
    static constexpr uint32_t kDisconnectServerNotTrusted = 5;
    // Shared by both message functions, so the user reads the same words whether the check fails
    // while opening or on a running connection.
    static constexpr const char* kServerNotTrustedText =
        "The server is not trusted: it could not prove who it is";

    // Static, so a listener can call it without a backend object. Reasons without a text of their
    // own, such as 0 or 4, get the general sentence, so the result is never empty.
    static std::string GetDisconnectReasonMessage(uint32_t reason) {
        switch (reason) {
            case 1:
                return "Actively disconnected due to inactivity";
            case 2:
                return "Actively disconnected due to session time limit exceeded";
            case 3:
                return "Actively disconnected due to insufficient bandwidth";
            case kDisconnectServerNotTrusted:
                return kServerNotTrustedText;
            default:
                return "Device was disconnected";
        }
    }
    // Meant for failures: NoFailure has no case and would read "Result 0". The texts are fixed, so
    // the particular cause of a failure has to be added from GetLastOpenError or GetNetworkNotice.
    static std::string GetOpenFailureMessage(OpenResult result) {
        switch (result) {
            case OpenResult::FullIqStreamingDisabled:
                return "Full IQ mode is disabled by remote device";
            case OpenResult::ChannelIqStreamingDisabled:
                return "IQ Lite mode is disabled by remote device";
            case OpenResult::AudioModeStreamingDisabled:
                return "Compact mode is disabled by remote device";
            case OpenResult::SourceInvalidAddress:
                return "Invalid network address";
            case OpenResult::SourceRemoteServerNotResponding:
                return "Remote server not responding";
            case OpenResult::SourceRemoteServerProtocolError:
                return "Remote server protocol error";
            case OpenResult::SourceFileIoError:
                return "File I/O error";
            case OpenResult::SourceFileFormatError:
                return "File format is invalid";
            case OpenResult::SourceAuthenticationFailure:
                return "Incorrect user name or password";
            case OpenResult::SourceServerNotTrusted:
                return kServerNotTrustedText;
            case OpenResult::SourceServerKeyChanged:
                return "The server's key has changed since it last proved who it is";
            case OpenResult::SourceRemoteServerClosed:
                return "The server closed the connection: it may be full";
            case OpenResult::SourceConnectionRefused:
                return "The connection was refused: no server listens there";
            default:
                // Keeps a code without its own text recognisable, for example "Result 110" for
                // SourceAuthenticationRequired. The cast is to an unsigned type, so a negative
                // code would show as a large number: -1 becomes 4294967295.
                return "Result " + std::to_string(static_cast<uint32_t>(result));
        }
    }
};

}  // namespace veltrix
