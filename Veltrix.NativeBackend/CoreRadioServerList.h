#pragma once

// The engine's list of coreradio_server_t records. Reading an element gives a non-owning view of
// the record inside the engine list, valid while the element stays there; adding copies the
// record into the list.

#include "EngineRecordListTraits.h"
#include "coreradio_server_t.h"
#include "coreradiobackend.h"

namespace veltrix::native {

struct CoreRadioServerListTraits : EngineRecordListTraits<coreradio_server_t> {
    static Value Read(void* list, void* iter) {
        return Value(Checked(B::CoreRadioServerList_getItem(list, iter)), false);
    }
    VELTRIX_ENGINE_LIST_ENTRIES(CoreRadioServerList)
};

using CoreRadioServerList = EngineList<CoreRadioServerListTraits>;
using CoreRadioServerListNode = CoreRadioServerList::Node;
using CoreRadioServerListEnumerator = CoreRadioServerList::Enumerator;

}  // namespace veltrix::native
