#pragma once

// The engine's list of coreradio_device_t records. Reading an element gives a non-owning view of
// the record inside the engine list, valid while the element stays there; adding copies the
// record into the list.

#include <optional>

#include "EngineList.h"
#include "coreradio_device_t.h"
#include "coreradiobackend.h"

namespace veltrix::native {

struct CoreRadioDeviceListTraits {
    using B = coreradiobackend;
    using Value = coreradio_device_t;
    // A node made from a value refers to the caller's record, which stays the caller's.
    using Detached = const coreradio_device_t*;
    static constexpr const char* kClassName = "CoreRadioDeviceList";
    static constexpr const char* kNodeClassName = "CoreRadioDeviceListNode";

    static void* ToRaw(Detached value) { return coreradio_device_t::getCPtr(value); }
    static Value Read(void* list, void* iter) {
        return Value(Checked(B::CoreRadioDeviceList_getItem(list, iter)), false);
    }
    static void Store(std::optional<Value>& slot, Value value) { slot.emplace(std::move(value)); }

    static constexpr auto New = B::new_CoreRadioDeviceList;
    static constexpr auto Delete = B::delete_CoreRadioDeviceList;
    static constexpr auto PushFront = B::CoreRadioDeviceList_push_front;
    static constexpr auto PushBack = B::CoreRadioDeviceList_push_back;
    static constexpr auto RemoveFirst = B::CoreRadioDeviceList_RemoveFirst;
    static constexpr auto RemoveLast = B::CoreRadioDeviceList_RemoveLast;
    static constexpr auto Size = B::CoreRadioDeviceList_size;
    static constexpr auto Clear = B::CoreRadioDeviceList_Clear;
    static constexpr auto SetItem = B::CoreRadioDeviceList_setItem;
    static constexpr auto FirstIter = B::CoreRadioDeviceList_getFirstIter;
    static constexpr auto LastIter = B::CoreRadioDeviceList_getLastIter;
    static constexpr auto NextIter = B::CoreRadioDeviceList_getNextIter;
    static constexpr auto PrevIter = B::CoreRadioDeviceList_getPrevIter;
    static constexpr auto InsertNode = B::CoreRadioDeviceList_insertNode;
    static constexpr auto EraseIter = B::CoreRadioDeviceList_eraseIter;
    static constexpr auto DeleteIter = B::CoreRadioDeviceList_deleteIter;
    static constexpr auto Equals = B::CoreRadioDeviceList_equals;
};

using CoreRadioDeviceList = EngineList<CoreRadioDeviceListTraits>;
using CoreRadioDeviceListNode = CoreRadioDeviceList::Node;
using CoreRadioDeviceListEnumerator = CoreRadioDeviceList::Enumerator;

}  // namespace veltrix::native
