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

    static const char* ToRaw(const Detached& value) { return value ? value->c_str() : nullptr; }
    static Value Read(void* list, void* iter) {
        return CheckedText(B::CoreRadioStringList_getItem(list, iter));
    }
    static void Store(std::string& slot, Value value) { slot = std::move(value); }

    VELTRIX_ENGINE_LIST_ENTRIES(CoreRadioStringList)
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
