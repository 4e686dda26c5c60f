/*
 * Builds, searches and copies out the engine's text list, on top of the generic EngineList
 * operations. Find is the basis of Remove.
 */
#include "CoreRadioStringList.h"

#include <span>

namespace veltrix::native {

using B = coreradiobackend;

CoreRadioStringList::CoreRadioStringList(const std::vector<std::string>& texts) {
    for (const auto& text : texts) {
        AddLast(text);
    }
}

bool CoreRadioStringList::Contains(Text value) {
    return Checked(B::CoreRadioStringList_Contains(Address(), value.c_str())) != 0;
}

bool CoreRadioStringList::Remove(Text value) {
    // Nodes of this proxy at the removed element must not be used afterwards.
    if (auto node = Find(value)) {
        // Removes just the node that Find returned, so further equal texts stay in the list.
        EngineList::Remove(*node);
        return true;
    }
    return false;
}

std::optional<CoreRadioStringList::Node> CoreRadioStringList::Find(Text value) {
    return Wrap(Checked(B::CoreRadioStringList_find(Address(), value.c_str())));
}

std::vector<std::string> CoreRadioStringList::ToVector() {
    // Sized up front because CopyTo fills existing slots.
    std::vector<std::string> texts(static_cast<size_t>(Count()));
    CopyTo(std::span<std::string>(texts), 0);
    return texts;
}

}  // namespace veltrix::native
