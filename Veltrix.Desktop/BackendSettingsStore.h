/*
 * Presents one backend through two interfaces: keyed access to whole sections, and direct calls
 * for the shell that are forwarded one to one. Dock, window and application state can be written
 * by either route and reach the same backend setters.
 */
#pragma once

#include "Veltrix.Shared/ICoreRadioBackend.h"
#include "Veltrix/Models/SettingsSectionStore.h"
#include "Veltrix/ViewModels/IShellStore.h"

// The engine's settings store and the shell's few engine calls, over the backend.
class BackendSettingsStore final : public ISettingsSectionStore, public IShellStore {
public:
    explicit BackendSettingsStore(veltrix::ICoreRadioBackend& backend) : backend_(backend) {}

    // Throws std::invalid_argument for a section the program does not keep.
    std::string GetSection(const std::string& key) override;
    // Throws like GetSection for an unknown key.
    bool SetSection(const std::string& key, const std::string& text) override;
    std::string GetSettingsPath() override { return backend_.GetSettingsPath(); }

    std::string GetDockWindowConfig() override { return backend_.GetDockWindowConfig(); }
    // The caller chooses the version here, whereas SetSection always passes "0" for the dock
    // section.
    void SetDockWindowConfig(const std::string& layout, const std::string& version) override {
        backend_.SetDockWindowConfig(layout, version);
    }
    std::string GetApplicationWindowConfig() override { return backend_.GetApplicationWindowConfig(); }
    void SetApplicationWindowConfig(const std::string& text) override {
        backend_.SetApplicationWindowConfig(text);
    }
    void SetApplicationStateConfig(const std::string& text) override {
        backend_.SetApplicationStateConfig(text);
    }
    std::string GetBuildHash() override { return backend_.GetBuildHash(); }
    void SetAudioMasterMute(bool mute) override { backend_.SetAudioMasterMute(mute); }

private:
    // Held by reference and not owned, so the backend must outlive this store.
    veltrix::ICoreRadioBackend& backend_;
};
