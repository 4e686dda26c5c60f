/*
 * Implements list-style operations on std::vector once for any element type. Each operation first
 * resolves the raw pointer through Of, then a second vector, if there is one, through Other, and
 * next runs the check helpers before it changes anything. The helpers signal failure by throwing
 * report objects, so callers need a surrounding handler. Vectors returned by NewWithCapacity,
 * GetRange and Repeat are allocated with new and pass to the caller.
 */
#pragma once

// The operations behind the flat vector entries (byte bins and floats). Indexes and counts cross
// as signed 32-bit values and are checked before the vector is touched, in this order: an index
// below 0 ("index"), a count below 0 ("count"), then the entry's own range test. A failed check
// is reported and leaves the vector unchanged.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "flatapi/CoreRadioFlatCall.h"

namespace kestrune::flat {

// Methods are const because the object holds just the texts; the vector they change is an
// argument. The texts are kept as pointers and must outlive the object.
template <typename T>
class FlatVector {
public:
    using Vector = std::vector<T>;

    // className names the vector in the report of a null vector; otherNullMessage is the report
    // of a null vector argument of AddRange, InsertRange and SetRange.
    FlatVector(const char* className, const char* otherNullMessage)
        : className_(className), otherNullMessage_(otherNullMessage) {}

    Vector& Of(Vector* vector) const { return Self(vector, className_); }
    const Vector& Other(const Vector* other) const { return Ref(other, otherNullMessage_); }

    static Vector* NewWithCapacity(int capacity) {
        if (capacity < 0) {
            throw ArgumentOutOfRangeReport{"capacity"};
        }
        auto vector = new Vector();
        // reserve can throw on an excessive size or lack of memory. Nobody else knows the new
        // vector yet, so it has to be deleted here before the exception goes on.
        try {
            vector->reserve(static_cast<size_t>(capacity));
        } catch (...) {
            delete vector;
            throw;
        }
        return vector;
    }

    unsigned int Size(Vector* vector) const { return static_cast<unsigned int>(Of(vector).size()); }
    unsigned int Capacity(Vector* vector) const { return static_cast<unsigned int>(Of(vector).capacity()); }

    T Get(Vector* vector, int index) const {
        auto& v = Of(vector);
        CheckElement(v, index);
        return v[static_cast<size_t>(index)];
    }
    void Set(Vector* vector, int index, T value) const {
        auto& v = Of(vector);
        CheckElement(v, index);
        v[static_cast<size_t>(index)] = value;
    }

    void AddRange(Vector* vector, const Vector* other) const {
        auto& v = Of(vector);
        const auto& o = Other(other);
        // std::vector does not allow a range insert from its own elements, since growth could move
        // them while they are being read. The copy avoids that.
        if (&v == &o) {
            const Vector copy(o);
            v.insert(v.end(), copy.begin(), copy.end());
        } else {
            v.insert(v.end(), o.begin(), o.end());
        }
    }

    Vector* GetRange(Vector* vector, int index, int count) const {
        auto& v = Of(vector);
        CheckRange(v, index, count);
        // Index 1 and count 2 on {4, 5, 6, 7} give {5, 6}.
        return new Vector(v.begin() + index, v.begin() + index + count);
    }

    void Insert(Vector* vector, int index, T value) const {
        auto& v = Of(vector);
        CheckInsertPosition(v, index);
        v.insert(v.begin() + index, value);
    }

    void InsertRange(Vector* vector, int index, const Vector* other) const {
        auto& v = Of(vector);
        const auto& o = Other(other);
        CheckInsertPosition(v, index);
        const Vector copy(o);  // the other may be this vector
        v.insert(v.begin() + index, copy.begin(), copy.end());
    }

    void RemoveAt(Vector* vector, int index) const {
        auto& v = Of(vector);
        CheckElement(v, index);
        v.erase(v.begin() + index);
    }

    void RemoveRange(Vector* vector, int index, int count) const {
        auto& v = Of(vector);
        CheckRange(v, index, count);
        v.erase(v.begin() + index, v.begin() + index + count);
    }

    static Vector* Repeat(T value, int count) {
        if (count < 0) {
            throw ArgumentOutOfRangeReport{"count"};
        }
        return new Vector(static_cast<size_t>(count), value);
    }

    void Reverse(Vector* vector) const {
        auto& v = Of(vector);
        std::reverse(v.begin(), v.end());
    }

    void Reverse(Vector* vector, int index, int count) const {
        auto& v = Of(vector);
        CheckRange(v, index, count);
        std::reverse(v.begin() + index, v.begin() + index + count);
    }

    // Overwrites from the index; the size does not change.
    void SetRange(Vector* vector, int index, const Vector* other) const {
        auto& v = Of(vector);
        const auto& o = Other(other);
        // The sum is taken in 64 bits so that it cannot overflow. With 5 elements and 3 new ones,
        // index 2 passes (2 + 3 = 5) and index 3 fails (6 > 5).
        if (index < 0 || static_cast<int64_t>(index) + static_cast<int64_t>(o.size()) > Count(v)) {
            throw ArgumentOutOfRangeReport{"index"};
        }
        std::copy(o.begin(), o.end(), v.begin() + index);
    }

    bool Contains(Vector* vector, T value) const {
        auto& v = Of(vector);
        return std::find(v.begin(), v.end(), value) != v.end();
    }

    int IndexOf(Vector* vector, T value) const {
        auto& v = Of(vector);
        auto found = std::find(v.begin(), v.end(), value);
        return found == v.end() ? -1 : static_cast<int>(found - v.begin());
    }

    int LastIndexOf(Vector* vector, T value) const {
        auto& v = Of(vector);
        auto found = std::find(v.rbegin(), v.rend(), value);
        // Converts a reverse position to a forward index: in {5, 7, 5} the search for 5 stops at
        // rbegin, rend - found is 3, and 3 - 1 gives 2.
        return found == v.rend() ? -1 : static_cast<int>(v.rend() - found - 1);
    }

    bool Remove(Vector* vector, T value) const {
        auto& v = Of(vector);
        auto found = std::find(v.begin(), v.end(), value);
        if (found == v.end()) {
            return false;
        }
        v.erase(found);
        return true;
    }

private:
    // The size as the signed count the checks compare with.
    static int64_t Count(const Vector& v) { return static_cast<int64_t>(v.size()); }

    // Compares as signed numbers; against the unsigned size a negative index would turn into a
    // huge one.
    static void CheckElement(const Vector& v, int index) {
        if (index < 0 || index >= Count(v)) {
            throw ArgumentOutOfRangeReport{"index"};
        }
    }

    // Unlike CheckElement it accepts an index equal to the size, the position after the last
    // element.
    static void CheckInsertPosition(const Vector& v, int index) {
        if (index < 0 || index > Count(v)) {
            throw ArgumentOutOfRangeReport{"index"};
        }
    }

    static void CheckRange(const Vector& v, int index, int count) {
        if (index < 0) {
            throw ArgumentOutOfRangeReport{"index"};
        }
        if (count < 0) {
            throw ArgumentOutOfRangeReport{"count"};
        }
        // An index equal to the size passes with count 0. For 5 elements, 3 + 2 passes and 4 + 2
        // is reported as an invalid range, not as a bad index.
        if (index > Count(v) || static_cast<int64_t>(index) + count > Count(v)) {
            throw ArgumentReport{"invalid range", ""};
        }
    }

    const char* className_;
    const char* otherNullMessage_;
};

}  // namespace kestrune::flat
