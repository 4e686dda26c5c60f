#include "Veltrix/Models/DockLayoutSerializer.h"

#include <map>
#include <stdexcept>

namespace {

class LayoutWriter {
public:
    std::string Write(const RootDockNode& root) {
        Node(&root);
        return w_.Take();
    }

private:
    void Node(const DockNode* node) {
        if (!node) {
            throw std::invalid_argument("a list of the layout holds no node");
        }
        w_.BeginObject();
        if (const auto it = ids_.find(node); it != ids_.end()) {
            w_.Key("$ref");
            w_.String(std::to_string(it->second));
            w_.EndObject();
            return;
        }
        const int id = static_cast<int>(ids_.size()) + 1;
        ids_.emplace(node, id);
        w_.Key("$id");
        w_.String(std::to_string(id));
        w_.Key("$type");
        w_.String(node->TypeTag());
        // A node's own members first, then those of the more general kinds.
        switch (node->Kind()) {
            case DockNodeKind::RootDock:
                Root(static_cast<const RootDockNode&>(*node));
                break;
            case DockNodeKind::ProportionalDock:
                Int("Orientation", static_cast<const ProportionalDockNode&>(*node).Orientation);
                break;
            case DockNodeKind::ToolDock:
                Tool(static_cast<const ToolDockNode&>(*node));
                break;
            case DockNodeKind::DockWindow:
                Window(static_cast<const DockWindowNode&>(*node));
                break;
            default:
                break;
        }
        if (node->IsDock()) {
            Dock(static_cast<const DockBaseNode&>(*node));
        }
        if (node->IsPane()) {
            Pane(static_cast<const DockPaneNode&>(*node));
        }
        w_.EndObject();
    }

    void Root(const RootDockNode& n) {
        Bool("IsFocusableRoot", n.IsFocusableRoot);
        List("HiddenDockables", n.HiddenDockables);
        List("LeftPinnedDockables", n.LeftPinnedDockables);
        List("RightPinnedDockables", n.RightPinnedDockables);
        List("TopPinnedDockables", n.TopPinnedDockables);
        List("BottomPinnedDockables", n.BottomPinnedDockables);
        Ref("PinnedDock", n.PinnedDock);
        Ref("Window", n.Window);
        List("Windows", n.Windows);
    }

    void Tool(const ToolDockNode& n) {
        Int("Alignment", n.Alignment);
        Bool("IsExpanded", n.IsExpanded);
        Bool("AutoHide", n.AutoHide);
        Int("GripMode", n.GripMode);
    }

    void Dock(const DockBaseNode& n) {
        List("VisibleDockables", n.VisibleDockables);
        Ref("ActiveDockable", n.ActiveDockable);
        Ref("DefaultDockable", n.DefaultDockable);
        Ref("FocusedDockable", n.FocusedDockable);
        Number("Proportion", n.Proportion);
        Int("Dock", n.Dock);
        Bool("IsActive", n.IsActive);
        Bool("IsEmpty", n.IsEmpty);
        Int("OpenedDockablesCount", n.OpenedDockablesCount);
        Bool("IsCollapsable", n.IsCollapsable);
    }

    void Pane(const DockPaneNode& n) {
        Text("Id", n.Id);
        Text("Title", n.Title);
        Bool("CanClose", n.CanClose);
        Bool("CanPin", n.CanPin);
        Bool("CanFloat", n.CanFloat);
    }

    void Window(const DockWindowNode& n) {
        Text("Id", n.Id);
        Number("X", n.X);
        Number("Y", n.Y);
        Number("Width", n.Width);
        Number("Height", n.Height);
        Bool("Topmost", n.Topmost);
        Text("Title", n.Title);
        Ref("Layout", n.Layout);
    }

    void Bool(const char* name, bool v) {
        w_.Key(name);
        w_.Bool(v);
    }
    void Int(const char* name, int32_t v) {
        w_.Key(name);
        w_.Int(v);
    }
    // The dock layer writes values that are not numbers as strings ("NaN" for a dock never sized).
    void Number(const char* name, double v) {
        w_.Key(name);
        if (std::isnan(v)) {
            w_.String("NaN");
        } else if (std::isinf(v)) {
            w_.String(v > 0 ? "Infinity" : "-Infinity");
        } else {
            w_.Double(v);
        }
    }
    void Text(const char* name, const settings_json::Text& v) {
        if (v) {
            w_.Key(name);
            w_.String(*v);
        }
    }
    void Ref(const char* name, const DockNode* node) {
        if (node) {
            w_.Key(name);
            Node(node);
        }
    }
    template <typename T>
    void List(const char* name, const std::vector<T*>& nodes) {
        w_.Key(name);
        w_.BeginArray();
        for (const DockNode* node : nodes) {
            Node(node);
        }
        w_.EndArray();
    }

    settings_json::Writer w_;
    std::map<const DockNode*, int> ids_;
};

}  // namespace

std::string DockLayoutSerializer::Serialise(const RootDockNode& root) {
    try {
        return LayoutWriter().Write(root);
    } catch (const std::exception&) {
        return {};
    }
}
