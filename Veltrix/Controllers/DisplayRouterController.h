#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Veltrix/Controllers/IDisplayRouterController.h"

// The one display router of the process (see DisplayRouterControllerSingleton). Registration,
// selection and the properties belong to the user-interface thread; the row calls come on engine
// threads and only read the selection, which is therefore swapped whole under a lock of its own.
class DisplayRouterController : public IDisplayRouterController {
public:
    DisplayRouterController() = default;
    ~DisplayRouterController() override;
    DisplayRouterController(const DisplayRouterController&) = delete;
    DisplayRouterController& operator=(const DisplayRouterController&) = delete;

    PropertyChangedEvent& PropertyChanged() override { return propertyChanged_; }
    SelectedSourceChangedDelegate& SelectedSourceChanged() override { return selectedSourceChanged_; }
    DemodSampleRateChangedDelegate& DemodSampleRateChanged() override { return demodSampleRateChanged_; }
    AuxFftAvailableDelegate& OnAuxFftAvailable() override { return onAuxFftAvailable_; }
    AudioFftAvailableDelegate& OnAudioFftAvailable() override { return onAudioFftAvailable_; }
    MpxFftAvailableDelegate& OnMpxFftAvailable() override { return onMpxFftAvailable_; }
    RdsConstellationAvailableDelegate& OnRdsConstellationAvailable() override {
        return onRdsConstellationAvailable_;
    }
    RdsUpdateAvailableDelegate& OnRdsUpdateAvailable() override { return onRdsUpdateAvailable_; }

    bool InsertNotch(int64_t offset, uint32_t bandwidth, uint32_t& notchId) override;
    bool RemoveNotch(uint32_t notchId) override;
    void SetNotchOffset(uint32_t notchId, int64_t offset) override;
    void SetNotchBandwidth(uint32_t notchId, uint32_t bandwidth) override;
    void RegisterSource(const std::string& displayName, IRadioDeviceController* controller) override;
    void UnregisterSource(const std::string& displayName) override;
    bool IsActiveSource(const IRadioDeviceController* controller) const override;
    void SelectSource(const std::string& displayName) override;

    void AuxSpectrumBinsReady(const IRadioDeviceController* sender, std::span<const uint8_t> bins) override;
    void AudioSpectrumBinsReady(const IRadioDeviceController* sender, std::span<const uint8_t> bins) override;
    void MpxSpectrumBinsReady(const IRadioDeviceController* sender, std::span<const uint8_t> bins) override;
    void RdsConstellationPointsReady(const IRadioDeviceController* sender,
                                     std::span<const float> points) override;
    void RdsUpdateReady(const IRadioDeviceController* sender, veltrix::RdsUpdateType updateType,
                        uint16_t piCode, const std::string& ps, const std::string& radioText,
                        const std::string& pty, bool isAText) override;

    std::vector<std::string> AvailableSources() const override;
    uint32_t DisplayFftRateMin() const override { return 1; }
    uint32_t DisplayFftRateMax() const override { return 60; }
    std::optional<std::string> SelectedSourceName() const override;

#define VELTRIX_ROUTER_PROPERTY_Read(Type, Name) Type Name() const override;
#define VELTRIX_ROUTER_PROPERTY_Differing(Type, Name) \
    Type Name() const override;                       \
    void Set##Name(Type value) override;
#define VELTRIX_ROUTER_PROPERTY_Always(Type, Name) VELTRIX_ROUTER_PROPERTY_Differing(Type, Name)
#define VELTRIX_ROUTER_PROPERTY_Rate(Type, Name) VELTRIX_ROUTER_PROPERTY_Differing(Type, Name)
#define VELTRIX_ROUTER_PROPERTY(Type, Name, Write, Default) VELTRIX_ROUTER_PROPERTY_##Write(Type, Name)

    DISPLAY_ROUTER_SOURCE_PROPERTIES(VELTRIX_ROUTER_PROPERTY)

#undef VELTRIX_ROUTER_PROPERTY
#undef VELTRIX_ROUTER_PROPERTY_Rate
#undef VELTRIX_ROUTER_PROPERTY_Always
#undef VELTRIX_ROUTER_PROPERTY_Differing
#undef VELTRIX_ROUTER_PROPERTY_Read

private:
    struct Selection {
        IRadioDeviceController* source = nullptr;
        std::string name;
    };
    struct Client {
        std::string name;
        IRadioDeviceController* controller = nullptr;
        IRadioDeviceController::PropertyChangedEvent::Token token = 0;
    };

    IRadioDeviceController* Source() const;
    std::optional<Client>* FindClient(const std::string& displayName);
    void OnSourcePropertyChanged(IRadioDeviceController* sender, const std::string& propertyName);
    static void CopyDisplaySettings(const IRadioDeviceController& from, IRadioDeviceController& to);

    PropertyChangedEvent propertyChanged_;
    SelectedSourceChangedDelegate selectedSourceChanged_;
    DemodSampleRateChangedDelegate demodSampleRateChanged_;
    AuxFftAvailableDelegate onAuxFftAvailable_;
    AudioFftAvailableDelegate onAudioFftAvailable_;
    MpxFftAvailableDelegate onMpxFftAvailable_;
    RdsConstellationAvailableDelegate onRdsConstellationAvailable_;
    RdsUpdateAvailableDelegate onRdsUpdateAvailable_;

    std::shared_ptr<const Selection> LoadSelection() const;
    void StoreSelection(std::shared_ptr<const Selection> next);

    // Null while nothing is selected. A plain lock rather than std::atomic<std::shared_ptr>:
    // libstdc++ builds that one on a lock bit ThreadSanitizer cannot see, and a row call is rare
    // enough that the lock costs nothing.
    mutable std::mutex selectionGuard_;
    std::shared_ptr<const Selection> selection_;
    // Registered sources in slots: enumeration walks the slots in order, and a new source takes
    // the slot freed last, so the panels' source list keeps its order across a re-registration.
    std::vector<std::optional<Client>> clients_;
    std::vector<size_t> freeSlots_;
};
