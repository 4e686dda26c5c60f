#pragma once

// The operations behind the flat list entries (device, server and text lists). Every entry of
// the three list classes is one of these calls; the value conversion (a record copied from its
// address, or a text) is the only part that differs between them.

#include <algorithm>
#include <iterator>
#include <list>

#include "flatapi/CoreRadioFlatCall.h"
#include "flatapi/KestruneEntries.h"

namespace kestrune::flat {

// Values crossing into a list: Traits::Raw is the argument type, Traits::Convert checks it (in
// argument order, after the list and the iterator) and makes the element.
template <typename T, typename Traits>
class FlatList {
public:
    using List = std::list<T>;
    using Iterator = ListIterator<T>;
    using Raw = typename Traits::Raw;

    // className names the list in the report of a null list.
    explicit FlatList(const char* className) : className_(className) {}

    List& Of(List* list) const { return Self(list, className_); }

    // The element an iterator designates; an iterator that is null, belongs to another list or
    // no longer designates an element (after eraseIter) is refused.
    static typename List::iterator Position(List& list, Iterator* iter) {
        if (iter == nullptr || iter->list != &list || iter->position == list.end()) {
            throw ArgumentReport{"the iterator does not designate an element of this list", "iterator"};
        }
        return iter->position;
    }

    void PushFront(List* list, Raw value) const {
        auto& l = Of(list);
        l.push_front(Traits::Convert(value));
    }
    void PushBack(List* list, Raw value) const {
        auto& l = Of(list);
        l.push_back(Traits::Convert(value));
    }

    // Removing from an empty list does nothing.
    void RemoveFirst(List* list) const {
        auto& l = Of(list);
        if (!l.empty()) {
            l.pop_front();
        }
    }
    void RemoveLast(List* list) const {
        auto& l = Of(list);
        if (!l.empty()) {
            l.pop_back();
        }
    }

    unsigned int Size(List* list) const { return static_cast<unsigned int>(Of(list).size()); }
    void Clear(List* list) const { Of(list).clear(); }

    T& Item(List* list, Iterator* iter) const { return *Position(Of(list), iter); }

    void SetItem(List* list, Iterator* iter, Raw value) const {
        auto position = Position(Of(list), iter);
        *position = Traits::Convert(value);
    }

    Iterator* First(List* list) const {
        auto& l = Of(list);
        return l.empty() ? nullptr : new Iterator{&l, l.begin()};
    }
    Iterator* Last(List* list) const {
        auto& l = Of(list);
        return l.empty() ? nullptr : new Iterator{&l, std::prev(l.end())};
    }
    Iterator* Next(List* list, Iterator* iter) const {
        auto& l = Of(list);
        auto next = std::next(Position(l, iter));
        return next == l.end() ? nullptr : new Iterator{&l, next};
    }
    Iterator* Previous(List* list, Iterator* iter) const {
        auto& l = Of(list);
        auto position = Position(l, iter);
        return position == l.begin() ? nullptr : new Iterator{&l, std::prev(position)};
    }

    // Inserts before the element at the iterator; a new iterator to the inserted element.
    Iterator* Insert(List* list, Iterator* iter, Raw value) const {
        auto& l = Of(list);
        auto position = Position(l, iter);
        auto inserted = l.insert(position, Traits::Convert(value));
        return new Iterator{&l, inserted};
    }

    // The iterator object stays allocated and designates nothing afterwards.
    void Erase(List* list, Iterator* iter) const {
        auto& l = Of(list);
        l.erase(Position(l, iter));
        iter->position = l.end();
    }

    static void DeleteIterator(Iterator* iter) { delete iter; }

    // True when both are null or both designate the same position of the same list.
    static bool Equals(Iterator* first, Iterator* second) {
        if (first == nullptr || second == nullptr) {
            return first == second;
        }
        return first->list == second->list && first->position == second->position;
    }

    // Text lists: the first element equal to the value.
    Iterator* Find(List* list, Raw raw) const {
        auto& l = Of(list);
        const T value = Traits::Convert(raw);
        auto found = std::find(l.begin(), l.end(), value);
        return found == l.end() ? nullptr : new Iterator{&l, found};
    }
    bool Contains(List* list, Raw raw) const {
        auto& l = Of(list);
        const T value = Traits::Convert(raw);
        return std::find(l.begin(), l.end(), value) != l.end();
    }
    bool Remove(List* list, Raw raw) const {
        auto& l = Of(list);
        const T value = Traits::Convert(raw);
        auto found = std::find(l.begin(), l.end(), value);
        if (found == l.end()) {
            return false;
        }
        l.erase(found);
        return true;
    }

private:
    const char* className_;
};

}  // namespace kestrune::flat
