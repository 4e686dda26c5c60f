#pragma once

// The engine's list of coreradio_server_t records. Reading an element gives a non-owning view of
// the record inside the engine list, valid while the element stays there; adding copies the
// record into the list.

#include <optional>

#include "EngineList.h"
#include "coreradio_server_t.h"
#include "coreradiobackend.h"

namespace veltrix::native {

struct CoreRadioServerListTraits {
    using B = coreradiobackend;
    using Value = coreradio_server_t;
    // A node made from a value refers to the caller's record, which stays the caller's.
    using Detached = const coreradio_server_t*;
    static constexpr const char* kClassName = "CoreRadioServerList";
    static constexpr const char* kNodeClassName = "CoreRadioServerListNode";

    static void* ToRaw(Detached value) { return coreradio_server_t::getCPtr(value); }
    static Value Read(void* list, void* iter) {
        return Value(Checked(B::CoreRadioServerList_getItem(list, iter)), false);
    }
    static void Store(std::optional<Value>& slot, Value value) { slot.emplace(std::move(value)); }

    static constexpr auto New = B::new_CoreRadioServerList;
    static constexpr auto Delete = B::delete_CoreRadioServerList;
    static constexpr auto PushFront = B::CoreRadioServerList_push_front;
    static constexpr auto PushBack = B::CoreRadioServerList_push_back;
    static constexpr auto RemoveFirst = B::CoreRadioServerList_RemoveFirst;
    static constexpr auto RemoveLast = B::CoreRadioServerList_RemoveLast;
    static constexpr auto Size = B::CoreRadioServerList_size;
    static constexpr auto Clear = B::CoreRadioServerList_Clear;
    static constexpr auto SetItem = B::CoreRadioServerList_setItem;
    static constexpr auto FirstIter = B::CoreRadioServerList_getFirstIter;
    static constexpr auto LastIter = B::CoreRadioServerList_getLastIter;
    static constexpr auto NextIter = B::CoreRadioServerList_getNextIter;
    static constexpr auto PrevIter = B::CoreRadioServerList_getPrevIter;
    static constexpr auto InsertNode = B::CoreRadioServerList_insertNode;
    static constexpr auto EraseIter = B::CoreRadioServerList_eraseIter;
    static constexpr auto DeleteIter = B::CoreRadioServerList_deleteIter;
    static constexpr auto Equals = B::CoreRadioServerList_equals;
};

using CoreRadioServerList = EngineList<CoreRadioServerListTraits>;
using CoreRadioServerListNode = CoreRadioServerList::Node;
using CoreRadioServerListEnumerator = CoreRadioServerList::Enumerator;

}  // namespace veltrix::native
