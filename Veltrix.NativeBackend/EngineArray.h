/*
 * Presents an engine-side array as a C++ container, with one template serving every element type
 * through a traits struct that names the backend entries. Elements stay in the engine: each
 * operation passes the proxy's address to an entry, and those that take an index or a range then
 * run the pending test. Operations that yield a new array wrap the returned address in an owning
 * proxy. ToArray and the CopyTo overloads bring elements over into C++ memory, while Enumerator
 * walks the live array and watches its count for changes.
 */
#pragma once

// A proxy over one of the engine's growable arrays (display bins, floats). The engine checks
// indexes and ranges and reports a refusal, which the pending test raises; the checks that have
// no engine entry behind them (Capacity, CopyTo) are made here with the same kinds of error.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "EngineCall.h"
#include "EngineProxy.h"

// The entries and class name of the engine array `Array`, for a traits struct with `B` the backend.
#define VELTRIX_ENGINE_ARRAY_ENTRIES(Array)                           \
    static constexpr const char* kClassName = #Array;                 \
    static constexpr auto New = B::new_##Array##__SWIG_0;             \
    static constexpr auto NewCopy = B::new_##Array##__SWIG_1;         \
    static constexpr auto NewWithCapacity = B::new_##Array##__SWIG_2; \
    static constexpr auto Delete = B::delete_##Array;                 \
    static constexpr auto Clear = B::Array##_Clear;                   \
    static constexpr auto Add = B::Array##_Add;                       \
    static constexpr auto Size = B::Array##_size;                     \
    static constexpr auto CapacityOf = B::Array##_capacity;           \
    static constexpr auto Reserve = B::Array##_reserve;               \
    static constexpr auto GetItemCopy = B::Array##_getitemcopy;       \
    static constexpr auto GetItem = B::Array##_getitem;               \
    static constexpr auto SetItem = B::Array##_setitem;               \
    static constexpr auto AddRange = B::Array##_AddRange;             \
    static constexpr auto GetRange = B::Array##_GetRange;             \
    static constexpr auto Insert = B::Array##_Insert;                 \
    static constexpr auto InsertRange = B::Array##_InsertRange;       \
    static constexpr auto RemoveAt = B::Array##_RemoveAt;             \
    static constexpr auto RemoveRange = B::Array##_RemoveRange;       \
    static constexpr auto Repeat = B::Array##_Repeat;                 \
    static constexpr auto ReverseAll = B::Array##_Reverse__SWIG_0;    \
    static constexpr auto ReverseRange = B::Array##_Reverse__SWIG_1;  \
    static constexpr auto SetRange = B::Array##_SetRange;             \
    static constexpr auto Contains = B::Array##_Contains;             \
    static constexpr auto IndexOf = B::Array##_IndexOf;               \
    static constexpr auto LastIndexOf = B::Array##_LastIndexOf;       \
    static constexpr auto Remove = B::Array##_Remove;

namespace veltrix::native {

// Traits must supply Element as well as the names that VELTRIX_ENGINE_ARRAY_ENTRIES defines. The
// base class depends on the template parameter, so its members have to be reached with this->, as
// in this->Address().
template <typename Traits>
class EngineArray : public EngineProxy<EngineArray<Traits>> {
    using Base = EngineProxy<EngineArray<Traits>>;

public:
    using Element = typename Traits::Element;
    static constexpr const char* kClassName = Traits::kClassName;

    // Starts before the first element, so MoveNext must succeed once before Current may be read.
    // It keeps a plain pointer to the array, which therefore has to outlive the enumerator and
    // stay at the same address.
    class Enumerator {
    public:
        // The count taken here is the reference for detecting changes. If it was 3 and an element
        // is added, MoveNext returns false for as long as the count is 4.
        explicit Enumerator(EngineArray& array) : array_(&array), currentSize_(array.Count()) {}

        bool MoveNext() {
            const int32_t count = array_->Count();
            if (currentIndex_ + 1 < count && count == currentSize_) {
                ++currentIndex_;
                currentObject_ = array_->Get(currentIndex_);
                return true;
            }
            // Dropping the held element makes Current throw after a failed step instead of
            // returning an old value.
            currentObject_.reset();
            return false;
        }
        Element Current() const {
            // Tested first because no element is held before the start either, and that state
            // would otherwise be reported as a modification.
            if (currentIndex_ == -1) {
                throw InvalidOperationError("Enumeration not started.");
            }
            if (currentIndex_ > currentSize_ - 1) {
                throw InvalidOperationError("Enumeration finished.");
            }
            if (!currentObject_) {
                throw InvalidOperationError("Collection modified.");
            }
            // Returns the element read by the last MoveNext, so a later Set at that index does not
            // show here.
            return *currentObject_;
        }
        void Reset() {
            // The position is rewound before the count is compared, so the enumerator is back at
            // its start even when this throws.
            currentIndex_ = -1;
            currentObject_.reset();
            if (array_->Count() != currentSize_) {
                throw InvalidOperationError("Collection modified.");
            }
        }
        // Releases only the enumerator's own state. The array is not touched, and Current then
        // reports that enumeration has not started.
        void Dispose() {
            currentIndex_ = -1;
            currentObject_.reset();
        }

    private:
        EngineArray* array_;
        int32_t currentIndex_ = -1;
        std::optional<Element> currentObject_;
        int32_t currentSize_;
    };

    // A new empty array, owned.
    EngineArray() : Base(Traits::New(), true) {}
    EngineArray(void* address, bool owns) : Base(address, owns) {}
    // Delegating to the default constructor creates the engine array before the first Add. An
    // empty span leaves it empty.
    explicit EngineArray(std::span<const Element> values) : EngineArray() {
        for (Element value : values) {
            Add(value);
        }
    }
    // A copy of another array, owned.
    static EngineArray CopyOf(const EngineArray* other) {
        // The pending test runs before the proxy is built, so a refused call never yields an
        // owning proxy. WithCapacity, Repeat and GetRange follow the same order.
        return EngineArray(Checked(Traits::NewCopy(EngineArray::getCPtr(other))), true);
    }
    // An empty array with room for capacity elements, owned.
    static EngineArray WithCapacity(int32_t capacity) {
        return EngineArray(Checked(Traits::NewWithCapacity(capacity)), true);
    }
    // The value count times, in a new owned array.
    static EngineArray Repeat(Element value, int32_t count) {
        return EngineArray(Checked(Traits::Repeat(value, count)), true);
    }

    bool IsFixedSize() const { return false; }
    bool IsReadOnly() const { return false; }
    bool IsSynchronized() const { return false; }

    int32_t Count() const { return static_cast<int32_t>(Traits::Size(this->Address())); }
    int32_t Capacity() const { return static_cast<int32_t>(Traits::CapacityOf(this->Address())); }
    void SetCapacity(int32_t value) {
        // Capacity may not fall below the number of elements held: with 5 elements, 4 is refused
        // and 5 is accepted. The error has no message, only the parameter name, so what() gives an
        // empty string.
        if (value < 0 || value < Count()) {
            throw ArgumentOutOfRangeError(std::nullopt, "Capacity");
        }
        Traits::Reserve(this->Address(), static_cast<uint32_t>(value));
    }

    Element Get(int32_t index) const { return Checked(Traits::GetItem(this->Address(), index)); }
    void Set(int32_t index, Element value) {
        Traits::SetItem(this->Address(), index, value);
        // Raises a refused index here, at the call that passed it. The other void operations
        // taking an index or a range end the same way.
        Checked();
    }

    void Clear() { Traits::Clear(this->Address()); }
    // Passes no index or range, and makes no pending test.
    void Add(Element value) { Traits::Add(this->Address(), value); }
    void AddRange(const EngineArray* values) {
        Traits::AddRange(this->Address(), EngineArray::getCPtr(values));
        Checked();
    }
    EngineArray GetRange(int32_t index, int32_t count) const {
        return EngineArray(Checked(Traits::GetRange(this->Address(), index, count)), true);
    }
    void Insert(int32_t index, Element value) {
        Traits::Insert(this->Address(), index, value);
        Checked();
    }
    void InsertRange(int32_t index, const EngineArray* values) {
        Traits::InsertRange(this->Address(), index, EngineArray::getCPtr(values));
        Checked();
    }
    void RemoveAt(int32_t index) {
        Traits::RemoveAt(this->Address(), index);
        Checked();
    }
    void RemoveRange(int32_t index, int32_t count) {
        Traits::RemoveRange(this->Address(), index, count);
        Checked();
    }
    // Reverses the whole array with no arguments to check, unlike the ranged overload below.
    void Reverse() { Traits::ReverseAll(this->Address()); }
    void Reverse(int32_t index, int32_t count) {
        Traits::ReverseRange(this->Address(), index, count);
        Checked();
    }
    void SetRange(int32_t index, const EngineArray* values) {
        Traits::SetRange(this->Address(), index, EngineArray::getCPtr(values));
        Checked();
    }
    // Contains, IndexOf, LastIndexOf and Remove search by value and hand back the engine's answer
    // without a pending test.
    bool Contains(Element value) const { return Traits::Contains(this->Address(), value) != 0; }
    int32_t IndexOf(Element value) const { return Traits::IndexOf(this->Address(), value); }
    int32_t LastIndexOf(Element value) const { return Traits::LastIndexOf(this->Address(), value); }
    bool Remove(Element value) { return Traits::Remove(this->Address(), value) != 0; }

    void CopyTo(std::span<Element> array) const { CopyTo(0, array, 0, Count()); }
    void CopyTo(std::span<Element> array, int32_t arrayIndex) const { CopyTo(0, array, arrayIndex, Count()); }
    // Checks everything before the first element is copied, so a refused copy leaves the target
    // as it was.
    void CopyTo(int32_t index, std::span<Element> array, int32_t arrayIndex, int32_t count) const {
        if (index < 0) {
            throw ArgumentOutOfRangeError("Value is less than zero", "index");
        }
        if (arrayIndex < 0) {
            throw ArgumentOutOfRangeError("Value is less than zero", "arrayIndex");
        }
        if (count < 0) {
            throw ArgumentOutOfRangeError("Value is less than zero", "count");
        }
        // Adding in 64 bits keeps a huge count from wrapping: index 1 with count 2147483647 would
        // overflow int32_t, but here gives 2147483648 and is refused. For a target of 5 slots,
        // arrayIndex 3 with count 2 passes, since 3 + 2 = 5.
        if (int64_t{index} + count > Count() ||
            int64_t{arrayIndex} + count > static_cast<int64_t>(array.size())) {
            // Both ranges share this error, and the empty parameter name is left out of its full
            // text.
            throw ArgumentError("Number of elements to copy is too large.", "");
        }
        // With index 2, arrayIndex 3 and count 2, elements 2 and 3 land in slots 3 and 4. A count
        // of 0 copies nothing.
        for (int32_t i = 0; i < count; ++i) {
            array[static_cast<size_t>(arrayIndex + i)] =
                Checked(Traits::GetItemCopy(this->Address(), index + i));
        }
    }
    std::vector<Element> ToArray() const {
        // The vector must have its full size first, because CopyTo checks the target's size and
        // assigns to existing slots. An empty array gives an empty vector.
        std::vector<Element> values(static_cast<size_t>(Count()));
        CopyTo(std::span<Element>(values));
        return values;
    }

    Enumerator GetEnumerator() { return Enumerator(*this); }

    // Works on a raw address rather than a proxy, and picks the delete entry that matches the
    // element type through Traits.
    static void DeleteEngineObject(void* address) { Traits::Delete(address); }
};

}  // namespace veltrix::native
