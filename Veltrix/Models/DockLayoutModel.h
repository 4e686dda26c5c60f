#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Veltrix.Shared/SettingsJson.h"

// The stored state of the dock layer's object graph: docks, panes, splitters and floating
// windows with exactly the members the "dock_window" section keeps. Runtime links (owners,
// factory, pane contexts) are not part of it; the dock factory sets them after a read.
//
// Nodes refer to one another freely (an active pane is also a visible child, a floating
// window's root refers back to its window), so a DockLayout owns every node and the links are
// plain pointers into it.

enum class DockNodeKind { RootDock, ProportionalDock, ToolDock, Splitter, ToolPane, DockWindow };

class DockNode {
public:
    explicit DockNode(DockNodeKind kind, std::string typeTag) : kind_(kind), typeTag_(std::move(typeTag)) {}
    virtual ~DockNode() = default;
    DockNode(const DockNode&) = delete;
    DockNode& operator=(const DockNode&) = delete;

    DockNodeKind Kind() const { return kind_; }
    // The stable tag under which the node's class is stored.
    const std::string& TypeTag() const { return typeTag_; }
    // Every kind but the dock window is a pane of some sort.
    bool IsPane() const { return kind_ != DockNodeKind::DockWindow; }
    bool IsDock() const {
        return kind_ == DockNodeKind::RootDock || kind_ == DockNodeKind::ProportionalDock ||
               kind_ == DockNodeKind::ToolDock;
    }

private:
    DockNodeKind kind_;
    std::string typeTag_;
};

class DockPaneNode : public DockNode {
public:
    using DockNode::DockNode;
    settings_json::Text Id;
    settings_json::Text Title;
    bool CanClose = true;
    bool CanPin = true;
    bool CanFloat = true;
};

class DockWindowNode;
class ToolDockNode;

class DockBaseNode : public DockPaneNode {
public:
    using DockPaneNode::DockPaneNode;
    std::vector<DockNode*> VisibleDockables;
    DockNode* ActiveDockable = nullptr;
    DockNode* DefaultDockable = nullptr;
    DockNode* FocusedDockable = nullptr;
    double Proportion = std::numeric_limits<double>::quiet_NaN();  // never sized
    int32_t Dock = 0;  // 0 centre, 1 left, 2 bottom, 3 right, 4 top
    bool IsActive = false;
    bool IsEmpty = false;
    int32_t OpenedDockablesCount = 0;
    bool IsCollapsable = true;
};

class RootDockNode : public DockBaseNode {
public:
    static constexpr const char* Tag = "Veltrix.Dock.RootDock";
    RootDockNode() : DockBaseNode(DockNodeKind::RootDock, Tag) {}
    bool IsFocusableRoot = true;
    std::vector<DockNode*> HiddenDockables;
    std::vector<DockNode*> LeftPinnedDockables;
    std::vector<DockNode*> RightPinnedDockables;
    std::vector<DockNode*> TopPinnedDockables;
    std::vector<DockNode*> BottomPinnedDockables;
    ToolDockNode* PinnedDock = nullptr;
    DockWindowNode* Window = nullptr;  // the floating window hosting this root, if any
    std::vector<DockWindowNode*> Windows;
};

class ProportionalDockNode : public DockBaseNode {
public:
    static constexpr const char* Tag = "Veltrix.Dock.ProportionalDock";
    ProportionalDockNode() : DockBaseNode(DockNodeKind::ProportionalDock, Tag) {}
    int32_t Orientation = 0;  // 0 horizontal, 1 vertical
};

class ToolDockNode : public DockBaseNode {
public:
    static constexpr const char* Tag = "Veltrix.Dock.ToolDock";
    ToolDockNode() : DockBaseNode(DockNodeKind::ToolDock, Tag) {}
    int32_t Alignment = -1;  // -1 unset, 0 left, 1 bottom, 2 right, 3 top
    bool IsExpanded = false;
    bool AutoHide = true;
    int32_t GripMode = 0;  // 0 visible, 1 auto-hide, 2 hidden
};

class DockSplitterNode : public DockPaneNode {
public:
    static constexpr const char* Tag = "Veltrix.Dock.ProportionalDockSplitter";
    DockSplitterNode() : DockPaneNode(DockNodeKind::Splitter, Tag) {}
};

// A tool pane of one of the program's pane classes; the tag names the class.
class ToolPaneNode : public DockPaneNode {
public:
    explicit ToolPaneNode(std::string typeTag) : DockPaneNode(DockNodeKind::ToolPane, std::move(typeTag)) {}
};

class DockWindowNode : public DockNode {
public:
    static constexpr const char* Tag = "Veltrix.Dock.DockWindow";
    DockWindowNode() : DockNode(DockNodeKind::DockWindow, Tag) {}
    settings_json::Text Id;
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
    bool Topmost = false;
    settings_json::Text Title;
    RootDockNode* Layout = nullptr;
};

// Owns the nodes of one layout.
class DockLayout {
public:
    template <typename T, typename... Args>
    T* Make(Args&&... args) {
        auto node = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = node.get();
        nodes_.push_back(std::move(node));
        return raw;
    }
    DockNode* Adopt(std::unique_ptr<DockNode> node) {
        nodes_.push_back(std::move(node));
        return nodes_.back().get();
    }

    RootDockNode* Root = nullptr;

private:
    std::vector<std::unique_ptr<DockNode>> nodes_;
};

// Makes nodes from their stored type tags. Knows the dock classes and, until the shell and the
// modules register their own, makes a plain tool pane for each of the program's pane classes.
class DockNodeFactory {
public:
    using Creator = std::function<std::unique_ptr<DockNode>()>;

    DockNodeFactory();
    // Replaces the creator of a tag.
    void Register(const std::string& typeTag, Creator creator);
    // Nothing for a tag that names no known class.
    std::unique_ptr<DockNode> Create(const std::string& typeTag) const;

    // The tag of a pane class, e.g. "MainRadioViewModel".
    static std::string PaneTag(const std::string& paneClass);
    static const std::vector<std::string>& PaneClasses();

private:
    std::map<std::string, Creator> creators_;
};
