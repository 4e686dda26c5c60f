#pragma once

// A proxy over one of the engine's doubly linked lists (devices, servers, texts). The desktop side
// never holds a link of the list itself: a node holds an engine iterator, a separate engine object
// that the node frees when its last copy goes. Nodes are shared handles: copies stand for the same
// position.
//
// Three cases are refused here rather than handed to the engine: removing the first or last
// element of an empty list, and using a node whose element was removed through this list proxy
// (a stale node; it may only be dropped).
//
// Traits gives the element conversions and the entries:
//   Raw           what an element crosses as (void* record address or const char* text)
//   Value         what reading an element gives (a non-owning record view or a text)
//   Detached      what a node made from a value keeps until it is added
//   ToRaw(Detached), Read(list, iter)
//   entries New, Delete, PushFront, PushBack, RemoveFirst, RemoveLast, Size, Clear, GetItem,
//   SetItem, FirstIter, LastIter, NextIter, PrevIter, InsertNode, EraseIter, DeleteIter, Equals
//   kClassName, kNodeClassName

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "EngineCall.h"
#include "EngineProxy.h"

// The entries and class names of the engine list `List`, for a traits struct with `B` the backend.
#define VELTRIX_ENGINE_LIST_ENTRIES(List)                       \
    static constexpr const char* kClassName = #List;            \
    static constexpr const char* kNodeClassName = #List "Node"; \
    static constexpr auto New = B::new_##List;                  \
    static constexpr auto Delete = B::delete_##List;            \
    static constexpr auto PushFront = B::List##_push_front;     \
    static constexpr auto PushBack = B::List##_push_back;       \
    static constexpr auto RemoveFirst = B::List##_RemoveFirst;  \
    static constexpr auto RemoveLast = B::List##_RemoveLast;    \
    static constexpr auto Size = B::List##_size;                \
    static constexpr auto Clear = B::List##_Clear;              \
    static constexpr auto SetItem = B::List##_setItem;          \
    static constexpr auto FirstIter = B::List##_getFirstIter;   \
    static constexpr auto LastIter = B::List##_getLastIter;     \
    static constexpr auto NextIter = B::List##_getNextIter;     \
    static constexpr auto PrevIter = B::List##_getPrevIter;     \
    static constexpr auto InsertNode = B::List##_insertNode;    \
    static constexpr auto EraseIter = B::List##_eraseIter;      \
    static constexpr auto DeleteIter = B::List##_deleteIter;    \
    static constexpr auto Equals = B::List##_equals;

namespace veltrix::native {

template <typename Traits>
class EngineList : public EngineProxy<EngineList<Traits>> {
    using Base = EngineProxy<EngineList<Traits>>;

    struct Position {
        void* list = nullptr;
        void* iter = nullptr;
        bool stale = false;
        Position(void* l, void* i) : list(l), iter(i) {}
        Position(const Position&) = delete;
        Position& operator=(const Position&) = delete;
        ~Position() {
            try {
                Traits::DeleteIter(list, iter);
            } catch (...) {
                // The iterator is lost; nothing else refers to it.
            }
        }
    };

public:
    using Value = typename Traits::Value;
    using Detached = typename Traits::Detached;
    static constexpr const char* kClassName = Traits::kClassName;

    class Node {
    public:
        // A detached node, carrying its value until it is added to a list.
        explicit Node(Detached value) : detachedValue_(std::move(value)) {}

        bool IsAttached() const { return position_ != nullptr; }
        // The engine address of the list the node belongs to; null for a detached node.
        void* ListAddress() const { return position_ ? position_->list : nullptr; }

        Value GetValue() const { return Traits::Read(Attached()->list, Attached()->iter); }
        void SetValue(const Detached& value) {
            Traits::SetItem(Attached()->list, Attached()->iter, Traits::ToRaw(value));
            Checked();
        }
        std::optional<Node> Next() const { return Step(Traits::NextIter); }
        std::optional<Node> Previous() const { return Step(Traits::PrevIter); }

        bool Equals(const Node& other) const {
            if (!position_ || !other.position_) {
                return this == &other || (position_ != nullptr && position_ == other.position_);
            }
            if (position_ == other.position_) {
                return true;
            }
            return Traits::Equals(position_->list, position_->iter, other.position_->iter) != 0;
        }
        friend bool operator==(const Node& a, const Node& b) { return a.Equals(b); }

    private:
        friend class EngineList;
        Node(std::shared_ptr<Position> position) : position_(std::move(position)) {}

        const Position* Attached() const {
            if (!position_) {
                throw InvalidOperationError(std::string("The ") + Traits::kNodeClassName +
                                            " node does not belong to a list");
            }
            if (position_->stale) {
                throw InvalidOperationError(std::string("The ") + Traits::kNodeClassName +
                                            " node's element was removed from the list");
            }
            return position_.get();
        }
        template <typename Entry>
        std::optional<Node> Step(Entry entry) const {
            const Position* at = Attached();
            void* iter = entry(at->list, at->iter);
            Checked();
            if (iter == nullptr) {
                return std::nullopt;
            }
            return Node(std::make_shared<Position>(at->list, iter));
        }

        std::shared_ptr<Position> position_;
        std::optional<Detached> detachedValue_;
    };

    // Walks the list in order; see MoveNext for what a change of the list during the walk does.
    class Enumerator {
    public:
        explicit Enumerator(EngineList& list)
            : list_(&list), currentNode_(list.First()), currentIndex_(0), currentSize_(list.Count()) {}

        bool MoveNext() {
            if (!currentNode_) {
                currentIndex_ = list_->Count() + 1;
                currentObject_.reset();
                return false;
            }
            ++currentIndex_;
            currentObject_.emplace(currentNode_->GetValue());
            currentNode_ = currentNode_->Next();
            return true;
        }
        const Value& Current() const {
            if (currentIndex_ == -1) {
                throw InvalidOperationError("Enumeration not started.");
            }
            if (currentIndex_ > currentSize_) {
                throw InvalidOperationError("Enumeration finished.");
            }
            if (!currentObject_) {
                throw InvalidOperationError("Collection modified.");
            }
            return *currentObject_;
        }
        void Reset() {
            currentIndex_ = -1;
            currentObject_.reset();
            if (list_->Count() != currentSize_) {
                throw InvalidOperationError("Collection modified.");
            }
        }
        void Dispose() {
            currentIndex_ = -1;
            currentObject_.reset();
        }

    private:
        EngineList* list_;
        std::optional<Node> currentNode_;
        int32_t currentIndex_;
        std::optional<Value> currentObject_;
        int32_t currentSize_;
    };

    // A new empty list, owned.
    EngineList() : Base(Traits::New(), true) {}
    EngineList(void* address, bool owns) : Base(address, owns) {}
    // A new owned list holding the values in order.
    explicit EngineList(std::span<const Detached> values) : EngineList() {
        for (const auto& value : values) {
            AddLast(value);
        }
    }

    int32_t Count() const { return static_cast<int32_t>(Traits::Size(this->Address())); }
    bool IsReadOnly() const { return false; }

    std::optional<Node> First() { return Wrap(Traits::FirstIter(this->Address())); }
    std::optional<Node> Last() { return Wrap(Traits::LastIter(this->Address())); }

    Node AddFirst(const Detached& value) {
        Traits::PushFront(this->Address(), Traits::ToRaw(value));
        Checked();
        return *First();
    }
    Node AddLast(const Detached& value) {
        Traits::PushBack(this->Address(), Traits::ToRaw(value));
        Checked();
        return *Last();
    }
    Node Add(const Detached& value) { return AddLast(value); }
    void AddFirst(Node& node) {
        ValidateNewNode(node);
        Traits::PushFront(this->Address(), Traits::ToRaw(*node.detachedValue_));
        Checked();
        Attach(node, Traits::FirstIter(this->Address()));
    }
    void AddLast(Node& node) {
        ValidateNewNode(node);
        Traits::PushBack(this->Address(), Traits::ToRaw(*node.detachedValue_));
        Checked();
        Attach(node, Traits::LastIter(this->Address()));
    }
    Node AddBefore(const Node& node, const Detached& value) {
        ValidateNode(node);
        return *Wrap(Insert(node, value));
    }
    void AddBefore(const Node& node, Node& newNode) {
        ValidateNode(node);
        ValidateNewNode(newNode);
        Attach(newNode, Insert(node, *newNode.detachedValue_));
    }
    Node AddAfter(const Node& node, const Detached& value) {
        ValidateNode(node);
        auto next = node.Next();
        if (!next) {
            return AddLast(value);
        }
        return *Wrap(Insert(*next, value));
    }
    void AddAfter(const Node& node, Node& newNode) {
        ValidateNode(node);
        ValidateNewNode(newNode);
        auto next = node.Next();
        if (!next) {
            AddLast(newNode);
            return;
        }
        Attach(newNode, Insert(*next, *newNode.detachedValue_));
    }

    void Remove(const Node& node) {
        ValidateNode(node);
        MarkStale(node.position_->iter);
        Traits::EraseIter(this->Address(), node.position_->iter);
        Checked();
    }
    void RemoveFirst() { RemoveEnd(Traits::FirstIter, Traits::RemoveFirst); }
    void RemoveLast() { RemoveEnd(Traits::LastIter, Traits::RemoveLast); }
    void Clear() {
        for (auto& weak : nodes_) {
            if (auto position = weak.lock()) {
                position->stale = true;
            }
        }
        nodes_.clear();
        Traits::Clear(this->Address());
    }

    // Stores the elements from index on; the elements stored before running out of room stay.
    template <typename Slot>
    void CopyTo(std::span<Slot> array, int32_t index) {
        if (index < 0 || static_cast<size_t>(index) > array.size()) {
            throw ArgumentOutOfRangeError("Value is less than zero", "index");
        }
        for (auto node = First(); node; node = node->Next()) {
            if (static_cast<size_t>(index) >= array.size()) {
                throw IndexOutOfRangeError("Index was outside the bounds of the array.");
            }
            Traits::Store(array[index++], node->GetValue());
        }
    }

    Enumerator GetEnumerator() { return Enumerator(*this); }

    void ValidateNode(const Node& node) const {
        if (!node.position_ || node.position_->list != this->Address()) {
            throw InvalidOperationError("node");
        }
        node.Attached();
    }
    void ValidateNewNode(const Node& node) const {
        if (node.position_) {
            throw InvalidOperationError(std::string("The ") + Traits::kNodeClassName +
                                        " node already belongs to a " + Traits::kClassName);
        }
    }

    static void DeleteEngineObject(void* address) { Traits::Delete(address); }

protected:
    void* Insert(const Node& before, const Detached& value) {
        // The engine gives no iterator when it refuses the value.
        return Checked(Traits::InsertNode(this->Address(), before.position_->iter, Traits::ToRaw(value)));
    }
    std::optional<Node> Wrap(void* iter) {
        if (iter == nullptr) {
            return std::nullopt;
        }
        auto position = std::make_shared<Position>(this->Address(), iter);
        Track(position);
        return Node(std::move(position));
    }
    void Attach(Node& node, void* iter) {
        node.position_ = std::make_shared<Position>(this->Address(), iter);
        node.detachedValue_.reset();
        Track(node.position_);
    }
    void Track(const std::shared_ptr<Position>& position) {
        std::erase_if(nodes_, [](const auto& weak) { return weak.expired(); });
        nodes_.push_back(position);
    }
    // Nodes of this proxy at the position about to be erased can no longer be used.
    void MarkStale(void* iter) {
        for (auto& weak : nodes_) {
            auto position = weak.lock();
            if (position && !position->stale && Traits::Equals(this->Address(), position->iter, iter) != 0) {
                position->stale = true;
            }
        }
    }
    template <typename EndIter, typename RemoveEntry>
    void RemoveEnd(EndIter endIter, RemoveEntry remove) {
        void* iter = endIter(this->Address());
        if (iter == nullptr) {
            throw InvalidOperationError(std::string("The ") + Traits::kClassName + " is empty");
        }
        Position end(this->Address(), iter);
        MarkStale(iter);
        remove(this->Address());
    }

private:
    std::vector<std::weak_ptr<Position>> nodes_;
};

}  // namespace veltrix::native
