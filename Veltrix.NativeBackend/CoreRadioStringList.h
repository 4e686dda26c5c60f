#pragma once

// The engine's list of texts. Reading an element gives a copy of the text, which stays valid
// after the element is removed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "EngineList.h"
#include "coreradiobackend.h"

namespace veltrix::native {

struct CoreRadioStringListTraits {
    using B = coreradiobackend;
    using Value = std::string;
    using Detached = std::optional<std::string>;
    static constexpr const char* kClassName = "CoreRadioStringList";
    static constexpr const char* kNodeClassName = "CoreRadioStringListNode";

    static const char* ToRaw(const Detached& value) { return value ? value->c_str() : nullptr; }
    static Value Read(void* list, void* iter) {
        return CheckedText(B::CoreRadioStringList_getItem(list, iter));
    }
    static void Store(std::string& slot, Value value) { slot = std::move(value); }

    static constexpr auto New = B::new_CoreRadioStringList;
    static constexpr auto Delete = B::delete_CoreRadioStringList;
    static constexpr auto PushFront = B::CoreRadioStringList_push_front;
    static constexpr auto PushBack = B::CoreRadioStringList_push_back;
    static constexpr auto RemoveFirst = B::CoreRadioStringList_RemoveFirst;
    static constexpr auto RemoveLast = B::CoreRadioStringList_RemoveLast;
    static constexpr auto Size = B::CoreRadioStringList_size;
    static constexpr auto Clear = B::CoreRadioStringList_Clear;
    static constexpr auto SetItem = B::CoreRadioStringList_setItem;
    static constexpr auto FirstIter = B::CoreRadioStringList_getFirstIter;
    static constexpr auto LastIter = B::CoreRadioStringList_getLastIter;
    static constexpr auto NextIter = B::CoreRadioStringList_getNextIter;
    static constexpr auto PrevIter = B::CoreRadioStringList_getPrevIter;
    static constexpr auto InsertNode = B::CoreRadioStringList_insertNode;
    static constexpr auto EraseIter = B::CoreRadioStringList_eraseIter;
    static constexpr auto DeleteIter = B::CoreRadioStringList_deleteIter;
    static constexpr auto Equals = B::CoreRadioStringList_equals;
};

class CoreRadioStringList : public EngineList<CoreRadioStringListTraits> {
public:
    using EngineList::EngineList;
    // A new owned list holding the texts in order (the program's command line for the server mode).
    explicit CoreRadioStringList(const std::vector<std::string>& texts);

    // Byte-for-byte comparison, so letter case matters.
    bool Contains(Text value);
    bool Remove(Text value);
    using EngineList::Remove;
    std::optional<Node> Find(Text value);

    // The texts in list order.
    std::vector<std::string> ToVector();
};

using CoreRadioStringListNode = CoreRadioStringList::Node;
using CoreRadioStringListEnumerator = CoreRadioStringList::Enumerator;

}  // namespace veltrix::native
