/*
 * Keeps a table of view model makers by pane class and turns a pane class into a node.
 * RegisterShellPanes gives the node factory one creator per pane tag, and the module creators look
 * in the table each time they run, so a maker registered later still counts for panes made after
 * it.
 */
#include "Veltrix/Dock/ShellPanes.h"

#include <map>
#include <mutex>

namespace {

// Guards the table returned by Makers(); hold it for every access.
std::mutex makersMutex;

struct RegisteredMaker {
    ModulePaneModelMaker make;
    bool hasView = true;
};

// A local static is built on first use, so the table exists however early a registration comes.
std::map<std::string, RegisteredMaker>& Makers() {
    static std::map<std::string, RegisteredMaker> makers;
    return makers;
}

}  // namespace

void RegisterModulePaneModel(const std::string& paneClass, ModulePaneModelMaker maker, bool hasView) {
    std::lock_guard lock(makersMutex);
    if (maker) {
        Makers()[paneClass] = RegisteredMaker{std::move(maker), hasView};
    } else {
        Makers().erase(paneClass);
    }
}

std::unique_ptr<ToolPaneNode> MakeModulePane(const std::string& paneClass, const std::string& moduleName) {
    // The entry is copied under the lock and called after its release, so a maker may itself
    // register panes without deadlock, and replacing the entry meanwhile does no harm.
    RegisteredMaker maker;
    {
        std::lock_guard lock(makersMutex);
        const auto it = Makers().find(paneClass);
        if (it != Makers().end()) {
            maker = it->second;
        }
    }
    if (maker.make) {
        if (auto model = maker.make()) {
            return std::make_unique<ModulePane>(paneClass, std::move(model), maker.hasView);
        }
    }
    return std::make_unique<ModulePlaceholderPane>(paneClass, moduleName);
}

const std::vector<ModulePaneKind>& ModulePaneKinds() {
    static const std::vector<ModulePaneKind> kinds{
        {"Aux SP", "AuxSP", "AuxSpectrumViewModel", false, true},
        {"Audio SP", "AudioSP", "AudioSpectrumViewModel", false, true},
        {"MPX SP", "WFMMPX", "MpxSpectrumViewModel", false, true},
        {"RDS", "RDS", "RdsViewModel", false, true},
        {"Diversity", "Diversity", "DiversityViewModel", false, true},
        {"Frequencies", "Frequencies", "StoredFrequenciesViewModel", false, true},
        {"IQ Playback", "IqPlayback", "IqPlaybackViewModel", false, true},
        {"Recording", "Recording", "RecordingViewModel", false, true},
        {"Profiles", "Profiles", "ProfilesViewModel", false, true},
        {"Timed Recordings", "TimedRecordings", "ScheduledEventsViewModel", false, false},
        {"AGC", "AGC", "AudioAgcProfilesViewModel", true, true},
    };
    return kinds;
}

void RegisterShellPanes(DockNodeFactory& factory) {
    factory.Register(DockNodeFactory::PaneTag("MainRadioViewModel"),
                     [] { return std::make_unique<ReceiverPaneNode>(); });
    for (const auto& kind : ModulePaneKinds()) {
        // Copied into strings that the creator captures by value, since it outlives this loop.
        const std::string paneClass = kind.paneClass;
        const std::string name = kind.id;
        factory.Register(
            DockNodeFactory::PaneTag(paneClass),
            [paneClass, name]() -> std::unique_ptr<DockNode> { return MakeModulePane(paneClass, name); });
    }
}
