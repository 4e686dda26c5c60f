/*
 * Maps stored type tags to creators, so a layout's nodes can be built from text. The constructor
 * fills the table with defaults, and a later Register affects just the Create calls that follow
 * it.
 */
#include "Veltrix/Models/DockLayoutModel.h"

DockNodeFactory::DockNodeFactory() {
    Register(RootDockNode::Tag, [] { return std::make_unique<RootDockNode>(); });
    Register(ProportionalDockNode::Tag, [] { return std::make_unique<ProportionalDockNode>(); });
    Register(ToolDockNode::Tag, [] { return std::make_unique<ToolDockNode>(); });
    Register(DockSplitterNode::Tag, [] { return std::make_unique<DockSplitterNode>(); });
    Register(DockWindowNode::Tag, [] { return std::make_unique<DockWindowNode>(); });
    for (const auto& paneClass : PaneClasses()) {
        const std::string tag = PaneTag(paneClass);
        // The tag is captured by value because the creator outlives this loop pass.
        Register(tag, [tag] { return std::make_unique<ToolPaneNode>(tag); });
    }
}

void DockNodeFactory::Register(const std::string& typeTag, Creator creator) {
    // Assignment through the index replaces an existing creator, where emplace would keep the old
    // one.
    creators_[typeTag] = std::move(creator);
}

std::unique_ptr<DockNode> DockNodeFactory::Create(const std::string& typeTag) const {
    const auto it = creators_.find(typeTag);
    // An empty creator counts as found, and calling it throws std::bad_function_call.
    return it == creators_.end() ? nullptr : it->second();
}

std::string DockNodeFactory::PaneTag(const std::string& paneClass) {
    // Stored layouts hold this text, so changing the prefix would orphan their panes:
    // "RdsViewModel" gives "Veltrix.Panes.RdsViewModel".
    return "Veltrix.Panes." + paneClass;
}

const std::vector<std::string>& DockNodeFactory::PaneClasses() {
    static const std::vector<std::string> classes{
        "MainRadioViewModel",   "AudioAgcProfilesViewModel", "AudioSpectrumViewModel",
        "AuxSpectrumViewModel", "DiversityViewModel",        "IqPlaybackViewModel",
        "MpxSpectrumViewModel", "ProfilesViewModel",         "RdsViewModel",
        "RecordingViewModel",   "ScheduledEventsViewModel",  "StoredFrequenciesViewModel",
    };
    return classes;
}
