#include "Veltrix/Models/DockWindowConfigModel.h"

#include <charconv>
#include <set>
#include <string_view>

namespace {

using settings_json::Json;

[[noreturn]] void Refuse(const std::string& what) {
    throw DockLayoutError(what);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The member a stored name fills: the exact name first, then one differing only in letter
// case; empty when the node has no such member.
std::string_view Match(std::string_view key, std::initializer_list<std::string_view> names) {
    for (auto name : names) {
        if (name == key) {
            return name;
        }
    }
    for (auto name : names) {
        if (SameIgnoringCase(name, key)) {
            return name;
        }
    }
    return {};
}

void ReadText(settings_json::Text& out, const Json& v) {
    if (v.is_null()) {
        out.reset();
    } else if (v.is_string()) {
        out = v.get<std::string>();
    } else {
        Refuse("a text is not a string");
    }
}

// Where a node stands decides which classes fit there.
enum class Place { Root, Window, ToolDock, Dockable };

bool Fits(const DockNode& node, Place place) {
    switch (place) {
        case Place::Root:
            return node.Kind() == DockNodeKind::RootDock;
        case Place::Window:
            return node.Kind() == DockNodeKind::DockWindow;
        case Place::ToolDock:
            return node.Kind() == DockNodeKind::ToolDock;
        case Place::Dockable:
            return node.IsPane();
    }
    return false;
}

class LayoutReader {
public:
    LayoutReader(const DockNodeFactory& factory, DockLayout& layout) : factory_(factory), layout_(layout) {}

    // Null for JSON null; the node (new or referred to) otherwise.
    DockNode* Node(const Json& j, Place place) {
        if (j.is_null()) {
            return nullptr;
        }
        if (!j.is_object()) {
            Refuse("a node is not an object");
        }
        auto it = j.begin();
        std::optional<std::string> id, type, ref;
        for (; it != j.end() && !it.key().empty() && it.key()[0] == '$'; ++it) {
            std::optional<std::string>* slot = it.key() == "$id"     ? &id
                                               : it.key() == "$type" ? &type
                                               : it.key() == "$ref"  ? &ref
                                                                     : nullptr;
            if (!slot) {
                break;  // an ordinary member that happens to start with '$'
            }
            if (!it.value().is_string()) {
                Refuse(it.key() + " is not a string");
            }
            *slot = it.value().get<std::string>();
        }
        if (ref) {
            if (j.size() != 1) {
                Refuse("a reference holds other members");
            }
            const auto found = ids_.find(*ref);
            if (found == ids_.end()) {
                Refuse("a reference to a node not read before it");
            }
            if (!Fits(*found->second, place)) {
                Refuse("a referenced node does not fit its place");
            }
            return found->second;
        }
        if (!type) {
            Refuse("a node without a type");
        }
        auto created = factory_.Create(*type);
        if (!created) {
            Refuse("an unknown type tag");
        }
        if (!Fits(*created, place)) {
            Refuse("a node of a class that does not fit its place");
        }
        DockNode* node = layout_.Adopt(std::move(created));
        // Registered before its members, which may refer back to it.
        if (id && !ids_.emplace(*id, node).second) {
            Refuse("two nodes with one id");
        }
        bool x = false, y = false, width = false, height = false;
        for (; it != j.end(); ++it) {
            const std::string& key = it.key();
            if (key == "$id" || key == "$type" || key == "$ref") {
                Refuse("metadata after the members of a node");
            }
            Member(*node, key, it.value(), x, y, width, height);
        }
        if (node->Kind() == DockNodeKind::DockWindow && !(x && y && width && height)) {
            Refuse("a floating window without its position and size");
        }
        return node;
    }

private:
    void Member(DockNode& node, const std::string& key, const Json& v, bool& x, bool& y, bool& w, bool& h) {
        switch (node.Kind()) {
            case DockNodeKind::RootDock: {
                auto& n = static_cast<RootDockNode&>(node);
                const auto m = Match(
                    key, {"IsFocusableRoot", "HiddenDockables", "LeftPinnedDockables", "RightPinnedDockables",
                          "TopPinnedDockables", "BottomPinnedDockables", "PinnedDock", "Window", "Windows"});
                if (m == "IsFocusableRoot")
                    return Bool(n.IsFocusableRoot, v);
                if (m == "HiddenDockables")
                    return List(n.HiddenDockables, v, Place::Dockable);
                if (m == "LeftPinnedDockables")
                    return List(n.LeftPinnedDockables, v, Place::Dockable);
                if (m == "RightPinnedDockables")
                    return List(n.RightPinnedDockables, v, Place::Dockable);
                if (m == "TopPinnedDockables")
                    return List(n.TopPinnedDockables, v, Place::Dockable);
                if (m == "BottomPinnedDockables")
                    return List(n.BottomPinnedDockables, v, Place::Dockable);
                if (m == "PinnedDock") {
                    n.PinnedDock = static_cast<ToolDockNode*>(Node(v, Place::ToolDock));
                    return;
                }
                if (m == "Window") {
                    n.Window = static_cast<DockWindowNode*>(Node(v, Place::Window));
                    return;
                }
                if (m == "Windows")
                    return List(n.Windows, v, Place::Window);
                break;
            }
            case DockNodeKind::ProportionalDock:
                if (Match(key, {"Orientation"}) == "Orientation") {
                    return Int(static_cast<ProportionalDockNode&>(node).Orientation, v);
                }
                break;
            case DockNodeKind::ToolDock: {
                auto& n = static_cast<ToolDockNode&>(node);
                const auto m = Match(key, {"Alignment", "IsExpanded", "AutoHide", "GripMode"});
                if (m == "Alignment")
                    return Int(n.Alignment, v);
                if (m == "IsExpanded")
                    return Bool(n.IsExpanded, v);
                if (m == "AutoHide")
                    return Bool(n.AutoHide, v);
                if (m == "GripMode")
                    return Int(n.GripMode, v);
                break;
            }
            case DockNodeKind::DockWindow: {
                auto& n = static_cast<DockWindowNode&>(node);
                const auto m = Match(key, {"Id", "X", "Y", "Width", "Height", "Topmost", "Title", "Layout"});
                if (m == "Id")
                    return Text(n.Id, v);
                if (m == "X")
                    return x = true, Number(n.X, v);
                if (m == "Y")
                    return y = true, Number(n.Y, v);
                if (m == "Width")
                    return w = true, Number(n.Width, v);
                if (m == "Height")
                    return h = true, Number(n.Height, v);
                if (m == "Topmost")
                    return Bool(n.Topmost, v);
                if (m == "Title")
                    return Text(n.Title, v);
                if (m == "Layout") {
                    n.Layout = static_cast<RootDockNode*>(Node(v, Place::Root));
                    return;
                }
                return;
            }
            default:
                break;
        }
        if (node.IsDock()) {
            auto& n = static_cast<DockBaseNode&>(node);
            const auto m = Match(
                key, {"VisibleDockables", "ActiveDockable", "DefaultDockable", "FocusedDockable",
                      "Proportion", "Dock", "IsActive", "IsEmpty", "OpenedDockablesCount", "IsCollapsable"});
            if (m == "VisibleDockables")
                return List(n.VisibleDockables, v, Place::Dockable);
            if (m == "ActiveDockable")
                return void(n.ActiveDockable = Node(v, Place::Dockable));
            if (m == "DefaultDockable")
                return void(n.DefaultDockable = Node(v, Place::Dockable));
            if (m == "FocusedDockable")
                return void(n.FocusedDockable = Node(v, Place::Dockable));
            if (m == "Proportion")
                return Number(n.Proportion, v);
            if (m == "Dock")
                return Int(n.Dock, v);
            if (m == "IsActive")
                return Bool(n.IsActive, v);
            if (m == "IsEmpty")
                return Bool(n.IsEmpty, v);
            if (m == "OpenedDockablesCount")
                return Int(n.OpenedDockablesCount, v);
            if (m == "IsCollapsable")
                return Bool(n.IsCollapsable, v);
        }
        auto& n = static_cast<DockPaneNode&>(node);
        const auto m = Match(key, {"Id", "Title", "CanClose", "CanPin", "CanFloat"});
        if (m == "Id")
            return Text(n.Id, v);
        if (m == "Title")
            return Text(n.Title, v);
        if (m == "CanClose")
            return Bool(n.CanClose, v);
        if (m == "CanPin")
            return Bool(n.CanPin, v);
        if (m == "CanFloat")
            return Bool(n.CanFloat, v);
        // Anything else is a member the node does not know: skipped.
    }

    template <typename T>
    void List(std::vector<T*>& list, const Json& v, Place place) {
        list.clear();
        if (v.is_null()) {
            return;
        }
        if (!v.is_array()) {
            Refuse("a list is not an array");
        }
        for (const auto& e : v) {
            DockNode* node = Node(e, place);
            if (!node) {
                Refuse("a list holds null");
            }
            list.push_back(static_cast<T*>(node));
        }
    }

    static void Bool(bool& out, const Json& v) {
        if (!v.is_boolean()) {
            Refuse("a flag is not true or false");
        }
        out = v.get<bool>();
    }
    static void Int(int32_t& out, const Json& v) {
        try {
            out = settings_json::Value<int32_t>::Read(v, "");
        } catch (const SettingsJsonError& e) {
            Refuse(e.what());
        }
    }
    static void Number(double& out, const Json& v) {
        if (v.is_number()) {
            out = v.get<double>();
            return;
        }
        if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            if (s == "NaN")
                return void(out = std::numeric_limits<double>::quiet_NaN());
            if (s == "Infinity")
                return void(out = std::numeric_limits<double>::infinity());
            if (s == "-Infinity")
                return void(out = -std::numeric_limits<double>::infinity());
        }
        Refuse("a number is neither a number nor \"NaN\"");
    }
    static void Text(settings_json::Text& out, const Json& v) { ReadText(out, v); }

    const DockNodeFactory& factory_;
    DockLayout& layout_;
    std::map<std::string, DockNode*> ids_;
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The trees in which the restore registers panes: every dock's visible children, the root's
// hidden panes and the trees of its floating windows.
bool HoldsPane(const DockNode* node, std::string_view id, std::set<const DockNode*>& seen) {
    if (!node || !seen.insert(node).second) {
        return false;
    }
    if (node->Kind() == DockNodeKind::DockWindow) {
        return HoldsPane(static_cast<const DockWindowNode*>(node)->Layout, id, seen);
    }
    if (node->Kind() == DockNodeKind::ToolPane && static_cast<const DockPaneNode*>(node)->Id == id) {
        return true;
    }
    if (node->IsDock()) {
        for (const DockNode* child : static_cast<const DockBaseNode*>(node)->VisibleDockables) {
            if (HoldsPane(child, id, seen)) {
                return true;
            }
        }
    }
    if (node->Kind() == DockNodeKind::RootDock) {
        const auto* root = static_cast<const RootDockNode*>(node);
        for (const DockNode* hidden : root->HiddenDockables) {
            if (HoldsPane(hidden, id, seen)) {
                return true;
            }
        }
        for (const DockNode* window : root->Windows) {
            if (HoldsPane(window, id, seen)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

DockWindowConfigModel DockWindowConfigModel::FromJson(std::string_view text, const DockNodeFactory& factory) {
    Json json;
    try {
        json = settings_json::ParseStrict(text);
    } catch (const SettingsJsonError& e) {
        Refuse(e.what());
    }
    if (!json.is_object()) {
        Refuse("the section is not an object");
    }
    DockWindowConfigModel model;
    for (const auto& [key, value] : json.items()) {
        const auto m = Match(key, {"Version", "Layout"});
        if (m == "Version") {
            ReadText(model.Version, value);
        } else if (m == "Layout") {
            auto layout = std::make_shared<DockLayout>();
            LayoutReader reader(factory, *layout);
            layout->Root = static_cast<RootDockNode*>(reader.Node(value, Place::Root));
            model.Layout = layout->Root ? std::move(layout) : nullptr;
        }
    }
    return model;
}

bool DockWindowConfigModel::IsUsableVersion(const settings_json::Text& version) {
    if (!version) {
        return false;
    }
    std::string_view s(*version);
    while (!s.empty() && IsSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsSpace(s.back())) {
        s.remove_suffix(1);
    }
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) {
        return false;
    }
    // Read as an unsigned magnitude so that the 32-bit range is checked for either sign.
    uint64_t magnitude = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc() || ptr != s.data() + s.size()) {
        return false;
    }
    if (negative) {
        return magnitude == 0;  // -0 is 0; any other negative number is refused
    }
    return magnitude <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
}

std::shared_ptr<DockLayout> DockWindowConfigModel::ReadRestorableLayout(std::string_view sectionText,
                                                                        const DockNodeFactory& factory) {
    if (sectionText.empty() || sectionText == "null") {
        return nullptr;
    }
    DockWindowConfigModel model;
    try {
        model = FromJson(sectionText, factory);
    } catch (const DockLayoutError&) {
        return nullptr;
    }
    if (!IsUsableVersion(model.Version) || !model.Layout || !model.Layout->Root->ActiveDockable) {
        return nullptr;
    }
    // The main receiver pane is looked up by its id when the layout is put to use; a layout
    // without it cannot be completed.
    std::set<const DockNode*> seen;
    if (!HoldsPane(model.Layout->Root, "MainSP", seen)) {
        return nullptr;
    }
    return model.Layout;
}
