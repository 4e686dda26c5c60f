#include "Veltrix/Dock/ShellPanes.h"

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
        const std::string paneClass = kind.paneClass;
        const std::string name = kind.id;
        factory.Register(DockNodeFactory::PaneTag(paneClass), [paneClass, name] {
            return std::make_unique<ModulePlaceholderPane>(paneClass, name);
        });
    }
}
